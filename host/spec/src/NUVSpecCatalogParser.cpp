/*
 * Turns catalog text into start-up records, one line at a time. ParseCatalog splits a line with
 * Tokenize and then works as a small state machine: current is null between blocks and points to
 * the open record from startup to end. Attribute lines go through ParseType and their defaults
 * through ParseInt or ParseDouble. The first error stops the parse.
 */
#include "NUVSpecCatalogParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace nuv_spec {

namespace {

// text holds the content without its quotes, so quoted is what tells the string "=" from the bare
// sign.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line; false with a message on an unterminated string or a bad escape.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A '#' inside quotes does not get here, because the string branch below consumes the whole
    // literal.
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash at the end of the line leaves closed false and is reported as an
          // unterminated string.
          if (i >= line.size()) break;
          char e = line[i++];
          switch (e) {
            case '\\':
              t.text += '\\';
              break;
            case '"':
              t.text += '"';
              break;
            case 'n':
              t.text += '\n';
              break;
            case 't':
              t.text += '\t';
              break;
            case 'r':
              t.text += '\r';
              break;
            default:
              error = std::string("unknown escape \\") + e;
              return false;
          }
        } else {
          t.text += d;
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
    } else {
      // '=' does not end a word: "int x=1" gives the words int and x=1, and the second is then
      // refused as an attribute name. The sign needs blanks around it.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '#' && line[i] != '"')
        t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool ParseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  // strtol reports overflow through errno but does not reset it, so an old error would reject a
  // good number. The INT range test matters where long is wider than int.
  errno = 0;
  char* end = nullptr;
  long x = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod itself reads hexadecimal, inf and nan; the end test refuses trailing text as in 1.5x.
  v = std::strtod(s.c_str(), &end);
  return *end == '\0';
}

bool ParseType(const std::string& s, ParsedType& type, bool& list) {
  std::string base = s;
  list = false;
  // "double[]" becomes double with list set; a bare "[]" is too short and fails as an unknown
  // type.
  if (base.size() > 2 && base.compare(base.size() - 2, 2, "[]") == 0) {
    list = true;
    base.resize(base.size() - 2);
  }
  if (base == "int")
    type = ParsedType::Integer;
  else if (base == "double")
    type = ParsedType::Double;
  else if (base == "string")
    type = ParsedType::String;
  else if (base == "link")
    type = ParsedType::Link;
  else
    return false;
  return true;
}

}  // namespace

bool IsIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  // Explicit ASCII ranges keep the result independent of the locale.
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

bool ParseCatalog(const std::string& text, std::vector<ParsedStartUp>& out, std::string& error) {
  out.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Points into out. It stays valid because out grows only at a startup line, which is refused
  // while current is set.
  ParsedStartUp* current = nullptr;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    std::vector<Token> tok;
    std::string why;
    if (!Tokenize(line, tok, why)) return fail(why);
    // Blank lines and pure comments give no tokens, but they are counted in number.
    if (tok.empty()) continue;
    const std::string& head = tok[0].text;
    if (tok[0].quoted) return fail("a line cannot start with a string");
    if (head == "startup") {
      if (current) return fail("startup inside startup " + current->name);
      if (tok.size() < 2 || tok.size() > 3) return fail("startup takes a name and a late type");
      for (size_t k = 1; k < tok.size(); ++k)
        if (tok[k].quoted || !IsIdentifier(tok[k].text))
          return fail("bad start-up name '" + tok[k].text + "'");
      for (const ParsedStartUp& s : out)
        if (s.name == tok[1].text) return fail("start-up " + tok[1].text + " declared twice");
      out.push_back({});
      current = &out.back();
      current->name = tok[1].text;
      // "startup A" gives late type A, "startup A B" gives B; the automatic name is A until an
      // autoname line replaces it.
      current->lateType = tok.size() == 3 ? tok[2].text : tok[1].text;
      current->autoName = current->name;
      continue;
    }
    // Also catches an end or autoname without an open block.
    if (!current) return fail("'" + head + "' outside a startup");
    if (head == "end") {
      if (tok.size() != 1) return fail("end takes nothing");
      current = nullptr;
      continue;
    }
    if (head == "autoname") {
      if (tok.size() != 2 || !tok[1].quoted || tok[1].text.empty())
        return fail("autoname takes one non-empty string");
      current->autoName = tok[1].text;
      continue;
    }
    ParsedAttr a;
    if (!ParseType(head, a.type, a.list)) return fail("unknown type '" + head + "'");
    if (tok.size() < 2 || tok[1].quoted || !IsIdentifier(tok[1].text))
      return fail("bad attribute name");
    a.name = tok[1].text;
    for (const ParsedAttr& b : current->attrs)
      if (b.name == a.name) return fail("attribute " + a.name + " declared twice");
    if (tok.size() > 2) {
      if (tok[2].quoted || tok[2].text != "=") return fail("expected '=' after " + a.name);
      if (a.type == ParsedType::Link) return fail("a link takes no default");
      a.hasDefault = true;
      // Type, name and '=' are the three tokens before the values: "int n = 5" has four tokens and
      // one value. A list may have none, so "double[] p =" declares an empty default.
      size_t n = tok.size() - 3;
      if (!a.list && n != 1) return fail("a scalar takes exactly one default value");
      for (size_t k = 3; k < tok.size(); ++k) {
        const Token& t = tok[k];
        if (a.type == ParsedType::String) {
          if (!t.quoted) return fail("string values are quoted");
          a.strings.push_back(t.text);
        } else if (t.quoted) {
          return fail("numbers are not quoted");
        } else if (a.type == ParsedType::Integer) {
          int v;
          if (!ParseInt(t.text, v)) return fail("bad integer '" + t.text + "'");
          a.ints.push_back(v);
        } else {
          double v;
          if (!ParseDouble(t.text, v)) return fail("bad number '" + t.text + "'");
          a.doubles.push_back(v);
        }
      }
    }
    current->attrs.push_back(std::move(a));
  }
  // A block left open is an error although each of its lines was valid.
  if (current) {
    error = "startup " + current->name + " has no end";
    return false;
  }
  return true;
}

}  // namespace nuv_spec
