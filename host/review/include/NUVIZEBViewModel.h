// Objects of a review that take other objects into their view model (added or removed by the
// review's commands).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVIZEBViewModel, "1f8c3d57-b092-4e6a-9c74-d3a05e8b2f61");
class NUVIZEBViewModel : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBViewModel)
  // clang-format on
 public:
  virtual void InitViewModel() = 0;
  virtual void AddToViewModel(NUVBaseUnknown_var object) = 0;
  virtual void RemoveFromViewModel(NUVBaseUnknown_var object) = 0;
  // 1 when the view model needs a refresh.
  virtual int IsViewModelModified() = 0;
};
NUVDeclareVar(NUVIZEBViewModel);
