/*
 * Turns a B-rep shape into one welded triangle mesh with face ids, corner normals, drawable edges
 * and groups of faces per body. MakeShapeData drives the order: TriangulateShape leaves a
 * triangulation on the faces, MeshFromTriangulations gathers them, and BodyFaces groups the same
 * face map. Nodes get a global number (the base of their face plus a local index), are united into
 * classes along shared edges, and each class then becomes an output vertex through PositionIndex.
 * Face ids are positions in the face map minus one throughout, so mesh, colours and bodies agree.
 */
#include "ShapeMesh.h"

#include "nuv/geom/weld.h"
#include "nuv/import/OcctShape.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace nuv::import::detail {

namespace {

// Marks an empty slot in PositionIndex and a class without a vertex in classVertex, so no real
// node or vertex may carry this id.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Exact-coordinate lookup (bit patterns, +0 == -0) from positions to vertex ids.
class PositionIndex {
 public:
  explicit PositionIndex(std::size_t expected) {
    // The capacity stays a power of two so that masking can replace a modulo, and starts at no
    // less than twice the expected count. For 100 expected positions the loop runs 16, 32, 64, 128
    // and stops at 256.
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }
  // Returns the id stored for p, or stores and returns `id`.
  std::uint32_t FindOrAdd(const double p[3], std::uint32_t id) {
    const std::uint64_t key[3] = {geom::PositionBits(p[0]), geom::PositionBits(p[1]),
                                  geom::PositionBits(p[2])};
    // Round coordinates have mostly zero low bits (1.0 is 0x3FF0000000000000), and a
    // multiplication alone leaves those zeros in place. The shifts fold high bits downwards, since
    // mask_ looks at nothing but the low ones.
    std::uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
    h ^= key[1] * 0xC2B2AE3D27D4EB4Full + (h >> 31);
    h ^= key[2] * 0x165667B19E3779F9ull + (h >> 29);
    h ^= h >> 32;
    std::size_t slot = h & mask_;
    // Linear probing ends at a match or at an empty slot. An empty slot exists because the table
    // is kept at most half full.
    while (slots_[slot].id != kNone) {
      const Slot& s = slots_[slot];
      if (s.key[0] == key[0] && s.key[1] == key[1] && s.key[2] == key[2]) return s.id;
      slot = (slot + 1) & mask_;
    }
    // The check comes before the store. Growing moves every entry, so the slot found above is
    // stale afterwards and the search starts again; Grow has by then recounted used_ without this
    // new entry.
    if (++used_ * 2 > slots_.size()) {
      Grow();
      return FindOrAdd(p, id);
    }
    slots_[slot] = Slot{{key[0], key[1], key[2]}, id};
    return id;
  }

 private:
  struct Slot {
    std::uint64_t key[3] = {0, 0, 0};
    std::uint32_t id = kNone;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    used_ = 0;
    for (const Slot& s : old) {
      if (s.id == kNone) continue;
      double p[3];
      // Keys are the bit patterns of the coordinates, so copying the bytes back gives doubles that
      // hash to the same key again.
      for (int i = 0; i < 3; ++i) std::memcpy(&p[i], &s.key[i], sizeof p[i]);
      FindOrAdd(p, s.id);
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

struct FaceMesh {
  TopoDS_Face face;
  Handle(Poly_Triangulation) tri;
  TopLoc_Location loc;
  std::uint32_t faceId = 0;
  std::uint32_t base = 0;  // first global node
};

// Unit normals per node of one face, pointing out of the material.
std::vector<float> NodeNormals(const FaceMesh& fm, const std::vector<double>& pos) {
  const Poly_Triangulation& tri = *fm.tri;
  const int nodes = tri.NbNodes();
  const bool reversed = fm.face.Orientation() == TopAbs_REVERSED;
  std::vector<double> acc(3 * std::size_t(nodes), 0.0);
  for (int t = 1; t <= tri.NbTriangles(); ++t) {
    int n[3];
    tri.Triangle(t).Get(n[0], n[1], n[2]);
    // A reversed face stores its triangles against the outward side; swapping two corners turns
    // the winding, and with it the cross product below. MeshFromTriangulations makes the same
    // swap, so normals and triangles agree.
    if (reversed) std::swap(n[1], n[2]);
    bool ok = true;
    for (int k : n) ok = ok && k >= 1 && k <= nodes;
    if (!ok) continue;
    // Node numbers in a triangulation start at 1 and are local to the face, hence the minus one
    // after adding the base.
    const double* a = &pos[3 * (fm.base + n[0] - 1)];
    const double* b = &pos[3 * (fm.base + n[1] - 1)];
    const double* c = &pos[3 * (fm.base + n[2] - 1)];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
    for (int k : n) {
      // The cross product is left at its full length, twice the triangle's area, so larger
      // triangles weigh more in the sum. These sums remain the fallback for nodes that get no
      // better normal below.
      for (int j = 0; j < 3; ++j) acc[3 * (k - 1) + j] += cr[j];
    }
  }

  // Marks nodes whose entry in acc was replaced by a unit normal; the last loop normalises the
  // others.
  std::vector<bool> exact(nodes, false);
  Handle(Geom_Surface) surface;
  TopLoc_Location surfaceLoc;
  try {
    surface = BRep_Tool::Surface(fm.face, surfaceLoc);
  } catch (const Standard_Failure&) {
    surface.Nullify();
  }
  if (!surface.IsNull() && tri.HasUVNodes()) {
    try {
      BRepAdaptor_Surface adaptor(fm.face, Standard_False);
      for (int k = 1; k <= nodes; ++k) {
        const gp_Pnt2d uv = tri.UVNode(k);
        gp_Pnt p;
        gp_Vec du, dv;
        adaptor.D1(uv.X(), uv.Y(), p, du, dv);
        gp_Vec nrm = du.Crossed(dv);
        const double mag = nrm.Magnitude();
        // The ratio of mag to the two lengths is the sine of the angle between the derivatives.
        // Where they are parallel or vanish, as at the pole of a sphere, the direction means
        // nothing and the node keeps its triangle sum. The negated comparisons also catch NaN.
        if (!(mag > 1e-12 * du.Magnitude() * dv.Magnitude()) || !(mag > 0)) continue;
        nrm /= reversed ? -mag : mag;
        acc[3 * (k - 1)] = nrm.X();
        acc[3 * (k - 1) + 1] = nrm.Y();
        acc[3 * (k - 1) + 2] = nrm.Z();
        exact[k - 1] = true;
      }
    } catch (const Standard_Failure&) {
      // Keep the triangle-based normals for the nodes not done.
    }
  } else if (tri.HasNormals()) {
    // Stored normals are in the triangulation's own space and need the face's location applied.
    // The branch above needs no such step, because BRepAdaptor_Surface already includes that
    // location.
    const gp_Trsf trsf = fm.loc.Transformation();
    for (int k = 1; k <= nodes; ++k) {
      gp_Dir d = tri.Normal(k);
      if (!fm.loc.IsIdentity()) d.Transform(trsf);
      const double s = reversed ? -1.0 : 1.0;
      acc[3 * (k - 1)] = s * d.X();
      acc[3 * (k - 1) + 1] = s * d.Y();
      acc[3 * (k - 1) + 2] = s * d.Z();
      exact[k - 1] = true;
    }
  }

  std::vector<float> out(3 * std::size_t(nodes), 0.0f);
  for (int k = 0; k < nodes; ++k) {
    const double* a = &acc[3 * std::size_t(k)];
    const double len = exact[k] ? 1.0 : std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // A node used by no valid triangle, or whose sum cancels out, keeps a zero normal instead of
    // being divided by zero.
    if (!(len > 0)) continue;
    for (int j = 0; j < 3; ++j) out[3 * std::size_t(k) + j] = static_cast<float>(a[j] / len);
  }
  return out;
}

// Normals of the two faces closer than this (radians) along an edge make it tangent.
constexpr double kTangentAngle = 1e-3;

// Mesh edges on the B-rep edges that a drawing shows: every edge that is not tangent between two
// different faces, and free edges. Seams (one face on both sides) and tangent edges are left out.
std::vector<std::uint32_t> FeatureEdges(
    const TopTools_IndexedMapOfShape& faces, const TopTools_IndexedMapOfShape& edges,
    const std::vector<std::vector<std::vector<std::uint32_t>>>& polygons,
    const std::vector<std::vector<int>>& polygonFaces, geom::UnionFind& classes,
    const std::vector<std::uint32_t>& classVertex) {
  std::vector<std::uint32_t> out;
  for (std::size_t e = 0; e < polygons.size(); ++e) {
    const auto& group = polygons[e];
    const auto& owners = polygonFaces[e];
    if (group.empty()) continue;
    bool feature = true;
    // An edge with a single polygon is a free edge and stays a feature. So does one shared by
    // three or more polygons of differing faces, which never reaches the tangency test.
    if (owners.size() >= 2) {
      const bool seam =
          std::all_of(owners.begin(), owners.end(), [&](int f) { return f == owners.front(); });
      if (seam) {
        feature = false;
      } else if (owners.size() == 2) {
        TopoDS_Edge edge = TopoDS::Edge(edges(int(e) + 1));
        const TopoDS_Face& f1 = TopoDS::Face(faces(owners[0]));
        const TopoDS_Face& f2 = TopoDS::Face(faces(owners[1]));
        try {
          // A continuity already recorded on the edge is taken as it is; otherwise it is worked
          // out here from the face normals. GeomAbs_C0 is the one value ordered before GeomAbs_G1,
          // so "less than G1" means a crease.
          if (!BRep_Tool::HasContinuity(edge, f1, f2))
            BRepLib::EncodeRegularity(edge, f1, f2, kTangentAngle);
          feature = BRep_Tool::Continuity(edge, f1, f2) < GeomAbs_G1;
        } catch (const Standard_Failure&) {
          feature = true;  // no verdict on tangency: drawn, as a crease is
        }
      }
    }
    if (!feature) continue;
    // One polygon stands for the whole group, as polygons of equal length have been united node by
    // node. A polygon of 5 nodes gives up to 4 segments, stored as 8 vertex ids in pairs.
    const auto& seq = group.front();
    for (std::size_t k = 1; k < seq.size(); ++k) {
      const std::uint32_t a = classVertex[classes.Find(seq[k - 1])];
      const std::uint32_t b = classVertex[classes.Find(seq[k])];
      // A class has no vertex when no triangle brought it into the mesh, and two nodes welded into
      // one vertex would give a segment of no length.
      if (a == kNone || b == kNone || a == b) continue;
      out.push_back(a);
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace

double TriangulateShape(const TopoDS_Shape& shape, const LoadOptions& options,
                        const Message_ProgressRange& range) {
  double deflection = options.linearDeflection;
  // The negated test sends NaN, zero and negative values to the relative rule. With a diagonal of
  // 200 and the default factor of 0.001 the deflection becomes 0.2; an empty box gives 0 and ends
  // at the fixed 0.01.
  if (!(deflection > 0) || !std::isfinite(deflection)) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box, Standard_False);
    const double diagonal = box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
    const double relative = options.relativeDeflection > 0 ? options.relativeDeflection : 0.001;
    deflection = relative * diagonal;
    if (!(deflection > 0) || !std::isfinite(deflection)) deflection = 0.01;
  }
  IMeshTools_Parameters params;
  params.Deflection = deflection;
  params.Angle = options.angularDeflection > 0 ? options.angularDeflection : 0.5;
  // The deflection is already an absolute length here, so the mesher must not scale it again by
  // edge size.
  params.Relative = Standard_False;
  params.InParallel = options.threads != 1;
  // The constructor itself does the meshing and stores the result on the faces of the shape, which
  // is where MeshFromTriangulations looks for it.
  BRepMesh_IncrementalMesh mesher(shape, params, range);
  return deflection;
}

MeshData MeshFromTriangulations(const TopTools_IndexedMapOfShape& faces, MeshStats& stats) {
  std::vector<FaceMesh> meshes;
  std::size_t nodeCount = 0;
  for (int i = 1; i <= faces.Extent(); ++i) {
    if (faces(i).ShapeType() != TopAbs_FACE) continue;
    FaceMesh fm;
    fm.face = TopoDS::Face(faces(i));
    fm.tri = BRep_Tool::Triangulation(fm.face, fm.loc);
    if (fm.tri.IsNull() || fm.tri->NbTriangles() == 0 || fm.tri->NbNodes() == 0) {
      ++stats.facesWithoutTriangulation;
      continue;
    }
    // The id follows the map and not the list of meshed faces: the face at map index 3 is id 2
    // even if the face before it had no triangulation. That keeps it valid as an index into
    // faceColours, which has an entry for each map index.
    fm.faceId = static_cast<std::uint32_t>(i - 1);
    if (nodeCount + std::size_t(fm.tri->NbNodes()) >= kNone) break;
    fm.base = static_cast<std::uint32_t>(nodeCount);
    nodeCount += std::size_t(fm.tri->NbNodes());
    meshes.push_back(fm);
  }

  std::vector<double> pos(3 * nodeCount);
  for (const FaceMesh& fm : meshes) {
    const bool moved = !fm.loc.IsIdentity();
    const gp_Trsf trsf = fm.loc.Transformation();
    for (int k = 1; k <= fm.tri->NbNodes(); ++k) {
      gp_Pnt p = fm.tri->Node(k);
      if (moved) p.Transform(trsf);
      double* d = &pos[3 * (fm.base + std::size_t(k) - 1)];
      d[0] = p.X();
      d[1] = p.Y();
      d[2] = p.Z();
    }
  }

  // Faces meeting at an edge carry the same discretisation of it (one polygon per face): merge
  // those nodes by position along the polygon rather than by coordinates.
  geom::UnionFind classes(nodeCount);
  TopTools_IndexedMapOfShape edges;
  std::vector<std::vector<std::vector<std::uint32_t>>> polygons;
  std::vector<std::vector<int>> polygonFaces;  // the face (index in faces) of each polygon
  for (const FaceMesh& fm : meshes) {
    const int nodes = fm.tri->NbNodes();
    for (TopExp_Explorer ex(fm.face, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
      const Handle(Poly_PolygonOnTriangulation)& poly =
          BRep_Tool::PolygonOnTriangulation(edge, fm.tri, fm.loc);
      if (poly.IsNull() || poly->NbNodes() < 1) continue;
      std::vector<std::uint32_t> seq;
      seq.reserve(static_cast<std::size_t>(poly->NbNodes()));
      bool ok = true;
      for (int k = 1; k <= poly->NbNodes(); ++k) {
        const int n = poly->Node(k);
        if (n < 1 || n > nodes) {
          ok = false;
          break;
        }
        seq.push_back(fm.base + static_cast<std::uint32_t>(n - 1));
      }
      if (!ok) continue;
      // A degenerated edge is a single point in space, such as the apex of a cone, though it has
      // several nodes in the triangulation. Uniting them gives the tip one vertex; the edge itself
      // is not recorded, so it is never drawn.
      if (BRep_Tool::Degenerated(edge)) {
        for (std::uint32_t n : seq) classes.Unite(seq.front(), n);
        continue;
      }
      // The map compares shapes without their orientation, so the same edge met from a
      // neighbouring face, or twice from one face at a seam, returns the old index and its polygon
      // joins the same group.
      const int index = edges.Add(edge);
      if (static_cast<std::size_t>(index) > polygons.size()) {
        polygons.resize(index);
        polygonFaces.resize(index);
      }
      polygons[index - 1].push_back(std::move(seq));
      polygonFaces[index - 1].push_back(int(fm.faceId) + 1);
    }
  }
  auto dist2 = [&](std::uint32_t a, std::uint32_t b) {
    double s = 0;
    for (int j = 0; j < 3; ++j) {
      const double d = pos[3 * std::size_t(a) + j] - pos[3 * std::size_t(b) + j];
      s += d * d;
    }
    return s;
  };
  for (const auto& group : polygons) {
    if (group.size() < 2) continue;
    const auto& ref = group.front();
    for (std::size_t g = 1; g < group.size(); ++g) {
      const auto& other = group[g];
      // Without equal counts there is no node to node match. Such nodes can still meet later
      // through PositionIndex if their coordinates are identical.
      if (other.size() != ref.size()) continue;
      const std::size_t n = ref.size();
      // The polygons may run in opposite directions. If ref starts at x = 0 and the other runs
      // from 10 to 0, the squared distances are 0 to its back and 100 to its front, so it is read
      // backwards and ref[0] joins the last node.
      const bool flip = dist2(ref.front(), other.back()) < dist2(ref.front(), other.front());
      for (std::size_t k = 0; k < n; ++k) classes.Unite(ref[k], other[flip ? n - 1 - k : k]);
    }
  }

  MeshData mesh;
  mesh.faceColours.assign(static_cast<std::size_t>(faces.Extent()), Colour{});
  // Indexed by the root of a class, so no Unite may follow once filling begins, or a root could
  // change and lose its vertex.
  std::vector<std::uint32_t> classVertex(nodeCount, kNone);
  PositionIndex byPosition(nodeCount / 2 + 16);
  for (const FaceMesh& fm : meshes) {
    const Poly_Triangulation& tri = *fm.tri;
    const int nodes = tri.NbNodes();
    const bool reversed = fm.face.Orientation() == TopAbs_REVERSED;
    const std::vector<float> normals = NodeNormals(fm, pos);
    for (int t = 1; t <= tri.NbTriangles(); ++t) {
      int n[3];
      tri.Triangle(t).Get(n[0], n[1], n[2]);
      if (reversed) std::swap(n[1], n[2]);
      bool ok = true;
      for (int k : n) ok = ok && k >= 1 && k <= nodes;
      std::uint32_t v[3] = {kNone, kNone, kNone};
      for (int c = 0; c < 3 && ok; ++c) {
        const std::uint32_t root = classes.Find(fm.base + static_cast<std::uint32_t>(n[c] - 1));
        if (classVertex[root] == kNone) {
          // The root's position stands for the whole class, so nodes that differ by rounding
          // across two faces end up at one exact point.
          const double* p = &pos[3 * std::size_t(root)];
          if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            ok = false;
            break;
          }
          const auto next = static_cast<std::uint32_t>(mesh.VertexCount());
          const std::uint32_t id = byPosition.FindOrAdd(p, next);
          // An id other than next means that another class already sits at these coordinates; its
          // vertex is shared and nothing is appended.
          if (id == next) {
            mesh.positions.insert(mesh.positions.end(), p, p + 3);
            mesh.box.Add(p[0], p[1], p[2]);
          }
          classVertex[root] = id;
        }
        v[c] = classVertex[root];
      }
      // Welding can collapse a sliver: vertex ids 5, 5, 9 span no area, so the triangle is dropped
      // and counted.
      if (!ok || v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
        ++stats.droppedTriangles;
        continue;
      }
      mesh.triangles.insert(mesh.triangles.end(), v, v + 3);
      mesh.faceIds.push_back(fm.faceId);
      // Normals are read by the face's own nodes, not by welded vertex. Two faces can therefore
      // share a vertex and still shade with a sharp edge between them. The order of n matches v,
      // including the swap for reversed faces.
      for (int k : n) {
        const float* nn = &normals[3 * std::size_t(k - 1)];
        mesh.cornerNormals.insert(mesh.cornerNormals.end(), nn, nn + 3);
      }
    }
  }
  // Has to follow the triangle loop, which fills classVertex.
  mesh.featureEdges = FeatureEdges(faces, edges, polygons, polygonFaces, classes, classVertex);
  return mesh;
}

std::vector<std::vector<std::uint32_t>> BodyFaces(const TopoDS_Shape& shape,
                                                  const TopTools_IndexedMapOfShape& faces) {
  std::vector<std::vector<std::uint32_t>> bodies;
  std::vector<char> inSolid(static_cast<std::size_t>(faces.Extent()), 0);
  std::vector<char> inBody(inSolid.size(), 0);
  for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
    std::vector<std::uint32_t> body;
    for (TopExp_Explorer f(solid.Current(), TopAbs_FACE); f.More(); f.Next()) {
      const int index = faces.FindIndex(f.Current());
      // inBody stops a face from being listed twice within one solid, while inSolid remembers it
      // across solids. A face between two solids is thus listed in both bodies.
      if (index < 1 || inBody[index - 1]) continue;
      inBody[index - 1] = 1;
      inSolid[index - 1] = 1;
      body.push_back(static_cast<std::uint32_t>(index - 1));
    }
    // Clears the marks of this body alone, which avoids sweeping the whole array for each solid.
    for (std::uint32_t id : body) inBody[id] = 0;
    if (!body.empty()) bodies.push_back(std::move(body));
  }
  std::vector<std::uint32_t> loose;
  for (std::size_t i = 0; i < inSolid.size(); ++i) {
    if (!inSolid[i]) loose.push_back(static_cast<std::uint32_t>(i));
  }
  // Faces outside any solid form one common body, placed last. With 6 faces in a solid and 2 loose
  // ones the result is two lists, of 6 and 2 ids.
  if (!loose.empty()) bodies.push_back(std::move(loose));
  return bodies;
}

namespace {
thread_local ShapeSink shapeSink;
}  // namespace

void SetShapeSink(ShapeSink sink) {
  // Replaces both callbacks at once; passing an empty ShapeSink switches them off for this thread.
  shapeSink = std::move(sink);
}

ShapeData MakeShapeData(const TopoDS_Shape& shape, const FaceColourer& colourFaces,
                        const LoadOptions& options, const Message_ProgressRange& range,
                        MeshStats& stats) {
  ShapeData data;
  data.shape = MakeShapeHandle(shape);
  // This map defines the face ids for the rest of the function, so the mesh, the colours and the
  // bodies must all be built from it.
  const TopTools_IndexedMapOfShape& faces = data.shape.Get()->Faces();
  if (shapeSink.beforeMeshing) shapeSink.beforeMeshing();
  data.deflection = TriangulateShape(shape, options, range);
  if (shapeSink.meshed) shapeSink.meshed(shape);
  data.mesh = MeshFromTriangulations(faces, stats);
  data.mesh.deflection = data.deflection;
  // Runs after the mesh is built because MeshFromTriangulations is what sizes faceColours, one
  // default entry per face.
  if (colourFaces) colourFaces(faces, data.mesh.faceColours);
  data.bodyFaces = BodyFaces(shape, faces);
  return data;
}

}  // namespace nuv::import::detail
