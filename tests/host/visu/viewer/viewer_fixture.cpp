/*
 * Builds small graphic reps from plain coordinates and aims a viewer so that tests can turn model
 * points into pixels. The builders fill flat float arrays, wrap them in a primitive, attach that
 * to a new rep and drop their own reference to the primitive, so the caller ends up owning the
 * rep. LookDown sets the view that ScreenOf reads, so a test that needs known pixel positions
 * calls it first.
 */
#include "viewer_fixture.h"

#include <cmath>
#include <numbers>

NUVGraphicAttributeSet Colored(int red, int green, int blue, int thickness) {
  NUVAttributeFields f;
  f.colorRule = NUVColorRule::kAlways;
  f.red = red, f.green = green, f.blue = blue;
  f.thickness = thickness;
  return NUVMakeGraphicAttributeSet(f);
}

NUV3DCustomRep* NewSquareFace(double x0, double y0, double size, double z, double hole,
                              const NUVGraphicAttributeSet& attribute) {
  std::vector<float> v;
  std::vector<int> tri;
  // Returns a vertex index, not a float offset: after the first insert the size is 3, which gives
  // 3 / 3 - 1 = 0.
  auto vertex = [&](double x, double y) {
    v.insert(v.end(), {float(x), float(y), float(z)});
    return int(v.size() / 3 - 1);
  };
  auto quad = [&](int a, int b, int c, int d) {
    // Triangle entries are offsets into the float array, hence the factor 3: quad(0, 1, 2, 3)
    // becomes 0, 3, 6 and 0, 6, 9.
    tri.insert(tri.end(), {3 * a, 3 * b, 3 * c, 3 * a, 3 * c, 3 * d});
  };
  const double x1 = x0 + size, y1 = y0 + size;
  if (hole <= 0) {
    quad(vertex(x0, y0), vertex(x1, y0), vertex(x1, y1), vertex(x0, y1));
  } else {
    const double cx = x0 + size / 2, cy = y0 + size / 2, h = hole / 2;
    const int o0 = vertex(x0, y0), o1 = vertex(x1, y0), o2 = vertex(x1, y1), o3 = vertex(x0, y1);
    const int i0 = vertex(cx - h, cy - h), i1 = vertex(cx + h, cy - h), i2 = vertex(cx + h, cy + h),
              i3 = vertex(cx - h, cy + h);
    // Four trapezoids ring the hole, turning the same way as the plain square so that they agree
    // with the +z normal. With x0 = 0, size 20 and hole 10 the inner corners lie at 5 and 15; hole
    // has to stay below size.
    quad(o0, o1, i1, i0);
    quad(o1, o2, i2, i1);
    quad(o2, o3, i3, i2);
    quad(o3, o0, i0, i3);
  }
  const float normal[3] = {0, 0, 1};
  auto* face = new NUV3DPlanarFaceGP(v.data(), int(v.size()), normal, tri.data(),
                                     int(tri.size() / 3), nullptr, 0, nullptr, nullptr, 0, nullptr);
  auto* rep = new NUV3DCustomRep(face, attribute);
  face->Release();
  return rep;
}

NUVSurfacicRep* NewBox(double x0, double y0, double z0, double x1, double y1, double z1,
                       const NUVGraphicAttributeSet& attribute) {
  std::vector<float> v;
  // For example k = 5 (binary 101) gives x1, y0, z1.
  for (int k = 0; k < 8; ++k)
    v.insert(v.end(), {float(k & 1 ? x1 : x0), float(k & 2 ? y1 : y0), float(k & 4 ? z1 : z0)});
  // Corner k has bit 0 for x, bit 1 for y, bit 2 for z; each quad turns counter-clockwise seen
  // from outside.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<int> tri;
  for (const auto& q : quads)
    tri.insert(tri.end(), {3 * q[0], 3 * q[1], 3 * q[2], 3 * q[0], 3 * q[2], 3 * q[3]});
  auto* face = new NUV3DFaceGP(v.data(), int(v.size()), nullptr, 0, tri.data(), int(tri.size() / 3),
                               nullptr, 0, nullptr, nullptr, 0, nullptr);
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face, attribute);
  face->Release();
  return rep;
}

NUV3DCustomRep* NewPolyline(const std::vector<float>& xyz,
                            const NUVGraphicAttributeSet& attribute) {
  auto* gp = new NUV3DPolylineGP(xyz.data(), int(xyz.size() / 3));
  auto* rep = new NUV3DCustomRep(gp, attribute);
  gp->Release();
  return rep;
}

void LookDown(NUVViewer& viewer, double cx, double cy, double height) {
  NUV3DViewpoint* vp = viewer.GetMain3DViewpoint();
  vp->BeginModification();
  vp->SetProjectionType(NUV3DViewpoint::kParallel);
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 1, 0));
  // Dividing by 360 instead of 180 halves the angle while converting it to radians. A height of 60
  // with a 90 degree field gives 30 / tan(45) = 30.
  const double f = height / 2 / std::tan(vp->GetFieldAngle() * std::numbers::pi / 360);
  vp->SetFocusDistance(f);
  // Standing f above z = 0 while looking down puts the target at (cx, cy, 0).
  vp->SetOrigin(NUVMathPoint(cx, cy, f));
  vp->EndModification(1);
}

NUVMathPoint2D ScreenOf(NUVViewer& viewer, const NUVMathPoint& p) {
  const NUVViewerSupport* s = viewer.GetSupport();
  NUVMathPoint2D out;
  viewer.GetMain3DViewpoint()->ComputePixelFromModel(p, s->width, s->height, s->pixelSize, s->ratio,
                                                     out);
  return NUVMathPoint2D(out.x / s->pixelSize, out.y / s->pixelSize);
}
