// The shipped drag journal replayed by the runtime: after each drag the snapshot holds the plane
// where the drag put it and the section of the sample assembly on that plane, its area checked
// against Open CASCADE's exact section of the STEP file's solids by the plane's rectangle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "journal_snapshot.h"
#include "nuv/raster/image.h"

namespace fs = std::filesystem;

namespace {

using nuv_test::Field;
using nuv_test::Slurp;
using nuv_test::Vec;

double Num(const std::string& text) {
  return text.empty() ? NAN : std::strtod(text.c_str(), nullptr);
}

struct Plane {
  std::array<double, 3> origin, u, normal;
  double height, width, thickness;
  bool slice;
};

Plane PlaneOf(const std::string& json) {
  return {Vec(Field(json, "planes", "origin")),     Vec(Field(json, "planes", "u")),
          Vec(Field(json, "planes", "normal")),     Num(Field(json, "planes", "height")),
          Num(Field(json, "planes", "width")),      Num(Field(json, "planes", "thickness")),
          Field(json, "planes", "style") == "slice"};
}

// Exact area of the solids of the STEP file inside the plane's rectangle (height along u), at
// the given offset along the normal.
double FaceArea(const TopoDS_Shape& shape, const Plane& p, double offset) {
  const gp_Ax3 frame(gp_Pnt(p.origin[0] + offset * p.normal[0], p.origin[1] + offset * p.normal[1],
                            p.origin[2] + offset * p.normal[2]),
                     gp_Dir(p.normal[0], p.normal[1], p.normal[2]), gp_Dir(p.u[0], p.u[1], p.u[2]));
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(frame), -p.height / 2, p.height / 2,
                                                   -p.width / 2, p.width / 2);
  double area = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) {
    BRepAlgoAPI_Common common(e.Current(), face);
    if (!common.IsDone()) return NAN;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(common.Shape(), props);
    area += props.Mass();
  }
  return area;
}

// A plane's section, or a slice's two faces (the far one a thickness along the normal).
double ReferenceArea(const TopoDS_Shape& shape, const Plane& p) {
  return FaceArea(shape, p, 0) + (p.slice ? FaceArea(shape, p, p.thickness) : 0);
}

TEST(JournalDrag, EachSnapshotHoldsTheDraggedPlaneAndItsSection) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_drag";
  ASSERT_EQ(nuv_test::ReplayJournal("drag_plane.journal", scratch), 0) << Slurp(scratch / "stderr");

  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile((std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step").c_str()),
            IFSelect_RetDone);
  reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();

  struct Step {
    const char* snapshot;
    std::array<double, 3> origin, normal;
    double height;
    bool sameCut;  // the rectangle moved around the same cut
    double thickness = 65.5499;
  };
  const double s = std::sin(10 * M_PI / 180), c = std::cos(10 * M_PI / 180);
  const Step steps[] = {{"start", {0, 0, 0}, {0, 0, 1}, 327.75, false},
                        {"moved", {0, 0, -15}, {0, 0, 1}, 327.75, false},
                        // The front face came in by 10 (the back face at x = 163.875 stayed).
                        {"shrunk", {5, 0, -15}, {0, 0, 1}, 317.75, true},
                        {"turned", {5, 0, -15}, {0, s, c}, 317.75, false},
                        // A slice, its far face 60 mm nearer: a second cut through the plate.
                        {"slice", {5, 0, -15}, {0, s, c}, 317.75, false, 5.5499}};
  double previous = -1;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.snapshot);
    const std::string json = Slurp(scratch / "out" / (std::string(st.snapshot) + ".json"));
    ASSERT_FALSE(json.empty());
    const Plane p = PlaneOf(json);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.origin[size_t(k)], st.origin[size_t(k)], 1e-4);
      EXPECT_NEAR(p.normal[size_t(k)], st.normal[size_t(k)], 1e-5);
    }
    EXPECT_NEAR(p.u[0], -1, 1e-9);
    EXPECT_NEAR(p.height, st.height, 1e-6);
    EXPECT_NEAR(p.width, 327.75, 1e-6);
    EXPECT_NEAR(p.thickness, st.thickness, 1e-3);
    EXPECT_NEAR(p.origin[0] - p.height / 2 * p.u[0], 163.875, 1e-4) << "the back face moved";
    // The section: every loop closed (the rectangle holds the whole cut), its area the exact
    // section's within the tessellation's chord error.
    const int loops = std::atoi(Field(json, "results", "loops").c_str());
    EXPECT_GT(loops, 0);
    EXPECT_EQ(Field(json, "results", "closed"), Field(json, "results", "loops"));
    const double area = Num(Field(json, "results", "area"));
    const double exact = ReferenceArea(shape, p);
    EXPECT_NEAR(area, exact, 0.002 * exact);
    if (st.sameCut)
      EXPECT_NEAR(area, previous, 1e-6 * area);
    else
      EXPECT_GT(std::abs(area - previous), 0.01 * area) << "the section did not follow the drag";
    previous = area;
    // The 3D picture shows something other than the background.
    nuv::raster::Image picture;
    ASSERT_TRUE(nuv::raster::ReadPNG(
                    (scratch / "out" / (std::string(st.snapshot) + "_3d.png")).string(), &picture)
                    .ok());
    int drawn = 0;
    for (const auto& px : picture.pixels) drawn += int(px.r) + px.g + px.b < 3 * 200;
    EXPECT_GT(drawn, picture.width * picture.height / 50);
  }
}

// Run the journal text in a scratch folder of its own; the snapshots land in scratch/out.
int RunJournal(const fs::path& scratch, const std::string& text, std::string& err) {
  fs::remove_all(scratch);
  fs::create_directories(scratch / "settings");
  std::ofstream(scratch / "run.journal") << text;
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " +
                          NUV_RUNTIME + " run '" + (scratch / "run.journal").string() +
                          "' --out '" + (scratch / "out").string() + "' >/dev/null 2>" +
                          (scratch / "stderr").string();
  const int status = std::system(cmd.c_str());
  err = Slurp(scratch / "stderr");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JournalKept, AFrozenAndAKeptSectionReportWhatTheyCut) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_kept";
  const std::string sample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
  std::string err;
  ASSERT_EQ(RunJournal(scratch,
                       "open " + sample +
                           "\ncommand NUVSiLaSectionCommand\nsnapshot live\nset FreezeBut on\n"
                           "snapshot frozen\npress OK\nsnapshot kept\n",
                       err),
            0)
      << err;
  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile(sample.c_str()), IFSelect_RetDone);
  reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();
  const std::string live = Slurp(scratch / "out" / "live.json");
  ASSERT_FALSE(live.empty());
  for (const char* snapshot : {"frozen", "kept"}) {
    SCOPED_TRACE(snapshot);
    const std::string json = Slurp(scratch / "out" / (std::string(snapshot) + ".json"));
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(Field(json, "results", "freeze"), "1");
    for (const char* figure : {"products", "loops", "closed"}) {
      EXPECT_GT(std::atoi(Field(json, "results", figure).c_str()), 0) << figure;
      EXPECT_EQ(Field(json, "results", figure), Field(live, "results", figure)) << figure;
    }
    const double exact = ReferenceArea(shape, PlaneOf(json));
    EXPECT_NEAR(Num(Field(json, "results", "area")), exact, 0.002 * exact);
  }
}

}  // namespace
