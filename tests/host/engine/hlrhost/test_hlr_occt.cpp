// The hidden-line host on real B-rep files against Open CASCADE's exact hidden-line removal: the
// visible length of the sharp edges and outlines, seen along three directions.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

struct Lengths {
  double all = 0.0;   // every visible edge, as Open CASCADE gives them
  double once = 0.0;  // each visible stretch once
};

// Stretches closer than this (mm) are one stroke of the drawing.
constexpr double kSameStretch = 0.01;

// Open CASCADE gives a stretch once per edge lying on it in the view (edges of several faces or
// parts on one curve); the drawing shows it once. Each edge is sampled (chords within 1e-3 mm of
// the curve, pieces of at most 0.02 mm) and a piece counts once when its middle lies farther than
// kSameStretch from every edge counted before it.
class OnceCounter {
 public:
  void Add(const TopoDS_Shape& compound, Lengths& out) {
    if (compound.IsNull()) return;
    for (TopExp_Explorer e(compound, TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
      out.all += GCPnts_AbscissaPoint::Length(c);
      GCPnts_QuasiUniformDeflection points(c, 1e-3);
      std::vector<std::array<double, 2>> line;
      for (int i = 1; points.IsDone() && i <= points.NbPoints(); ++i)
        line.push_back({points.Value(i).X(), points.Value(i).Y()});
      for (std::size_t k = 1; k < line.size(); ++k) {
        const auto &a = line[k - 1], &b = line[k];
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        const int n = std::max(1, int(std::ceil(length / 0.02)));
        for (int i = 0; i < n; ++i) {
          const double t = (i + 0.5) / n;
          if (!Near({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])})) out.once += length / n;
        }
      }
      for (std::size_t k = 1; k < line.size(); ++k) Store(line[k - 1], line[k]);
    }
  }

 private:
  using P = std::array<double, 2>;
  static constexpr double kCell = 0.5;
  static long long Key(long long i, long long j) { return i * 2000003LL + j; }
  static long long Cell(double x) { return (long long)std::floor(x / kCell); }
  void Store(const P& a, const P& b) {
    for (long long i = Cell(std::min(a[0], b[0])); i <= Cell(std::max(a[0], b[0])); ++i)
      for (long long j = Cell(std::min(a[1], b[1])); j <= Cell(std::max(a[1], b[1])); ++j)
        cells_[Key(i, j)].push_back({a, b});
  }
  bool Near(const P& x) const {
    for (long long i = Cell(x[0]) - 1; i <= Cell(x[0]) + 1; ++i) {
      for (long long j = Cell(x[1]) - 1; j <= Cell(x[1]) + 1; ++j) {
        const auto it = cells_.find(Key(i, j));
        const auto& stored = it == cells_.end() ? none_ : it->second;
        for (const auto& [a, b] : stored) {
          const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
          const double t =
              l2 > 0 ? std::clamp(((x[0] - a[0]) * dx + (x[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0.0;
          if (std::hypot(x[0] - a[0] - t * dx, x[1] - a[1] - t * dy) <= kSameStretch) return true;
        }
      }
    }
    return false;
  }
  std::unordered_map<long long, std::vector<std::pair<P, P>>> cells_;
  const std::vector<std::pair<P, P>> none_;
};

// Visible sharp edges (every non-tangent edge, free edges included) and outlines, in the plane of
// the view.
Lengths OcctVisibleLength(const TopoDS_Shape& shape, const View& v) {
  Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
  algo->Add(shape);
  const gp_Dir toViewer(-v.dir[0], -v.dir[1], -v.dir[2]);
  const gp_Ax2 frame(gp_Pnt(0, 0, 0), toViewer, gp_Dir(v.up[0], v.up[1], v.up[2]));
  algo->Projector(HLRAlgo_Projector(frame));
  algo->Update();
  algo->Hide();
  HLRBRep_HLRToShape out(algo);
  Lengths lengths;
  OnceCounter counter;
  counter.Add(out.VCompound(), lengths);
  counter.Add(out.OutLineVCompound(), lengths);
  return lengths;
}

// Open CASCADE's removal reads past its own tables on some of these shapes (the sanitizer build
// stops in its rejection table): it runs in a child process, so that its faults stay there.
// Empty when the child does not hand the lengths back.
std::optional<Lengths> OcctInChild(const TopoDS_Shape& shape, const View& v) {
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
    const Lengths length = OcctVisibleLength(shape, v);
    const bool written = write(fds[1], &length, sizeof length) == ssize_t(sizeof length);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  Lengths length;
  const ssize_t got = read(fds[0], &length, sizeof length);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != ssize_t(sizeof length) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return length;
}

// What Open CASCADE 7.6's exact removal gives (visible sharp edges and outlines, mm: all edges,
// each stretch once), kept for the runs where its child process fails; checked against the live
// figures whenever there are some.
Lengths RecordedExact(const std::string& file, const std::string& view) {
  struct Row {
    const char *file, *view;
    Lengths length;
  };
  static const Row rows[] = {
      {"bottle.brep", "-Z", {404.956447, 360.299625}},
      {"bottle.brep", "-X", {287.488457, 272.476137}},
      {"bottle.brep", "oblique", {466.030978, 458.419964}},
      {"Motor-c.brep", "-Z", {2206.996778, 2164.964218}},
      {"Motor-c.brep", "-X", {1317.373028, 1309.077255}},
      {"Motor-c.brep", "oblique", {4427.150107, 4219.864634}},
      {"CrankArm.brep", "-Z", {1109.886463, 1099.566896}},
      {"CrankArm.brep", "-X", {406.464963, 399.915179}},
      {"CrankArm.brep", "oblique", {1238.589138, 1233.268611}},
  };
  for (const Row& r : rows)
    if (file == r.file && view == r.view) return r.length;
  return {};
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

// Agreement within 3 %, the share of a tessellated outline against the exact one, against each
// exact stretch counted once (OnceCounter): our output must draw each stretch once too.
constexpr double kTolerance = 0.03;

class HlrAgainstOcct : public testing::TestWithParam<const char*> {};

TEST_P(HlrAgainstOcct, VisibleLengthMatchesTheExactRemoval) {
  const std::string path = std::string(kData) + GetParam();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  nuv::import::LoadResult loaded = nuv::import::Load(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.message;
  ASSERT_EQ(loaded.assembly.reps.size(), 1u);
  const nuv::import::Representation& r = loaded.assembly.reps[0];
  ASSERT_TRUE(r.IsShape());
  // The reader process hands the mesher's deflection over with the mesh.
  ASSERT_GT(r.Shape()->deflection, 0.0);
  EXPECT_EQ(r.Mesh().deflection, r.Shape()->deflection);
  auto rep = NUVVar<NUVSurfacicRep>::Adopt(NUVMakeSurfacicRep(r));
  const TopoDS_Shape& shape = nuv::import::OcctShape(r.Shape()->shape);
  for (const View& v : kViews) {
    const Lengths recorded = RecordedExact(GetParam(), v.name);
    ASSERT_GT(recorded.all, 0.0);
    ASSERT_GT(recorded.once, 0.0);
    const std::optional<Lengths> live = OcctInChild(shape, v);
    if (live) {
      EXPECT_NEAR(live->all, recorded.all, 1e-6 * recorded.all)
          << "the recorded figure is not Open CASCADE's";
      EXPECT_NEAR(live->once, recorded.once, 1e-6 * recorded.once)
          << "the recorded figure is not Open CASCADE's";
    } else {
      std::printf("%-16s %-8s Open CASCADE's removal failed in its child; recorded figures\n",
                  GetParam(), v.name);
    }
    const Lengths exactLengths = live.value_or(recorded);
    const double exact = exactLengths.once;
    const double ours = HostVisibleLength(rep.get(), v);
    std::printf("%-16s %-8s exact %12.6f (all edges %12.6f)  ours %12.3f  ratio %.4f\n", GetParam(),
                v.name, exact, exactLengths.all, ours, ours / exact);
    EXPECT_NEAR(ours / exact, 1.0, kTolerance) << GetParam() << " seen along " << v.name;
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
