/*
 * Implements searching, cutting, replacing, number conversion and formatting on the string held in
 * s_. Failures show in the return value: -1 from a search, 0 from a conversion, an empty string
 * from SubString and Format.
 */
#include "NUVString.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

int NUVString::Search(const char* sub, int start) const {
  // A start equal to the length is allowed; an empty sub is then found at that position.
  if (!sub || start < 0 || size_t(start) > s_.size()) return -1;
  auto p = s_.find(sub, size_t(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

NUVString NUVString::SubString(int start, int length) const {
  if (start < 0 || length <= 0 || size_t(start) >= s_.size()) return NUVString();
  return NUVString(s_.substr(size_t(start), size_t(length)));
}

int NUVString::ReplaceAll(const char* from, const char* to) {
  if (!from || !*from) return 0;
  std::string f(from), t(to ? to : "");
  int n = 0;
  // The search resumes after the inserted text, so replacements are not replaced again: "a" to
  // "aa" in "aba" gives "aabaa" and returns 2.
  for (size_t p = s_.find(f); p != std::string::npos; p = s_.find(f, p + t.size())) {
    s_.replace(p, f.size(), t);
    ++n;
  }
  return n;
}

void NUVString::BuildFromNum(int v) { s_ = std::to_string(v); }

void NUVString::BuildFromNum(double v, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format ? format : "%g", v);
  s_ = buf;
}

int NUVString::ConvertToNum(int* v) const {
  if (!v) return 0;
  std::string t = Strip().str();
  int x = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  // The whole stripped text must be a number: " 12 " gives 12, "12mm" fails, and so does "+5",
  // since from_chars takes no plus sign. On failure *v keeps its value.
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return 0;
  *v = x;
  return 1;
}

int NUVString::ConvertToNum(double* v) const {
  if (!v) return 0;
  std::string t = Strip().str();
  double x = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return 0;
  *v = x;
  return 1;
}

NUVString NUVString::Strip() const {
  size_t b = 0, e = s_.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s_[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s_[e - 1]))) --e;
  return NUVString(s_.substr(b, e - b));
}

void NUVString::ToUpper() {
  for (auto& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
void NUVString::ToLower() {
  for (auto& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

NUVString NUVString::Format(const char* format, ...) {
  if (!format) return NUVString();
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  // The first vsnprintf only measures and uses up ap, so the second needs its own copy. The buffer
  // has one more byte than n for the terminator.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, ap2);
    out.assign(buf.data(), size_t(n));
  }
  va_end(ap2);
  return NUVString(out);
}
