// Command headers: the named entries (menu items, toolbar icons) that start commands, with their
// availability; and the starters and containers of a workshop that hold them.
//
// Headers are reference-counted and entered in one process-wide list by name while they live.
// A header is available until BecomeUnavailable; BecomeAvailable makes it available again.
// NUVFrmRadioHeader is the kind of header whose items are exclusive choices (a projection type).
#pragma once

#include <vector>

#include "NUVApplicationFrame.h"
#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVCommandHeader : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVCommandHeader(const NUVString& name);
  // The live header of that name (the last one made when several share it), null when none.
  // The flag is accepted for callers that pass one.
  static NUVCommandHeader* GetHeaderFromList(const char* name, int flag = 1);

  const NUVString& GetID() const { return name_; }
  // A locked header stays unavailable until it is unlocked.
  void BecomeAvailable() {
    if (!locked_) available_ = true;
  }
  void SetLockUnavailable(int lock) { locked_ = lock != 0; }
  void BecomeUnavailable() { available_ = false; }
  bool IsAvailable() const { return available_; }
  // The argument the header starts its command with, and the command's state value; both as the
  // header's owner sets them (empty and 0 by default).
  const NUVString& GetCurrentArgument() const { return argument_; }
  void SetCurrentArgument(const NUVString& argument) { argument_ = argument; }
  // The object the header's command is started on (held while set; null: none).
  void SetArgument(NUVBaseUnknown* object) { object_ = object; }
  NUVBaseUnknown* GetArgument() const { return object_.get(); }
  int GetCmdState() const { return state_; }
  void SetCmdState(int state) { state_ = state; }
  // The workbench whose own header this is (empty: the header of every workbench).
  const NUVString& GetWorkbench() const { return workbench_; }
  void SetWorkbench(const NUVString& workbench) { workbench_ = workbench; }

 protected:
  ~NUVCommandHeader() override;

 private:
  NUVString name_;
  bool available_ = true;
  NUVString argument_;
  int state_ = 0;
  bool locked_ = false;
  NUVBaseUnknown_var object_;
  NUVString workbench_;
};

// The product framework's lookup of the header of a command class (library names the module the
// command comes from; this host does not need it to tell headers apart). In the immersive review
// (immersive != 0) the immersive workbench's own header of that name comes first, then one of
// every workbench; otherwise the immersive workbench's own headers are never taken. The newest
// such header, null when none.
NUVCommandHeader* ORV_GetHeader(const char* commandClass, const char* library, int immersive);

class NUVFrmRadioHeader : public NUVCommandHeader {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  using NUVCommandHeader::NUVCommandHeader;

 protected:
  ~NUVFrmRadioHeader() override = default;
};

// A starter shows one header; a container groups starters by name. Both hold counted
// references to what they hold.
// Items of a menu chain (linked with NUVCmdAccess::SetNext, not owned by each other): starters,
// containers and separators. A starter made with a persistence value (a menu item) shows the
// header of its own name; the persistence value is accepted and not used.
class NUVCmdSeparator : public NUVCmdAccess {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVCmdSeparator(const NUVString& name, int /*persistence*/) : NUVCmdAccess(name) {}

 protected:
  ~NUVCmdSeparator() override = default;
};

class NUVCmdStarter : public NUVCmdAccess {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVCmdStarter(const NUVString& name, NUVCommandHeader* header);
  NUVCmdStarter(const NUVString& name, int /*persistence*/) : NUVCmdAccess(name) {}
  // The header (no reference added): the one given, else the live header of the starter's name.
  // The flag is accepted for callers that pass one.
  NUVCommandHeader* GetHeader(int flag = 1) const {
    return header_ ? header_.get()
                   : NUVCommandHeader::GetHeaderFromList(GetName().str().c_str(), flag);
  }

 protected:
  ~NUVCmdStarter() override = default;

 private:
  NUVVar<NUVCommandHeader> header_;
};

class NUVCmdContainer : public NUVCmdAccess {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVCmdContainer(const NUVString& name) : NUVCmdAccess(name) {}
  NUVCmdContainer(const NUVString& name, int /*persistence*/) : NUVCmdAccess(name) {}
  void AddChild(NUVCmdStarter* starter);
  // The starter of that name (among those added, then in the child chain), null when none.
  NUVCmdStarter* GetChild(const char* name) const;
  // The first item of the container's chain of children (not owned; null unlinks).
  void SetChild(NUVCmdAccess* first) { child_ = first; }
  NUVCmdAccess* GetFirstChild() const { return child_; }

 protected:
  ~NUVCmdContainer() override = default;

 private:
  std::vector<NUVVar<NUVCmdStarter>> starters_;
  NUVCmdAccess* child_ = nullptr;  // not owned
};
