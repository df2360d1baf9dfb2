/*
 * Reads vertices, edges and faces of OCCT shapes into NUVMeasureGeometry records, and edges into
 * point lists for picking. A sub-shape is addressed by its number in a TopExp::MapShapes map,
 * which is rebuilt at each call; the same shape gives the same numbers, and that ties a wireframe
 * entry to its measurement. NUVMeasureSubShape hands edges and faces to MeasureEdge and
 * MeasureFace, and NUVMeasurePickedFace adds the pick's surface point and normal to that result.
 * An OCCT exception while measuring a sub-shape or tracing an edge yields an empty result for it.
 */
#include "NUVMeasureShapes.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Poly_Polygon3D.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>

#include "nuv/import/OcctShape.h"

namespace {

using Kind = NUVMeasureGeometry::Kind;

NUVMathPoint P(const gp_Pnt& p) {
  return NUVMathPoint(p.X(), p.Y(), p.Z());
}
NUVMathVector V(const gp_Dir& d) {
  return NUVMathVector(d.X(), d.Y(), d.Z());
}

TopAbs_ShapeEnum Occt(NUVSubShapeKind kind) {
  switch (kind) {
    case NUVSubShapeKind::kVertex:
      return TopAbs_VERTEX;
    case NUVSubShapeKind::kEdge:
      return TopAbs_EDGE;
    case NUVSubShapeKind::kFace:
      break;
  }
  return TopAbs_FACE;
}

NUVMeasureGeometry MeasureEdge(const TopoDS_Edge& edge) {
  NUVMeasureGeometry g;
  // A degenerated edge, such as the one at a sphere's pole, has no 3D curve to read.
  if (BRep_Tool::Degenerated(edge)) return g;
  BRepAdaptor_Curve curve(edge);
  const double first = curve.FirstParameter(), last = curve.LastParameter();
  switch (curve.GetType()) {
    case GeomAbs_Line: {
      // The segment runs from the first to the last parameter; the edge's orientation is not
      // consulted.
      const gp_Pnt a = curve.Value(first), b = curve.Value(last);
      const double length = a.Distance(b);
      // gp_Dir cannot be built from a null vector, so an edge whose ends coincide stays
      // unmeasured.
      if (!(length > 0.0)) return g;
      g.kind = Kind::kLine;
      g.origin = P(a);
      g.direction = V(gp_Dir(gp_Vec(a, b)));
      g.length = length;
      return g;
    }
    case GeomAbs_Circle: {
      // An arc gives the data of its whole circle; its angular range is not kept.
      const gp_Circ c = curve.Circle();
      g.kind = Kind::kCircle;
      g.origin = P(c.Location());
      g.direction = V(c.Axis().Direction());
      g.radius = c.Radius();
      return g;
    }
    default:
      g.kind = Kind::kCurve;
      g.origin = P(curve.Value(0.5 * (first + last)));
      return g;
  }
}

NUVMeasureGeometry MeasureFace(const TopoDS_Face& face) {
  NUVMeasureGeometry g;
  BRepAdaptor_Surface surface(face, Standard_True);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  // The middle of the parameter range need not lie on the face: for a flat ring it is the centre
  // of the hole.
  const gp_Pnt middle = surface.Value(0.5 * (u0 + u1), 0.5 * (v0 + v1));
  const bool reversed = face.Orientation() == TopAbs_REVERSED;
  // Drops middle perpendicularly onto the axis, so the point lies beside the face and not at the
  // surface's own origin, which may be far off. An axis through (0, 0, 0) along z and middle (5,
  // 0, 12) give t = 12 and the point (0, 0, 12).
  auto axisPoint = [&middle](const gp_Ax1& axis) {
    const gp_Vec d(axis.Direction());
    const double t = gp_Vec(axis.Location(), middle).Dot(d);
    return P(axis.Location().Translated(d * t));
  };
  switch (surface.GetType()) {
    case GeomAbs_Plane: {
      const gp_Ax3 frame = surface.Plane().Position();
      g.kind = Kind::kPlane;
      g.origin = P(middle);
      g.first = V(frame.XDirection());
      // The surface's normal is X x Y (the main direction of an indirect frame is its opposite),
      // turned on a reversed face: outward. The second direction completes a direct frame.
      NUVMathVector n = V(frame.XDirection()).Cross(V(frame.YDirection()));
      if (reversed) n = -n;
      g.direction = n;
      // With X = (1, 0, 0) and Y = (0, 1, 0) on a reversed face, n is (0, 0, -1) and second
      // becomes (0, -1, 0), so first x second is n again.
      g.second = n.Cross(g.first);
      return g;
    }
    case GeomAbs_Cylinder: {
      const gp_Cylinder c = surface.Cylinder();
      g.kind = Kind::kCylinder;
      g.origin = axisPoint(c.Axis());
      g.direction = V(c.Axis().Direction());
      g.radius = c.Radius();
      return g;
    }
    case GeomAbs_Cone: {
      // A cone's radius varies along its axis, so the field keeps its negative default.
      const gp_Cone c = surface.Cone();
      g.kind = Kind::kCone;
      g.origin = axisPoint(c.Axis());
      g.direction = V(c.Axis().Direction());
      return g;
    }
    case GeomAbs_Sphere: {
      const gp_Sphere s = surface.Sphere();
      g.kind = Kind::kSphere;
      g.origin = P(s.Location());
      g.radius = s.Radius();
      return g;
    }
    default:
      g.kind = Kind::kSurface;
      g.origin = P(middle);
      return g;
  }
}

}  // namespace

int NUVCountSubShapes(const nuv::import::ShapeHandle& shape, NUVSubShapeKind kind) {
  if (shape.IsNull()) return 0;
  // The map holds a shared sub-shape once, whatever its orientation: a box gives 12 edges although
  // each belongs to two faces.
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(nuv::import::OcctShape(shape), Occt(kind), map);
  return map.Extent();
}

NUVMeasureGeometry NUVMeasureSubShape(const nuv::import::ShapeHandle& shape, NUVSubShapeKind kind,
                                      int index) {
  NUVMeasureGeometry g;
  if (shape.IsNull()) return g;
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(nuv::import::OcctShape(shape), Occt(kind), map);
  if (index < 1 || index > map.Extent()) return g;
  const TopoDS_Shape& s = map(index);
  try {
    switch (kind) {
      case NUVSubShapeKind::kVertex:
        g.kind = Kind::kPoint;
        g.origin = P(BRep_Tool::Pnt(TopoDS::Vertex(s)));
        return g;
      case NUVSubShapeKind::kEdge:
        return MeasureEdge(TopoDS::Edge(s));
      case NUVSubShapeKind::kFace:
        return MeasureFace(TopoDS::Face(s));
    }
  } catch (const Standard_Failure&) {
  }
  // A new record, because g may already have its kind set when reading the vertex throws.
  return NUVMeasureGeometry{};
}

namespace {

std::vector<NUVMathPoint> EdgePoints(const TopoDS_Edge& edge,
                                     const TopTools_IndexedDataMapOfShapeListOfShape& faces) {
  std::vector<NUVMathPoint> pts;
  if (BRep_Tool::Degenerated(edge)) return pts;
  // The first face with both a triangulation and a polygon for this edge supplies the points;
  // later faces are not looked at.
  if (const TopTools_ListOfShape* owners = faces.Seek(edge))
    for (const TopoDS_Shape& f : *owners) {
      TopLoc_Location loc;
      const Handle(Poly_Triangulation)& tri = BRep_Tool::Triangulation(TopoDS::Face(f), loc);
      if (tri.IsNull()) continue;
      // The polygon is stored for one triangulation at one location, so tri and loc must come from
      // the same face.
      const Handle(Poly_PolygonOnTriangulation)& poly =
          BRep_Tool::PolygonOnTriangulation(edge, tri, loc);
      if (poly.IsNull()) continue;
      for (int i = 1; i <= poly->NbNodes(); ++i) {
        const int node = poly->Node(i);
        // A node number outside the triangulation gives up the whole edge rather than return part
        // of it.
        if (node < 1 || node > tri->NbNodes()) return {};
        // Nodes are stored in the triangulation's local frame; loc brings them into the shape's
        // frame.
        pts.push_back(P(tri->Node(node).Transformed(loc.Transformation())));
      }
      return pts;
    }
  TopLoc_Location loc;
  const Handle(Poly_Polygon3D)& polygon = BRep_Tool::Polygon3D(edge, loc);
  if (!polygon.IsNull()) {
    for (int i = 1; i <= polygon->NbNodes(); ++i)
      pts.push_back(P(polygon->Nodes().Value(i).Transformed(loc.Transformation())));
    return pts;
  }
  BRepAdaptor_Curve curve(edge);
  const double first = curve.FirstParameter(), last = curve.LastParameter();
  // A line needs just its two ends; other curves get 64 equal parameter steps, hence 65 points.
  const int n = curve.GetType() == GeomAbs_Line ? 1 : 64;
  // Evaluated from the left in double, so i / n never becomes an integer division.
  for (int i = 0; i <= n; ++i) pts.push_back(P(curve.Value(first + (last - first) * i / n)));
  return pts;
}

}  // namespace

std::shared_ptr<const NUVRepWireframe> NUVMakeShapeWireframe(
    const nuv::import::ShapeHandle& shape) {
  if (shape.IsNull()) return nullptr;
  const TopoDS_Shape& s = nuv::import::OcctShape(shape);
  auto wire = std::make_shared<NUVRepWireframe>();
  TopTools_IndexedMapOfShape vertices, edges;
  TopExp::MapShapes(s, TopAbs_VERTEX, vertices);
  TopExp::MapShapes(s, TopAbs_EDGE, edges);
  TopTools_IndexedDataMapOfShapeListOfShape faces;
  TopExp::MapShapesAndAncestors(s, TopAbs_EDGE, TopAbs_FACE, faces);
  wire->vertices.reserve(std::size_t(vertices.Extent()));
  for (int i = 1; i <= vertices.Extent(); ++i)
    wire->vertices.push_back(P(BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)))));
  // Sized up front so that an edge without points still has its slot: edge number i stays at
  // position i - 1.
  wire->edges.resize(std::size_t(edges.Extent()));
  for (int i = 1; i <= edges.Extent(); ++i) {
    try {
      wire->edges[std::size_t(i - 1)] = EdgePoints(TopoDS::Edge(edges(i)), faces);
    } catch (const Standard_Failure&) {
      wire->edges[std::size_t(i - 1)].clear();
    }
  }
  return wire;
}

NUVMeasureGeometry NUVMeasurePickedFace(const nuv::import::ShapeHandle& shape, int index,
                                        const NUVMathPoint& near) {
  NUVMeasureGeometry g = NUVMeasureSubShape(shape, NUVSubShapeKind::kFace, index);
  // Past this test the shape is not null and index is in range, so map(index) needs no check of
  // its own.
  if (g.kind == Kind::kNone) return g;
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(nuv::import::OcctShape(shape), TopAbs_FACE, map);
  const TopoDS_Face face = TopoDS::Face(map(index));
  try {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    // The bounds matter because the underlying surface can extend well beyond the face.
    GeomAPI_ProjectPointOnSurf projection(gp_Pnt(near.x, near.y, near.z), BRep_Tool::Surface(face),
                                          u0, u1, v0, v1);
    if (projection.NbPoints() == 0) return g;
    double u = 0, v = 0;
    projection.LowerDistanceParameters(u, v);
    BRepAdaptor_Surface surface(face, Standard_True);
    gp_Pnt p;
    gp_Vec du, dv;
    surface.D1(u, v, p, du, dv);
    const gp_Vec n = du.Crossed(dv);
    // Parallel or vanishing derivatives, as at a cone's apex or a sphere's pole, define no normal.
    // The limit is relative, so the scale of the parameters does not matter.
    if (!(n.Magnitude() > 1e-12 * du.Magnitude() * dv.Magnitude())) return g;
    g.picked = true;
    g.pickPoint = P(p);
    g.pickNormal = NUVMathVector(n.X(), n.Y(), n.Z()) / n.Magnitude();
    // du x dv follows the surface's own sense, which is inward on a reversed face.
    if (face.Orientation() == TopAbs_REVERSED) g.pickNormal = -g.pickNormal;
  } catch (const Standard_Failure&) {
    // Only the pick is given up; the measurement of the face itself is still returned.
    g.picked = false;
  }
  return g;
}
