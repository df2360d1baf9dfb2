/*
 * Runs the section job from its arguments to its files. Parse fills a Job, the products are loaded
 * into one document, and each plane is created there, updated and read back as contour records.
 * ReadRecords copies those into ProductOut values with their lengths, faces and areas, which feed
 * both the printed report and the JSON summary. Files are written last, through one NUVJobOutput,
 * because keeping a section turns its records into interferences; whatever needs the records must
 * run before that. The functions at the end offer the same pictures, report and figures for an
 * existing result.
 */
#include "NUVReviewSection.h"
#include "NUVReviewSectionExport.h"
#include "NUVReviewSectionOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIProductInSession.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVJobOutput.h"
#include "NUVMathAxis.h"
#include "NUVProductLoader.h"
#include "NUVProductPaths.h"
#include "NUVProductSession.h"
#include "NUVProductSources.h"
#include "NUVProgress.h"
#include "NUVRepGeometry.h"
#include "NUVRepPath.h"
#include "NUVReviewExchange.h"
#include "NUVReviewProgress.h"
#include "NUVReviewSectionCut.h"
#include "NUVReviewSectionWindow.h"
#include "NUVSectionCutter.h"
#include "NUVVZXmlServices.h"
#include "NUVViewerSnapshot.h"
#include "nuv/raster/canvas.h"
#include "nuv/tess/evenodd.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: nuvreview section [FILE...] [--plane OX,OY,OZ,NX,NY,NZ [--style plane|slice|box]\n"
    "                         [--size H,W] [--thickness T]]... [--out DIR] [--print-scale S]\n"
    "                         [--summary FILE] [--exchange FILE] [--export FILE]\n"
    "       nuvreview section --open DIR/section.nuvdoc --out DIR2\n"
    "                         (draws the kept sections of a saved document again, its products\n"
    "                         read back from their files: the same pictures in DIR2)\n"
    "\n"
    "Loads the products of the files (STEP, IGES, BREP, STL, OBJ, glTF; without FILE the sample\n"
    "assembly data/sample_assembly.step, found in $NUV_DATA or ../data next to the runtime), cuts\n"
    "them with one section plane and prints one line per cut product: its name, its polylines,\n"
    "its closed loops, their total length (mm) and the area the closed loops enclose (mm2, holes\n"
    "subtracted).\n"
    "\n"
    "  --plane O,N        origin and normal of the plane (default: the centre of the products'\n"
    "                     box, normal +Z); repeat --plane for more planes, all in one container,\n"
    "                     each reported under a line \"plane N (style)\"\n"
    "  --style S          plane (one face), slice (two faces a thickness apart) or box (six\n"
    "                     faces); default plane\n"
    "  --size H,W         height and width of the plane in mm (default: covering the products)\n"
    "  --thickness T      thickness of a slice or box in mm (default: a fifth of the products'\n"
    "                     size)\n"
    "                     --style, --size and --thickness belong to the last --plane before\n"
    "                     them; given before any --plane, they are the defaults of every plane\n"
    "  --out DIR          save the document with the plane, its result and the section\n"
    "                     (DIR/section.nuvdoc), two pictures of the cut (section_3d.png,\n"
    "                     section_face.png), what the section window shows (section,\n"
    "                     grid with labels, plane axes, pointer read-out: section_window.png)\n"
    "                     and that window printed (section_window.pdf); a further plane N\n"
    "                     has its own section_face_N.png, section_window_N.png and\n"
    "                     section_window_N.pdf (N = 2, 3, ...); nothing is left in DIR\n"
    "                     when the job fails\n"
    "  --print-scale S    scale of section_window.pdf: paper length over model length\n"
    "                     (default 1, full size; 0.5 prints at 1:2)\n"
    "  --summary FILE     write the same report as JSON, with each polyline's points:\n"
    "                     \"plane\" and \"products\" for the first plane, \"planes\" for every\n"
    "                     plane in order (\"index\", \"plane\", \"products\")\n"
    "  --exchange FILE    write the plane and its result as an exchange file (VZXML), which\n"
    "                     nuvreview import reads back\n"
    "  --export FILE      write the first plane's cut as a part (.NUVPart; .stp, .igs, .wrl:\n"
    "                     its contours as wires; \"SectionExportType\" 0: its 3D points and\n"
    "                     wires) or a drawing (.NUVDrawing, .dxf), the type taken from the\n"
    "                     extension; .dwg and .model are refused\n"
    "  --quiet            no progress lines on standard error\n";

// A plane after the first: its own place, and what it does not set comes from the defaults.
struct ExtraPlane {
  // Origin in the first three values, normal in the last three. An empty optional means not given,
  // which lets the defaults apply later.
  std::array<double, 6> at{};
  std::optional<int> style;
  std::optional<std::array<double, 2>> size;
  std::optional<double> thickness;
};

// After Parse, style, size and thickness hold the first plane's settled values, while the entries
// of more keep only what was typed for them. An empty plane asks for the default one; an empty
// size or thickness is worked out from the products' box.
struct Job {
  std::vector<std::string> files;
  std::optional<std::array<double, 6>> plane;
  std::vector<ExtraPlane> more;
  // Options given before any --plane: for every plane that does not give its own.
  ExtraPlane defaults;
  int style = 1;
  std::optional<std::array<double, 2>> size;
  std::optional<double> thickness;
  std::string out, summary;
  std::string exchange;
  std::string exportPath;
  double printScale = 1.0;
  bool quiet = false;
};

// Model lengths and coordinates beyond this (mm) are refused: nothing reviewed is that large,
// and the view and cut arithmetic must stay far from the limits of double and float.
constexpr double kMaxLength = 1e9;
// Shortest plane normal taken as a direction.
constexpr double kMinNormal = 1e-9;

// Seventeen significant digits are enough to read back the same double, so the summary's
// coordinates lose nothing.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string Short(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Reads n comma-separated numbers; texts keeps each as typed, for messages.
bool ParseNumbers(const std::string& text, std::size_t n, double* values,
                  std::vector<std::string>* texts = nullptr) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t comma = text.find(',', start);
    // A comma must follow each item but the last, and none may follow the last. With n = 3, "1,2"
    // fails at the second item and "1,2,3,4" at the third.
    if ((i + 1 < n) != (comma != std::string::npos)) return false;
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* end = nullptr;
    // strtod sets errno only on a range error and leaves it alone otherwise, so an old value has
    // to be cleared first.
    errno = 0;
    values[i] = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0' || !std::isfinite(values[i])) return false;
    // Underflow is no parse error: the range checks refuse a tiny value, naming it.
    if (errno == ERANGE && std::abs(values[i]) > 1.0) return false;
    if (texts) texts->push_back(item);
    start = comma + 1;
  }
  return true;
}

// The message for a length outside (0, kMaxLength], or empty when it is inside.
std::string OutOfRange(const char* option, const std::string& text, double v) {
  if (v > 0.0 && v <= kMaxLength) return {};
  return std::string(option) + ": " + text + " is out of range (lengths above 0 and up to " +
         Short(kMaxLength) + " mm)";
}

// Returns 0, or the exit code 2 with a message (said when report is set).
int Parse(const std::vector<std::string>& args, Job& job, bool report = true) {
  auto bad = [report](const std::string& why) {
    if (report)
      std::fprintf(stderr, "nuvreview section: %s (see nuvreview section --help)\n", why.c_str());
    return 2;
  };
  ExtraPlane first;
  // Tells which plane an option belongs to. In "--style box --plane A --size 10,10 --plane B
  // --thickness 2" the style goes to the defaults, the size to the first plane and the thickness
  // to the second.
  auto target = [&]() -> ExtraPlane& {
    return !job.more.empty() ? job.more.back() : job.plane ? first : job.defaults;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves i past it, so a value that begins
    // with a minus, such as "-5,0,0,0,0,1", is not mistaken for an option.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--plane") {
      std::array<double, 6> p{};
      std::vector<std::string> texts;
      if (!value(v) || !ParseNumbers(v, 6, p.data(), &texts))
        return bad("--plane needs OX,OY,OZ,NX,NY,NZ");
      if (p[3] == 0 && p[4] == 0 && p[5] == 0)
        return bad("--plane needs a normal that is not zero");
      for (int k = 0; k < 6; ++k)
        if (std::abs(p[k]) > kMaxLength)
          return bad("--plane: " + texts[k] + " is out of range (coordinates up to " +
                     Short(kMaxLength) + " mm)");
      // The largest component stands for the length, so no squares of tiny numbers are needed: a
      // normal of 0,0,1e-10 is refused here although it is not zero.
      const double longest = std::max({std::abs(p[3]), std::abs(p[4]), std::abs(p[5])});
      if (longest < kMinNormal)
        return bad("--plane: the normal " + texts[3] + "," + texts[4] + "," + texts[5] +
                   " is out of range (too short for a direction: a component must reach " +
                   Short(kMinNormal) + ")");
      // The first --plane goes into job.plane and first, later ones into more. Assigning first
      // anew starts it with no style, size or thickness of its own.
      if (job.plane)
        job.more.push_back({p, {}, {}, {}});
      else
        job.plane = p, first = ExtraPlane{p, {}, {}, {}};
    } else if (a == "--style") {
      if (!value(v)) return bad("--style needs plane, slice or box");
      // --style, --size and --thickness belong to the last --plane given; before any, to all.
      int style = 0;
      if (v == "plane")
        style = 1;
      else if (v == "slice")
        style = 2;
      else if (v == "box")
        style = 3;
      else
        return bad("--style needs plane, slice or box, not '" + v + "'");
      target().style = style;
    } else if (a == "--size") {
      std::array<double, 2> s{};
      std::vector<std::string> texts;
      if (!value(v) || !ParseNumbers(v, 2, s.data(), &texts) || s[0] <= 0 || s[1] <= 0)
        return bad("--size needs two lengths above 0: H,W");
      for (int k = 0; k < 2; ++k)
        if (auto why = OutOfRange("--size", texts[k], s[k]); !why.empty()) return bad(why);
      target().size = s;
    } else if (a == "--thickness") {
      double t = 0;
      std::vector<std::string> texts;
      if (!value(v) || !ParseNumbers(v, 1, &t, &texts) || t <= 0)
        return bad("--thickness needs a length above 0");
      if (auto why = OutOfRange("--thickness", texts[0], t); !why.empty()) return bad(why);
      target().thickness = t;
    } else if (a == "--out") {
      if (!value(v) || v.empty()) return bad("--out needs a folder");
      job.out = v;
    } else if (a == "--exchange") {
      if (!value(v) || v.empty()) return bad("--exchange needs a file");
      job.exchange = v;
    } else if (a == "--print-scale") {
      double k = 0;
      if (!value(v) || !ParseNumbers(v, 1, &k) || !(k > 0) || !std::isfinite(k))
        return bad("--print-scale needs a number above 0");
      job.printScale = k;
    } else if (a == "--quiet") {
      job.quiet = true;
    } else if (a == "--export") {
      std::string why;
      if (!value(v) || v.empty()) return bad("--export needs a file");
      // Checked while parsing, so a refused export path ends the job with code 2 before a product
      // is loaded.
      if (!NUVCheckSectionExportPath(v, why)) return bad(why);
      job.exportPath = v;
    } else if (a == "--summary") {
      if (!value(v) || v.empty()) return bad("--summary needs a file");
      // A lone "-" is one character long and so counts as a file name, not as an option.
      job.summary = v;
    } else if (a.size() > 1 && a[0] == '-') {
      return bad("unknown option '" + a + "'");
    } else {
      job.files.push_back(a);
    }
  }
  // The first plane's own value wins, then the default, then style 1. Settling it after the loop
  // is necessary because target() keeps writing to first and defaults until the last argument. The
  // planes in more go through the same order when NUVRunSectionJob creates them.
  job.style = first.style.value_or(job.defaults.style.value_or(1));
  job.size = first.size ? first.size : job.defaults.size;
  job.thickness = first.thickness ? first.thickness : job.defaults.thickness;
  return 0;
}

// A non-empty NUV_DATA wins. Otherwise the folder is found from the running executable, or from
// argv0 when the link cannot be read: /opt/x/bin/nuvreview gives /opt/x/data. The path is tidied
// by its text alone and need not exist.
std::string DataFolder(const char* argv0) {
  if (const char* d = std::getenv("NUV_DATA"); d && *d) return d;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  return (exe.parent_path() / ".." / "data").lexically_normal().string();
}

// Starts inside out, with lo above hi, so that the first point added sets both corners. As long as
// nothing was added lo.x stays above hi.x, which is what Empty tests.
struct Box {
  NUVMathPoint lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  bool Empty() const { return lo.x > hi.x; }
  void Add(const NUVMathPoint& p) {
    lo = NUVMathPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = NUVMathPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
};

// World box of the products' geometry: each shared representation's own box once, its eight
// corners placed per instance.
Box ProductsBox(const NUVListValNUVBaseUnknown_var& products) {
  Box box;
  // Boxes in each representation's own coordinates, kept for the whole call so that a part placed
  // many times is measured once.
  std::map<const NUVSurfacicRep*, Box> local;
  for (const auto& p : products) {
    int a = 0, made = 0;
    std::unique_ptr<NUVRepPath> path(GetRepPathFromSpecObject(p.get(), a, made));
    if (!path) continue;
    std::vector<NUVPlacedSurface> surfaces;
    NUVCollectPlacedGeometry(path->GetLeafRep(), path->GetPlacement(), surfaces);
    for (const auto& s : surfaces) {
      auto it = local.find(s.rep);
      // A shared mesh already knows its box, which spares walking its triangles. An empty mesh is
      // stored as an empty box too, so the slower way below is not tried for it.
      if (it == local.end() && s.rep->GetSharedMesh()) {
        const nuv::geom::Box& m = s.rep->GetSharedMesh()->Data().box;
        Box b;
        if (!m.IsEmpty()) {
          b.Add(NUVMathPoint(m.min[0], m.min[1], m.min[2]));
          b.Add(NUVMathPoint(m.max[0], m.max[1], m.max[2]));
        }
        it = local.emplace(s.rep, b).first;
      }
      if (it == local.end()) {
        Box b;
        // Positions are a flat run of x, y, z. A point with a value that is not finite is left
        // out, because a single infinity would stretch the whole box.
        const NUVRepTriangles t = NUVExtractTriangles(*s.rep);
        for (std::size_t i = 0; i + 2 < t.positions.size(); i += 3)
          if (std::isfinite(t.positions[i]) && std::isfinite(t.positions[i + 1]) &&
              std::isfinite(t.positions[i + 2]))
            b.Add(NUVMathPoint(t.positions[i], t.positions[i + 1], t.positions[i + 2]));
        it = local.emplace(s.rep, b).first;
      }
      if (it->second.Empty()) continue;
      // The bits of k choose low or high for x, y and z: k = 5 takes hi.x, lo.y, hi.z. All eight
      // corners are needed since a rotation can bring any of them to the outside. The result
      // encloses a rotated part but may be larger than its tightest box.
      for (int k = 0; k < 8; ++k)
        box.Add(s.toWorld.Apply(NUVMathPoint(k & 1 ? it->second.hi.x : it->second.lo.x,
                                             k & 2 ? it->second.hi.y : it->second.lo.y,
                                             k & 4 ? it->second.hi.z : it->second.lo.z)));
    }
  }
  return box;
}

// A right-handed orthonormal frame whose third direction is normal; its first direction is the
// world x axis (y for a normal close to x) made orthogonal to the normal.
NUVMathAxis FrameFor(const NUVMathPoint& origin, NUVMathVector normal) {
  // The normal must not be zero. Parse refuses such normals for planes given by the user.
  normal.Normalize();
  // With the x part of the normal below 0.9, at least 0.43 of the x axis remains after the
  // projection, so u can be normalised without losing precision. For a normal of 0,0,1 the frame
  // is x, y, z; for 1,0,0 the first direction is y and the second z.
  const NUVMathVector ref =
      std::abs(normal.x) < 0.9 ? NUVMathVector(1, 0, 0) : NUVMathVector(0, 1, 0);
  NUVMathVector u = ref - normal * ref.Dot(normal);
  u.Normalize();
  return NUVMathAxis(origin, u, normal.Cross(u), normal);
}

struct PolylineOut {
  std::vector<NUVMathPoint> points;
  bool closed = false;
  double gap = 0.0;  // distance between the ends of an open polyline
};

// The closed loops that lie in one face of the plane, slice or box.
struct FaceOut {
  std::string name;  // frame axis and height along it, e.g. "w@-2"
  int loops = 0;
  double area = 0.0;  // even-odd area of the loops
  std::string note;   // a fill that was repaired or refused
};

struct ProductOut {
  std::string name;
  std::vector<FaceOut> faces;
  int red = 0, green = 0, blue = 0;
  std::vector<PolylineOut> polylines;
  std::vector<NUVMathPoint> points;
  int closed = 0;
  int open = 0;  // polylines left open: not in the area
  double length = 0.0;
  double area = 0.0;
};

// Goes from the last path element back to the first and takes the name of the first one that is a
// product in session. A record without such an element is named by its position, counted from 1.
std::string NameOf(NUVRepPath* path, int index) {
  if (path) {
    std::unique_ptr<NUVPathElement> elements(GetPathElemFromPathRep(*path));
    if (elements)
      for (int i = elements->GetSize() - 1; i >= 0; --i)
        if (NUVIProductInSession_var p{elements->GetElement(i)}) return p->GetInstanceName().str();
  }
  return "record " + std::to_string(index + 1);
}

std::string Fixed(double v) {
  char buf[32];
  // Negative zero compares equal to 0.0 and is replaced by it, so a height of -0.0 reads "0.000"
  // and not "-0.000".
  std::snprintf(buf, sizeof buf, "%.3f", v == 0.0 ? 0.0 : v);
  return buf;
}

// The closed loops grouped by face (the frame axis their area vector follows and their height
// along it), each face filled by the even-odd rule: its area, and what was wrong with it.
std::vector<FaceOut> FacesOf(const std::vector<PolylineOut>& polylines, const NUVMathAxis& frame,
                             double tolerance) {
  const NUVMathVector axes[3] = {frame.GetFirstDirection(), frame.GetSecondDirection(),
                                 frame.GetThirdDirection()};
  const NUVMathPoint o = frame.GetOrigin();
  struct Group {
    int axis;
    double height;
    std::vector<nuv::tess::Point2> points;
    std::vector<int> sizes;
  };
  std::vector<Group> groups;
  for (const auto& pl : polylines) {
    // Closed loops hold at least four points with the first repeated at the end, as AddPolylines
    // ensures; the steps below rely on that.
    if (!pl.closed) continue;
    // Sums the cross products of a fan of triangles from the first point, which gives twice the
    // loop's area vector even when the loop is not convex. A 2 by 2 square in the plane of the
    // first two axes adds 4 + 4 + 0 = 8 along the third.
    NUVMathVector a(0, 0, 0);
    const NUVMathPoint& first = pl.points.front();
    for (std::size_t k = 1; k + 1 < pl.points.size(); ++k)
      a += (pl.points[k] - first).Cross(pl.points[k + 1] - first);
    // The search starts from the third axis and changes only for a strictly larger component, so a
    // tie goes to the plane's normal.
    int best = 2;
    for (int e = 0; e < 2; ++e)
      if (std::abs(a.Dot(axes[e])) > std::abs(a.Dot(axes[best]))) best = e;
    const double height = (first - o).Dot(axes[best]);
    // Loops share a face only when both axis and height agree. The two faces of a slice have the
    // same axis but different heights, so a loop in one is not taken for a hole in the other.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
      return x.axis == best && std::abs(x.height - height) <= tolerance;
    });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{best, height, {}, {}});
    // The other two axes in cyclic order: 2 gives 0 and 1, 0 gives 1 and 2, 1 gives 2 and 0. This
    // keeps the flat coordinates right-handed about the face's axis.
    const int ua = (best + 1) % 3, va = (best + 2) % 3;
    // The closing point repeats the first.
    for (std::size_t k = 0; k + 1 < pl.points.size(); ++k) {
      const NUVMathVector d = pl.points[k] - o;
      g->points.push_back({d.Dot(axes[ua]), d.Dot(axes[va])});
    }
    // Points of all loops in a group lie one after another, and sizes tells where each ends,
    // without its closing point. The two must be extended together.
    g->sizes.push_back(int(pl.points.size()) - 1);
  }
  // Faces along w come first, then v, then u, and within an axis from the lowest height up, so the
  // report does not depend on the order of the contours.
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.axis != b.axis ? a.axis > b.axis : a.height < b.height;
  });
  std::vector<FaceOut> faces;
  for (const Group& g : groups) {
    FaceOut f;
    f.name = std::string(1, "uvw"[g.axis]) + "@" + Fixed(g.height);
    f.loops = int(g.sizes.size());
    const nuv::tess::EvenOddFill fill = nuv::tess::FillEvenOdd(g.points, g.sizes);
    f.note = fill.note;
    if (fill.tess.ok()) {
      // Triangle corners index the points of the fill, not those of the group. The area is summed
      // from half cross products.
      for (const auto& t : fill.tess.triangles) {
        const auto &a = fill.points[t[0]], &b = fill.points[t[1]], &c = fill.points[t[2]];
        f.area += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
      }
    } else {
      // No fill: the loops' signed sum is the best figure there is.
      std::size_t at = 0;
      double sum = 0.0;
      // Walks the packed loops by their sizes. Since the areas are signed, a hole wound against
      // its outer loop subtracts: 100 and -10 give 90. The absolute value is taken of the sum, not
      // of each loop.
      for (const int n : g.sizes) {
        sum += nuv::tess::RingSignedArea(std::span(g.points).subspan(at, std::size_t(n)));
        at += std::size_t(n);
      }
      f.area = std::abs(sum);
    }
    faces.push_back(std::move(f));
  }
  return faces;
}

// Appends the polylines of one contour array (count doubles, polylines counts; -1: one run).
void AddPolylines(ProductOut& p, const double* coords, int count, const int* perPolyline,
                  int polylines) {
  // Counts doubles, three to a point. Null coordinates give a total of 0, so the first run that
  // claims points ends the loop.
  const int total = coords ? count / 3 : 0;
  int at = 0;
  const int runs = polylines == -1 ? 1 : polylines;
  for (int k = 0; perPolyline && k < runs; ++k) {
    const int n = perPolyline[k];
    // A negative or overlong run stops the reading here. The runs already read stay, and the ones
    // after it cannot be placed because their start depends on this length.
    if (n < 0 || at + n > total) break;
    PolylineOut pl;
    for (int j = 0; j < n; ++j)
      pl.points.emplace_back(coords[3 * (at + j)], coords[3 * (at + j) + 1],
                             coords[3 * (at + j) + 2]);
    at += n;
    // Closed means that the last point equals the first exactly, and four points is the least: a
    // triangle and its repeated start. Ends that differ at all leave the polyline open with the
    // distance as its gap.
    pl.closed = n >= 4 && pl.points.front() == pl.points.back();
    if (!pl.closed && !pl.points.empty()) pl.gap = (pl.points.back() - pl.points.front()).Norm();
    p.open += pl.closed ? 0 : 1;
    // The closing segment of a loop is included, since its last point repeats the first.
    for (std::size_t j = 1; j < pl.points.size(); ++j)
      p.length += (pl.points[j] - pl.points[j - 1]).Norm();
    p.closed += pl.closed ? 1 : 0;
    p.polylines.push_back(std::move(pl));
  }
}

// The faces of p's closed loops and the area they enclose.
void MeasureFaces(ProductOut& p, const NUVMathAxis& frame) {
  // The farthest point from the frame's origin scales the tolerance for equal heights: with points
  // up to 1000 mm away it is about 0.001 mm, and for small sections it does not fall below
  // 0.000001 mm.
  double size = 0.0;
  for (const auto& pl : p.polylines)
    for (const auto& q : pl.points) size = std::max(size, (q - frame.GetOrigin()).Norm());
  p.faces = FacesOf(p.polylines, frame, 1e-6 * (1.0 + size));
  // Adds to p.area, so this is called once for each product, after all its polylines are in.
  for (const auto& f : p.faces) p.area += f.area;
}

std::vector<ProductOut> ReadRecords(NUVISiSectionResult& result, const NUVMathAxis& frame) {
  std::vector<ProductOut> out;
  for (int r = 0; r < result.GetNbContours(); ++r) {
    int id = 0, count = 0, polylines = 0, red = 0, green = 0, blue = 0, kind = 0, nPoints = 0;
    NUVRepPath* path = nullptr;
    double* coords = nullptr;
    int* perPolyline = nullptr;
    double* points = nullptr;
    // A record that cannot be read is skipped, so positions in the returned list can differ from
    // the result's own. The fallback name still uses the position in the result.
    if (FAILED(result.GetContour(r, id, path, coords, count, perPolyline, polylines, red, green,
                                 blue, kind, nPoints, points)))
      continue;
    ProductOut p;
    p.name = NameOf(path, r);
    p.red = red, p.green = green, p.blue = blue;
    // Copies the coordinates out, so the returned products do not refer to the result's arrays.
    AddPolylines(p, coords, count, perPolyline, polylines);
    for (int j = 0; points && j < nPoints; ++j)
      p.points.emplace_back(points[3 * j], points[3 * j + 1], points[3 * j + 2]);
    MeasureFaces(p, frame);
    out.push_back(std::move(p));
  }
  return out;
}

// A kept or frozen section: its records became interferences, one a cut product, each with its
// contour entries.
std::vector<ProductOut> ReadKept(NUVISiSectionResult& result, const NUVMathAxis& frame) {
  std::vector<ProductOut> out;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (FAILED(result.GetInterferences(list, count))) return out;
  for (const NUVISpecObject_var& member : list) {
    NUVISiInterference_var interference(member.get());
    if (!interference) continue;
    ProductOut p;
    // All entries of one interference go into the same product before it is measured, because a
    // face's outer loop and its holes have to be filled together. The name stays empty here;
    // NUVMeasureSection, which uses this, needs only the figures.
    for (int k = 0; k < interference->GetNbEntries(); ++k) {
      double* coords = nullptr;
      int values = 0, polylines = 0;
      int* perPolyline = nullptr;
      interference->GetContours(coords, values, perPolyline, polylines, k);
      // Takes over both arrays of this entry and frees them at the end of the turn, after
      // AddPolylines has copied them. A null pointer is accepted.
      const std::unique_ptr<double[]> c(coords);
      const std::unique_ptr<int[]> n(perPolyline);
      AddPolylines(p, coords, values, perPolyline, polylines);
    }
    MeasureFaces(p, frame);
    out.push_back(std::move(p));
  }
  return out;
}

std::string Json(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

std::string Point(const NUVMathPoint& p) {
  return "[" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + "]";
}

// One plane of the job as the summary tells it: where it is, its look and what it cut.
struct PlaneOut {
  NUVMathAxis frame;
  int style = 1;
  double height = 0.0, width = 0.0, thickness = 0.0;
  std::vector<ProductOut> products;
};

std::string PlaneJson(const PlaneOut& plane) {
  static const char* const styles[] = {"", "plane", "slice", "box"};
  const NUVMathVector n = plane.frame.GetThirdDirection();
  // Keeps the index within the four names: a style outside 1 to 3 is written as "plane".
  const int style = plane.style >= 1 && plane.style <= 3 ? plane.style : 1;
  return "{\"origin\": " + Point(plane.frame.GetOrigin()) +
         ", \"normal\": " + Point(NUVMathPoint(n.x, n.y, n.z)) +
         ", \"style\": " + Json(styles[style]) + ", \"height\": " + Num(plane.height) +
         ", \"width\": " + Num(plane.width) + ", \"thickness\": " + Num(plane.thickness) + "}";
}

// The products' entries, each line indented by indent more spaces than at the top level.
std::string ProductsJson(const std::vector<ProductOut>& products, const std::string& indent) {
  std::ostringstream o;
  for (std::size_t i = 0; i < products.size(); ++i) {
    const ProductOut& p = products[i];
    // The comma is written before each entry but the first, so no trailing comma can arise and an
    // empty list stays valid JSON. The nested lists do the same.
    o << (i ? "," : "") << "\n"
      << indent << "    {\"name\": " << Json(p.name) << ", \"colour\": [" << p.red << ", "
      << p.green << ", " << p.blue << "], \"polylines\": " << p.polylines.size()
      << ", \"closed\": " << p.closed << ", \"open\": " << p.open
      << ", \"length\": " << Num(p.length) << ", \"area\": " << Num(p.area) << ",\n"
      << indent << "     \"faces\": [";
    for (std::size_t k = 0; k < p.faces.size(); ++k)
      o << (k ? ", " : "") << "{\"face\": " << Json(p.faces[k].name)
        << ", \"loops\": " << p.faces[k].loops << ", \"area\": " << Num(p.faces[k].area)
        << (p.faces[k].note.empty() ? "" : ", \"fill\": " + Json(p.faces[k].note)) << "}";
    o << "],\n" << indent << "     \"polyline_points\": [";
    for (std::size_t k = 0; k < p.polylines.size(); ++k) {
      o << (k ? "," : "") << "\n"
        << indent << "       "
        << "{\"closed\": " << (p.polylines[k].closed ? "true" : "false");
      // Only open polylines have a "gap" member; a reader must not expect it on closed ones.
      if (!p.polylines[k].closed) o << ", \"gap\": " << Num(p.polylines[k].gap);
      o << ", \"points\": [";
      for (std::size_t j = 0; j < p.polylines[k].points.size(); ++j)
        o << (j ? ", " : "") << Point(p.polylines[k].points[j]);
      o << "]}";
    }
    o << "],\n" << indent << "     \"points\": [";
    for (std::size_t j = 0; j < p.points.size(); ++j) o << (j ? ", " : "") << Point(p.points[j]);
    o << "]}";
  }
  return o.str();
}

// "plane" and "products" are the first plane's, where readers of one plane find them; "planes"
// lists every plane in order, the first included, each with its products.
std::string SummaryJson(const std::vector<std::string>& files,
                        const std::vector<PlaneOut>& planes) {
  // There must be at least one plane, since front() is read without a test. The first plane is
  // written twice, once on its own and once in the list, where "index" starts at 1.
  std::ostringstream o;
  o << "{\n  \"files\": [";
  for (std::size_t i = 0; i < files.size(); ++i) o << (i ? ", " : "") << Json(files[i]);
  o << "],\n  \"plane\": " << PlaneJson(planes.front()) << ",\n  \"products\": ["
    << ProductsJson(planes.front().products, "") << "\n  ],\n  \"planes\": [";
  for (std::size_t k = 0; k < planes.size(); ++k)
    o << (k ? "," : "") << "\n    {\"index\": " << k + 1 << ", \"plane\": " << PlaneJson(planes[k])
      << ",\n     \"products\": [" << ProductsJson(planes[k].products, "    ") << "\n     ]}";
  o << "\n  ]\n}\n";
  return o.str();
}

// The section face-on as the section window shows it, filled.
bool WriteFace(const fs::path& folder, NUVISiSectionResult* result, const NUVMathAxis& frame,
               const std::string& name, std::string& error) {
  const NUVMathVector u = frame.GetFirstDirection(), w = frame.GetThirdDirection();
  // Changes the result itself, not only this picture: it stays filled afterwards.
  result->SetFillMode(1);
  NUVSnapshotView face;
  face.visuInterface = &IID_NUVIZEBGeoVisu;
  face.width = 1024;
  face.height = 768;
  // Looks against the normal with the frame's first direction upward. A horizontal cut with normal
  // +Z is seen from above with world x pointing up.
  face.sight = NUVMathVector(-w.x, -w.y, -w.z);
  face.up = u;
  std::vector<NUVBaseUnknown*> section{result};
  std::string why;
  if (FAILED(NUVWriteSnapshot(section, face, (folder / name).string(), &why))) {
    error = "cannot draw the face-on image " + name + ": " + why;
    return false;
  }
  return true;
}

// The two pictures of the cut: the 3D scene with the products clipped at the plane and the
// section drawn in it, and the section face-on as the section window shows it, filled.
bool WriteImages(const fs::path& folder, const NUVListValNUVBaseUnknown_var& products,
                 NUVISiSectionResult* result, const NUVMathAxis& frame, std::string& error) {
  const NUVMathVector u = frame.GetFirstDirection(), w = frame.GetThirdDirection();
  result->SetFillMode(1);
  std::vector<NUVBaseUnknown*> scene;
  // The products stand first in the list, and their number is handed to NUVWriteCutPicture along
  // with it; anything added must go behind them.
  for (const auto& p : products) scene.push_back(p.get());
  scene.push_back(result);
  // The plane shows where the cut lies; it sits on the kept side of the clipping margin.
  NUVISiSectionPlane_var plane = result->GetFather();
  if (plane) scene.push_back(plane->GetImpl());

  // Every plane of the document cuts the 3D view, so the sections show inside the capped bodies;
  // the view looks from the side each first plane removes.
  NUVDocument* doc = nullptr;
  if (NUVILinkableObject_var linkable{static_cast<NUVBaseUnknown*>(result)})
    doc = linkable->GetDocument();
  // When the result gives no document, the other planes are left out and the picture shows this
  // plane only.
  if (NUVISiSectionPlaneFactory_var factory{static_cast<NUVBaseUnknown*>(doc)}) {
    NUVListValNUVBaseUnknown_var more;
    factory->ListSectionPlanes(more);
    factory->ListSectionResults(more);
    // The first plane and its result are already in the scene, so only objects not yet present are
    // added.
    for (const auto& m : more)
      if (std::find(scene.begin(), scene.end(), m.get()) == scene.end()) scene.push_back(m.get());
  }
  // Results of further planes are switched to filled as well, so all sections in the picture look
  // alike.
  for (NUVBaseUnknown* r : scene)
    if (NUVISiSectionResult_var other{r}) other->SetFillMode(1);
  std::string why;
  // For a plane with normal +Z the direction is -0.6,-0.8,1: slanted to all three axes, so that
  // neither the cut nor the bodies are seen edge-on.
  if (!NUVWriteCutPicture(doc, scene, w * 1.0 - u * 0.6 - (w ^ u) * 0.8, w, products.Size(),
                          (folder / "section_3d.png").string(), why)) {
    error = "cannot draw the 3D image: " + why;
    return false;
  }

  return WriteFace(folder, result, frame, "section_face.png", error);
}

}  // namespace

const char* NUVSectionJobUsage() {
  return kUsage;
}

void NUVPrefetchSectionJob(const std::vector<std::string>& args, const char* argv0) {
  Job job;
  // Parses without messages, as NUVRunSectionJob parses the same arguments again and reports what
  // is wrong. A saved document to open has no product file to fetch here.
  if (std::find(args.begin(), args.end(), "--open") != args.end() || Parse(args, job, false))
    return;
  // Only the first file is fetched ahead. The default path must be built as in NUVRunSectionJob,
  // or the fetch is for a different file.
  NUVPrefetchProducts(job.files.empty()
                          ? (fs::path(DataFolder(argv0)) / "sample_assembly.step").string()
                          : job.files.front());
}

int NUVRunSectionJob(const std::vector<std::string>& args, const char* argv0) {
  // Help is looked for before anything else, so it is printed even when other arguments are wrong.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // Must come before Parse, which does not know --open and would refuse it.
  if (std::find(args.begin(), args.end(), "--open") != args.end()) return NUVRunSectionOpen(args);
  Job job;
  if (int rc = Parse(args, job)) return rc;
  NUVReviewProgress progress(job.quiet);
  // The job cuts once: a scan finds the crossed triangles sooner than a structure is built.
  NUVCutSetStructurePolicy(kNUVStructureScan);
  std::vector<std::string> files = job.files;
  if (files.empty())
    files.push_back((fs::path(DataFolder(argv0)) / "sample_assembly.step").string());
  // Writing the summary over an input would destroy the user's model, so this is refused before a
  // file is loaded.
  for (const auto& f : files)
    if (!job.summary.empty() && NUVSameFile(job.summary, f)) {
      std::fprintf(stderr,
                   "nuvreview section: --summary %s is one of the input files (see nuvreview "
                   "section --help)\n",
                   job.summary.c_str());
      return 2;
    }

  NUVDocument* doc = NUVDocument::Create("NUVProduct", fs::path(files[0]).stem().string());
  if (!doc) {
    std::fprintf(stderr, "nuvreview: cannot make a document\n");
    return 1;
  }
  // Removes the document on each way out from here on. The handles declared below are destroyed
  // before it, in reverse order, so they let go of their objects while the document still exists.
  struct Close {
    NUVDocument* d;
    ~Close() { NUVDocumentServices::Remove(d); }
  } close{doc};

  NUVListValNUVBaseUnknown_var leaves;
  for (const auto& f : files) {
    NUVProductLoadOptions options;
    const std::string name = fs::path(f).filename().string();
    // Holds a reference to name, so options must not outlive this turn of the loop.
    options.progress = [&name](double x, const std::string& phase) {
      NUVReportProgress(phase.c_str(), x, name.c_str());
      return true;
    };
    NUVProductLoadResult r = NUVLoadProducts(doc, f, options);
    if (FAILED(r.status)) {
      std::fprintf(stderr, "nuvreview: %s: %s (%s)\n", f.c_str(), r.message.c_str(),
                   nuv::import::StatusName(r.loadStatus));
      return 1;
    }
    for (const auto& w : r.warnings)
      std::fprintf(stderr, "nuvreview: %s: %s\n", f.c_str(), w.c_str());
    for (const auto& l : r.leaves) leaves.Append(l);
  }
  if (leaves.Size() == 0) {
    std::fprintf(stderr, "nuvreview: the files hold no product with geometry\n");
    return 1;
  }

  NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc));
  NUVISiList_var list =
      lists ? lists->CreateList("SectionProducts", NUVSiListExplicitType, 0) : nullptr;
  // One test covers three failures: no list factory, no list made, and a list that is not
  // explicit.
  NUVISiListExplicit_var explicitList(list.get());
  if (!explicitList) {
    std::fprintf(stderr, "nuvreview: cannot make the product list of the plane\n");
    return 1;
  }
  explicitList->SetExplicit(1);
  for (const auto& l : leaves) explicitList->AddObject(l.get());

  const Box box = ProductsBox(leaves);
  if (box.Empty()) {
    std::fprintf(stderr, "nuvreview: the products have no geometry\n");
    return 1;
  }
  // The farthest coordinate on any axis, measured from the origin and not from the box's centre: a
  // small part placed far away is refused as well.
  const double reach = std::max({std::abs(box.lo.x), std::abs(box.lo.y), std::abs(box.lo.z),
                                 std::abs(box.hi.x), std::abs(box.hi.y), std::abs(box.hi.z)});
  if (reach > kMaxLength) {
    std::fprintf(stderr,
                 "nuvreview: the products reach %g mm from the origin, out of the range of %g mm "
                 "that can be cut and drawn\n",
                 reach, kMaxLength);
    return 1;
  }
  const NUVMathPoint centre((box.lo.x + box.hi.x) / 2, (box.lo.y + box.hi.y) / 2,
                            (box.lo.z + box.hi.z) / 2);
  const double diagonal = (box.hi - box.lo).Norm();
  const NUVMathAxis frame =
      job.plane ? FrameFor(NUVMathPoint((*job.plane)[0], (*job.plane)[1], (*job.plane)[2]),
                           NUVMathVector((*job.plane)[3], (*job.plane)[4], (*job.plane)[5]))
                : FrameFor(centre, NUVMathVector(0, 0, 1));
  // A default plane covers the products wherever its origin is.
  const double cover = 2.0 * (diagonal / 2.0 + (frame.GetOrigin() - centre).Norm()) * 1.05;
  // The default size is twice the distance from the plane's origin that surely reaches past the
  // products, plus 5%. With a diagonal of 100 it is 105 when the origin is at the centre, and 2 *
  // (50 + 30) * 1.05 = 168 when it is 30 mm away. It is at least 1 mm, so that a tiny part still
  // gets a usable plane.
  const double height = job.size ? (*job.size)[0] : std::max(cover, 1.0);
  const double width = job.size ? (*job.size)[1] : std::max(cover, 1.0);
  // A fifth of the box's diagonal, so 20 mm for a diagonal of 100, and at least 1 mm.
  const double thickness = job.thickness ? *job.thickness : std::max(diagonal / 5.0, 1.0);

  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
  if (!factory) {
    std::fprintf(stderr, "nuvreview: the sectioning module is not loaded\n");
    return 1;
  }
  // The style travels in the last of the four creation modes.
  const int modes[4] = {0, 0, 0, job.style};
  NUVISpecObject_var planeFeature = factory->CreateSectionPlane(
      "Section", nullptr, NUVBaseUnknown_var(list.get()), modes, nullptr);
  NUVISiSectionPlane_var plane(planeFeature.get());
  if (!plane) {
    std::fprintf(stderr, "nuvreview: cannot make a section plane\n");
    return 1;
  }
  factory->NotifyCreation(planeFeature);
  // Size, thickness and position are set before the single Update, and the result is read only
  // after it, so the cut belongs to the final plane.
  plane->SetHeight(height, 0);
  plane->SetWidth(width, 0);
  plane->SetThickness(thickness, 0);
  plane->SetPosition(frame, 0);
  planeFeature->Update();

  NUVISiSectionResult_var result = plane->GetSectionResult();
  std::vector<ProductOut> products;
  if (result) products = ReadRecords(*result, frame);
  // Without a cut by the first plane there is nothing to save or draw, so the job fails. A further
  // plane that cuts nothing only brings a message.
  if (products.empty()) {
    std::fprintf(stderr, "nuvreview: the plane cuts nothing\n");
    return 1;
  }
  // Compares the number of records with the number of loaded products; the difference is reported
  // but does not stop the job.
  if (products.size() < std::size_t(leaves.Size()))
    std::fprintf(stderr, "nuvreview: the plane misses %zu of the %d products\n",
                 std::size_t(leaves.Size()) - products.size(), leaves.Size());
  static const char* const kStyles[] = {"", "plane", "slice", "box"};
  if (!job.more.empty()) std::printf("plane 1 (%s)\n", kStyles[job.style]);
  for (const auto& p : products) {
    std::printf("%-24s polylines %-4zu closed %-4d length %12.3f mm  area %14.3f mm2",
                p.name.c_str(), p.polylines.size(), p.closed, p.length, p.area);
    // Open polylines enclose nothing: the area leaves them out, so the user must know.
    if (p.open > 0) {
      double widest = 0.0;
      for (const auto& pl : p.polylines) widest = std::max(widest, pl.gap);
      std::printf("  open %d (widest gap %.3g mm, not in the area)", p.open, widest);
    }
    // The split into faces is printed only when there are several, as with a slice or box; for a
    // single face it would repeat the total.
    if (p.faces.size() > 1)
      for (std::size_t k = 0; k < p.faces.size(); ++k)
        std::printf("%s%s %.3f mm2", k ? ", " : "  faces: ", p.faces[k].name.c_str(),
                    p.faces[k].area);
    std::printf("\n");
  }
  for (const auto& p : products)
    for (const auto& f : p.faces)
      if (!f.note.empty())
        std::fprintf(stderr, "nuvreview: %s, face %s: %s\n", p.name.c_str(), f.name.c_str(),
                     f.note.c_str());
  std::fflush(stdout);

  std::vector<PlaneOut> planesOut(1);
  planesOut[0].frame = frame;
  planesOut[0].style = job.style;
  planesOut[0].height = height, planesOut[0].width = width, planesOut[0].thickness = thickness;
  // The summary uses this copy. It has to be taken while the result still holds contour records.
  planesOut[0].products = products;

  // The further planes go into the same container, each cut and reported in turn.
  std::vector<NUVISiSectionResult_var> moreResults;
  for (std::size_t k = 0; k < job.more.size(); ++k) {
    const ExtraPlane& e = job.more[k];
    const NUVMathAxis at =
        FrameFor(NUVMathPoint(e.at[0], e.at[1], e.at[2]), NUVMathVector(e.at[3], e.at[4], e.at[5]));
    // Same rule as for the first plane, but measured from this plane's own origin, so each default
    // size covers the products.
    const double cover2 = 2.0 * (diagonal / 2.0 + (at.GetOrigin() - centre).Norm()) * 1.05;
    // The defaults are applied here because Parse settles them for the first plane only.
    const int style = e.style.value_or(job.defaults.style.value_or(1));
    const int extraModes[4] = {0, 0, 0, style};
    NUVISpecObject_var feature = factory->CreateSectionPlane(
        "Section", nullptr, NUVBaseUnknown_var(list.get()), extraModes, nullptr);
    NUVISiSectionPlane_var extra(feature.get());
    if (!extra) {
      std::fprintf(stderr, "nuvreview: cannot make section plane %zu\n", k + 2);
      return 1;
    }
    factory->NotifyCreation(feature);
    const auto size = e.size ? e.size : job.defaults.size;
    extra->SetHeight(size ? (*size)[0] : std::max(cover2, 1.0), 0);
    extra->SetWidth(size ? (*size)[1] : std::max(cover2, 1.0), 0);
    extra->SetThickness(
        e.thickness.value_or(job.defaults.thickness.value_or(std::max(diagonal / 5.0, 1.0))), 0);
    extra->SetPosition(at, 0);
    feature->Update();
    std::printf("plane %zu (%s)\n", k + 2, kStyles[style]);
    NUVISiSectionResult_var r = extra->GetSectionResult();
    // The call prints the report and returns the number of products cut, so zero means an empty
    // section. The heading is printed before it and appears even then.
    if (!r || NUVPrintSectionReport(r.get(), at) == 0)
      std::fprintf(stderr, "nuvreview: plane %zu cuts nothing\n", k + 2);
    PlaneOut made;
    made.frame = at;
    made.style = style;
    // Read back from the plane, so the summary tells the sizes it really has, given or default.
    made.height = extra->GetHeight(), made.width = extra->GetWidth();
    made.thickness = extra->GetThickness();
    if (r) made.products = ReadRecords(*r, at);
    planesOut.push_back(std::move(made));
    // A plane that cuts nothing has no pictures; the ones after it keep their number.
    moreResults.push_back(r);
  }

  // Before the records become interferences: the export reads either.
  if (!job.exportPath.empty() && NUVExportSection(result.get(), job.exportPath) != 0) return 1;
  NUVJobOutput output;
  if (!job.out.empty()) {
    // From here on the contour records are given up for interferences, which is why every
    // ReadRecords call of this job stands above. A failure is reported but the job goes on to
    // save.
    for (auto& r : moreResults)
      if (r && FAILED(r->CreateInterferencesFromContours()))
        std::fprintf(stderr, "nuvreview: a further section could not be kept as interferences\n");
    const HRESULT hr = result->CreateInterferencesFromContours();
    if (FAILED(hr))
      std::fprintf(stderr,
                   "nuvreview: the section could not be kept as interferences (0x%08x); the "
                   "document holds the plane and its result only\n",
                   unsigned(hr));
    // Sources are recorded relative to DIR, where the document ends up.
    NUVSetProductSourceFolder(doc, job.out);
    output.dir = job.out;
    output.names = {"section.nuvdoc", "section_3d.png", "section_face.png", "section_window.png",
                    "section_window.pdf"};
    // A DIR of an earlier run may hold the pictures of more planes than this one.
    std::error_code ec;
    // Becomes the highest plane number in use, now or in an earlier run: with two planes now and
    // an old section_face_5.png in DIR, names are listed for 2 to 5. A folder that does not exist
    // yet leaves ec set and the loop empty.
    std::size_t numbered = moreResults.size() + 1;
    for (const auto& e : fs::directory_iterator(job.out, ec)) {
      const std::string name = e.path().filename().string();
      for (const char* stem : {"section_face_", "section_window_"}) {
        const std::size_t n = std::strlen(stem);
        if (name.compare(0, n, stem) != 0) continue;
        const std::string rest = name.substr(n);
        const std::size_t dot = rest.find('.');
        // Accepts digits up to the first dot and nothing else. The limit of nine digits keeps the
        // number within the range of stoul.
        if (dot == 0 || dot == std::string::npos || dot > 9 ||
            !std::all_of(rest.begin(), rest.begin() + long(dot),
                         [](char c) { return c >= '0' && c <= '9'; }))
          continue;
        numbered = std::max(numbered, std::size_t(std::stoul(rest.substr(0, dot))));
      }
    }
    for (std::size_t k = 2; k <= numbered; ++k) {
      const std::string n = std::to_string(k);
      output.names.push_back("section_face_" + n + ".png");
      output.names.push_back("section_window_" + n + ".png");
      output.names.push_back("section_window_" + n + ".pdf");
    }
    // Runs inside NUVCommitJobOutput further down, while the local variables it refers to are
    // still alive. It writes to the folder it is given, not to job.out, and returning false with
    // why makes the commit fail.
    output.fill = [&](const fs::path& folder, std::string& why) {
      NUVReportProgress("save", 0.0, job.out.c_str());
      const fs::path file = folder / "section.nuvdoc";
      const HRESULT saved = NUVDocumentServices::SaveAs(doc, file.c_str(), nullptr);
      if (FAILED(saved)) {
        why = "cannot save the document: " + NUVDocumentServices::GetLastError().str();
        return false;
      }
      // This status is a success with something to tell, so the message is shown and the job
      // continues.
      if (saved == S_FALSE)
        std::fprintf(stderr, "nuvreview: %s\n",
                     NUVDocumentServices::GetLastError().CastToCharPtr());
      NUVReportProgress("pictures", 0.0);
      if (!WriteImages(folder, leaves, result.get(), frame, why) ||
          !NUVWriteSectionWindow(folder.string(), result.get(), job.printScale, why))
        return false;
      // The entry k belongs to plane k + 2, whose frame is planesOut[k + 1], because the first
      // plane takes place 0 there. Empty entries are kept in moreResults so that the two lists
      // stay in step.
      for (std::size_t k = 0; k < moreResults.size(); ++k) {
        if (!moreResults[k]) continue;
        const std::string n = std::to_string(k + 2);
        if (!WriteFace(folder, moreResults[k].get(), planesOut[k + 1].frame,
                       "section_face_" + n + ".png", why) ||
            !NUVWriteSectionWindow(folder.string(), moreResults[k].get(), job.printScale, why,
                                   "section_window_" + n))
          return false;
      }
      return true;
    };
  }
  if (!job.summary.empty()) {
    output.summary = job.summary;
    // Built from the copies in planesOut, so it does not matter that the records are gone by now
    // when --out is given.
    output.summaryText = SummaryJson(files, planesOut);
  }
  if (!job.exchange.empty())
    output.files.push_back({job.exchange, [doc](const fs::path& temp, std::string& why) {
                              return SUCCEEDED(NUVVZXmlExportDocument(doc, temp.string(), why));
                            }});
  // With none of --out, --summary and --exchange there is nothing to commit, and the printed
  // report is the job's whole result.
  if (!output.dir.empty() || !output.summary.empty() || !output.files.empty()) {
    std::string error;
    const bool saved = NUVCommitJobOutput(output, error);
    // The plane's labels loaded the font caches; nothing draws text after the pictures.
    nuv::raster::ReleaseTextCaches();
    if (!saved) {
      std::fprintf(stderr, "nuvreview: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

bool NUVWriteSectionImages(const std::string& folder, const NUVListValNUVBaseUnknown_var& products,
                           NUVISiSectionResult* result, const NUVMathAxis& frame,
                           std::string& error) {
  return WriteImages(folder, products, result, frame, error);
}

int NUVPrintSectionReport(NUVISiSectionResult* result, const NUVMathAxis& frame,
                          const std::vector<std::string>& names) {
  if (!result) return 0;
  std::vector<ProductOut> products = ReadRecords(*result, frame);
  // Names replace those of the records by position. A missing or empty name leaves the record's
  // own.
  for (std::size_t k = 0; k < products.size() && k < names.size(); ++k)
    if (!names[k].empty()) products[k].name = names[k];
  for (const auto& p : products) {
    std::printf("%-24s polylines %-4zu closed %-4d length %12.3f mm  area %14.3f mm2",
                p.name.c_str(), p.polylines.size(), p.closed, p.length, p.area);
    if (p.open > 0) {
      double widest = 0.0;
      for (const auto& pl : p.polylines) widest = std::max(widest, pl.gap);
      std::printf("  open %d (widest gap %.3g mm, not in the area)", p.open, widest);
    }
    if (p.faces.size() > 1)
      for (std::size_t k = 0; k < p.faces.size(); ++k)
        std::printf("%s%s %.3f mm2", k ? ", " : "  faces: ", p.faces[k].name.c_str(),
                    p.faces[k].area);
    std::printf("\n");
  }
  std::fflush(stdout);
  // The count lets a caller tell an empty section; a null result counts as none.
  return int(products.size());
}

NUVSectionFigures NUVMeasureSection(NUVISiSectionResult* result, const NUVMathAxis& frame) {
  NUVSectionFigures f;
  if (!result) return f;
  // A live section still has contour records. Once they have become interferences there are none,
  // and the same loops are read from those instead.
  for (const auto& p :
       result->GetNbContours() > 0 ? ReadRecords(*result, frame) : ReadKept(*result, frame)) {
    // Products without a polyline are not counted. Loops counts open polylines too, so loops minus
    // closed is the number left open, which add nothing to the area.
    f.products += p.polylines.empty() ? 0 : 1;
    f.loops += int(p.polylines.size());
    f.closed += p.closed;
    f.area += p.area;
  }
  return f;
}
