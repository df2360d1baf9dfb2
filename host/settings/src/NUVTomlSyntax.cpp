// The TOML side of the settings files, kept in one translation unit: the library is header-only.
#include <toml++/toml.h>
#include <charconv>
#include <cstdio>

#include "NUVKeyFile.h"

namespace nuv_keyfile {

namespace {

std::string LineError(size_t number, const std::string& why) {
  return "line " + std::to_string(number) + ": " + why;
}

// Looks inside arrays as well, because [[name]] arrives as an array whose elements are header
// tables. An inline table such as {a = 1} gives false and is turned down later, as a value. A
// dotted key, a.b = 1, also arrives as a table that is not inline.
bool IsHeaderTable(const toml::node& v) {
  if (const toml::table* t = v.as_table()) return !t->is_inline();
  if (const toml::array* a = v.as_array())
    for (const toml::node& e : *a)
      if (IsHeaderTable(e)) return true;
  return false;
}

// The item text of a number or a text; empty optional for any other type.
std::optional<std::string> ItemText(const toml::node& v) {
  if (auto i = v.as_integer()) return std::to_string(i->get());
  if (auto f = v.as_floating_point()) {
    char buf[64];
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double, whatever the locale: 0.50 becomes "0.5" and 2.0 becomes "2", the same text as the
    // integer 2.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f->get());
    return std::string(buf, ec == std::errc() ? p : buf);
  }
  if (auto s = v.as_string()) return s->get();
  return std::nullopt;
}

const char* TypeName(const toml::node& v) {
  switch (v.type()) {
    case toml::node_type::boolean:
      return "true or false (write 1 or 0)";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "a date or time (quote it as a text)";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    default:
      return "a value of another type";
  }
}

// The characters TOML allows in an unquoted key. '.' is left out because it would split the key
// into nested tables, and an empty key has to be written as "".
bool IsBareKey(const std::string& key) {
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return !key.empty();
}

void AppendQuoted(std::string& s, const std::string& t) {
  s += '"';
  for (char c : t) {
    // Bytes of UTF-8 sequences are negative where char is signed; compared unconverted with 0x20,
    // they would be escaped one by one as control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\')
      s += "\\\\";
    else if (c == '"')
      s += "\\\"";
    else if (c == '\n')
      s += "\\n";
    else if (c == '\t')
      s += "\\t";
    else if (c == '\r')
      s += "\\r";
    else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(u));
      s += buf;
    } else {
      s += c;
    }
  }
  s += '"';
}

}  // namespace

Parsed ParseToml(std::string_view content) {
  Parsed p;
  // The lines are collected before parsing, so a caller gets them even when the syntax is wrong. A
  // final newline adds no empty line: "a\nb\n" gives two lines.
  for (size_t pos = 0; pos < content.size();) {
    size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    p.lines.push_back(Line{std::string(raw), ""});
  }
  toml::table doc;
  try {
    doc = toml::parse(content);
  } catch (const toml::parse_error& e) {
    p.errors.push_back(LineError(e.source().begin.line, std::string(e.description())));
    return p;
  }
  // toml++ iterates a table in key order, so the errors gathered here need not follow the order of
  // the lines.
  for (auto&& [k, v] : doc) {
    std::string key(k.str());
    size_t first = k.source().begin.line;
    if (IsHeaderTable(v) || !IsValidKey(key)) {
      p.errors.push_back(LineError(
          first, IsValidKey(key)
                     ? "tables are not used in settings files; write Key = value at the top "
                       "level (quote a key holding '.')"
                     : "invalid key \"" + key + "\" (letters, digits, '_', '.' and '-' only)"));
      continue;
    }
    size_t last = std::max<size_t>(first, v.source().end.line);
    for (size_t n = first; n <= last && n <= p.lines.size(); ++n) p.lines[n - 1].key = key;
    p.keyLine[key] = first;
    std::vector<std::string> items;
    std::string why;
    if (const toml::array* a = v.as_array()) {
      for (const toml::node& e : *a) {
        auto t = ItemText(e);
        if (!t) {
          why = std::string("is an array holding ") + TypeName(e) +
                "; arrays hold numbers and texts only";
          break;
        }
        items.push_back(std::move(*t));
      }
    } else if (auto t = ItemText(v)) {
      // A lone value is stored like an array of one, so 5 and [5] give the same items.
      items.push_back(std::move(*t));
    } else {
      why = std::string("is ") + TypeName(v) + "; a setting is a number, a text or an array";
    }
    // Each key that gets this far ends in exactly one of the two maps; items read before a bad
    // array element are dropped. An empty array is usable and stores no items.
    if (why.empty())
      p.values[key] = std::move(items);
    else
      p.unusable[key] = why;
  }
  return p;
}

std::string FormatTomlLine(const std::string& key, const std::vector<Item>& items) {
  std::string s;
  if (IsBareKey(key))
    s = key;
  else
    AppendQuoted(s, key);
  s += " = ";
  // One item is written bare, none as [] and several as [1, "a"], which ParseToml reads back as
  // the same items. Unquoted text is copied as it stands, so it must already be a valid TOML
  // number.
  if (items.size() != 1) s += '[';
  const char* sep = "";
  for (const Item& it : items) {
    s += sep;
    sep = ", ";
    if (it.quoted)
      AppendQuoted(s, it.text);
    else
      s += it.text;
  }
  if (items.size() != 1) s += ']';
  return s;
}

}  // namespace nuv_keyfile
