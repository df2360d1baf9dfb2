// libFuzzer target of the document loader: an input is a document file (after its first byte),
// opened as a user opens one. Half of the inputs (odd first byte) have their integrity sum made
// right before loading, so that mutations reach the checks behind it instead of stopping at the
// sum.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"

namespace {

std::uint32_t Crc(std::uint32_t crc, const char* s, std::size_t n) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= std::uint8_t(s[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// The document format's sum, walked without recursion and given up past 64 levels.
bool Sum(const pugi::xml_node& root, std::uint32_t& out) {
  std::uint32_t crc = 0;
  auto add = [&](const char* s, char sep) {
    crc = Crc(crc, s, std::strlen(s));
    crc = Crc(crc, &sep, 1);
  };
  auto open = [&](const pugi::xml_node& n, bool isRoot) {
    add(n.name(), '\1');
    for (auto a : n.attributes()) {
      if (isRoot && std::strcmp(a.name(), "crc32") == 0) continue;
      add(a.name(), '\2');
      add(a.value(), '\3');
    }
  };
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack;
  open(root, true);
  stack.emplace_back(root, root.first_child());
  while (!stack.empty()) {
    pugi::xml_node c = stack.back().second;
    if (!c) {
      add("", '\4');
      stack.pop_back();
      continue;
    }
    stack.back().second = c.next_sibling();
    if (c.type() == pugi::node_element) {
      if (stack.size() >= 64) return false;
      open(c, false);
      stack.emplace_back(c, c.first_child());
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      add(c.value(), '\5');
    }
  }
  out = crc;
  return true;
}

std::string WithSum(const std::string& text) {
  pugi::xml_document x;
  if (!x.load_buffer(text.data(), text.size())) return text;
  pugi::xml_node root = x.document_element();
  std::uint32_t crc = 0;
  if (!root || !Sum(root, crc)) return text;
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08x", crc);
  if (!root.attribute("crc32")) root.append_attribute("crc32");
  root.attribute("crc32").set_value(sum);
  struct Out : pugi::xml_writer {
    std::string s;
    void write(const void* d, std::size_t n) override { s.append(static_cast<const char*>(d), n); }
  } out;
  x.save(out, "", pugi::format_raw);
  return out.s;
}

const std::string& Path() {
  static const std::string path = "/tmp/nuv_fuzz_document_" + std::to_string(::getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) text = WithSum(text);
  if (std::FILE* f = std::fopen(Path().c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  NUVDocument* doc = nullptr;
  const HRESULT hr = NUVDocumentServices::Open(Path().c_str(), doc);
  // A failed load leaves no document; one that loads closes again.
  if (FAILED(hr) != (doc == nullptr)) std::abort();
  if (doc) NUVDocumentServices::Remove(doc);
  return 0;
}
