// Result codes and identifiers of the host object model.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);

// Failure codes have the top bit set, so they are negative as int32_t: E_POINTER counts as failed,
// while S_FALSE, which is 1, counts as succeeded. Comparing with S_OK alone would treat S_FALSE as
// an error.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes without padding. Comparison and hashing read the
// raw bytes, so a new member that brings in padding would break both.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
  }
  friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
  // A strict order for sorted containers, by bytes in memory rather than by value: on a
  // little-endian machine Data1 = 256 (00 01 00 00) sorts before Data1 = 1 (01 00 00 00).
  friend bool operator<(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
  }
  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", braces optional.
  std::string ToString() const;
};
using IID = GUID;
using CLSID = GUID;

namespace nuv_detail {
constexpr uint32_t HexDigit(char c) {
  return (c >= '0' && c <= '9')   ? uint32_t(c - '0')
         : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
                                  : 0xFFFFFFFFu;
}
// Shifts in four bits per digit: "1f" gives 1, then 1 * 16 + 15 = 31. Eight digits fill the
// result, so n must not exceed 8.
constexpr uint32_t Hex(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | HexDigit(s[i]);
  return v;
}
}  // namespace nuv_detail

// Parses a GUID text at compile time; the text must be "8-4-4-4-12" hex, optionally in braces.
constexpr GUID NUVGuidFromString(const char* t) {
  // Skipping the opening brace makes the fixed offsets below fit both forms; a closing brace lies
  // past the last digit read.
  if (t[0] == '{') ++t;
  GUID g;
  g.Data1 = nuv_detail::Hex(t, 8);
  g.Data2 = static_cast<uint16_t>(nuv_detail::Hex(t + 9, 4));
  g.Data3 = static_cast<uint16_t>(nuv_detail::Hex(t + 14, 4));
  g.Data4[0] = static_cast<uint8_t>(nuv_detail::Hex(t + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(nuv_detail::Hex(t + 21, 2));
  // The last group starts at offset 24, after the dash at 23; i = 5 reads the digits at 34 and 35.
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(nuv_detail::Hex(t + 24 + 2 * i, 2));
  return g;
}

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    // The product wraps modulo 2^64, which is defined for unsigned values. With a plain a ^ b,
    // every GUID whose two halves are equal would give 0 and collide.
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};
