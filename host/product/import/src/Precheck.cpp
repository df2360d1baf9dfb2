/*
 * Measures what a glTF or BREP file declares against the bytes present and reports the first
 * mismatch as text. For glTF, CheckGltf loads the JSON, limits its nesting before parsing it, then
 * runs the steps of Gltf in order: Buffers yields the lengths that Views measures against, and
 * Views yields those that Accessors uses. Meshes and Nodes then check indices and the node
 * hierarchy. CheckBrep works on the raw text alone, line by line. An empty result means that
 * nothing was refused.
 */
#include "Precheck.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace nuv::import::detail {

namespace {

using nlohmann::json;

// Depth of [ and { outside strings; stops counting once past the limit.
int JsonDepth(const char* s, std::size_t n) {
  // The result is exact up to kMaxJsonDepth; beyond it the scan ends at kMaxJsonDepth + 1, which
  // is enough for the caller to refuse the text before parsing it.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (inString) {
      // The character after a backslash is skipped, so that an escaped quote does not end the
      // string and expose its brackets to the count.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > kMaxJsonDepth) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Bytes that base64 text decodes to, or -1 when it is not base64.
long long Base64Length(const std::string& text) {
  // Padding is stripped first, and at most two signs of it; a third stays in the text and fails
  // the alphabet test below.
  std::size_t n = text.size();
  std::size_t pad = 0;
  while (n > 0 && text[n - 1] == '=' && pad < 2) --n, ++pad;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '/'))
      return -1;
  }
  // Padding may be left out altogether, but when present it must complete a group of four.
  if ((n + pad) % 4 != 0 && pad != 0) return -1;
  // One leftover character carries six bits, too few for a byte.
  if (n % 4 == 1) return -1;
  // Four characters give three bytes, and a rest of two or three gives one or two. For "QUI=", n
  // is 3 and pad is 1, so the result is 0 + 3 - 1 = 2.
  return static_cast<long long>(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1));
}

// A member that must be a non-negative integer below limit (when given).
bool Index(const json& object, const char* key, std::uint64_t limit, std::uint64_t& out) {
  auto it = object.find(key);
  // Negative numbers and numbers written with a fraction are not stored as unsigned, so they fail
  // here along with a missing member.
  if (it == object.end() || !it->is_number_unsigned()) return false;
  // Set even when the limit test then fails, so callers may use out only after a true result.
  out = it->get<std::uint64_t>();
  return out < limit;
}

// Reads a member that may be absent. A wrong type clears ok, but success never sets it, so one
// flag can gather the outcome of several calls.
std::uint64_t Optional(const json& object, const char* key, std::uint64_t fallback, bool& ok) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_number_unsigned()) {
    ok = false;
    return 0;
  }
  return it->get<std::uint64_t>();
}

const json& Array(const json& root, const char* key) {
  // Static because a reference to it is returned. A missing member, or one that is not an array,
  // thus reads as an empty list and the callers' loops do nothing.
  static const json empty = json::array();
  auto it = root.find(key);
  return it != root.end() && it->is_array() ? *it : empty;
}

// Size in bytes of one component for a glTF componentType code. Zero marks an unknown code, which
// the callers treat as an error.
std::uint64_t ComponentBytes(std::uint64_t type) {
  switch (type) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

// Number of components in one element of a glTF accessor type. The match is case-sensitive, and
// zero means an unknown name.
std::uint64_t Components(const std::string& type) {
  static const std::pair<const char*, std::uint64_t> kinds[] = {
      {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
  for (const auto& k : kinds)
    if (type == k.first) return k.second;
  return 0;
}

// State shared by the glTF steps. It holds the parsed root by reference, so the JSON document must
// outlive it. Each step returns false at its first problem and leaves the reason in why.
struct Gltf {
  const json& root;
  std::filesystem::path folder;
  std::uint64_t binChunk;  // bytes of the binary chunk (glb), or 0
  std::uint64_t fileBytes;
  std::string why;

  bool Fail(const std::string& text) {
    // The first reason wins. Returning false lets a step record the message and stop in one
    // statement.
    if (why.empty()) why = text;
    return false;
  }

  bool Buffers(std::vector<std::uint64_t>& lengths, std::uint64_t& total) {
    const json& buffers = Array(root, "buffers");
    // Sums the bytes the model brings, as the bound for accessors without a view. External files
    // are added below; embedded base64 and the binary chunk are already part of the file's own
    // size.
    total = fileBytes;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      const json& b = buffers[i];
      const std::string at = "buffer " + std::to_string(i);
      std::uint64_t length = 0;
      if (!b.is_object() ||
          !Index(b, "byteLength", std::numeric_limits<std::uint64_t>::max(), length))
        return Fail(at + " has no byte length");
      std::uint64_t available = 0;
      auto uri = b.find("uri");
      if (uri == b.end()) {
        // Only the first buffer may omit its uri, and then it stands for the binary chunk of a
        // .glb.
        if (i != 0 || binChunk == 0) return Fail(at + " has no data");
        available = binChunk;
      } else if (!uri->is_string()) {
        return Fail(at + " has a bad address");
      } else {
        const std::string& text = uri->get_ref<const std::string&>();
        if (text.rfind("data:", 0) == 0) {
          // The comma ends the header of a data URI. "data:" takes 5 characters and ";base64" 7,
          // so a comma before position 12 leaves no room for both, and the test also keeps comma -
          // 7 from wrapping.
          const std::size_t comma = text.find(',');
          if (comma == std::string::npos || comma < 12 ||
              text.compare(comma - 7, 7, ";base64") != 0)
            return Fail(at + " holds data that is not base64");
          const long long n = Base64Length(text.substr(comma + 1));
          if (n < 0) return Fail(at + " holds bad base64 data");
          available = std::uint64_t(n);
        } else {
          std::error_code ec;
          const auto file = folder / text;
          const auto size = std::filesystem::file_size(file, ec);
          if (ec) return Fail(at + " refers to '" + text + "', which cannot be read");
          available = size;
          total += size;
        }
      }
      // Surplus bytes are accepted; only a shortage is an error.
      if (length > available)
        return Fail(at + " declares " + std::to_string(length) + " bytes and holds " +
                    std::to_string(available));
      // The declared length is passed on, not the available one, so views must stay inside what
      // the buffer claims.
      lengths.push_back(length);
    }
    return true;
  }

  bool Views(const std::vector<std::uint64_t>& buffers, std::vector<std::uint64_t>& lengths) {
    const json& views = Array(root, "bufferViews");
    for (std::size_t i = 0; i < views.size(); ++i) {
      const json& v = views[i];
      const std::string at = "buffer view " + std::to_string(i);
      std::uint64_t buffer = 0, length = 0;
      bool ok = v.is_object();
      // The limit is the number of buffers, which makes the lookup buffers[buffer] below valid.
      if (!ok || !Index(v, "buffer", buffers.size(), buffer))
        return Fail(at + " names no buffer of the file");
      if (!Index(v, "byteLength", std::numeric_limits<std::uint64_t>::max(), length))
        return Fail(at + " has no byte length");
      const std::uint64_t offset = Optional(v, "byteOffset", 0, ok);
      const std::uint64_t stride = Optional(v, "byteStride", 0, ok);
      // Zero stands for an absent stride, meaning tightly packed elements; otherwise 4 to 252 is
      // accepted.
      if (!ok || (stride != 0 && (stride < 4 || stride > 252)))
        return Fail(at + " has a bad offset or stride");
      // Compared by subtraction because offset + length could wrap around. With a buffer of 100
      // bytes and an offset of 90, a length of 20 exceeds the remaining 10 and is refused.
      if (offset > buffers[buffer] || length > buffers[buffer] - offset)
        return Fail(at + " reaches beyond its buffer");
      lengths.push_back(length);
    }
    return true;
  }

  bool Accessors(const std::vector<std::uint64_t>& views, std::uint64_t total) {
    const json& accessors = Array(root, "accessors");
    // Runs parallel to views: Views stored one length per entry, so the same index serves both.
    const json& viewList = Array(root, "bufferViews");
    for (std::size_t i = 0; i < accessors.size(); ++i) {
      const json& a = accessors[i];
      const std::string at = "accessor " + std::to_string(i);
      std::uint64_t componentType = 0, count = 0;
      if (!a.is_object() || !Index(a, "componentType", 1u << 16, componentType) ||
          ComponentBytes(componentType) == 0)
        return Fail(at + " has a bad component type");
      auto type = a.find("type");
      const std::uint64_t components =
          type != a.end() && type->is_string() ? Components(type->get<std::string>()) : 0;
      if (components == 0) return Fail(at + " has a bad type");
      // Keeping the count below 32 bits also keeps count * element within 64 bits, as an element
      // has at most 16 components of 4 bytes.
      if (!Index(a, "count", std::numeric_limits<std::uint32_t>::max(), count))
        return Fail(at + " has a bad count");
      const std::uint64_t element = ComponentBytes(componentType) * components;
      bool ok = true;
      const std::uint64_t offset = Optional(a, "byteOffset", 0, ok);
      if (!ok) return Fail(at + " has a bad offset");
      if (a.contains("bufferView")) {
        std::uint64_t view = 0;
        if (!Index(a, "bufferView", views.size(), view))
          return Fail(at + " names no buffer view of the file");
        std::uint64_t stride = Optional(viewList[view], "byteStride", 0, ok);
        // Without a stride of its own the view is tightly packed, so elements follow each other
        // directly.
        if (stride == 0) stride = element;
        // The last element takes only its own size, not a full stride: three elements of 12 bytes
        // at stride 16 take 2 * 16 + 12 = 44 bytes, not 48.
        const std::uint64_t need = count == 0 ? 0 : offset + (count - 1) * stride + element;
        if (need > views[view])
          return Fail(at + " declares " + std::to_string(count) + " elements, more than its " +
                      "buffer view of " + std::to_string(views[view]) + " bytes holds");
      } else if (count * element > total) {
        // Without a view the values are zeros, made to the declared count.
        return Fail(at + " declares " + std::to_string(count) + " elements, more than the " +
                    std::to_string(total) + " bytes of the file could describe");
      }
      if (auto sparse = a.find("sparse"); sparse != a.end()) {
        std::uint64_t n = 0;
        // The limit is count + 1 because a sparse block may replace every element, but no more
        // than that.
        if (!sparse->is_object() || !Index(*sparse, "count", count + 1, n))
          return Fail(at + " has a bad sparse count");
        for (const char* part : {"indices", "values"}) {
          auto p = sparse->find(part);
          std::uint64_t view = 0;
          if (p == sparse->end() || !p->is_object() || !Index(*p, "bufferView", views.size(), view))
            return Fail(at + " has sparse " + part + " without a buffer view");
          // A replaced element needs one index and one whole value. Ten replaced VEC3 elements
          // with 4-byte components and 4-byte indices take 40 bytes of indices and 120 of values.
          const std::uint64_t bytes = std::string(part) == "values"
                                          ? element
                                          : ComponentBytes(Optional(*p, "componentType", 5125, ok));
          const std::uint64_t from = Optional(*p, "byteOffset", 0, ok);
          if (!ok || bytes == 0 || from + n * bytes > views[view])
            return Fail(at + " has sparse " + part + " beyond their buffer view");
        }
      }
    }
    return true;
  }

  bool Meshes() {
    const std::uint64_t accessors = Array(root, "accessors").size();
    const json& meshes = Array(root, "meshes");
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      const std::string at = "mesh " + std::to_string(i);
      if (!meshes[i].is_object()) return Fail(at + " is not an object");
      const json& primitives = Array(meshes[i], "primitives");
      for (const json& p : primitives) {
        if (!p.is_object()) return Fail(at + " has a bad primitive");
        std::uint64_t k = 0;
        // Indices may be absent, but when given they must name an accessor.
        if (p.contains("indices") && !Index(p, "indices", accessors, k))
          return Fail(at + " names indices that are not an accessor of the file");
        auto attributes = p.find("attributes");
        if (attributes == p.end() || !attributes->is_object())
          return Fail(at + " has a primitive without attributes");
        // Each attribute value is an accessor index; the attribute names themselves are not
        // checked.
        for (const auto& [name, value] : attributes->items())
          if (!value.is_number_unsigned() || value.get<std::uint64_t>() >= accessors)
            return Fail(at + " names an attribute " + name + " that is not an accessor");
      }
    }
    return true;
  }

  // Every node has at most one parent and the hierarchy has no cycle and stays shallow.
  bool Nodes() {
    const json& nodes = Array(root, "nodes");
    const std::uint64_t meshes = Array(root, "meshes").size();
    const std::size_t n = nodes.size();
    // Parent of each node, or -1 for a root. Filled from the children lists, since glTF nodes do
    // not name their parents.
    std::vector<std::int64_t> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string at = "node " + std::to_string(i);
      if (!nodes[i].is_object()) return Fail(at + " is not an object");
      std::uint64_t m = 0;
      if (nodes[i].contains("mesh") && !Index(nodes[i], "mesh", meshes, m))
        return Fail(at + " names a mesh that is not in the file");
      for (const json& c : Array(nodes[i], "children")) {
        if (!c.is_number_unsigned() || c.get<std::uint64_t>() >= n)
          return Fail(at + " has a child that is not a node of the file");
        const std::size_t child = std::size_t(c.get<std::uint64_t>());
        if (child == i) return Fail(at + " is its own child");
        // This also refuses a child listed twice by the same node.
        if (parent[child] >= 0) return Fail("node " + std::to_string(child) + " has two parents");
        parent[child] = std::int64_t(i);
      }
    }
    // With one parent each, a chain longer than the node count is a cycle.
    std::vector<int> depth(n, 0);  // 0: not known yet
    // Climbs from each node until it meets a root or a node of known depth, then numbers the nodes
    // passed. Known depths cut later climbs short, so long hierarchies are not walked again from
    // every node.
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::size_t> chain;
      std::size_t at = i;
      while (depth[at] == 0) {
        chain.push_back(at);
        // A climb without a cycle visits at most n nodes, so reaching n + 1 ends the loop. With
        // nodes 0 and 1 as each other's parent, the chain becomes 0, 1, 0 and its size 3 exceeds
        // 2.
        if (parent[at] < 0 || chain.size() > n) break;
        at = std::size_t(parent[at]);
      }
      if (chain.size() > n || (depth[at] == 0 && parent[at] >= 0))
        return Fail("node " + std::to_string(i) + " is its own ancestor");
      // Zero when the climb ended at a root, which is itself in the chain and so gets depth 1.
      int d = depth[at] != 0 ? depth[at] : 0;
      // Numbered from the top down. If node 0 hangs below 1 and 1 below root 2, the chain is 0, 1,
      // 2 and the depths become 1 for node 2, 2 for node 1 and 3 for node 0.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[*it] = ++d;
      if (d > kMaxNodeDepth)
        return Fail("the node hierarchy is deeper than " + std::to_string(kMaxNodeDepth) +
                    " levels");
    }
    // Scene entries are checked for range only; they need not be roots.
    for (std::size_t s = 0; s < Array(root, "scenes").size(); ++s) {
      const json& scene = Array(root, "scenes")[s];
      if (!scene.is_object()) return Fail("scene " + std::to_string(s) + " is not an object");
      for (const json& r : Array(scene, "nodes"))
        if (!r.is_number_unsigned() || r.get<std::uint64_t>() >= n)
          return Fail("scene " + std::to_string(s) + " names a node that is not in the file");
    }
    return true;
  }
};

// Reads a little-endian 32-bit number; the caller must ensure that four bytes exist at that
// position. The cast to an unsigned byte comes first because a negative char would otherwise
// spread its sign into the higher bits.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

}  // namespace

// Returns an empty string when every step passes, else the reason for refusal. The binary flag
// alone selects the layout; the file extension is not looked at.
std::string CheckGltf(const std::string& path, bool binary) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const std::uint64_t fileBytes = std::filesystem::file_size(path, ec);
  if (!in || ec) return "it cannot be read";
  std::string text;
  std::uint64_t binChunk = 0;
  if (binary) {
    // Only the header and the JSON chunk are read; the binary chunk is measured.
    std::string head(20, '\0');
    // The 20 bytes are the 12-byte file header and the 8-byte header of the first chunk. A shorter
    // file fails the read, so fileBytes - 20 below cannot wrap.
    if (!in.read(head.data(), 20) || head.compare(0, 4, "glTF") != 0)
      return "it is not a binary glTF file";
    if (Le32(head, 8) > fileBytes) return "it is shorter than its header declares";
    const std::uint32_t jsonLength = Le32(head, 12);
    if (Le32(head, 16) != 0x4E4F534Au || jsonLength > fileBytes - 20)
      return "its JSON chunk is missing or longer than the file";
    // Sized only after the length was held against the file size, so a false length cannot cause a
    // huge allocation.
    text.resize(jsonLength);
    if (!in.read(text.data(), jsonLength)) return "it cannot be read";
    const std::uint64_t next = 20 + std::uint64_t(jsonLength);
    std::string chunk(8, '\0');
    // The binary chunk is optional. If it is absent or of another type, binChunk stays 0 and a
    // buffer without a uri is refused later.
    if (fileBytes - next >= 8 && in.read(chunk.data(), 8) && Le32(chunk, 4) == 0x004E4942u) {
      binChunk = Le32(chunk, 0);
      if (binChunk > fileBytes - next - 8) return "its binary chunk is longer than the file";
    }
  } else {
    std::ostringstream all;
    all << in.rdbuf();
    text = std::move(all).str();
  }
  if (JsonDepth(text.data(), text.size()) > kMaxJsonDepth)
    return "its JSON is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  // With exceptions turned off, a syntax error gives a discarded value, which the next line turns
  // into a message.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return "it is not valid JSON";
  // The parent folder is the base for the relative addresses of external buffers.
  Gltf g{root, std::filesystem::path(path).parent_path(), binChunk, fileBytes, {}};
  std::vector<std::uint64_t> buffers, views;
  std::uint64_t total = 0;
  // The order matters: each of the first three steps consumes what the one before it filled in,
  // and && stops at the first failure so that no later step sees incomplete lists.
  if (g.Buffers(buffers, total) && g.Views(buffers, views) && g.Accessors(views, total) &&
      g.Meshes() && g.Nodes())
    return {};
  return g.why;
}

// Looks for lines made of a table name, a space and a count. A heading followed by 100 bytes can
// declare at most 50 entries, so "Curves 51" would be refused there.
std::string CheckBrep(const std::string& bytes) {
  static const char* const tables[] = {
      "Locations", "Curve2ds",       "Curves", "Polygon3D", "PolygonOnTriangulations",
      "Surfaces",  "Triangulations", "TShapes"};
  std::size_t line = 0;
  while (line < bytes.size()) {
    std::size_t end = bytes.find('\n', line);
    // The last line may lack a newline; line then becomes size + 1 and ends the loop.
    if (end == std::string::npos) end = bytes.size();
    for (const char* t : tables) {
      const std::size_t n = std::strlen(t);
      // The space after the name is required, so a longer word that merely starts with a table
      // name does not match.
      if (end - line <= n + 1 || bytes.compare(line, n, t) != 0 || bytes[line + n] != ' ') continue;
      const std::string count = bytes.substr(line + n + 1, end - line - n - 1);
      std::uint64_t declared = 0;
      bool digits = !count.empty();
      for (char c : count) {
        // Files with CRLF line ends leave a carriage return after the digits.
        if (c == '\r') break;
        if (c < '0' || c > '9' || declared > (std::uint64_t(1) << 40)) {
          digits = false;
          break;
        }
        declared = declared * 10 + std::uint64_t(c - '0');
      }
      // Every entry takes at least two bytes of the file.
      if (digits && declared > (bytes.size() - end) / 2)
        return std::string("its table \"") + t + "\" declares " + std::to_string(declared) +
               " entries, more than the rest of the file could hold";
    }
    line = end + 1;
  }
  return {};
}

}  // namespace nuv::import::detail
