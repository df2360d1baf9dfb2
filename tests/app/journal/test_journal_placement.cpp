// A user places a section plane on a face of a real part picked in the 3D view: with
// "Position3Points" on, a click on a planar face puts the plane on it, normal along the face's
// outward normal (Open CASCADE's surface derivatives, turned for a reversed face).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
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

}  // namespace
