// nuv-import-worker: the reader process of nuv::import::Load. Started by the loader, never by a
// user: reads one file and hands the result back through descriptor 3, progress through 4.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../src/Isolated.h"

namespace {

bool Number(const char* s, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  return end && *end == '\0' && errno == 0 && std::isfinite(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "nuv-import-worker: started by the product loader only\n");
    return 2;
  }
  nuv::import::LoadOptions options;
  double threads = 0, memory = 0;
  if (!Number(argv[2], options.linearDeflection) || !Number(argv[3], options.relativeDeflection) ||
      !Number(argv[4], options.angularDeflection) || !Number(argv[5], threads) ||
      !Number(argv[6], memory) || threads < 0 || memory < 0) {
    std::fprintf(stderr, "nuv-import-worker: bad arguments\n");
    return 2;
  }
  // Tests stand a reader that never finishes here ("NUV_INJECT_FAULT=reader-hang"): a damaged
  // file's hang depends on what the third-party reader finds in memory, so it cannot pin the
  // time budget down.
  if (const char* fault = std::getenv("NUV_INJECT_FAULT");
      fault && std::string(fault) == "reader-hang")
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  options.threads = unsigned(threads);
  options.memoryLimit = std::size_t(memory);
  return nuv::import::detail::RunReaderProcess(argv[1], options, 3, 4);
}
