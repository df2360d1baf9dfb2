// The application frame, its workshops and their workbenches.
//
// Workshops form the host's global list (NUVCmdWorkshop::GetGlobal, walked with GetNext) in the
// order they were made; each has workbenches and a current workbench. The frame names its current
// workshop. All are reference-counted; a workshop or workbench leaves its list when it dies.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVCmdContainer;

class NUVCmdAccess : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVCmdAccess(const NUVString& name) : name_(name) {}
  const NUVString& GetName() const { return name_; }
  NUVCmdAccess* GetNext() const { return next_; }
  void SetNext(NUVCmdAccess* next) { next_ = next; }

 protected:
  ~NUVCmdAccess() override = default;

 private:
  NUVString name_;
  NUVCmdAccess* next_ = nullptr;  // not owned
};

class NUVCmdWorkbench : public NUVCmdAccess {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVCmdWorkbench(const NUVString& name) : NUVCmdAccess(name) {}

 protected:
  ~NUVCmdWorkbench() override = default;
};

class NUVCmdWorkshop : public NUVCmdAccess {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // The workshop joins the end of the global list.
  explicit NUVCmdWorkshop(const NUVString& name);
  // First workshop of the global list, null when there is none.
  static NUVCmdWorkshop* GetGlobal();

  // Adds a workbench (the workshop holds a reference); the first one becomes current.
  void AddWorkbench(NUVCmdWorkbench* workbench);
  int GetWorkbenchCount() const { return static_cast<int>(workbenches_.size()); }
  // Workbench by name among this workshop's, null when none.
  NUVCmdWorkbench* FindWorkbench(const char* name) const;
  NUVCmdWorkbench* GetCurrentWorkbench() const { return current_; }
  // E_INVALIDARG unless workbench is one of this workshop's (or null, which leaves none current).
  HRESULT SetCurrentWorkbench(NUVCmdWorkbench* workbench);
  // Command containers of the workshop ("VIEW", ...); the workshop holds a reference.
  void AddContainer(NUVCmdContainer* container);
  // The container of that name, null when none.
  NUVCmdContainer* GetContainer(const char* name) const;

 protected:
  ~NUVCmdWorkshop() override;

 private:
  std::vector<NUVCmdWorkbench*> workbenches_;  // counted references
  std::vector<NUVCmdContainer*> containers_;   // counted references
  NUVCmdWorkbench* current_ = nullptr;
};

class NUVApplicationFrame : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // The first frame made is the frame while it lives.
  explicit NUVApplicationFrame(const NUVString& applicationName);
  static NUVApplicationFrame* GetFrame();

  const NUVString& GetApplicationName() const { return applicationName_; }
  // Name of the current workshop; empty when none was set.
  const NUVString& GetCurrentWorkshop() const { return currentWorkshop_; }
  void SetCurrentWorkshop(const NUVString& name) { currentWorkshop_ = name; }

 protected:
  ~NUVApplicationFrame() override;

 private:
  NUVString applicationName_;
  NUVString currentWorkshop_;
};

// Name of the current workbench: the current workbench of the workshop (global list) whose name
// is the frame's current workshop; empty when any of them is missing.
NUVString NUVGetCurrentWorkbenchName();
