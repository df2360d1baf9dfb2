// The shipped journal of the editor's target mode on a real STEP part: the plane lands on the
// axis of the picked cylinder, as Open CASCADE's own surface has it, and the picture shows the
// plane and the part.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <BRepAdaptor_Surface.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

#include "journal_snapshot.h"

namespace fs = std::filesystem;

namespace {

using nuv_test::Slurp;

// "x,y,z" of the first plane's field in a snapshot.
bool PlaneVector(const std::string& json, const std::string& field, gp_XYZ& out) {
  std::smatch m;
  const std::regex re("\"" + field + "\": \"([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)\"");
  if (!std::regex_search(json, m, re)) return false;
  out = gp_XYZ(std::stod(m[1]), std::stod(m[2]), std::stod(m[3]));
  return true;
}

TEST(JournalTarget, ThePlaneLandsOnTheAxisOfThePickedCylinder) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_target";
  fs::remove_all(scratch);
  fs::create_directories(scratch / "settings");
  const fs::path journal =
      fs::path(NUV_SOURCE_DIR) / "data" / "journals" / "target_cylinder.journal";
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " +
                          NUV_RUNTIME + " run '" + journal.string() + "' --out '" +
                          scratch.string() + "' >/dev/null 2>" + (scratch / "stderr").string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(scratch / "stderr");

  // The reference: face 2 of the part, as Open CASCADE numbers and reads it.
  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile("/usr/share/opencascade/data/step/linkrods.step"), IFSelect_RetDone);
  reader.TransferRoots();
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(reader.OneShape(), TopAbs_FACE, faces);
  ASSERT_GE(faces.Extent(), 2);
  BRepAdaptor_Surface surface(TopoDS::Face(faces(2)));
  ASSERT_EQ(surface.GetType(), GeomAbs_Cylinder);
  const gp_Cylinder cylinder = surface.Cylinder();
  const gp_XYZ axis = cylinder.Axis().Direction().XYZ();

  const std::string json = Slurp(scratch / "bore.json");
  gp_XYZ normal, origin, u, v;
  ASSERT_TRUE(PlaneVector(json, "normal", normal)) << json;
  ASSERT_TRUE(PlaneVector(json, "origin", origin)) << json;
  ASSERT_TRUE(PlaneVector(json, "u", u)) << json;
  ASSERT_TRUE(PlaneVector(json, "v", v)) << json;
  EXPECT_NEAR(normal.Modulus(), 1, 1e-5);
  EXPECT_NEAR(std::fabs(normal.Dot(axis)), 1, 1e-4) << "the normal along the axis";
  EXPECT_LT(gp_Lin(cylinder.Axis()).Distance(gp_Pnt(origin)), 5e-3 * cylinder.Radius())
      << "the origin on the axis";
  EXPECT_LT((u.Crossed(v) - normal).Modulus(), 1e-5) << "right-handed";
  EXPECT_NEAR(u.Dot(axis), 0, 1e-4);

  // The picture shows the plane (its yellow) and the part (its blue).
  nuv::raster::Image picture;
  ASSERT_TRUE(nuv::raster::ReadPNG((scratch / "bore_3d.png").string(), &picture).ok());
  int yellow = 0, blue = 0;
  for (const auto& px : picture.pixels) {
    yellow += px.r > 150 && px.g > 150 && px.b < 150;
    blue += int(px.b) > int(px.r) + 40 && int(px.b) > px.g + 20;
  }
  const int area = picture.width * picture.height;
  EXPECT_GT(yellow, area / 50) << "no plane in the picture";
  EXPECT_GT(blue, area / 50) << "no part in the picture";
}

}  // namespace
