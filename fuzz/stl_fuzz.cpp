// libFuzzer target of the STL reader: the bytes are an STL file (binary or ASCII). Whatever it
// holds, the load ends with a status; a loaded mesh has its indices inside its vertices.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nuv/import/Load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/nuv_fuzz_stl_" + std::to_string(::getpid()) + ".stl";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  nuv::import::LoadOptions options;
  options.threads = 1;
  const nuv::import::LoadResult r = nuv::import::Load(path, options);
  if (!r.Ok()) {
    if (!r.assembly.reps.empty() || !r.assembly.nodes.empty() || r.message.empty()) std::abort();
    return 0;
  }
  for (const auto& rep : r.assembly.reps) {
    const auto& mesh = rep.Mesh();
    for (std::uint32_t v : mesh.triangles)
      if (v >= mesh.VertexCount()) std::abort();
  }
  return 0;
}
