// The shipped journal of a section made on a clash, replayed: the plane made on the clash's
// interference lies across it, cuts the two parts that clash and only them, and the pictures of
// the clash result's window and of the section window show them.
#include <gtest/gtest.h>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "journal_snapshot.h"
#include "nuv/raster/image.h"

namespace fs = std::filesystem;

namespace {

using nuv_test::Field;
using nuv_test::Slurp;
using nuv_test::Vec;

// Pixels of a picture that are neither its background (the corner's colour) nor near it.
int Drawn(const fs::path& png) {
  nuv::raster::Image picture;
  if (!nuv::raster::ReadPNG(png.string(), &picture).ok() || picture.pixels.empty()) return -1;
  const auto bg = picture.pixels[0];
  int drawn = 0;
  for (const auto& px : picture.pixels)
    drawn +=
        std::abs(int(px.r) - bg.r) + std::abs(int(px.g) - bg.g) + std::abs(int(px.b) - bg.b) > 60;
  return drawn;
}

TEST(JournalClash, ThePlaneMadeOnAClashCutsItsInterference) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_clash";
  ASSERT_EQ(nuv_test::ReplayJournal("section_on_clash.journal", scratch), 0)
      << Slurp(scratch / "stderr");

  // The plate and the bushing: the first two parts of the assembly.
  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile((std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step").c_str()),
            IFSelect_RetDone);
  reader.TransferRoots();
  std::vector<TopoDS_Shape> solids;
  for (TopExp_Explorer e(reader.OneShape(), TopAbs_SOLID); e.More(); e.Next())
    solids.push_back(e.Current());
  ASSERT_EQ(solids.size(), 5u);
  const TopoDS_Shape &plate = solids[0], &bushing = solids[1];

  // Where their surfaces meet, by Open CASCADE.
  BRepAlgoAPI_Section contact(plate, bushing);
  ASSERT_TRUE(contact.IsDone());
  Bnd_Box box;
  BRepBndLib::Add(contact.Shape(), box);
  ASSERT_FALSE(box.IsVoid());
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const std::array<double, 3> middle{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};

  const std::string json = Slurp(scratch / "out" / "clash_section.json");
  ASSERT_FALSE(json.empty());
  const std::array<double, 3> o = Vec(Field(json, "planes", "origin")),
                              n = Vec(Field(json, "planes", "normal")),
                              u = Vec(Field(json, "planes", "u"));
  const double height = std::strtod(Field(json, "planes", "height").c_str(), nullptr),
               width = std::strtod(Field(json, "planes", "width").c_str(), nullptr);
  // The plane goes through the middle of the contact and is large enough to hold it.
  double across = 0;
  for (int k = 0; k < 3; ++k) across += (o[size_t(k)] - middle[size_t(k)]) * n[size_t(k)];
  EXPECT_NEAR(across, 0, 0.05);
  EXPECT_GT(std::min(height, width), std::max({x1 - x0, y1 - y0, z1 - z0}));
  // It is centred and sized on the sphere around the two parts (each part's sphere about its
  // box), not on the whole assembly.
  struct Sphere {
    std::array<double, 3> c;
    double r;
  };
  auto sphereOf = [](const TopoDS_Shape& solid) {
    Bnd_Box b;
    BRepBndLib::Add(solid, b);
    double a0, b0, c0, a1, b1, c1;
    b.Get(a0, b0, c0, a1, b1, c1);
    return Sphere{
        {(a0 + a1) / 2, (b0 + b1) / 2, (c0 + c1) / 2},
        0.5 * std::sqrt((a1 - a0) * (a1 - a0) + (b1 - b0) * (b1 - b0) + (c1 - c0) * (c1 - c0))};
  };
  Sphere both = sphereOf(plate);
  const Sphere other = sphereOf(bushing);
  const double d =
      std::hypot(other.c[0] - both.c[0], other.c[1] - both.c[1], other.c[2] - both.c[2]);
  ASSERT_LT(d + other.r, both.r) << "the reference below takes the bushing inside the plate's";
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(o[size_t(k)], both.c[size_t(k)], 0.5);
  EXPECT_NEAR(height, 2 * both.r, 0.01 * both.r);
  EXPECT_NEAR(width, 2 * both.r, 0.01 * both.r);

  // Its section: the two parts that clash, cut exactly where the plane's rectangle lies.
  EXPECT_EQ(Field(json, "results", "products"), "2");
  const gp_Ax3 frame(gp_Pnt(o[0], o[1], o[2]), gp_Dir(n[0], n[1], n[2]), gp_Dir(u[0], u[1], u[2]));
  const TopoDS_Face face =
      BRepBuilderAPI_MakeFace(gp_Pln(frame), -height / 2, height / 2, -width / 2, width / 2);
  double exact = 0;
  for (const TopoDS_Shape* solid : {&plate, &bushing}) {
    BRepAlgoAPI_Common common(*solid, face);
    ASSERT_TRUE(common.IsDone());
    GProp_GProps props;
    BRepGProp::SurfaceProperties(common.Shape(), props);
    exact += props.Mass();
  }
  const double area = std::strtod(Field(json, "results", "area").c_str(), nullptr);
  EXPECT_NEAR(area, exact, 0.002 * exact);

  // The clash result's window shows the contact, the section window both parts' cuts.
  const int clashWindow = Drawn(scratch / "out" / "clash_section_window_ClashResult.png");
  const int sectionWindow = Drawn(scratch / "out" / "clash_section_window_SectionResult.1.png");
  EXPECT_GT(clashWindow, 200);
  EXPECT_GT(sectionWindow, 200);
}

}  // namespace
