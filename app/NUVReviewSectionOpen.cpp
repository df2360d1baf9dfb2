/*
 * Reopens a saved document, brings its products back and draws each section kept in it. The
 * arguments are checked first, then an interrupted save is settled before the document is read.
 * The drawing itself sits in a callback given to the output commit, which stops at the first
 * section that fails. The summary on stdout is printed only after the commit has succeeded.
 */
#include "NUVReviewSectionOpen.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVJobOutput.h"
#include "NUVMathAxis.h"
#include "NUVProductSources.h"
#include "NUVReviewSection.h"
#include "NUVReviewSectionWindow.h"
#include "nuv/raster/canvas.h"

namespace fs = std::filesystem;

namespace {

// Returns the exit code for bad arguments, so that a caller can report and leave in one statement.
int Bad(const std::string& why) {
  std::fprintf(stderr, "nuvreview section: %s (see nuvreview section --help)\n", why.c_str());
  return 2;
}

// Results of the document that keep their section as interferences, in container order.
std::vector<NUVISiSectionResult_var> KeptSections(NUVDocument* doc) {
  std::vector<NUVISiSectionResult_var> out;
  NUVIContainer_var container = doc->FindContainer("contsectionplane");
  if (!container) return out;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISpecObject");
  // Members without the result interface and results with no interferences are passed over, so the
  // numbering of sections counts kept ones only.
  for (const auto& m : members)
    if (NUVISiSectionResult_var r{m.get()}; r && r->GetNbInterferences() > 0) out.push_back(r);
  return out;
}

// Where section k (1-based) of the document puts its pictures: the first in DIR itself, as the
// saving run did, the others in DIR/sectionK.
fs::path SectionFolder(const fs::path& dir, int k) {
  return k == 1 ? dir : dir / ("section" + std::to_string(k));
}

}  // namespace

int NUVRunSectionOpen(const std::vector<std::string>& args) {
  std::string file, out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option that comes last, without its value, fails this test and ends in the error branch.
    // When an option is repeated, the last value wins.
    if (args[i] == "--open" && i + 1 < args.size()) {
      file = args[++i];
    } else if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else {
      return Bad("--open takes a saved document and --out a folder, nothing else: '" + args[i] +
                 "'");
    }
  }
  if (file.empty()) return Bad("--open needs a saved document");
  if (out.empty()) return Bad("--open needs --out DIR for the pictures");

  NUVDocument* doc = nullptr;
  // A save into the document's folder that was killed half way is finished (or undone) first.
  NUVRecoverJobOutput(fs::absolute(fs::path(file)).parent_path());
  if (FAILED(NUVDocumentServices::Open(file.c_str(), doc)) || !doc) {
    std::fprintf(stderr, "nuvreview: %s: %s\n", file.c_str(),
                 NUVDocumentServices::GetLastError().CastToCharPtr());
    return 1;
  }
  // Removes the document on each return from here on. It is declared before the handles taken from
  // the document, and locals die in reverse order, so those handles are released first.
  struct Close {
    NUVDocument* d;
    ~Close() { NUVDocumentServices::Remove(d); }
  } close{doc};

  // The products come back from the files they were loaded from; a kept section draws without
  // them, so a missing file is worth a warning, not a failure.
  const NUVProductReloadResult reloaded = NUVReloadProducts(doc);
  for (const auto& w : reloaded.warnings) std::fprintf(stderr, "nuvreview: %s\n", w.c_str());
  for (const auto& m : reloaded.missing)
    std::fprintf(stderr, "nuvreview: %s (the 3D picture shows the section without it)\n",
                 m.c_str());

  const std::vector<NUVISiSectionResult_var> kept = KeptSections(doc);
  if (kept.empty()) {
    std::fprintf(stderr, "nuvreview: %s holds no kept section\n", file.c_str());
    return 1;
  }

  NUVJobOutput output;
  output.dir = out;
  // These names must match what the callback below writes. With three kept sections the list holds
  // the four files of the first one, then "section2" and "section3" as folders.
  output.names = {"section_3d.png", "section_face.png", "section_window.png", "section_window.pdf"};
  for (int k = 2; k <= int(kept.size()); ++k) output.names.push_back("section" + std::to_string(k));
  // Draws into the folder it is handed, not into out, and gives the reason in why when it returns
  // false.
  output.fill = [&](const fs::path& folder, std::string& why) {
    for (int k = 1; k <= int(kept.size()); ++k) {
      NUVISiSectionResult* result = kept[std::size_t(k - 1)].get();
      NUVISiSectionPlane_var plane = result->GetFather();
      // The axis from GetPosition is owned here and freed at the end of each round; a section
      // without a plane leaves it null.
      const std::unique_ptr<NUVMathAxis> frame(plane ? plane->GetPosition() : nullptr);
      if (!frame) {
        why = "a kept section has no plane to look at it from";
        return false;
      }
      NUVListValNUVBaseUnknown_var products;
      // Without a product list, products stays empty and the pictures are still attempted.
      if (NUVISiList_var list = plane->GetProductList()) list->GetListOfObjects(products);
      const fs::path into = SectionFolder(folder, k);
      std::error_code ec;
      fs::create_directories(into, ec);
      if (!NUVWriteSectionImages(into.string(), products, result, *frame, why) ||
          !NUVWriteSectionWindow(into.string(), result, 1.0, why))
        return false;
    }
    return true;
  };
  std::string error;
  const bool written = NUVCommitJobOutput(output, error);
  // Runs before the result is looked at, so the caches are released after a failed drawing too.
  nuv::raster::ReleaseTextCaches();
  if (!written) {
    std::fprintf(stderr, "nuvreview: %s\n", error.c_str());
    return 1;
  }
  for (int k = 1; k <= int(kept.size()); ++k)
    std::printf("section %d: %d interferences, pictures in %s\n", k,
                kept[std::size_t(k - 1)]->GetNbInterferences(),
                SectionFolder(out, k).string().c_str());
  return 0;
}
