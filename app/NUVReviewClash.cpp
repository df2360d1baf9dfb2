/*
 * Runs a job that tests pairs of loaded products and keeps what it finds as interferences in one
 * document. Arguments are parsed first, then the products of the given files go into a single
 * list, and each pair is tried for a clash and, if none is found, for a distance. Results collect
 * in a list of lines that feeds both the printout and the optional save. Printing waits until the
 * pairs are done, and saving comes last through the all-or-nothing folder commit, so a failed save
 * still leaves the results on stdout.
 */
#include "NUVReviewClash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "NUVCheckContact.h"
#include "NUVClashServices.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIProductInSession.h"
#include "NUVISiITFClashResult.h"
#include "NUVISiInfos.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVIVisu.h"
#include "NUVJobOutput.h"
#include "NUVProductLoader.h"
#include "NUVViewerSnapshot.h"
#include "nuv/raster/canvas.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: nuvreview clash FILE... [--out DIR]\n"
    "\n"
    "Loads the products of the files (STEP, IGES, BREP, STL, OBJ, glTF) and computes, for every\n"
    "pair of products, their clash (where their surfaces meet) or, when they do not meet, their\n"
    "distance. Each result becomes an interference; a clash gets one sub-interference per contact\n"
    "loop when the environment variable ORV_KORM_SUBINTERF is TRUE and the setting\n"
    "ModeOfSubInterf of the \"Clash\" settings is not 0. Prints one line per interference: the\n"
    "products, the kind (clash or distance), the contact loops, the distance (mm).\n"
    "\n"
    "  --out DIR   save the document with the interferences (DIR/clash.nuvdoc) and a picture of\n"
    "              the products and the interferences in 3D (DIR/clash_3d.png); nothing is left\n"
    "              in DIR when the job fails\n";

// Returns the exit code for bad arguments, so the parser can report and leave in one return
// statement.
int Bad(const std::string& why) {
  std::fprintf(stderr, "nuvreview clash: %s (see nuvreview clash --help)\n", why.c_str());
  return 2;
}

std::string NameOf(NUVBaseUnknown* interference) {
  NUVUnicodeString name;
  if (NUVISiInfos_var infos{interference}) infos->GetName(name);
  return name.str();
}

// "first / second" by the products' instance names (as the section job names them), else the
// interference's own name.
std::string PairName(NUVBaseUnknown* first, NUVBaseUnknown* second, NUVBaseUnknown* interference) {
  NUVIProductInSession_var a(first), b(second);
  if (a && b) return a->GetInstanceName().str() + " / " + b->GetInstanceName().str();
  return NameOf(interference);
}

// One printed result. A clash leaves distance at 0 and a distance result leaves loops at 0, so the
// printout shows zeros there. SaveJob takes raw pointers from interference, so the lines must
// outlive the save.
struct Line {
  std::string name;
  NUVISpecObject_var interference;
  bool clash = false;
  int loops = 0;
  double distance = 0.0;
};

// Fills a temporary folder that the commit swaps in for dir. An existing dir may hold only the two
// names listed here; any other entry makes the commit refuse. The callback captures by reference,
// which works because the commit calls it before returning.
bool SaveJob(NUVDocument* doc, const fs::path& dir, const NUVListValNUVBaseUnknown_var& products,
             const std::vector<Line>& lines, std::string& error) {
  NUVJobOutput output;
  output.dir = dir;
  output.names = {"clash.nuvdoc", "clash_3d.png"};
  output.fill = [&](const fs::path& tmp, std::string& why) {
    if (FAILED(NUVDocumentServices::SaveAs(doc, (tmp / "clash.nuvdoc").c_str(), nullptr))) {
      why = "cannot save the document: " + NUVDocumentServices::GetLastError().str();
      return false;
    }
    std::vector<NUVBaseUnknown*> scene;
    for (const auto& p : products) scene.push_back(p.get());
    for (const Line& l : lines) scene.push_back(l.interference.get());
    NUVSnapshotView view;
    view.width = 1024;
    view.height = 768;
    view.projection = 1;
    std::string drawn;
    const HRESULT hr = NUVWriteSnapshot(scene, view, (tmp / "clash_3d.png").string(), &drawn);
    // Called before the result is tested, so the caches are released after a failed drawing too.
    nuv::raster::ReleaseTextCaches();
    if (FAILED(hr)) {
      why = "cannot draw the 3D image: " + drawn;
      return false;
    }
    return true;
  };
  return NUVCommitJobOutput(output, error);
}

}  // namespace

// A clash pair as an interference of the clash result: one entry of contact segments (value 3),
// with its sub-interferences when the settings ask for them.
NUVISpecObject_var NUVKeepClashPair(NUVISpecObject* result, const NUVClashPairResult& pair) {
  // The calls below take non-const pointers while pair is const, hence the copy. It must live
  // until InitFromSurfaces has returned, because coordinates points into it.
  std::vector<double> points = pair.contactSegments;
  double* coordinates[1] = {points.data()};
  // One entry, described by one-element arrays: counts holds the number of doubles and set the
  // number of points. With 12 doubles, counts is 12 and set is 4.
  int values[1] = {3}, counts[1] = {int(points.size())}, set[1] = {int(points.size() / 3)},
      runs[1] = {-1};
  int* perRun[1] = {set};
  NUVISiInterferenceFactory_var factory(result);
  if (!factory) return nullptr;
  NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
      "", 1, pair.product1, pair.product2, 1, values, coordinates, counts, perRun, runs, nullptr,
      nullptr, nullptr, 255, 0, 0, nullptr);
  NUVISiInterference_var i(f.get());
  if (!i) return nullptr;
  NUVISiITFClashResult_var(result)->AddInterference(f.get());
  // The same point count as set, handed over as one pointer per entry.
  int* entryCounts[1] = {&set[0]};
  if (FAILED(i->InitFromSurfaces(1, 1, nullptr, nullptr, values, coordinates, entryCounts, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, 8)))
    return nullptr;
  i->SetEntryFlag(0, 1);
  return f;
}

NUVISpecObject_var NUVKeepDistancePair(NUVISpecObject* result, const NUVClashPairResult& pair) {
  double d[7];
  std::copy(pair.distance, pair.distance + 7, d);
  // There are no contact entries here, so the count passed is 0 and this only gives the values
  // argument an address.
  int zero = 0;
  NUVISiInterferenceFactory_var factory(result);
  if (!factory) return nullptr;
  NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
      "", 2, pair.product1, pair.product2, 0, &zero, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, d, 0, 0, 255, nullptr);
  if (!f) return nullptr;
  // A result without this interface is passed over, and the interference is still returned.
  if (NUVISiDistanceResult_var r{result}) r->SetOut(f.get());
  return f;
}

int NUVRunClashJob(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--out") {
      // An empty folder is refused because an empty out later means that nothing is saved. The
      // next argument is taken as it stands, even with a leading dash, and a repeated --out
      // overrides the earlier one.
      if (i + 1 >= args.size() || args[i + 1].empty()) return Bad("--out needs a folder");
      out = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Bad("unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return Bad("clash needs at least one file");

  // The document is named after the first file only: "parts/frame.step" gives "frame".
  NUVDocument* doc = NUVDocument::Create("NUVProduct", fs::path(files[0]).stem().string());
  if (!doc) {
    std::fprintf(stderr, "nuvreview: cannot make a document\n");
    return 1;
  }
  // Removes the document on every return from here on. It is declared before leaves and lines, so
  // their handles are destroyed first.
  struct Close {
    NUVDocument* d;
    ~Close() { NUVDocumentServices::Remove(d); }
  } close{doc};

  // Products of all files share this list, so two products of the same file are paired as well,
  // and one file with two products is enough.
  NUVListValNUVBaseUnknown_var leaves;
  for (const auto& f : files) {
    NUVProductLoadResult r = NUVLoadProducts(doc, f);
    if (FAILED(r.status)) {
      std::fprintf(stderr, "nuvreview: %s: %s (%s)\n", f.c_str(), r.message.c_str(),
                   nuv::import::StatusName(r.loadStatus));
      return 1;
    }
    for (const auto& w : r.warnings)
      std::fprintf(stderr, "nuvreview: %s: %s\n", f.c_str(), w.c_str());
    for (const auto& l : r.leaves) leaves.Append(l);
  }
  if (leaves.Size() < 2) {
    std::fprintf(stderr, "nuvreview: the files hold fewer than two products with geometry\n");
    return 1;
  }

  std::vector<Line> lines;
  // The list counts from 1, and b starts after a, so a pair is tried once and never with itself:
  // three products give (1,2), (1,3) and (2,3).
  for (int a = 1; a <= leaves.Size(); ++a)
    for (int b = a + 1; b <= leaves.Size(); ++b) {
      NUVListValNUVBaseUnknown_var g1, g2;
      g1.Append(leaves[a]);
      g2.Append(leaves[b]);
      NUVISpecObject_var clash =
          NUVClashServices::CreateComputation(doc, NUVClashServices::kClash, g1, g2);
      if (!clash) {
        std::fprintf(stderr, "nuvreview: cannot make a clash computation\n");
        return 1;
      }
      const std::vector<NUVClashPairResult> met = NUVClashServices::Run(clash);
      Line line;
      // Each group holds one product, so only the first result is used. An empty result means no
      // clash, and the distance is computed instead.
      if (!met.empty()) {
        NUVISpecObject_var result = NUVClashServices::GetResult(clash);
        line.interference = NUVKeepClashPair(result.get(), met[0]);
        line.name = PairName(met[0].product1.get(), met[0].product2.get(), line.interference.get());
        line.clash = true;
        // Counts loops from the same segments for the printout only; sub-interferences are counted
        // separately, from the stored interference.
        NUVCheckContact loops;
        loops.Process(int(met[0].contactSegments.size() / 3), met[0].contactSegments.data(),
                      NUVCheckContact::kSegments);
        line.loops = loops.GetNumOfLoops();
      } else {
        NUVISpecObject_var distance =
            NUVClashServices::CreateComputation(doc, NUVClashServices::kDistance, g1, g2);
        const std::vector<NUVClashPairResult> closest = NUVClashServices::Run(distance);
        // A pair with neither result gets no line, and the job can still end with 0.
        if (closest.empty()) continue;
        NUVISpecObject_var result = NUVClashServices::GetResult(distance);
        line.interference = NUVKeepDistancePair(result.get(), closest[0]);
        line.name =
            PairName(closest[0].product1.get(), closest[0].product2.get(), line.interference.get());
        line.distance = closest[0].distance[0];
      }
      if (!line.interference) {
        std::fprintf(stderr, "nuvreview: cannot keep a result as an interference\n");
        return 1;
      }
      lines.push_back(line);
    }

  for (const Line& l : lines) {
    const int subs = NUVISiInterference_var(l.interference.get())->GetNbSubInterferences();
    std::printf("%-40s %-8s  loops %-3d  sub-interferences %-3d  distance %.6g mm\n",
                l.name.c_str(), l.clash ? "clash" : "distance", l.loops, subs, l.distance);
  }
  // Pushes the results out before the save starts, so they precede its error message and are not
  // lost in the buffer if the process is killed while saving.
  std::fflush(stdout);

  if (!out.empty()) {
    std::string error;
    if (!SaveJob(doc, out, leaves, lines, error)) {
      std::fprintf(stderr, "nuvreview: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
