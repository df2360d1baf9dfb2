// A user places a section plane on a face of a real part picked in the 3D view: with
// "Position3Points" on, a click on a planar face puts the plane on it, normal along the face's
// outward normal (Open CASCADE's surface derivatives, turned for a reversed face).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopAbs.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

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

TEST(JournalPlacement, APickedPlanarFacePlacesThePlaneOnIt) {
  const std::string part = "/usr/share/opencascade/data/step/linkrods.step";
  nuv::import::LoadOptions options;
  options.isolate = false;
  nuv::import::LoadResult read = nuv::import::Load(part, options);
  ASSERT_TRUE(read.Ok()) << read.message;
  ASSERT_EQ(read.assembly.reps.size(), 1u);
  const nuv::import::ShapeData* shape = read.assembly.reps[0].Shape();
  ASSERT_NE(shape, nullptr);
  int leaf = -1;
  for (std::size_t i = 0; i < read.assembly.nodes.size(); ++i)
    if (read.assembly.nodes[i].rep == 0) leaf = int(i);
  ASSERT_GE(leaf, 0);
  const nuv::import::Matrix4 world = read.assembly.WorldPlacement(leaf);
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(nuv::import::OcctShape(shape->shape), TopAbs_FACE, faces);

  const fs::path dir = fs::path(testing::TempDir()) / "nuv_journal_placement";
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  int placed = 0;
  for (int i = 1; i <= faces.Extent() && placed < 2; ++i) {
    const TopoDS_Face face = TopoDS::Face(faces(i));
    BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Plane) continue;
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec du, dv;
    surface.D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
    gp_Vec n = du.Crossed(dv).Normalized();
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    double w[3];
    for (int r = 0; r < 3; ++r)
      w[r] = world(r, 0) * n.X() + world(r, 1) * n.Y() + world(r, 2) * n.Z();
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
  nuv::import::LoadOptions options;
  options.isolate = false;
  nuv::import::LoadResult read = nuv::import::Load(part, options);
  ASSERT_TRUE(read.Ok()) << read.message;
  ASSERT_EQ(read.assembly.reps.size(), 1u);
  const nuv::import::ShapeData* shape = read.assembly.reps[0].Shape();
  ASSERT_NE(shape, nullptr);
  int leaf = -1;
  for (std::size_t i = 0; i < read.assembly.nodes.size(); ++i)
    if (read.assembly.nodes[i].rep == 0) leaf = int(i);
  ASSERT_GE(leaf, 0);
  const nuv::import::Matrix4 world = read.assembly.WorldPlacement(leaf);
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
  const fs::path dir = fs::path(testing::TempDir()) / "nuv_journal_vertex_placement";
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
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

}  // namespace
