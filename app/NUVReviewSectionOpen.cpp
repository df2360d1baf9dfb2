#include "NUVReviewSectionOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVReviewSection.h"
#include "nuv/raster/canvas.h"

namespace fs = std::filesystem;

namespace {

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
  for (const auto& m : members)
    if (NUVISiSectionResult_var r{m.get()}; r && r->GetNbInterferences() > 0) out.push_back(r);
  return out;
}

}  // namespace

int NUVRunSectionOpen(const std::vector<std::string>& args) {
  std::string file, out;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
  if (FAILED(NUVDocumentServices::Open(file.c_str(), doc)) || !doc) {
    std::fprintf(stderr, "nuvreview: %s: %s\n", file.c_str(),
                 NUVDocumentServices::GetLastError().CastToCharPtr());
    return 1;
  }
  struct Close {
    NUVDocument* d;
    ~Close() { NUVDocumentServices::Remove(d); }
  } close{doc};

  const std::vector<NUVISiSectionResult_var> kept = KeptSections(doc);
  if (kept.empty()) {
    std::fprintf(stderr, "nuvreview: %s holds no kept section\n", file.c_str());
    return 1;
  }

  // The pictures go into a folder beside DIR, which takes its place once all are written.
  std::error_code ec;
  const fs::path dir(out);
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  fs::create_directories(parent, ec);
  std::string pattern = (parent / (dir.filename().string() + ".tmp-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "nuvreview: cannot make a folder beside %s: %s\n", out.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const fs::path tmp(pattern);
  const mode_t mask = umask(0);
  umask(mask);
  chmod(tmp.c_str(), 0777 & ~mask);
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "nuvreview: %s\n", why.c_str());
    nuv::raster::ReleaseTextCaches();
    std::error_code ignore;
    fs::remove_all(tmp, ignore);
    return 1;
  };

  int index = 0;
  for (const NUVISiSectionResult_var& result : kept) {
    ++index;
    NUVISiSectionPlane_var plane = result->GetFather();
    const std::unique_ptr<NUVMathAxis> frame(plane ? plane->GetPosition() : nullptr);
    if (!frame) return fail("a kept section has no plane to look at it from");
    NUVListValNUVBaseUnknown_var products;
    if (NUVISiList_var list = plane->GetProductList()) list->GetListOfObjects(products);
    // One folder per further section keeps the first section's pictures where the job puts them.
    const fs::path folder = index == 1 ? tmp : tmp / ("section" + std::to_string(index));
    fs::create_directories(folder, ec);
    std::string why;
    if (!NUVWriteSectionImages(folder.string(), products, result.get(), *frame, why))
      return fail(why);
    std::printf("section %d: %d interferences, pictures in %s\n", index,
                result->GetNbInterferences(),
                (index == 1 ? dir : dir / ("section" + std::to_string(index))).string().c_str());
  }
  nuv::raster::ReleaseTextCaches();
  if (!fs::exists(dir, ec)) {
    fs::rename(tmp, dir, ec);
  } else {
    for (const auto& e : fs::directory_iterator(tmp, ec)) {
      fs::remove_all(dir / e.path().filename(), ec);
      fs::rename(e.path(), dir / e.path().filename(), ec);
      if (ec) break;
    }
    std::error_code ignore;
    fs::remove_all(tmp, ignore);
  }
  if (ec) {
    std::fprintf(stderr, "nuvreview: cannot move the pictures into %s: %s\n", out.c_str(),
                 ec.message().c_str());
    return 1;
  }
  return 0;
}
