/*
 * Runs the import and plane jobs: arguments are sorted into options and files, a document is made,
 * the products are loaded into it, and then the exchange file or plane definition is read on top.
 * The planes found in the document are printed with their sections and, if asked for, written out
 * again. The helpers print their own reason and return false, so the jobs just pass on exit code
 * 1; bad arguments end with 2 before a document exists. The document is a local that removes
 * itself on each way out.
 */
#include "NUVReviewExchange.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVILinkableObject.h"
#include "NUVIProductInSession.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVPathElement.h"
#include "NUVProductLoader.h"
#include "NUVReviewSection.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVZXmlServices.h"

namespace fs = std::filesystem;

namespace {

const char* const kImportUsage =
    "usage: nuvreview import FILE [PRODUCT FILE...] [--exchange OUT]\n"
    "\n"
    "Reads an exchange file (VZXML, as section --exchange writes it) or a plane definition\n"
    "(sec:Section, as plane export writes it), rebuilds its planes and their sections on the\n"
    "products of the product files (STEP, IGES, BREP, STL, OBJ, glTF; without any, the sample\n"
    "assembly, as section takes it) and prints each plane and one line per cut product, as\n"
    "section does. A damaged or refused file is an error and nothing is read from it.\n"
    "\n"
    "  --exchange OUT     write the planes read, with their results, as an exchange file again\n";

const char* const kPlaneUsage =
    "usage: nuvreview plane export SOURCE OUT [PRODUCT FILE...] [--plane N]\n"
    "       nuvreview plane import DEFINITION [PRODUCT FILE...] [--definition OUT]\n"
    "\n"
    "export: reads SOURCE (an exchange file or a plane definition) onto the products and writes\n"
    "the definition of its plane N (default 1) into OUT.\n"
    "import: reads one plane definition onto the products and prints the plane and its section\n"
    "as import does; --definition OUT writes the plane's definition again.\n";

int Bad(const char* job, const std::string& why) {
  std::fprintf(stderr, "nuvreview %s: %s (see nuvreview %s --help)\n", job, why.c_str(), job);
  return 2;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "nuvreview: %s\n", why.c_str());
  return 1;
}

std::string SampleAssembly(const char* argv0) {
  // A variable that is set but empty is treated like an unset one, and the path is then built from
  // the program's own place.
  if (const char* d = std::getenv("NUV_DATA"); d && *d)
    return (fs::path(d) / "sample_assembly.step").string();
  std::error_code ec;
  // The link names the running program even when it was started through the search path; argv0,
  // taken relative to the current folder, is the fallback. A program at /opt/nuv/bin/nuvreview
  // finds /opt/nuv/data/sample_assembly.step.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  return (exe.parent_path() / ".." / "data" / "sample_assembly.step").lexically_normal().string();
}

// The document as an object of the object model (doc is never null here).
NUVBaseUnknown* AsObject(NUVDocument* doc) {
  NUVILinkableObject& linkable = *doc;
  return &linkable;
}

// Owns the document for the length of a job. Declare it before anything that refers to objects in
// the document: locals are destroyed in reverse order, so such references go first and the
// document last.
struct OpenDocument {
  NUVDocument* doc = NUVDocument::Create("NUVProduct", "import");
  ~OpenDocument() {
    if (doc) NUVDocumentServices::Remove(doc);
  }
};

// Loads every file's products into doc (the sample assembly when there is none).
bool LoadProducts(NUVDocument* doc, std::vector<std::string> files, const char* argv0) {
  // The list is taken by value so that the sample can be added without changing the caller's
  // arguments.
  if (files.empty()) files.push_back(SampleAssembly(argv0));
  for (const auto& f : files) {
    const NUVProductLoadResult r = NUVLoadProducts(doc, f);
    // The first file that fails ends the loading, though the products of earlier files are already
    // in the document. The caller gives the job up, and the document goes with it.
    if (FAILED(r.status)) {
      std::fprintf(stderr, "nuvreview: %s: %s\n", f.c_str(), r.message.c_str());
      return false;
    }
    for (const auto& w : r.warnings)
      std::fprintf(stderr, "nuvreview: %s: %s\n", f.c_str(), w.c_str());
  }
  return true;
}

// Reads an exchange file or a plane definition into doc; definitionOnly refuses exchange files.
bool ReadInto(NUVDocument* doc, const std::string& file, bool definitionOnly) {
  NUVLightXmlElement root;
  std::string error;
  if (!NUVLightXmlParser::ParseFile(file, root, error)) {
    Fail(error);
    return false;
  }
  // The document element decides how the file is read. With definitionOnly set, an exchange file
  // falls through to the test for sec:Section and is refused there, with its element's name in the
  // message.
  if (root.GetName() == "vzxml" && !definitionOnly) {
    NUVListValNUVBaseUnknown_var objects;
    if (FAILED(NUVVZXmlImportElement(doc, root, objects, error))) {
      Fail(file + ": " + error);
      return false;
    }
    return true;
  }
  if (root.GetName() != "sec:Section") {
    Fail(file + ": neither an exchange file nor a plane definition (document element <" +
         root.GetName() + ">)");
    return false;
  }
  NUVIContainer_var container;
  NUVSiMuFindElseCreateContainer(container, AsObject(doc), "contsectionplane", 1);
  // The reader of plane definitions is an interface of the plane container, not of the document,
  // so the container has to be obtained first. ImportFile takes the path and not the element
  // parsed above, which served to tell the kind of file.
  NUVIZEBDBIntegration_var db(container.get());
  if (!db) {
    Fail("the sectioning module does not read plane definitions");
    return false;
  }
  if (FAILED(db->ImportFile(NUVString(file)))) {
    Fail(NUVZEBDBIntegrationGetError());
    return false;
  }
  return true;
}

std::vector<NUVISiSectionPlane_var> Planes(NUVDocument* doc) {
  std::vector<NUVISiSectionPlane_var> out;
  // A document that offers no factory gives an empty list, which both jobs report as a file
  // without section planes.
  NUVISiSectionPlaneFactory_var factory(AsObject(doc));
  NUVListValNUVBaseUnknown_var planes;
  if (factory) factory->ListSectionPlanes(planes);
  for (const auto& p : planes)
    if (NUVISiSectionPlane_var plane{p.get()}) out.push_back(plane);
  return out;
}

// One line per plane, then its section as the section job prints it.
void Report(const std::vector<NUVISiSectionPlane_var>& planes) {
  // Both tables are indexed by the plane's own codes. A style outside 1 to 3 prints "?" and an
  // update mode outside 0 to 3 prints "manual"; modes 2 and 3 share one text.
  static const char* const styles[] = {"?", "plane", "slice", "box"};
  static const char* const updates[] = {"manual", "automatic", "out of date", "out of date"};
  int index = 0;
  for (const auto& plane : planes) {
    ++index;
    NUVISiSectionResult_var result = plane->GetSectionResult();
    NUVISpecObject_var spec(plane.get());
    const int style = plane->GetSectionStyle(), update = plane->GetUpdateMode();
    std::printf(
        "plane %d: %s  %s %.3f x %.3f mm", index, spec ? spec->GetName().CastToCharPtr() : "",
        styles[style >= 1 && style <= 3 ? style : 0], plane->GetHeight(), plane->GetWidth());
    if (style == 2 || style == 3) std::printf(", thickness %.3f mm", plane->GetThickness());
    std::printf(", cut %d, %s%s\n", plane->Get3DCutMode(),
                updates[update >= 0 && update <= 3 ? update : 0],
                result && result->GetFreezeMode() == 1 ? ", frozen" : "");
    // GetPosition hands over an axis that the caller must delete, hence the unique_ptr. Without a
    // result or a frame no section is printed and lines stays 0.
    const std::unique_ptr<NUVMathAxis> frame(plane->GetPosition());
    int lines = 0;
    if (result && frame) {
      // Records rebuilt from the kept interferences carry no path: names come from those (the
      // cut product is their second side).
      std::vector<std::string> names;
      // Interferences count from 1 while names counts from 0, so interference k has its name at k
      // - 1. A name is therefore added even when it is empty, or later names would move to the
      // wrong product.
      for (int k = 1; k <= result->GetNbInterferences(); ++k) {
        NUVISiInterference_var i;
        std::string name;
        std::unique_ptr<NUVPathElement> path;
        if (SUCCEEDED(result->GetInterference(k, i)) && i) path.reset(i->GetSecondPathElement(-1));
        // The path is walked from its last element towards the root until a product with a name
        // turns up. With elements root, Bracket.1, face, the face is no product and "Bracket.1" is
        // taken. A missing path starts at -1 and skips the loop.
        for (int e = path ? path->GetSize() - 1 : -1; e >= 0 && name.empty(); --e)
          if (NUVIProductInSession_var p{path->GetElement(e)}) name = p->GetInstanceName().str();
        names.push_back(name);
      }
      // The contours exist just for this report: they are built from the interferences, printed,
      // and cleared again, so that the result holds none of them when it is exported later.
      result->BuildContoursFromInterferences(-1);
      lines = NUVPrintSectionReport(result.get(), *frame, names);
      result->ClearContours();
    }
    if (lines == 0) std::printf("  (the plane cuts nothing)\n");
  }
  std::fflush(stdout);
}

bool Help(const std::vector<std::string>& args, const char* usage) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return true;
    }
  return false;
}

}  // namespace

int NUVWriteExchangeFile(NUVDocument* document, const std::string& path) {
  std::string error;
  if (FAILED(NUVVZXmlExportDocument(document, path, error))) return Fail(error);
  return 0;
}

int NUVRunImportJob(const std::vector<std::string>& args, const char* argv0) {
  if (Help(args, kImportUsage)) return 0;
  std::string file, exchange;
  std::vector<std::string> products;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--exchange") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return Bad("import", "--exchange needs a file");
      exchange = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return Bad("import", "unknown option '" + args[i] + "'");
    } else if (file.empty()) {
      file = args[i];
    } else {
      products.push_back(args[i]);
    }
  }
  if (file.empty()) return Bad("import", "needs an exchange file or a plane definition");
  OpenDocument open;
  if (!open.doc) return Fail("cannot make a document");
  // Sections are rebuilt on the products, so these must be in the document before the planes are
  // read.
  if (!LoadProducts(open.doc, products, argv0)) return 1;
  if (!ReadInto(open.doc, file, false)) return 1;
  const auto planes = Planes(open.doc);
  if (planes.empty()) return Fail(file + " holds no section plane");
  Report(planes);
  if (!exchange.empty()) return NUVWriteExchangeFile(open.doc, exchange);
  return 0;
}

int NUVRunPlaneJob(const std::vector<std::string>& args, const char* argv0) {
  if (Help(args, kPlaneUsage)) return 0;
  if (args.empty() || (args[0] != "export" && args[0] != "import"))
    return Bad("plane", "needs export or import");
  const bool exporting = args[0] == "export";
  std::vector<std::string> positional, products;
  std::string definition;
  long plane = 1;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // An option is known in its own mode alone: --plane given to import falls through to the
    // unknown option message, as --definition does for export.
    if (exporting && args[i] == "--plane") {
      char* end = nullptr;
      if (i + 1 >= args.size()) return Bad("plane", "--plane needs a number");
      plane = std::strtol(args[++i].c_str(), &end, 10);
      // Leftover characters, an empty text (read as 0) and a number too big for long (which strtol
      // clamps) are all refused here, so the later cast to size_t is exact.
      if (!end || *end || plane < 1 || plane > 1000000)
        return Bad("plane", "--plane needs a number from 1");
    } else if (!exporting && args[i] == "--definition") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return Bad("plane", "--definition needs a file");
      definition = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return Bad("plane", "unknown option '" + args[i] + "'");
    } else if (positional.size() < (exporting ? 2u : 1u)) {
      positional.push_back(args[i]);
    } else {
      products.push_back(args[i]);
    }
  }
  if (positional.size() < (exporting ? 2u : 1u))
    return Bad("plane", exporting ? "export needs SOURCE and OUT" : "import needs a definition");
  OpenDocument open;
  if (!open.doc) return Fail("cannot make a document");
  if (!LoadProducts(open.doc, products, argv0)) return 1;
  if (!ReadInto(open.doc, positional[0], !exporting)) return 1;
  const auto planes = Planes(open.doc);
  if (planes.empty()) return Fail(positional[0] + " holds no section plane");
  if (!exporting) Report(planes);
  std::string out = exporting ? positional[1] : definition;
  if (out.empty()) return 0;
  // Import leaves plane at 1, and the list is known not to be empty, so this can refuse just an
  // export. Plane N is element N - 1 below.
  if (std::size_t(plane) > planes.size())
    return Fail(positional[0] + " holds " + std::to_string(planes.size()) + " plane(s), not " +
                std::to_string(plane));
  NUVIZEBDBIntegration_var db(planes[std::size_t(plane) - 1].get());
  if (!db) return Fail("the sectioning module does not write plane definitions");
  if (db->ExportFile(NUVString(out), NUVString()).isNull())
    return Fail(NUVZEBDBIntegrationGetError());
  return 0;
}
