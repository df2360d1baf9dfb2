#pragma once
// Checks of a file's own structure made before a third-party reader sees it: declared counts
// against the bytes that could hold them, node graphs that must be trees, nesting that must
// stay shallow. Each returns an empty string when the file passes, else why it is refused.

#include <string>

namespace nuv::import::detail {

// Deepest nesting of JSON arrays and objects accepted in a glTF file.
constexpr int kMaxJsonDepth = 64;
// Deepest node hierarchy accepted in a glTF file (the loader's assembly depth).
constexpr int kMaxNodeDepth = 256;

// glTF 2.0 (.gltf, or .glb when binary): JSON nesting; buffers against the bytes their data
// holds (base64 that decodes, files that exist, the binary chunk); buffer views inside their
// buffers; accessors inside their views (or, without a view, no larger than the data the file
// brings); every index in range; nodes forming trees no deeper than kMaxNodeDepth.
std::string CheckGltf(const std::string& path, bool binary);

// Open CASCADE BREP text: each table's declared count no larger than the bytes after it could
// hold.
std::string CheckBrep(const std::string& bytes);

}  // namespace nuv::import::detail
