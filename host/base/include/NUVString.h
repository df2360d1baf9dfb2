// Host strings. Both hold UTF-8 text; NUVUnicodeString is the type of user-visible texts.
#pragma once

#include <string>
#include <string_view>

class NUVString {
 public:
  NUVString() = default;
  NUVString(const char* s) : s_(s ? s : "") {}
  NUVString(std::string s) : s_(std::move(s)) {}
  NUVString(std::string_view s) : s_(s) {}

  const char* CastToCharPtr() const { return s_.c_str(); }
  const char* ConvertToChar() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  int GetLengthInChar() const { return static_cast<int>(s_.size()); }
  int GetLengthInByte() const { return static_cast<int>(s_.size()); }
  bool IsNull() const { return s_.empty(); }
  bool IsEmpty() const { return s_.empty(); }

  // 0-based position of sub at or after start, -1 when absent.
  int Search(const char* sub, int start = 0) const;
  // Up to length characters from 0-based start; empty when start is out of range.
  NUVString SubString(int start, int length) const;
  int ReplaceAll(const char* from, const char* to);
  NUVString& Append(const char* s) {
    s_ += s ? s : "";
    return *this;
  }
  void BuildFromNum(int v);
  void BuildFromNum(double v, const char* format = "%g");
  // 1 when the whole text parses as a number (v then holds it), 0 otherwise (v untouched).
  int ConvertToNum(int* v) const;
  int ConvertToNum(double* v) const;
  NUVString Strip() const;
  void ToUpper();
  void ToLower();

  NUVString& operator+=(const NUVString& o) {
    s_ += o.s_;
    return *this;
  }
  NUVString& operator+=(const char* o) { return Append(o); }
  friend NUVString operator+(NUVString a, const NUVString& b) { return a += b; }
  friend NUVString operator+(NUVString a, const char* b) { return a += b; }
  friend bool operator==(const NUVString& a, const NUVString& b) { return a.s_ == b.s_; }
  friend bool operator==(const NUVString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const NUVString& a, const NUVString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const NUVString& a, const char* b) { return !(a == b); }
  friend bool operator<(const NUVString& a, const NUVString& b) { return a.s_ < b.s_; }

  // Formats like printf.
  static NUVString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

 private:
  std::string s_;
};

class NUVUnicodeString : public NUVString {
 public:
  using NUVString::NUVString;
  NUVUnicodeString() = default;
  NUVUnicodeString(const NUVString& s) : NUVString(s) {}
  NUVUnicodeString SubString(int start, int length) const {
    return NUVUnicodeString(NUVString::SubString(start, length));
  }
};

template <>
struct std::hash<NUVString> {
  size_t operator()(const NUVString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
template <>
struct std::hash<NUVUnicodeString> {
  size_t operator()(const NUVUnicodeString& s) const noexcept {
    return std::hash<std::string>()(s.str());
  }
};
