/*
 * Keeps an ordered chain of reps and a parallel list of sub-element numbers, with one reference
 * held per listed rep. Both lists grow and shrink together at the end, and a cursor walks the
 * chain down and back up.
 */
#include "NUVRepPath.h"

#include "NUVRep.h"
#include "NUVSceneTraversal.h"

NUVRepPath::NUVRepPath(const NUVRepPath& other)
    : reps_(other.reps_), subElements_(other.subElements_), furtive_(other.furtive_) {
  for (NUVRep* r : reps_) r->AddRef();
}

NUVRepPath& NUVRepPath::operator=(const NUVRepPath& other) {
  if (this == &other) return *this;
  // New references are taken before old ones are dropped, so a rep present in both paths cannot
  // lose its last reference in between.
  for (NUVRep* r : other.reps_) r->AddRef();
  for (NUVRep* r : reps_) r->Release();
  reps_ = other.reps_;
  subElements_ = other.subElements_;
  furtive_ = other.furtive_;
  cursor_ = -1, down_ = true;
  return *this;
}

NUVRepPath::~NUVRepPath() {
  for (NUVRep* r : reps_) r->Release();
}

int NUVRepPath::AddRep(NUVRep* rep, int subElement) {
  if (!rep) return 0;
  rep->AddRef();
  reps_.push_back(rep);
  subElements_.Append(subElement);
  return 1;
}

int NUVRepPath::RemoveLeafRep() {
  if (reps_.empty()) return 0;
  reps_.back()->Release();
  reps_.pop_back();
  subElements_.RemovePosition(subElements_.Size());
  return 1;
}

void NUVRepPath::Empty() {
  while (RemoveLeafRep()) {
  }
  cursor_ = -1, down_ = true;
}

NUVRep* NUVRepPath::GetRep(int position) const {
  return position >= 0 && position < GetSize() ? reps_[size_t(position)] : nullptr;
}

NUVRep* NUVRepPath::NextChildRep() {
  if (!down_ || cursor_ >= GetSize()) return nullptr;
  // With two reps, the cursor goes from -1 to 0, 1 and then 2, which gives null; going up from 2
  // gives 1 and 0.
  ++cursor_;
  return GetRep(cursor_);
}

NUVRep* NUVRepPath::NextFatherRep() {
  if (down_ || cursor_ < 0) return nullptr;
  --cursor_;
  return GetRep(cursor_);
}

NUV4x4Matrix NUVRepPath::GetPlacement() const {
  return NUVPathPlacement(reps_);
}

bool NUVRepPath::operator==(const NUVRepPath& other) const {
  return reps_ == other.reps_ && subElements_ == other.subElements_;
}
