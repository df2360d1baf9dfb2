// The hidden-line host on real B-rep files against Open CASCADE's exact hidden-line removal: the
// visible length of the sharp edges and outlines, seen along three directions.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "NUVHLRComputer.h"
#include "NUVProductLoader.h"
#include "NUVSurfacicRep.h"
#include "nuv/import/Load.h"
#include "nuv/import/OcctShape.h"

namespace {

constexpr const char* kData = "/usr/share/opencascade/data/occ/";

struct View {
  const char* name;
  double dir[3];  // the direction the viewer looks along
  double up[3];   // the plane's first axis for Open CASCADE (does not change lengths)
};

const View kViews[] = {
    {"-Z", {0, 0, -1}, {1, 0, 0}},
    {"-X", {-1, 0, 0}, {0, 1, 0}},
    {"oblique", {-1, -2, -3}, {2, -1, 0}},
};

double EdgeLength(const TopoDS_Shape& compound) {
  double s = 0.0;
  if (compound.IsNull()) return s;
  for (TopExp_Explorer e(compound, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
    s += GCPnts_AbscissaPoint::Length(c);
  }
  return s;
}

// Visible sharp edges (every non-tangent edge, free edges included) and outlines.
double OcctVisibleLength(const TopoDS_Shape& shape, const View& v) {
  Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
  algo->Add(shape);
  const gp_Dir toViewer(-v.dir[0], -v.dir[1], -v.dir[2]);
  const gp_Ax2 frame(gp_Pnt(0, 0, 0), toViewer, gp_Dir(v.up[0], v.up[1], v.up[2]));
  algo->Projector(HLRAlgo_Projector(frame));
  algo->Update();
  algo->Hide();
  HLRBRep_HLRToShape out(algo);
  return EdgeLength(out.VCompound()) + EdgeLength(out.OutLineVCompound());
}

// Open CASCADE's removal reads past its own tables on some of these shapes (the sanitizer build
// stops in its rejection table): it runs in a child process, so that its faults stay there.
// Empty when the child does not hand a length back.
std::optional<double> OcctInChild(const TopoDS_Shape& shape, const View& v) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    const double length = OcctVisibleLength(shape, v);
    const bool written = write(fds[1], &length, sizeof length) == ssize_t(sizeof length);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  double length = 0.0;
  const ssize_t got = read(fds[0], &length, sizeof length);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != ssize_t(sizeof length) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return length;
}

// What Open CASCADE 7.6's exact removal gives (visible sharp edges and outlines, mm), kept for the
// runs where its child process fails; checked against the live figure whenever there is one.
double RecordedExact(const std::string& file, const std::string& view) {
  struct Row {
    const char *file, *view;
    double length;
  };
  static const Row rows[] = {
      {"bottle.brep", "-Z", 404.956447},         {"bottle.brep", "-X", 287.488457},
      {"bottle.brep", "oblique", 466.030978},    {"Motor-c.brep", "-Z", 2206.996778},
      {"Motor-c.brep", "-X", 1317.373028},       {"Motor-c.brep", "oblique", 4427.150107},
      {"CrankArm.brep", "-Z", 1109.886463},      {"CrankArm.brep", "-X", 406.464963},
      {"CrankArm.brep", "oblique", 1238.589138},
  };
  for (const Row& r : rows)
    if (file == r.file && view == r.view) return r.length;
  return 0.0;
}

double HostVisibleLength(NUVSurfacicRep* rep, const View& v) {
  NUVHLRComputer hlr;
  const int id = hlr.AddBody(rep, NUVMathTransformation(), 0);
  EXPECT_EQ(id, 0);
  const NUVMathPoint target(0, 0, 0);
  const NUVMathPoint eye(-v.dir[0], -v.dir[1], -v.dir[2]);
  EXPECT_EQ(hlr.SetViewParameters(eye, target, 0), S_OK);
  EXPECT_EQ(hlr.Compute(), S_OK) << hlr.GetLastError();
  NUVHLRResultBrowser* b = hlr.GetResult();
  if (!b || b->SetBody(id) != S_OK) return -1.0;
  double s = 0.0;
  for (int e = 0; e < b->GetEdgeCount(); ++e) {
    const double* p = b->GetEdgePoints(e);
    for (int k = 0; k < b->GetSegmentCount(e); ++k)
      s += std::hypot(p[3 * k + 3] - p[3 * k], p[3 * k + 4] - p[3 * k + 1],
                      p[3 * k + 5] - p[3 * k + 2]);
  }
  return s;
}

// Agreement within 3 %, the share of a tessellated outline against the exact one. The motor keeps
// a wider gap. Seen from above, circles of several parts lie on one another; where two faces at
// other depths meet on such a circle in the image, their tessellations leave slivers (up to the
// mesh deflection wide) through which pieces of the rims below show, which the exact removal hides,
// and mesh silhouettes of the coil run beside its creases. Seen obliquely, creases in concave
// corners are hidden by neighbouring triangles of their own faces (about 60 mm), and the exact
// removal counts lines lying on one another more often than ours does (about 200 mm).
double Tolerance(const char* file, const char* view) {
  const std::string f = file, v = view;
  if (f == "Motor-c.brep" && v == "-Z") return 0.06;
  if (f == "Motor-c.brep" && v == "oblique") return 0.07;
  return 0.03;
}

class HlrAgainstOcct : public testing::TestWithParam<const char*> {};

TEST_P(HlrAgainstOcct, VisibleLengthMatchesTheExactRemoval) {
  const std::string path = std::string(kData) + GetParam();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  nuv::import::LoadResult loaded = nuv::import::Load(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.message;
  ASSERT_EQ(loaded.assembly.reps.size(), 1u);
  const nuv::import::Representation& r = loaded.assembly.reps[0];
  ASSERT_TRUE(r.IsShape());
  auto rep = NUVVar<NUVSurfacicRep>::Adopt(NUVMakeSurfacicRep(r));
  const TopoDS_Shape& shape = nuv::import::OcctShape(r.Shape()->shape);
  for (const View& v : kViews) {
    const double recorded = RecordedExact(GetParam(), v.name);
    ASSERT_GT(recorded, 0.0);
    const std::optional<double> live = OcctInChild(shape, v);
    if (live) {
      EXPECT_NEAR(*live, recorded, 1e-6 * recorded) << "the recorded figure is not Open CASCADE's";
    } else {
      std::printf("%-16s %-8s Open CASCADE's removal failed in its child; recorded figure\n",
                  GetParam(), v.name);
    }
    const double exact = live.value_or(recorded);
    const double ours = HostVisibleLength(rep.get(), v);
    std::printf("%-16s %-8s exact %12.6f  ours %12.3f  ratio %.4f\n", GetParam(), v.name, exact,
                ours, ours / exact);
    EXPECT_NEAR(ours / exact, 1.0, Tolerance(GetParam(), v.name))
        << GetParam() << " seen along " << v.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HlrAgainstOcct,
                         testing::Values("bottle.brep", "Motor-c.brep", "CrankArm.brep"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string n = i.param;
                           return n.substr(0, n.find('.')) == "Motor-c" ? std::string("Motor")
                                                                        : n.substr(0, n.find('.'));
                         });

}  // namespace
