// Notification that objects of a section-plane container were modified: the container's 3D
// representation takes in the representations of the planes and results among them.
#pragma once

#include <memory>

#include "NUVList.h"
#include "NUVNotification.h"
#include "NUVOrvRegistration.h"

class NUVSiLaModifySectionCont : public NUVNotification {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaModifySectionCont() = default;
  explicit NUVSiLaModifySectionCont(const NUVListValNUVBaseUnknown_var& objects)
      : list_(std::make_unique<NUVListValNUVBaseUnknown_var>(objects)) {}
  // The modified objects (1-based), null when none was given. Owned by the notification.
  NUVListValNUVBaseUnknown_var* GetModifyList() const { return list_.get(); }

 protected:
  ~NUVSiLaModifySectionCont() override = default;

 private:
  std::unique_ptr<NUVListValNUVBaseUnknown_var> list_;
};
