// Axis objects: an axis system that drives the placement of other objects.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"

NUVDeclareIID(NUVISiAxis, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e321");
class NUVISiAxis : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiAxis)
  // clang-format on
 public:
  // The axis in model coordinates (mm).
  virtual HRESULT GetPosition(NUVMathAxis& axis) = 0;
  // Stores the axis and dispatches the modification event.
  virtual HRESULT SetPosition(const NUVMathAxis& axis) = 0;
  // Name of the event dispatched on the axis object (its callback manager) when it moves.
  virtual const char* GetModifyNotification() = 0;
};
NUVDeclareVar(NUVISiAxis);
