// nuvreview: the host runtime. Opens a session, loads the sectioning module and runs a job.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVDocumentServices.h"
#include "NUVReviewClash.h"
#include "NUVReviewExchange.h"
#include "NUVReviewJournal.h"
#include "NUVReviewSection.h"
#include "NUVSession.h"
#include "NUVTypes.h"
#include "nuv/import/Load.h"

#ifndef NUV_VERSION
#define NUV_VERSION "0.0.0"
#endif

namespace {

const char* kModuleName = "libNUVOrvSectioning.so";

void PrintUsage(std::FILE* out) {
  std::fprintf(
      out,
      "usage: nuvreview [--module PATH] COMMAND [ARGS...]\n"
      "\n"
      "Commands:\n"
      "  info        load the sectioning module and list what it registered\n"
      "  section     cut products from files with a section plane (section --help)\n"
      "  clash       clash and distance results between the products of files (clash --help)\n"
      "  import      rebuild the planes of an exchange file or plane definition (import --help)\n"
      "  plane       export or import one plane's definition (plane --help)\n"
      "  run         replay a journal of a user's actions (run --help)\n"
      "\n"
      "Options:\n"
      "  --module PATH   the sectioning module to load (default: ../lib/%s next to\n"
      "                  this program, or $NUV_MODULE_DIR/%s)\n"
      "  --help          show this help\n"
      "  --version       show the version\n",
      kModuleName, kModuleName);
}

// Documents close while the module's code is still loaded: extensions made by the module die
// first, and nothing the module still holds can release into a closed document afterwards.
void CloseAllDocuments() {
  NUVDocumentServices::DropAllExtensions();
  NUVListPtr<NUVDocument> open;
  NUVDocumentServices::ListOpenDocuments(open);
  for (NUVDocument* d : open) NUVDocumentServices::Remove(d);
}

int RunInfo() {
  std::vector<NUVDictionaryRow> rows;
  for (const auto& r : NUVListDictionaryRows())
    if (std::strcmp(r.implementation->GetFWname(), "Orvane") == 0) rows.push_back(r);
  std::printf("adapter rows: %zu\n", rows.size());
  for (const auto& r : rows)
    std::printf("  %-48s %-32s kind %d  late type \"%s\"\n", r.implementation->GetClassName(),
                r.interfaceMeta->GetClassName(), r.implementation->GetTypeOfClass(),
                r.implementation->GetLateType());
  auto commands = NUVListCommandNames();
  std::printf("command rows: %zu\n", commands.size());
  for (const auto& c : commands) std::printf("  %s\n", c.c_str());
  NUVMetaClass* own = NUVFindInterface("NUVISiSecPlAttributEditorFactory");
  std::printf("interface rows: %d\n", own ? 1 : 0);
  if (own) std::printf("  %s {%s}\n", own->GetClassName(), own->GetClassId().ToString().c_str());
  return 0;
}

// The command word of the arguments (empty: none).
std::string CommandOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--module") {
      ++i;
    } else if (a.empty() || a[0] != '-') {
      return a;
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: files read through Open CASCADE are then read by forks of a copy
  // of this process that has already loaded it. NUV_IMPORT_IN_PROCESS=1 reads them in this
  // process instead (to compare the two).
  // The section job starts its first file's reader itself; a reader forked ahead would be left
  // unused.
  if (const char* in = std::getenv("NUV_IMPORT_IN_PROCESS"); !in || std::string(in) != "1")
    nuv::import::StartReaderHost(CommandOf(argc, argv) != "section");
  std::string modulePath;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Everything after the command is the command's.
    if (!args.empty()) {
      args.push_back(a);
      continue;
    }
    if (a == "--help" || a == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("nuvreview %s\n", NUV_VERSION);
      return 0;
    }
    if (a == "--module") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "nuvreview: --module needs a path\n");
        return 2;
      }
      modulePath = argv[++i];
      continue;
    }
    args.push_back(a);
  }
  if (args.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string command = args.front();
  if (command != "info" && command != "section" && command != "clash" && command != "import" &&
      command != "plane" && command != "run") {
    std::fprintf(stderr, "nuvreview: unknown command '%s' (see --help)\n", command.c_str());
    return 2;
  }

  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "section") NUVPrefetchSectionJob(rest, argv[0]);
  if (modulePath.empty()) modulePath = NUVDefaultModulePath(kModuleName, argv[0]);
  std::string error;
  NUVSession& session = NUVSession::Get();
  session.AddBeforeUnloadHook(&CloseAllDocuments);
  if (!session.LoadModule(modulePath, error)) {
    std::fprintf(stderr, "nuvreview: %s\n", error.c_str());
    return 1;
  }
  int rc = command == "info"     ? RunInfo()
           : command == "clash"  ? NUVRunClashJob(rest)
           : command == "import" ? NUVRunImportJob(rest, argv[0])
           : command == "plane"  ? NUVRunPlaneJob(rest, argv[0])
           : command == "run"    ? NUVRunJournal(rest)
                                 : NUVRunSectionJob(rest, argv[0]);
  session.UnloadAll();
  return rc;
}
