// The acquisition filter of the section command's geometry picks: it tells the kind of the
// measurable geometry under the cursor, shows the cursor of that kind and a small preview of the
// geometry (an axis trihedron, an axis line, a point mark or a small plane) in the 3D viewer of
// the current window.
//
// The preview is a counted representation: the command may keep it (as the red mark of a kept
// pick) after the filter took it out of the viewer. Each test forgets the previous candidate's
// preview, so GetPreviewRep only ever gives the preview of the object tested last (null when it
// had none).
//
// Context: a picked element's geometry is placed by one helper, PickContextAxis, for the preview
// here and for the placement of the plane alike.
#pragma once

#include <string>

#include "NUVIMeasurable.h"
#include "NUVMathAxis.h"
#include "NUVRep.h"
#include "NUVStateCommand.h"

class NUVViewer;
class NUVModelForRep3D;

class NUVSiLaSectionGeomFilter : public NUVAcquisitionFilter {
 public:
  // The 3D viewer of the current layout's current window takes the previews (none: no preview is
  // shown, the tests still answer).
  NUVSiLaSectionGeomFilter();

  bool Test(NUVPathElementAgent* agent, NUVBaseUnknown* object) override;
  void RemovePreview();
  NUVRep* GetPreviewRep() const { return _PreviewRep.get(); }
  int GetSurfaceAxisMode() const { return _SurfaceAxisMode; }
  const NUVMathAxis& GetSurfaceAxis() const { return _SurfaceAxis; }
  // Whether a preview is shown now.
  bool IsPreviewShown() const { return _PreviewModel != nullptr; }

  // The axis on a picked surface point I with normal n seen from eye: the normal turned away
  // from the eye, u := n x X (or n x Y when n is along X), v := u x n, the axis (I; v, u, n),
  // direct and unit; kept as the filter's surface axis. An unchanged axis for a null normal.
  NUVMathAxis ComputeSurfaceAxis(const NUVMathPoint& point, NUVMathVector normal,
                                 const NUVMathPoint& eye);

  // The cursor pattern (32 x 32 characters, rows from the top) of a measurable interface name;
  // the question mark for any other name.
  static const std::string& CursorFor(const char* measurableType);

  // The axis of a picked element's context: the absolute position of the product nearest the
  // element in its path (NUVIPathAccess) applied to the default axis; the default axis when
  // the element lies in no product.
  static NUVMathAxis PickContextAxis(NUVBaseUnknown* element);
  // The element's geometry placed in its context (through PickContextAxis); null when the
  // element is no measurable element or its geometry cannot be placed.
  static NUVIMeasurable_var PickedGeometry(NUVBaseUnknown* element);

 protected:
  ~NUVSiLaSectionGeomFilter() override;

 private:
  NUVVar<NUVRep> MakePreview(NUVIMeasurableInContext* element, const std::string& type,
                             bool& accept);
  void ShowPreview(NUVRep* rep);
  NUVViewer* _InteractiveSet = nullptr;       // counted
  NUVModelForRep3D* _PreviewModel = nullptr;  // counted while shown
  int _SurfaceAxisMode = 0;
  NUVMathAxis _SurfaceAxis;
  NUVVar<NUVRep> _PreviewRep;
};
