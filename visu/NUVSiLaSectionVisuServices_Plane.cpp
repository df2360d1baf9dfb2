// Plane display, representation events, projections into a plane's frame and the line
// representations of an export.
#include <cmath>
#include <cstdio>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVIModelEvents.h"
#include "NUVPathElement.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSurfacicRep.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

// Leaves mode as the caller set it when the plane is null or has no visual properties. A show
// value that cannot be read counts as 0, so the mode becomes 0; any other non-zero value becomes
// 1.
void NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(NUVISiSectionPlane_var plane,
                                                           NUVSiLaPlaneVisuMode& mode) {
  NUVIVisProperties_var vp(plane ? plane->GetImpl() : nullptr);
  if (!vp) return;
  NUVVisPropertiesValues values;
  int show = 0;
  if (FAILED(vp->GetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject)) ||
      FAILED(values.GetShow(show)))
    show = 0;
  mode = show != 0 ? 1 : 0;
}

// A non-zero mode hides the plane and 0 shows it. The property is written before the event goes
// out, so listeners that read the plane back find the new state.
void NUVSiLaSectionVisuServices::ManagePlaneVisualization(NUVISiSectionPlane_var plane,
                                                          NUVSiLaPlaneVisuMode mode, int notify) {
  if (!plane) return;
  NUVIVisProperties_var vp(plane->GetImpl());
  if (vp) {
    NUVVisPropertiesValues values;
    values.SetShow(mode != 0 ? NUVNoShow : NUVShow);
    vp->SetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject);
    if (NUVIModelEvents_var events(plane->GetImpl()); events) {
      NUVVar<NUVModifyVisProperties> n = NUVVar<NUVModifyVisProperties>::Adopt(
          new NUVModifyVisProperties(plane->GetImpl(), nullptr, 0, NUVPropertyShow, values));
      events->Dispatch(n.get());
    }
  }
  // Stands outside the property block, so with notify at 1 the representation event is sent even
  // for a plane without visual properties.
  if (notify == 1) NUVSiMuModify3DRepEvent(plane->GetImpl());
}

void NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var object, int notify) {
  if (notify == 1 && object) NUVSiMuModify3DRepEvent(object.get());
}

namespace {

// Shared body of the two projections: dims floats per point (3: x, y, 0; 2: x, y).
float* Project(double* xyz, int n, NUV4x4Matrix& m, float*& centre, float& radius, int dims) {
  NUV4x4Matrix inverse;
  // Runs before anything is allocated, so a null return leaves nothing to free and leaves centre
  // and radius untouched.
  if (!xyz || n < 1 || m.GetInvertedMatrix(inverse) != 0) return nullptr;
  // Both layouts have spare room after the last point, zeroed by the trailing parentheses. For n =
  // 4 that is 18 floats with dims 3 and 12 with dims 2. The caller receives a new[] array.
  const std::size_t size = dims == 3 ? 3 * std::size_t(n + 2) : 2 * std::size_t(n) + 4;
  auto* out = new float[size]();
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int i = 0; i < n; ++i) {
    const NUVMathPoint p{float(xyz[3 * i]), float(xyz[3 * i + 1]), float(xyz[3 * i + 2])};
    const NUVMathPoint q = inverse.Apply(p);
    const float x = float(q.x), y = float(q.y);
    // With dims 3 the third float of each point is not written and keeps its zero, which flattens
    // the point onto the plane.
    out[dims * i] = x;
    out[dims * i + 1] = y;
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
  }
  // A single point has no extent, so centre and radius then keep the values the caller passed in.
  if (n >= 2) {
    if (centre) {
      centre[0] = lo[0] + 0.5f * (hi[0] - lo[0]);
      centre[1] = lo[1] + 0.5f * (hi[1] - lo[1]);
    }
    // The radius is the full diagonal of the box, not half of it: a 3 by 4 box gives 5.
    radius = std::hypot(hi[0] - lo[0], hi[1] - lo[1]);
  }
  return out;
}

void Collect(NUVRep* rep, NUVListPtr<NUVRep>& reps) {
  // The list counts from 1. A representation already in it is not added again, so one shared by
  // several bags is listed once.
  for (int i = reps.Size(); i >= 1; --i)
    if (reps[i] == rep) return;
  reps.Append(rep);
}

void Walk(NUV3DBagRep* bag, NUVListPtr<NUVRep>& reps, int depth) {
  // The depth limit ends the recursion on very deep or cyclic bags; whatever lies below it is left
  // out without an error.
  if (!bag || depth > 256) return;
  for (int i = 0; i < bag->GetChildCount(); ++i) {
    NUVRep* child = bag->GetChild(i);
    // A hidden bag is skipped with its whole subtree.
    if (!child || child->GetGraphicAttributeSet().IsHidden()) continue;
    if (auto* b = dynamic_cast<NUV3DBagRep*>(child)) {
      Walk(b, reps, depth + 1);
    } else if (auto* lod = dynamic_cast<NUV3DLodRep*>(child)) {
      // Only level 0 of a level-of-detail representation is looked at, so the same geometry is not
      // gathered once per level. A bag there is walked like any other child.
      if (auto* first = dynamic_cast<NUV3DBagRep*>(lod->GetLevel(0)))
        Walk(first, reps, depth + 1);
      else if (NUVRep* level = lod->GetLevel(0);
               level && level->GetGraphicAttributeSet().GetType() == 0)
        Collect(level, reps);
    } else if (dynamic_cast<NUV3DPointRep*>(child)) {
      // Points are taken whatever the type of their attribute set; the surfacic, cylinder, pipe
      // and custom representations below need type 0.
      Collect(child, reps);
    } else if (dynamic_cast<NUVSurfacicRep*>(child) || dynamic_cast<NUV3DCylinderRep*>(child) ||
               dynamic_cast<NUV3DCurvedPipeRep*>(child) || dynamic_cast<NUV3DCustomRep*>(child)) {
      if (child->GetGraphicAttributeSet().GetType() == 0) Collect(child, reps);
    }
  }
}

}  // namespace

float* NUVSiLaSectionVisuServices::Get3DProjectedPoints(double* xyz, int n, NUV4x4Matrix& m,
                                                        float*& centre, float& radius) {
  return Project(xyz, n, m, centre, radius, 3);
}

float* NUVSiLaSectionVisuServices::GetProjectedPoints(double* xyz, int n, NUV4x4Matrix& m,
                                                      float*& centre, float& radius) {
  return Project(xyz, n, m, centre, radius, 2);
}

// Appends to the caller's list without clearing it. Returns 1 for a null bag, 2 for a null list
// and 0 otherwise, even when nothing was found.
int NUVSiLaSectionVisuServices::ListeLineRep(NUV3DBagRep* bag, NUVListPtr<NUVRep>* reps) {
  if (!bag) return 1;
  if (!reps) return 2;
  Walk(bag, *reps, 0);
  return 0;
}

NUVUnicodeString NUVSiLaSectionVisuServices::ConvToStr(int value) {
  // Sixteen characters hold any 32-bit int, whose longest form takes 11 characters and the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return NUVUnicodeString(text);
}
