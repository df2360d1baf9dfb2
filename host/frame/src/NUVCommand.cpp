/*
 * Keeps commands in a tree of plain father and child pointers without references, so a dying
 * command unlinks itself from its father and leaves its children fatherless.
 */
#include "NUVCommand.h"

#include <algorithm>

NUVImplementHostClass(NUVCommand, NUVBaseUnknown);

NUVCommand::NUVCommand(const NUVString& name, NUVCommand* father) : name_(name) {
  SetFather(father);
}

NUVCommand::~NUVCommand() {
  SetFather(nullptr);
  for (NUVCommand* c : children_) c->father_ = nullptr;
}

void NUVCommand::SetFather(NUVCommand* father) {
  // A command cannot be its own father; the present one stays.
  if (father == this) return;
  if (father_) {
    auto& v = father_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  father_ = father;
  if (father_) father_->children_.push_back(this);
}

void NUVCommand::RequestDelayedDestruction() {
  NUVRequestDelayedDestruction(this);
}
