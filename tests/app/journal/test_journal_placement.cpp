// A user places a section plane on a face of a real part picked in the 3D view: with
// "Position3Points" on, a click on a planar face puts the plane on it, normal along the face's
// outward normal (Open CASCADE's surface derivatives, turned for a reversed face).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <RWStl.hxx>
#include <TopAbs.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nuv/import/Load.h"
#include "nuv/import/OcctShape.h"
#include "nuv/raster/image.h"

namespace {

namespace fs = std::filesystem;

int RunJournal(const fs::path& dir, const std::string& text, std::string& err) {
  const fs::path journal = dir / "j.journal";
  std::ofstream(journal) << text;
  const std::string errFile = (dir / "stderr").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " run '" + journal.string() + "' --out '" + dir.string() +
                          "' >/dev/null 2>" + errFile;
  const int status = std::system(cmd.c_str());
  std::ifstream f(errFile);
  std::stringstream s;
  s << f.rdbuf();
  err = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file of one part read as the runtime reads it: its shape and its placement in the world.
struct Part {
  nuv::import::LoadResult read;
  const nuv::import::ShapeData* shape = nullptr;
  nuv::import::Matrix4 world;
  TopTools_IndexedMapOfShape faces;
  fs::path dir;  // the test's own folder, emptied, with a settings folder
};

void LoadPart(const std::string& path, const char* folder, Part& out) {
  nuv::import::LoadOptions options;
  options.isolate = false;
  out.read = nuv::import::Load(path, options);
  ASSERT_TRUE(out.read.Ok()) << out.read.message;
  ASSERT_EQ(out.read.assembly.reps.size(), 1u);
  out.shape = out.read.assembly.reps[0].Shape();
  ASSERT_NE(out.shape, nullptr);
  int leaf = -1;
  for (std::size_t i = 0; i < out.read.assembly.nodes.size(); ++i)
    if (out.read.assembly.nodes[i].rep == 0) leaf = int(i);
  ASSERT_GE(leaf, 0);
  out.world = out.read.assembly.WorldPlacement(leaf);
  TopExp::MapShapes(nuv::import::OcctShape(out.shape->shape), TopAbs_FACE, out.faces);
  out.dir = fs::path(testing::TempDir()) / folder;
  fs::remove_all(out.dir);
  fs::create_directories(out.dir / "settings");
}

// The outward unit normal of a planar face (the surface's derivatives crossed at the middle of
// its parameters, turned for a reversed face), placed in the world.
gp_Vec WorldNormal(const TopoDS_Face& face, const nuv::import::Matrix4& world) {
  BRepAdaptor_Surface surface(face);
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  gp_Pnt p;
  gp_Vec du, dv;
  surface.D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
  gp_Vec n = du.Crossed(dv).Normalized();
  if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
  gp_Vec w;
  for (int r = 0; r < 3; ++r)
    w.SetCoord(r + 1, world(r, 0) * n.X() + world(r, 1) * n.Y() + world(r, 2) * n.Z());
  return w;
}

TEST(JournalPlacement, APickedPlanarFacePlacesThePlaneOnIt) {
  const std::string part = "/usr/share/opencascade/data/step/linkrods.step";
  Part read;
  ASSERT_NO_FATAL_FAILURE(LoadPart(part, "nuv_journal_placement", read));
  const nuv::import::Matrix4& world = read.world;
  const TopTools_IndexedMapOfShape& faces = read.faces;
  const fs::path& dir = read.dir;

  int placed = 0;
  for (int i = 1; i <= faces.Extent() && placed < 2; ++i) {
    const TopoDS_Face face = TopoDS::Face(faces(i));
    if (BRepAdaptor_Surface(face).GetType() != GeomAbs_Plane) continue;
    const gp_Vec n = WorldNormal(face, world);
    const double w[3] = {n.X(), n.Y(), n.Z()};
    // The new plane's own normal is along x: a face along x would prove nothing.
    if (std::fabs(std::fabs(w[0]) - 1.0) < 1e-6) continue;
    char expect[160];
    std::snprintf(expect, sizeof expect, "expect planes[1].normal = %.12g,%.12g,%.12g tol 1e-9\n",
                  w[0], w[1], w[2]);
    std::string err;
    const int code = RunJournal(dir,
                                "open " + part +
                                    "\ncommand NUVSiLaSectionCommand\nset Position3Points on\n"
                                    "pick 3D \"the product name\" face " +
                                    std::to_string(i) + "\n" + expect + "press OK\n",
                                err);
    // A face the window's view does not show cannot be clicked (code 1); the others place.
    if (code == 1 && err.find("is not seen") != std::string::npos) continue;
    EXPECT_EQ(code, 0) << "face " << i << ": " << err;
    ++placed;
  }
  EXPECT_EQ(placed, 2);
}

// Clicks on vertices and straight edges of a part (occt-misc CrankArm.brep) place the plane
// through them: three vertices, a vertex and an edge, two parallel edges, two edges meeting at a
// corner. Expected: the points of the picks as the placement takes them (a vertex; an edge's
// start and start + direction; a line after two points gives its start), read with
// BRep_Tool::Pnt and BRepAdaptor_Curve; origin their mean, normal (S1 - S2) x (S3 - S2), to
// the six digits the journal's state is written with.
TEST(JournalPlacement, PickedVerticesAndEdgesPlaceThePlaneThroughThem) {
  const std::string part = "/usr/share/opencascade/data/occ/CrankArm.brep";
  Part read;
  ASSERT_NO_FATAL_FAILURE(LoadPart(part, "nuv_journal_vertex_placement", read));
  const nuv::import::ShapeData* shape = read.shape;
  const nuv::import::Matrix4& world = read.world;
  const fs::path& dir = read.dir;
  TopTools_IndexedMapOfShape vertices, edges;
  TopExp::MapShapes(nuv::import::OcctShape(shape->shape), TopAbs_VERTEX, vertices);
  TopExp::MapShapes(nuv::import::OcctShape(shape->shape), TopAbs_EDGE, edges);

  struct Pick {
    const char* kind;
    int number;
  };
  struct Row {
    const char* name;
    std::vector<Pick> picks;
  };
  const Row rows[] = {
      {"three vertices", {{"vertex", 1}, {"vertex", 2}, {"vertex", 5}}},
      {"vertex and edge", {{"vertex", 1}, {"edge", 10}}},
      {"parallel edges", {{"edge", 7}, {"edge", 10}}},
      {"edges meeting at a corner", {{"edge", 33}, {"edge", 35}}},
  };
  for (const Row& row : rows) {
    std::vector<gp_Pnt> s;
    std::string journal =
        "open " + part + "\ncommand NUVSiLaSectionCommand\nset Position3Points on\n";
    for (const Pick& p : row.picks) {
      journal += "pick 3D CrankArm " + std::string(p.kind) + " " + std::to_string(p.number) + "\n";
      if (std::string(p.kind) == "vertex") {
        s.push_back(BRep_Tool::Pnt(TopoDS::Vertex(vertices(p.number))));
        continue;
      }
      BRepAdaptor_Curve curve(TopoDS::Edge(edges(p.number)));
      ASSERT_EQ(curve.GetType(), GeomAbs_Line) << row.name << ": edge " << p.number;
      const gp_Pnt a = curve.Value(curve.FirstParameter());
      const gp_Pnt b = a.Translated(gp_Vec(a, curve.Value(curve.LastParameter())).Normalized());
      s.push_back(a);
      if (s.size() < 3) s.push_back(b);
    }
    ASSERT_EQ(s.size(), 3u) << row.name;
    const gp_Vec n = gp_Vec(s[1], s[0]).Crossed(gp_Vec(s[1], s[2])).Normalized();
    const gp_Pnt o((s[0].XYZ() + s[1].XYZ() + s[2].XYZ()) / 3.0);
    double wn[3], wo[3];
    for (int r = 0; r < 3; ++r) {
      wn[r] = world(r, 0) * n.X() + world(r, 1) * n.Y() + world(r, 2) * n.Z();
      wo[r] = world(r, 0) * o.X() + world(r, 1) * o.Y() + world(r, 2) * o.Z() + world(r, 3);
    }
    char expect[320];
    std::snprintf(expect, sizeof expect,
                  "expect planes[1].normal = %.12g,%.12g,%.12g tol 1e-5\n"
                  "expect planes[1].origin = %.12g,%.12g,%.12g tol 1e-3\n",
                  wn[0], wn[1], wn[2], wo[0], wo[1], wo[2]);
    std::string err;
    EXPECT_EQ(RunJournal(dir, journal + expect + "press OK\n", err), 0) << row.name << ": " << err;
  }
}

// A user lays the compass on a tilted planar face of a real part (occt-misc Pump_Nut.brep) and
// moves the section's plane in the immersive review: the compass shows in the 3D picture, and the
// move snaps the plane's normal onto the compass's z, the face's outward normal (Open CASCADE's
// surface derivatives crossed, turned for a reversed face), which lies more than 20 degrees from
// every world axis: only the reference can have taken it there.
TEST(JournalPlacement, TheCompassLaidOnAFaceIsTheSnapReference) {
  const std::string part = "/usr/share/opencascade/data/occ/Pump_Nut.brep";
  Part read;
  ASSERT_NO_FATAL_FAILURE(LoadPart(part, "nuv_journal_compass", read));
  const nuv::import::ShapeData* shape = read.shape;
  const nuv::import::Matrix4& world = read.world;
  const TopTools_IndexedMapOfShape& faces = read.faces;
  const fs::path& dir = read.dir;
  auto compassPixels = [](const fs::path& png, double& x, double& y) {
    nuv::raster::Image image;
    EXPECT_TRUE(nuv::raster::ReadPNG(png.string(), &image).ok()) << png;
    int count = 0;
    x = y = 0;
    for (int r = 0; r < image.height; ++r)
      for (int c = 0; c < image.width; ++c) {
        const nuv::raster::Rgba p = image.At(c, r);
        if (p.r > 220 && p.g < 40 && p.b < 40) ++count, x += c, y += r;
      }
    if (count) x /= count, y /= count;
    return count;
  };
  // The middle of the part's vertices, on screen: where the compass goes next.
  TopTools_IndexedMapOfShape vertices;
  TopExp::MapShapes(nuv::import::OcctShape(shape->shape), TopAbs_VERTEX, vertices);
  gp_XYZ sum(0, 0, 0);
  for (int v = 1; v <= vertices.Extent(); ++v)
    sum += BRep_Tool::Pnt(TopoDS::Vertex(vertices(v))).XYZ();
  gp_XYZ middle = sum / std::max(1, vertices.Extent());
  middle = gp_XYZ(
      world(0, 0) * middle.X() + world(0, 1) * middle.Y() + world(0, 2) * middle.Z() + world(0, 3),
      world(1, 0) * middle.X() + world(1, 1) * middle.Y() + world(1, 2) * middle.Z() + world(1, 3),
      world(2, 0) * middle.X() + world(2, 1) * middle.Y() + world(2, 2) * middle.Z() + world(2, 3));
  int snapped = 0;
  for (int i = 1; i <= faces.Extent() && snapped < 1; ++i) {
    const TopoDS_Face face = TopoDS::Face(faces(i));
    if (BRepAdaptor_Surface(face).GetType() != GeomAbs_Plane) continue;
    const gp_Vec n = WorldNormal(face, world);
    const double fromAxes =
        std::acos(std::max({std::fabs(n.X()), std::fabs(n.Y()), std::fabs(n.Z())}));
    if (fromAxes < 20 * M_PI / 180) continue;
    // The plane's normal (z) turned to 4 degrees short of the face's.
    const gp_Vec z(0, 0, 1);
    const gp_Vec axis = z.Crossed(n).Normalized();
    const double degrees = z.Angle(n) * 180 / M_PI - 4;
    char text[800];
    std::snprintf(text, sizeof text,
                  "setting Units LENGTH mm\nsetting SectioningRepository PlaneNormale 3\n"
                  "open %s\ncommand NUVSiLaSectionCommand\npress OK\nsnapshot bare\n"
                  "compass 3D Pump_Nut face %d\nsnapshot laid\n"
                  "workbench NUVZEBImmersiveReview\nmove Section turn %.12g,%.12g,%.12g %.12g 2\n"
                  "expect planes[1].normal = %.12g,%.12g,%.12g tol 1e-5\n"
                  "compass 3D %.12g,%.12g,%.12g\nsnapshot moved\ncompass 3D off\n"
                  "snapshot off\n",
                  part.c_str(), i, axis.X(), axis.Y(), axis.Z(), degrees, n.X(), n.Y(), n.Z(),
                  middle.X(), middle.Y(), middle.Z());
    std::string err;
    const int code = RunJournal(dir, text, err);
    // A face the view does not show cannot take the compass.
    if (code == 1 && err.find("is not seen") != std::string::npos) continue;
    EXPECT_EQ(code, 0) << "face " << i << ": " << err;
    double x, y, movedX, movedY;
    EXPECT_EQ(compassPixels(dir / "bare_3d.png", x, y), 0) << "no compass before it is laid";
    EXPECT_GT(compassPixels(dir / "laid_3d.png", x, y), 60) << "face " << i;
    EXPECT_GT(compassPixels(dir / "moved_3d.png", movedX, movedY), 60) << "face " << i;
    EXPECT_GT(std::hypot(x - movedX, y - movedY), 20) << "the compass moved to the origin";
    EXPECT_EQ(compassPixels(dir / "off_3d.png", x, y), 0) << "taken off";
    ++snapped;
  }
  EXPECT_GE(snapped, 1);
}

// A product read from a mesh (occt-misc bearing.stl) has points only: clicks at three of its
// vertices, the mesh's extremes towards the eye's corner (Open CASCADE's STL reader), place the
// plane through them.
TEST(JournalPlacement, ClicksOnAMeshPlaceThePlaneThroughItsVertices) {
  const std::string part = "/usr/share/opencascade/data/stl/bearing.stl";
  const Handle(Poly_Triangulation) mesh = RWStl::ReadFile(part.c_str());
  ASSERT_FALSE(mesh.IsNull());
  ASSERT_GT(mesh->NbNodes(), 3);
  // The journal's view looks from the corner along (-1, -1, -1): extremes towards it are seen.
  auto extreme = [&mesh](const gp_Vec& towards) {
    gp_Pnt best = mesh->Node(1);
    for (int i = 2; i <= mesh->NbNodes(); ++i)
      if (gp_Vec(best, mesh->Node(i)).Dot(towards) > 0) best = mesh->Node(i);
    return best;
  };
  const gp_Pnt s[3] = {extreme(gp_Vec(1, 1, 1)), extreme(gp_Vec(1, 0.2, 0.6)),
                       extreme(gp_Vec(0.2, 1, 0.6))};
  std::string journal =
      "open " + part + "\ncommand NUVSiLaSectionCommand\nset Position3Points on\n";
  for (const gp_Pnt& p : s) {
    char line[160];
    std::snprintf(line, sizeof line, "pick 3D %.12g,%.12g,%.12g\n", p.X(), p.Y(), p.Z());
    journal += line;
  }
  const gp_Vec n = gp_Vec(s[1], s[0]).Crossed(gp_Vec(s[1], s[2])).Normalized();
  const gp_XYZ o = (s[0].XYZ() + s[1].XYZ() + s[2].XYZ()) / 3.0;
  char expect[320];
  std::snprintf(expect, sizeof expect,
                "expect planes[1].normal = %.12g,%.12g,%.12g tol 1e-5\n"
                "expect planes[1].origin = %.12g,%.12g,%.12g tol 1e-3\n",
                n.X(), n.Y(), n.Z(), o.X(), o.Y(), o.Z());
  const fs::path dir = fs::path(testing::TempDir()) / "nuv_journal_mesh_placement";
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  std::string err;
  EXPECT_EQ(RunJournal(dir, journal + expect + "press OK\n", err), 0) << err;
}

}  // namespace
