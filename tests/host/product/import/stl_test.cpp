// The STL reader: binary and ASCII give the same welded mesh, damaged files are repaired where
// that is safe (with a warning) and refused where it is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include "../../../../host/product/import/src/WeldFloat.h"
#include "mesh_checks.h"
#include "nuv/import/Load.h"

namespace nuv::import {
namespace {

using Tri = std::array<float, 9>;

// Undoes the indexing, giving nine floats per triangle in mesh order. Narrowing is exact for a
// coordinate that began as a float, because widening it to double and back changes nothing, so the
// result can be compared with the input by ==.
std::vector<Tri> Triangles(const MeshData& m) {
  std::vector<Tri> out;
  for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
    Tri tri;
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) {
        tri[3 * k + j] = static_cast<float>(m.positions[3 * m.triangles[3 * t + k] + j]);
      }
    }
    out.push_back(tri);
  }
  return out;
}

// A closed octahedron-like solid: a tessellated sphere would do, but a UV sphere of a few
// hundred triangles keeps the check exact and cheap.
std::vector<Tri> Sphere(int rings, int segments, float radius) {
  // Neighbouring triangles must get bit-identical corners or they would not weld. The poles are
  // therefore returned directly, since a computed sin(pi) is not quite 0 and would give each
  // segment a pole of its own, and j wraps so that column 48 of 48 is column 0 again.
  auto at = [&](int i, int j) {
    if (i == 0) return std::array<float, 3>{0, 0, radius};
    if (i == rings) return std::array<float, 3>{0, 0, -radius};
    const double th = M_PI * i / rings, ph = 2 * M_PI * (j % segments) / segments;
    return std::array<float, 3>{static_cast<float>(radius * std::sin(th) * std::cos(ph)),
                                static_cast<float>(radius * std::sin(th) * std::sin(ph)),
                                static_cast<float>(radius * std::cos(th))};
  };
  std::vector<Tri> out;
  auto add = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    out.push_back({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
  };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      // Each cell is split into two triangles, but at a pole one of them would have two equal
      // corners and is left out. That leaves 2 * segments * (rings - 1) triangles: 2208 for 24
      // rings of 48 segments.
      if (i != 0) add(at(i, j), at(i + 1, j), at(i, j + 1));
      if (i != rings - 1) add(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
    }
  }
  return out;
}

// Builds a binary STL: an 80-byte header, a 4-byte count, then 50 bytes per triangle. A
// countOverride of 0 or more is written in place of the true count, while the records stay as they
// are, so the two can be made to disagree.
std::string Binary(const std::vector<Tri>& tris, const std::string& header = "binary",
                   long countOverride = -1) {
  std::string s(84, '\0');
  // A longer header text is cut at 80 bytes so that it cannot run into the count.
  std::memcpy(s.data(), header.data(), std::min<std::size_t>(header.size(), 80));
  const std::uint32_t n = countOverride >= 0 ? static_cast<std::uint32_t>(countOverride)
                                             : static_cast<std::uint32_t>(tris.size());
  std::memcpy(s.data() + 80, &n, 4);
  for (const Tri& t : tris) {
    // The 12 bytes of the normal and the last two bytes stay zero; only the 36 bytes of corners
    // are filled in.
    char rec[50] = {};
    std::memcpy(rec + 12, t.data(), 36);
    s.append(rec, 50);
  }
  return s;
}

std::string Ascii(const std::vector<Tri>& tris) {
  std::string s = "solid test part\n";
  char buf[256];
  for (const Tri& t : tris) {
    s += "  facet normal 0 0 0\n    outer loop\n";
    for (int k = 0; k < 3; ++k) {
      // Nine significant digits are enough to read any float back to the same value. With fewer,
      // the ASCII and binary meshes could not be compared for equality.
      std::snprintf(buf, sizeof buf, "      vertex %.9g %.9g %.9g\n", t[3 * k], t[3 * k + 1],
                    t[3 * k + 2]);
      s += buf;
    }
    s += "    endloop\n  endfacet\n";
  }
  return s + "endsolid test part\n";
}

// Matches a fragment, so the tests do not depend on a warning's full wording.
bool HasWarning(const LoadResult& r, const std::string& text) {
  for (const auto& w : r.warnings) {
    if (w.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Stl, BinaryAndAsciiGiveTheSameClosedWeldedMesh) {
  test::TempDir dir;
  const auto tris = Sphere(24, 48, 10.0f);
  test::WriteFile(dir.Path("s.stl"), Binary(tris));
  test::WriteFile(dir.Path("a.stl"), Ascii(tris));
  const LoadResult bin = Load(dir.Path("s.stl"));
  const LoadResult asc = Load(dir.Path("a.stl"));
  ASSERT_TRUE(bin.Ok()) << bin.message;
  ASSERT_TRUE(asc.Ok()) << asc.message;
  const MeshData& mb = bin.assembly.reps.at(0).Mesh();
  const MeshData& ma = asc.assembly.reps.at(0).Mesh();
  EXPECT_EQ(mb.positions, ma.positions);
  EXPECT_EQ(mb.triangles, ma.triangles);
  EXPECT_EQ(mb.TriangleCount(), tris.size());
  // Two poles and 23 inner rings of 48 vertices, 1106 in all. A corner left unwelded would raise
  // the count.
  EXPECT_EQ(mb.VertexCount(), 2u + 23u * 48u);
  EXPECT_TRUE(test::CountEdges(mb).Closed());
  EXPECT_EQ(Triangles(mb), tris);  // order and corners kept
  const double r = 10, exact = 4.0 / 3 * M_PI * r * r * r;
  // The facets have their corners on the sphere and so enclose a little less than it does. The
  // tolerance is 2 percent of about 4188.8; a mesh wound inwards would give a negative volume and
  // fail.
  EXPECT_NEAR(test::SignedVolume(mb), exact, 0.02 * exact);
  // The node takes the file's name without its extension.
  EXPECT_EQ(bin.assembly.nodes.at(0).name, "s");
  EXPECT_TRUE(bin.warnings.empty());
  EXPECT_TRUE(asc.warnings.empty());
}

TEST(Stl, LargeAsciiReadInPiecesMatchesBinary) {
  // Over 8 MB of text, so the reader cuts it into pieces parsed in parallel.
  test::TempDir dir;
  const auto tris = Sphere(160, 320, 50.0f);
  std::string text = Ascii(tris);
  // Guards the test itself: if the sphere were made smaller, the text might no longer be cut into
  // pieces and the comparison would prove nothing about them.
  ASSERT_GT(text.size(), std::size_t(9) << 20);
  test::WriteFile(dir.Path("big.stl"), text);
  test::WriteFile(dir.Path("big_bin.stl"), Binary(tris));
  const LoadResult asc = Load(dir.Path("big.stl")), bin = Load(dir.Path("big_bin.stl"));
  ASSERT_TRUE(asc.Ok() && bin.Ok()) << asc.message << bin.message;
  EXPECT_EQ(asc.assembly.reps[0].Mesh().positions, bin.assembly.reps[0].Mesh().positions);
  EXPECT_EQ(asc.assembly.reps[0].Mesh().triangles, bin.assembly.reps[0].Mesh().triangles);

  // A fault late in the file is reported at its line, as a single pass would.
  const std::size_t at = text.rfind("endloop");
  text.replace(at, 7, "endlop");
  // Lines count from 1, so the number is one more than the line ends before the fault. The
  // replacement changes only text from that position on, which leaves this count unaffected.
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
  test::WriteFile(dir.Path("big.stl"), text);
  const LoadResult bad = Load(dir.Path("big.stl"));
  EXPECT_EQ(bad.status, LoadStatus::Malformed);
  EXPECT_NE(bad.message.find("line " + std::to_string(line) + ":"), std::string::npos)
      << bad.message;
}

TEST(Stl, WeldIgnoresThreadCountAndSignOfZero) {
  test::TempDir dir;
  auto tris = Sphere(8, 16, 1.0f);
  // The pole lies on the axis: write its x as -0 in one triangle and +0 in the others.
  for (auto& t : tris) {
    for (int k = 0; k < 3; ++k) {
      if (t[3 * k] == 0 && t[3 * k + 1] == 0 && t[3 * k + 2] == 1.0f) {
        t[3 * k] = -0.0f;
        break;
      }
    }
  }
  test::WriteFile(dir.Path("z.stl"), Binary(tris));
  LoadOptions one, many;
  one.threads = 1;
  many.threads = 7;
  const LoadResult a = Load(dir.Path("z.stl"), one), b = Load(dir.Path("z.stl"), many);
  ASSERT_TRUE(a.Ok() && b.Ok());
  // The index lists must be identical, not merely describe the same surface, so vertex numbering
  // may not depend on how the work was divided.
  EXPECT_EQ(a.assembly.reps[0].Mesh().triangles, b.assembly.reps[0].Mesh().triangles);
  EXPECT_EQ(a.assembly.reps[0].Mesh().positions, b.assembly.reps[0].Mesh().positions);
  EXPECT_TRUE(test::CountEdges(a.assembly.reps[0].Mesh()).Closed());
}

// One damaged or unusual file with its expected outcome. The triangle count and the warning are
// checked only for files that load.
struct BinaryCase {
  const char* label;
  std::string bytes;
  LoadStatus status;
  std::size_t triangles;  // when Ok
  const char* warning;    // expected warning fragment, "" for none
};

std::vector<BinaryCase> BinaryCases() {
  const auto tris = Sphere(6, 8, 5.0f);
  const std::size_t n = tris.size();
  auto nanTris = tris;
  // Element 4 is the y of the second corner and element 0 the x of the first. One bad value is
  // enough to drop a triangle, so damaging triangles 3 and 5 leaves n - 2.
  nanTris[3][4] = std::numeric_limits<float>::quiet_NaN();
  nanTris[5][0] = std::numeric_limits<float>::infinity();
  auto collapsed = tris;
  // Copies the first corner of triangle 2 over its second, leaving a triangle without area.
  std::memcpy(&collapsed[2][3], &collapsed[2][0], 3 * sizeof(float));
  std::string truncated = Binary(tris);
  // The sphere has 80 triangles, so the file shrinks from 4084 to 4067 bytes and its last record
  // keeps 33 of 50. A broken record is refused, whereas a wrong count over whole records is only
  // warned about.
  truncated.resize(truncated.size() - 17);
  std::string trailing = Binary(tris) + "\n\n";
  // With n = 80, an announced 90 or 0 still loads the 80 records present, but an announced 76 is
  // obeyed and the remaining four are ignored. A header that starts with "solid" must not send the
  // file to the ASCII reader. Files left with no usable triangle are Empty, not Malformed.
  return {
      {"solid in binary header", Binary(tris, "solid written by a binary exporter"), LoadStatus::Ok,
       n, ""},
      {"count too high, whole records", Binary(tris, "x", long(n) + 10), LoadStatus::Ok, n,
       "announces"},
      {"count zero", Binary(tris, "x", 0), LoadStatus::Ok, n, "announces 0"},
      {"count too low", Binary(tris, "x", long(n) - 4), LoadStatus::Ok, n - 4, "ignored"},
      {"trailing bytes", trailing, LoadStatus::Ok, n, "ignored 2 bytes"},
      {"non-finite coordinates", Binary(nanTris), LoadStatus::Ok, n - 2, "non-finite"},
      {"collapsed triangle", Binary(collapsed), LoadStatus::Ok, n - 1, "coincident"},
      {"partial last record", truncated, LoadStatus::Malformed, 0, ""},
      {"shorter than a header", std::string(40, '\x01'), LoadStatus::Malformed, 0, ""},
      {"header only", Binary({}), LoadStatus::Empty, 0, ""},
      {"only non-finite triangles", Binary({nanTris[3]}), LoadStatus::Empty, 0, ""},
  };
}

TEST(Stl, DamagedBinaryFiles) {
  test::TempDir dir;
  for (const BinaryCase& c : BinaryCases()) {
    SCOPED_TRACE(c.label);
    // Each case overwrites the same file, which works because opening it for output discards the
    // old contents.
    test::WriteFile(dir.Path("case.stl"), c.bytes);
    const LoadResult r = Load(dir.Path("case.stl"));
    EXPECT_EQ(r.status, c.status) << r.message;
    if (c.status != LoadStatus::Ok) {
      EXPECT_FALSE(r.message.empty());
      // A refused file must leave nothing behind, neither nodes nor shapes.
      EXPECT_TRUE(r.assembly.nodes.empty() && r.assembly.reps.empty());
      continue;
    }
    ASSERT_EQ(r.assembly.reps.size(), 1u);
    const MeshData& m = r.assembly.reps[0].Mesh();
    EXPECT_EQ(m.TriangleCount(), c.triangles);
    for (double p : m.positions) EXPECT_TRUE(std::isfinite(p));
    for (std::uint32_t v : m.triangles) EXPECT_LT(v, m.VertexCount());
    // An empty fragment means that no warning at all is allowed, not that any warning will do.
    if (*c.warning) {
      EXPECT_TRUE(HasWarning(r, c.warning)) << (r.warnings.empty() ? "" : r.warnings[0]);
    } else {
      EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
    }
  }
}

// A binary file is welded from reads of its records made on each pass of the weld; a file that
// changes between passes must give an error, never a half-welded mesh or a write out of bounds.
TEST(Stl, WeldRefusesCornersThatChangeBetweenPasses) {
  const std::vector<Tri> sphere = Sphere(40, 80, 3.0f);
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    // Steady corners weld into the closed sphere.
    MeshData steady;
    const detail::WeldReport ok = detail::WeldFloatTriangles(
        sphere.size(), [&](std::size_t t, float* f) { std::memcpy(f, sphere[t].data(), 36); },
        threads, steady);
    EXPECT_FALSE(ok.inconsistent);
    // Degenerate triangles may be dropped, but each one has to appear in the report.
    EXPECT_EQ(steady.TriangleCount(), sphere.size() - ok.droppedDegenerate);
    // From the second pass on, every corner moves: other keys, other partitions.
    std::vector<std::atomic<int>> calls(sphere.size());
    MeshData moved;
    const detail::WeldReport bad = detail::WeldFloatTriangles(
        sphere.size(),
        [&](std::size_t t, float* f) {
          std::memcpy(f, sphere[t].data(), 36);
          // The first read of a triangle returns the true corners and each later read returns
          // shifted ones. The shift runs from 0.5 to 6.5 with t % 7, so neighbours move by
          // different amounts and their shared corners come apart. The counters are atomic because
          // several threads may call this at once.
          if (calls[t]++ > 0)
            for (int k = 0; k < 9; ++k) f[k] += 0.5f + static_cast<float>(t % 7);
        },
        threads, moved);
    EXPECT_TRUE(bad.inconsistent);
    // The output must be empty as well as flagged, so a caller cannot pick up a partly built mesh.
    EXPECT_EQ(moved.TriangleCount(), 0u);
    EXPECT_EQ(moved.VertexCount(), 0u);
  }
}

struct AsciiCase {
  const char* label;
  const char* text;
  LoadStatus status;
  std::size_t triangles;
};

// Text variants and faults. A facet with four corners becomes a fan of two triangles, and two
// solids in one file end up in a single representation. A file with the right keywords but no
// facets is Empty, while one that breaks off or has a bad token is Malformed.
const AsciiCase kAsciiCases[] = {
    {"upper case, signs, exponents",
     "SOLID x\nFACET NORMAL +0 -0 1e+000\nOUTER LOOP\nVERTEX +1.0e+000 0 0\nVERTEX 0 1E0 0\n"
     "VERTEX 0 0 0\nENDLOOP\nENDFACET\nENDSOLID x\n",
     LoadStatus::Ok, 1},
    {"quad facet is fanned",
     "solid q\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\n"
     "vertex 0 1 0\nendloop\nendfacet\nendsolid q\n",
     LoadStatus::Ok, 2},
    {"two solids",
     "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
     "endfacet\nendsolid a\nsolid b\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 0 1\n"
     "vertex 0 1 1\nendloop\nendfacet\nendsolid b\n",
     LoadStatus::Ok, 2},
    {"windows line ends, no normal",
     "solid w\r\nfacet\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\nvertex 0 1 0\r\nendloop\r\n"
     "endfacet\r\nendsolid w\r\n",
     LoadStatus::Ok, 1},
    {"cut inside a facet", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0",
     LoadStatus::Malformed, 0},
    {"bad number",
     "solid b\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0x 0\nvertex 0 1 0\nendloop\n"
     "endfacet\nendsolid b\n",
     LoadStatus::Malformed, 0},
    {"unknown keyword", "solid k\nfacet normal 0 0 1\nouter loop\nvertice 0 0 0\n",
     LoadStatus::Malformed, 0},
    {"no facets", "solid empty\nendsolid empty\n", LoadStatus::Empty, 0},
    {"text that is not STL",
     "This is a text file with an .stl name; it is long enough to pass for a binary header and "
     "a few records.\n",
     LoadStatus::Malformed, 0},
};

TEST(Stl, AsciiVariantsAndDamage) {
  test::TempDir dir;
  for (const AsciiCase& c : kAsciiCases) {
    SCOPED_TRACE(c.label);
    test::WriteFile(dir.Path("case.stl"), c.text);
    const LoadResult r = Load(dir.Path("case.stl"));
    EXPECT_EQ(r.status, c.status) << r.message;
    if (c.status == LoadStatus::Ok) {
      ASSERT_EQ(r.assembly.reps.size(), 1u);
      EXPECT_EQ(r.assembly.reps[0].Mesh().TriangleCount(), c.triangles);
    } else {
      EXPECT_FALSE(r.message.empty());
      EXPECT_TRUE(r.assembly.nodes.empty());
    }
  }
  // Row 5 is "bad number", whose faulty vertex stands on the fifth line of its text. The row is
  // picked by index, so inserting a case above it would point this check at another text.
  test::WriteFile(dir.Path("line.stl"), kAsciiCases[5].text);
  EXPECT_NE(Load(dir.Path("line.stl")).message.find("line 5"), std::string::npos);
}

}  // namespace
}  // namespace nuv::import
