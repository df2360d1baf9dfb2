/*
 * Renders the reps of the viewer's 3D viewpoint onto a raster canvas, once for each clipping pass.
 * DrawScene expands the clip sets and mask into passes, sets each pass's planes and traverses the
 * scene; DrawItem then stores the item's placement, attributes and representation in members, and
 * DrawGP picks the drawing by the primitive's dynamic type. The style, cap and coordinate helpers
 * read those members, so their results hold only for the item being drawn. A dynamic primitive
 * gets the drawer itself and calls back through the NUVRender methods, which use the same state.
 * Cap triangles gather per body and are flushed before the planes change.
 */
#include "NUVViewerDrawer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "NUV2DPrimitives.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVSurfacicRep.h"
#include "NUVFont.h"

namespace r = nuv::raster;

namespace {

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// A few fixed entries of the host palette (the indices the visualisation uses), then a
// deterministic spread for any other index.
r::Rgba Palette(unsigned index) {
  switch (index) {
    case 0:
      return {0, 0, 0, 255};
    case 1:
      return {255, 255, 255, 255};
    case 2:
      return {255, 0, 0, 255};
    case 3:
      return {0, 255, 0, 255};
    case 4:
      return {0, 0, 255, 255};
    case 5:
      return {255, 255, 0, 255};
    case 6:
      return {255, 0, 255, 255};
    case 7:
      return {0, 255, 255, 255};
    case 247:
      return {255, 170, 0, 255};
    default:
      break;
  }
  // The unsigned product wraps on purpose and mixes the index over the bits. Each channel is 64
  // plus a remainder below 192, so it stays within 64 to 255 and never comes out near black. The
  // same index gives the same colour on every call.
  const unsigned h = index * 2654435761u;
  return {static_cast<std::uint8_t>(64 + (h >> 24) % 192),
          static_cast<std::uint8_t>(64 + (h >> 16) % 192),
          static_cast<std::uint8_t>(64 + (h >> 8) % 192), 255};
}

// The count is in points, not floats: 2 points read 6 floats. A null pointer or a count below 1
// gives an empty list.
std::vector<double> Widen(const float* xyz, int nbPoints) {
  std::vector<double> out;
  if (!xyz || nbPoints < 1) return out;
  out.assign(xyz, xyz + 3 * static_cast<std::size_t>(nbPoints));
  return out;
}

r::Marker MarkerOf(int symbol) {
  switch (symbol) {
    case 1:
      return r::Marker::kCross;
    case 8:
      return r::Marker::kDot;
    case 3:
    case 7:
    case 9:
      return r::Marker::kSquare;
    default:
      return r::Marker::kPlus;
  }
}

}  // namespace

r::Rgba NUVAttributeColor(const NUVGraphicAttributeSet& a, r::Rgba fallback) {
  const unsigned marker = a.GetColor();
  if (marker == NUVGraphicAttributeSet::kOwnColor) {
    unsigned red, green, blue, alpha;
    a.GetColorRGBA(red, green, blue, alpha);
    return {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
            static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(alpha)};
  }
  // Both reserved markers have to be tested before the palette lookup, because Palette returns a
  // colour for any index and would hide the fallback.
  if (marker == NUVGraphicAttributeSet::kNoColor) return fallback;
  return Palette(marker);
}

r::Mat4 NUVToMat4(const NUV4x4Matrix& m) {
  r::Mat4 out;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) out(row, col) = m.Get(row, col);
  return out;
}

r::Vec3 NUVToVec3(const NUVMathPoint& p) {
  return {p.x, p.y, p.z};
}

// A volume set with 2 planes, a union set with 3 and a mask of 2 planes give 3 combinations. Each
// makes one opaque pass (2 + 1 + 2 = 5 planes) and one ghost pass per mask plane (2 + 1 + 1 = 4
// planes), so 9 passes in all.
bool NUVExpandClipPasses(const std::vector<NUVViewerClipSet>& sets,
                         const std::vector<r::ClipPlane>& mask, std::vector<NUVClipPass>& passes,
                         std::string& reason) {
  // Intersections go into every pass; each union multiplies the passes by its planes (what any
  // plane keeps is drawn by one of them, and the depth test makes overlaps harmless).
  std::vector<std::vector<r::ClipPlane>> combos(1);
  for (const NUVViewerClipSet& s : sets) {
    // An empty set restricts nothing. Without this skip, an empty union would leave no
    // combinations at all and the scene would not be drawn.
    if (s.planes.empty()) continue;
    if (s.volume) {
      for (auto& c : combos) c.insert(c.end(), s.planes.begin(), s.planes.end());
      continue;
    }
    std::vector<std::vector<r::ClipPlane>> next;
    for (const auto& c : combos)
      for (const r::ClipPlane& p : s.planes) {
        next.push_back(c);
        next.back().push_back(p);
      }
    combos.swap(next);
  }
  // combos began with one empty list, so even without sets or mask there is one pass, with no
  // planes.
  passes.clear();
  for (const auto& c : combos) {
    NUVClipPass opaque{c, false};
    // Outside the mask: the kept side of every reversed mask plane.
    for (const r::ClipPlane& m : mask) opaque.planes.push_back({-m.normal, -m.d});
    passes.push_back(opaque);
    for (const r::ClipPlane& m : mask) {
      NUVClipPass ghost{c, true};
      ghost.planes.push_back(m);
      passes.push_back(ghost);
    }
  }
  // The limit is checked on the finished passes, so when this returns false the output list is
  // already filled and must not be drawn.
  for (const NUVClipPass& p : passes)
    if (p.planes.size() > std::size_t(r::kMaxClipPlanes)) {
      reason = "the clipping planes and the mask need more than six planes at once";
      return false;
    }
  return true;
}

// The viewer and canvas are held by reference and must outlive the drawer. The default line colour
// is read once here, so a later change in the viewer does not reach this drawer.
// GetMMFromModelRatio divides by mmPerPixel, which must therefore not be zero.
NUVViewerDrawer::NUVViewerDrawer(const NUVViewer& viewer, r::Canvas& canvas, double mmPerPixel)
    : viewer_(viewer), canvas_(canvas), mmPerPixel_(mmPerPixel) {
  float red, green, blue;
  viewer.GetDefaultLineColor(red, green, blue);
  defaultLine_ = {ToByte(red), ToByte(green), ToByte(blue), 255};
}

bool NUVViewerDrawer::DrawScene(std::string& reason) {
  std::vector<NUVClipPass> passes;
  if (!NUVExpandClipPasses(viewer_.GetClipSets(), viewer_.GetMaskPlanes(), passes, reason))
    return false;
  const auto& reps = viewer_.GetMain3DViewpoint()->GetReps();
  for (const NUVClipPass& pass : passes) {
    // A failure here ends the drawing midway, with the earlier passes already on the canvas.
    if (r::Status s = canvas_.SetClipPlanes(pass.planes); !s) {
      reason = s.reason();
      return false;
    }
    ghost_ = pass.ghost;
    for (NUVRep* rep : reps)
      NUVTraverseScene(rep, [this](const NUVSceneItem& item) { DrawItem(item); });
    // The last body has no successor to trigger its flush, and its caps belong to the planes of
    // this pass, so they must go out before the next SetClipPlanes.
    FlushCaps();
  }
  ghost_ = false;
  return true;
}

NUVMathPoint NUVViewerDrawer::ToWorld(const NUVMathPoint& local) const {
  return world_.Apply(local);
}

NUVMathVector NUVViewerDrawer::ToLocalDirection(const NUVMathVector& world) {
  NUV4x4Matrix inverse;
  // A placement that cannot be inverted has no local frame to convert to, so the direction is
  // returned unchanged.
  if (world_.GetInvertedMatrix(inverse) != 0) return world;
  return inverse * world;
}

// The point is in the current item's local frame. Dividing the world size of a pixel there by the
// millimetres per pixel gives world units per millimetre: 0.5 units per pixel at 0.25 mm per pixel
// gives 2, so a 3 mm mark needs 6 units.
float NUVViewerDrawer::GetMMFromModelRatio(const NUVMathPointf& point) {
  const NUVMathPoint w = ToWorld(NUVMathPoint(point.x, point.y, point.z));
  const double perPixel = canvas_.camera().PixelSize(NUVToVec3(w));
  return static_cast<float>(perPixel / mmPerPixel_);
}

void NUVViewerDrawer::DrawPrimitive(const NUVGraphicPrimitive& primitive) {
  // Primitives drawn from inside a dynamic primitive's drawing: never drawn immediately again.
  if (depth_ > 8) return;
  ++depth_;
  // With false, DrawGP returns at once for a dynamic primitive, which stops one from starting
  // another. The primitive takes the placement and attributes of the item now being drawn.
  DrawGP(primitive, false);
  --depth_;
}

// Also supplies the colour of texts, markers and points. Alpha is forced to 255, so only faces can
// be translucent. In a ghost pass the colour turns grey while width and dashes are kept; thickness
// 0 means one pixel, and line types 0 and 1 stay solid.
r::LineStyle NUVViewerDrawer::LineStyleNow() const {
  r::LineStyle s;
  s.color = NUVAttributeColor(attributes_, defaultLine_);
  s.color.a = 255;
  if (ghost_) s.color = {160, 160, 160, 255};
  const unsigned t = attributes_.GetThickness();
  s.width = t == 0 ? 1.0 : double(t);
  const unsigned type = attributes_.GetLineType();
  if (type == 2)
    s.dash = {6, 4};
  else if (type == 3)
    s.dash = {2, 3};
  else if (type >= 4)
    s.dash = {8, 3, 2, 3};
  return s;
}

// Unlike lines, faces keep the alpha of their attributes. The ghost colour replaces it with 60 of
// 255, so what lies behind a ghosted face shows through.
r::FaceStyle NUVViewerDrawer::FaceStyleNow() const {
  r::FaceStyle s;
  s.color = NUVAttributeColor(attributes_, {180, 180, 180, 255});
  if (ghost_) s.color = {190, 190, 190, 60};
  return s;
}

// A null capBody_ means that no body is open, and then nothing is sent to the canvas.
void NUVViewerDrawer::FlushCaps() {
  if (capBody_) canvas_.FlushCaps(capColor_);
  capBody_ = nullptr;
}

void NUVViewerDrawer::AddToCaps(const r::MeshView& mesh, const r::FaceStyle& style) {
  // The bodies of the scene are the surfacic representations (closed, opaque); where a clipping
  // plane opens one, its inside is capped in its colour.
  if (ghost_ || style.color.a != 255 || !dynamic_cast<const NUVSurfacicRep*>(itemRep_)) return;
  // Triangles gather on the canvas until another representation arrives, so a body's faces must
  // come one after the other in the traversal to be capped as one. The cap colour is that of the
  // first face added for the body.
  if (itemRep_ != capBody_) {
    FlushCaps();
    capBody_ = itemRep_;
    capColor_ = style.color;
  }
  canvas_.AddCapTriangles(mesh);
}

void NUVViewerDrawer::DrawItem(const NUVSceneItem& item) {
  itemRep_ = item.rep;
  world_ = item.world;
  attributes_ = item.attributes;
  // Most branches of DrawGP hand the canvas local coordinates and rely on this matrix, so it must
  // be set before the call below.
  canvas_.SetModelMatrix(NUVToMat4(world_));
  DrawGP(*item.primitive, true);
}

void NUVViewerDrawer::DrawGeometry(const NUVPrimitiveGeometry& g) {
  if (!g.triangles.empty()) {
    std::vector<double> pos;
    // Each triangle takes 9 doubles, three corners of three coordinates, and is sent without
    // indices or normals.
    pos.reserve(g.triangles.size() * 9);
    for (const auto& t : g.triangles)
      for (const NUVMathPoint& p : t) pos.insert(pos.end(), {p.x, p.y, p.z});
    r::MeshView mesh;
    mesh.positions = pos;
    canvas_.DrawTriangles(mesh, FaceStyleNow());
  }
  if (!g.segments.empty()) {
    std::vector<double> pos;
    for (const auto& s : g.segments)
      for (const NUVMathPoint& p : s) pos.insert(pos.end(), {p.x, p.y, p.z});
    canvas_.DrawSegments(pos, LineStyleNow());
  }
  if (!g.points.empty()) {
    std::vector<double> pos;
    for (const NUVMathPoint& p : g.points) pos.insert(pos.end(), {p.x, p.y, p.z});
    r::PointStyle ps;
    ps.color = LineStyleNow().color;
    canvas_.DrawPoints(pos, ps);
  }
}

// The tip and direction are in the item's local frame, while length and head are in pixels, so the
// arrow keeps its size on screen at any zoom.
void NUVViewerDrawer::DrawScreenArrow(const NUVMathPoint& tip, const NUVMathVector& direction,
                                      int length, int head, const std::string& text) {
  const r::Camera& cam = canvas_.camera();
  const NUVMathPoint wTip = ToWorld(tip);
  const NUVMathVector wDir = world_.Apply(direction);
  const auto a = cam.WorldToPixel(NUVToVec3(wTip));
  // The screen direction comes from projecting the tip and a second point about one pixel behind
  // it along the direction.
  const auto b = cam.WorldToPixel(NUVToVec3(wTip - wDir * (cam.PixelSize(NUVToVec3(wTip)))));
  if (!a || !b) return;
  double dx = a->x - b->x, dy = a->y - b->y;
  const double n = std::hypot(dx, dy);
  // An arrow pointing along the line of sight projects to a single point and has no screen
  // direction, so it is not drawn. Written as a negated test, it also stops a NaN.
  if (!(n > 1e-12)) return;
  dx /= n, dy /= n;
  const double len = std::max(length, 0), h = std::max(head, 4);
  // Pixels are turned back into world points at the tip's own depth, so the whole arrow lies at
  // that depth.
  auto at = [&](double x, double y) { return cam.PixelToWorld(x, y, a->z); };
  std::vector<double> pts;
  auto push = [&](double x, double y) {
    if (auto w = at(x, y)) pts.insert(pts.end(), {w->x, w->y, w->z});
  };
  r::LineStyle s = LineStyleNow();
  s.depth_test = false;
  const r::Mat4 keep = NUVToMat4(world_);
  // The points pushed below are already in world coordinates, so the item's matrix must not apply
  // to them. It is put back at the end, since a dynamic primitive may draw more in the same item.
  canvas_.SetModelMatrix(r::Mat4::Identity());
  if (len > 0) {
    push(a->x - dx * len, a->y - dy * len);
    push(a->x, a->y);
    canvas_.DrawLines(pts, s);
    pts.clear();
  }
  // The barbs go back by h and sideways by 0.4 h. For a tip at (100, 100), direction (1, 0) and h
  // = 10 they end at (90, 104) and (90, 96).
  push(a->x - dx * h - dy * h * 0.4, a->y - dy * h + dx * h * 0.4);
  push(a->x, a->y);
  push(a->x - dx * h + dy * h * 0.4, a->y - dy * h - dx * h * 0.4);
  canvas_.DrawLines(pts, s);
  if (!text.empty()) {
    r::TextStyle ts;
    ts.color = s.color;
    canvas_.DrawTextAt(a->x - dx * (len + 4), a->y - dy * (len + 4), text, ts);
  }
  canvas_.SetModelMatrix(keep);
}

// The first matching type wins and its branch returns, so the order of the tests decides for a
// primitive that matches more than one.
void NUVViewerDrawer::DrawGP(const NUVGraphicPrimitive& gp, bool immediate) {
  const NUVGraphicPrimitive* p = &gp;
  if (auto* text = dynamic_cast<const NUV2DGeometricTextGP*>(p)) {
    const NUVMathPoint2Df pos = text->GetPosition();
    const NUVMathPoint w = ToWorld(NUVMathPoint(pos.x, pos.y, 0.0));
    const double px = canvas_.camera().PixelSize(NUVToVec3(w));
    r::TextStyle ts;
    ts.color = LineStyleNow().color;
    // Text height is in model units and is turned into pixels: a height of 5 where a pixel spans
    // 0.25 gives 20. The clamp keeps extreme zooms within 1 to 400, and 12 serves when the pixel
    // size is not positive.
    ts.size = px > 0 ? std::clamp(double(text->GetHeight()) / px, 1.0, 400.0) : 12.0;
    if (const NUVFont* font = text->GetFont()) ts.family = font->GetFamily();
    // A text ending its line ("label\n") shows the line, not a glyph for the line end.
    std::string_view line = text->GetText();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // The canvas places the anchor with the current model matrix.
    canvas_.DrawText(NUVToVec3(NUVMathPoint(pos.x, pos.y, 0.0)), line, ts);
    return;
  }
  if (auto* dyn = dynamic_cast<const NUVDynamicGP*>(p)) {
    if (immediate)
      const_cast<NUVDynamicGP*>(dyn)->ImmediateDraw(*this, viewer_.GetMain3DViewpoint(), nullptr);
    return;
  }
  if (auto* face = dynamic_cast<const NUV3DFaceGP*>(p)) {
    const auto tris = face->GetTriangleVertices();
    if (tris.empty()) return;
    const int nv = face->GetNbVertices();
    std::vector<double> pos(3 * static_cast<std::size_t>(nv));
    for (int i = 0; i < nv; ++i) {
      const NUVMathPoint v = face->GetVertex(i);
      pos[3 * std::size_t(i)] = v.x, pos[3 * std::size_t(i) + 1] = v.y,
              pos[3 * std::size_t(i) + 2] = v.z;
    }
    std::vector<std::uint32_t> idx;
    idx.reserve(tris.size() * 3);
    for (const auto& t : tris)
      for (int k : t) idx.push_back(static_cast<std::uint32_t>(k));
    std::vector<double> normals;
    const NUVFaceData d = face->Get();
    // Normals are passed on only when there is exactly one per vertex; in any other layout the
    // mesh goes out without them.
    if (d.normals && d.nbNormalFloats == d.nbVertexFloats && d.nbVertexFloats == 3 * nv)
      normals.assign(d.normals, d.normals + d.nbNormalFloats);
    r::MeshView mesh;
    mesh.positions = pos;
    mesh.normals = normals;
    mesh.indices = idx;
    const r::FaceStyle style = FaceStyleNow();
    canvas_.DrawTriangles(mesh, style);
    AddToCaps(mesh, style);
    return;
  }
  if (auto* poly = dynamic_cast<const NUV3DPolylineGP*>(p)) {
    canvas_.DrawLines(Widen(poly->GetPoints(), poly->GetNbPoints()), LineStyleNow());
    return;
  }
  if (auto* line = dynamic_cast<const NUV3DLineGP*>(p)) {
    // Each segment has its own two end points, so 3 segments read 6 points.
    canvas_.DrawSegments(Widen(line->GetPoints(), 2 * line->GetNbSegments()), LineStyleNow());
    return;
  }
  if (auto* marker = dynamic_cast<const NUV3DMarkerGP*>(p)) {
    r::PointStyle ps;
    ps.color = LineStyleNow().color;
    ps.shape = MarkerOf(marker->GetSymbol());
    ps.size = 7;
    canvas_.DrawPoints(Widen(marker->GetPoints(), marker->GetNbPoints()), ps);
    return;
  }
  if (auto* arc = dynamic_cast<const NUV3DArcEllipseGP*>(p)) {
    std::vector<NUVMathPoint> pts = arc->Sample();
    if (arc->IsFixed()) {
      const NUVMathPointf cf = arc->GetCenter();
      const NUVMathPoint c(cf.x, cf.y, cf.z);
      const double k = canvas_.camera().PixelSize(NUVToVec3(ToWorld(c)));
      // A fixed arc's sampled offsets from the centre count as pixels. With 0.2 units per pixel at
      // the centre, a sample 10 away moves to 2 units, which is again 10 pixels on screen when the
      // placement has no scale.
      for (NUVMathPoint& q : pts) q = c + (q - c) * k;
    }
    std::vector<double> flat;
    for (const NUVMathPoint& q : pts) flat.insert(flat.end(), {q.x, q.y, q.z});
    canvas_.DrawLines(flat, LineStyleNow());
    return;
  }
  if (auto* note = dynamic_cast<const NUV3DAnnotationTextGP*>(p)) {
    const NUVMathPointf pos = note->GetPosition();
    r::TextStyle ts;
    ts.color = LineStyleNow().color;
    // Anchor codes: which point of the text box sits at the position (a gap of 2 pixels for the
    // middle-of-side anchors).
    switch (note->GetAnchor()) {
      case 1:
        ts.v_align = r::VAlign::kBottom;
        break;
      case 2:
        ts.h_align = r::HAlign::kRight, ts.v_align = r::VAlign::kBottom;
        break;
      case 3:
        ts.v_align = r::VAlign::kMiddle, ts.offset_x = 2;
        break;
      case 4:
        ts.h_align = r::HAlign::kCenter, ts.v_align = r::VAlign::kBottom, ts.offset_y = -2;
        break;
      case 5:
        ts.h_align = r::HAlign::kRight, ts.v_align = r::VAlign::kMiddle, ts.offset_x = -2;
        break;
      case 6:
        ts.v_align = r::VAlign::kTop;
        break;
      case 7:
        ts.h_align = r::HAlign::kCenter, ts.v_align = r::VAlign::kTop, ts.offset_y = 2;
        break;
      case 8:
        ts.h_align = r::HAlign::kRight, ts.v_align = r::VAlign::kTop;
        break;
      // Other codes keep the alignment and offsets that TextStyle starts with.
      default:
        break;
    }
    canvas_.DrawText(NUVToVec3(NUVMathPoint(pos.x, pos.y, pos.z)), note->GetText(), ts);
    return;
  }
  if (auto* arrow = dynamic_cast<const NUV3DFixedArrowGP*>(p)) {
    int length, head, style;
    arrow->GetSizes(length, head, style);
    const NUVMathPointf a = arrow->GetAnchor();
    const NUVMathVectorf d = arrow->GetDirection();
    DrawScreenArrow(NUVMathPoint(a.x, a.y, a.z), NUVMathVector(d.x, d.y, d.z), length, head,
                    arrow->GetText());
    return;
  }
  // Types without a branch of their own are drawn from their generic triangles, segments and
  // points. These triangles are not added to the caps.
  NUVPrimitiveGeometry g;
  gp.GetGeometry(g);
  DrawGeometry(g);
}
