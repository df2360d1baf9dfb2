/*
 * Converts a document to checksummed XML text and back, and replaces files on disk in one step.
 * Write builds an element tree through Writer, sums it with TreeSum and puts the sum on the root.
 * Read verifies format, nesting and sum before it creates a document; Reader then builds the
 * objects, queues their links, and resolves them once all identifiers are known. Reader keeps the
 * first error, and any error discards the whole document. The text and number formatters must stay
 * exact inverses of their parsers, or saved values change on loading.
 */
#include "NUVDocumentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <utility>
#include <vector>

#include "NUVDocument.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecModel.h"
#include "NUVSpecObjectImpl.h"

namespace {

// Read compares this text exactly, so changing it makes files with the former value unreadable.
constexpr const char* kFormat = "1";

// ---- Values as text
// -------------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at s[i], 0 when the byte starts none.
size_t Utf8Length(const std::string& s, size_t i) {
  // char may be signed; without the cast, bytes from 0x80 up would compare as negative numbers.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  uint32_t cp;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start an overlong form of an ASCII character.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07;
  else
    return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Refuses values that fit a shorter sequence, such as E0 80 80 for zero, and those above the
  // Unicode range.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  // Surrogate halves are not characters and may not appear in UTF-8.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  if (cp == 0xFFFE || cp == 0xFFFF) return 0;  // not characters of XML
  return n;
}

// Makes any byte string fit for an XML attribute and lets DecodeText restore it exactly. Control
// bytes, DEL, the percent sign and bytes outside valid UTF-8 become % and two hex digits: "50%" is
// stored as "50%25" and a tab as "%09". A raw tab or line break would come back from the parser as
// a space.
std::string EncodeText(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = (c < 0x20 || c == 0x7F || c == '%') ? 0 : Utf8Length(s, i);
    // Only one byte is escaped, so the next byte gets a fresh chance to start a valid sequence.
    if (n == 0) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fails on a percent sign without two hex digits after it, as in "%4"; out then holds what was
// decoded so far.
bool DecodeText(const char* s, std::string& out) {
  out.clear();
  for (; *s; ++s) {
    if (*s != '%') {
      out += *s;
      continue;
    }
    // The second digit is looked at only when the first is valid, so reading stops at the
    // terminator.
    int h = s[1] ? HexValue(s[1]) : -1;
    int l = h >= 0 && s[2] ? HexValue(s[2]) : -1;
    if (h < 0 || l < 0) return false;
    out += static_cast<char>(h * 16 + l);
    // Together with the loop's own step this passes all three characters of the escape.
    s += 2;
  }
  return true;
}

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Accepts what FormatDouble produces: "nan:" with 16 hex digits, "inf", "-inf", or a hexadecimal
// number.
bool ParseDouble(const char* s, double& v) {
  if (!s || !*s) return false;
  if (std::strncmp(s, "nan:", 4) == 0) {
    const char* h = s + 4;
    if (std::strlen(h) != 16) return false;
    uint64_t u = 0;
    for (int k = 0; k < 16; ++k) {
      int x = HexValue(h[k]);
      if (x < 0) return false;
      u = (u << 4) | uint64_t(x);
    }
    std::memcpy(&v, &u, sizeof v);
    // The bits must really form a NaN: "nan:3ff0000000000000" is the number 1 and is refused.
    return std::isnan(v);
  }
  if (std::strcmp(s, "inf") == 0) return v = HUGE_VAL, true;
  if (std::strcmp(s, "-inf") == 0) return v = -HUGE_VAL, true;
  // Only the exact hexadecimal form that FormatDouble writes.
  const char* p = s[0] == '-' ? s + 1 : s;
  // The prefix test keeps out decimal numbers and the other spellings that strtod would take.
  if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  // The whole text must be used up, and a value that overflows to infinity is refused.
  return end && *end == '\0' && std::isfinite(v);
}

// The %a form is exact, so no digit is lost between saving and loading. A NaN is written by its
// bits, which keeps its sign and payload.
std::string FormatDouble(double d) {
  char buf[64];
  if (std::isnan(d)) {
    std::snprintf(buf, sizeof buf, "nan:%016llx", static_cast<unsigned long long>(Bits(d)));
  } else if (std::isinf(d)) {
    return d > 0 ? "inf" : "-inf";
  } else {
    std::snprintf(buf, sizeof buf, "%a", d);
  }
  return buf;
}

// Both bounds are inclusive. An empty text, trailing characters or an overflow fail, and v then
// keeps its value.
bool ParseInt(const char* s, long long lo, long long hi, long long& v) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(s, &end, 10);
  // strtoll reports overflow only through errno, which is why it is cleared before the call.
  if (errno != 0 || !end || *end != '\0' || x < lo || x > hi) return false;
  v = x;
  return true;
}

// These names are stored in files. TypeFromName searches through this function, so the two
// directions cannot drift apart.
const char* TypeName(NUVSpecAttrType t) {
  switch (t) {
    case NUVSpecAttrType::Integer:
      return "int";
    case NUVSpecAttrType::Double:
      return "double";
    case NUVSpecAttrType::String:
      return "string";
    case NUVSpecAttrType::Link:
      return "link";
  }
  return "";
}

bool TypeFromName(const char* s, NUVSpecAttrType& t) {
  for (auto x : {NUVSpecAttrType::Integer, NUVSpecAttrType::Double, NUVSpecAttrType::String,
                 NUVSpecAttrType::Link})
    if (std::strcmp(s, TypeName(x)) == 0) return t = x, true;
  return false;
}

// ---- Integrity sum ------------------------------------------------------------------------------

uint32_t Crc32(uint32_t crc, const char* data, size_t n) {
  static uint32_t table[256];
  // The initialiser of a static runs once, so the table is complete before the first sum uses it.
  static bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  // Inverting on entry and again on return lets calls be chained: summing "ab" and then "c" gives
  // the same as "abc" in one call.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Deepest element nesting a document may have; the format itself needs five levels.
constexpr int kMaxDepth = 64;

// Sum of the element tree in a form that does not depend on layout: names, attributes, text.
// Walked with an explicit stack so that a file nested without bound cannot exhaust the call
// stack; false when the nesting is deeper than kMaxDepth.
bool TreeSum(const pugi::xml_node& root, uint32_t& out) {
  uint32_t crc = 0;
  // The separator tells what kind of string came before it, and keeps the name "ab" with value "c"
  // apart from "a" with "bc".
  auto add = [&](const char* s, char sep) {
    crc = Crc32(crc, s, std::strlen(s));
    crc = Crc32(crc, &sep, 1);
  };
  auto open = [&](const pugi::xml_node& node, bool isRoot) {
    add(node.name(), '\1');
    for (const pugi::xml_attribute& a : node.attributes()) {
      // The root's own sum cannot be part of itself: Write adds it after summing, while Read finds
      // it already there. Elsewhere an attribute of that name counts.
      if (isRoot && std::strcmp(a.name(), "crc32") == 0) continue;
      add(a.name(), '\2');
      add(a.value(), '\3');
    }
  };
  // Each entry is an open element and the next of its children to visit.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack;
  open(root, true);
  stack.emplace_back(root, root.first_child());
  while (!stack.empty()) {
    pugi::xml_node c = stack.back().second;
    if (!c) {
      // Marks the end of an element, so a child and a following sibling with the same content give
      // different sums.
      add("", '\4');
      stack.pop_back();
      continue;
    }
    // The resume point is stored before the child is pushed, since pushing may move the stack's
    // entries.
    stack.back().second = c.next_sibling();
    if (c.type() == pugi::node_element) {
      // The root is level 1, so 64 levels pass and an element on level 65 is refused.
      if (stack.size() >= size_t(kMaxDepth)) return false;
      open(c, false);
      stack.emplace_back(c, c.first_child());
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      // Indentation does not get here, because the parser's default options drop text made of
      // white space only. Other text counts.
      add(c.value(), '\5');
    }
  }
  out = crc;
  return true;
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  // One save may deliver its output in several pieces, so each is appended.
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// kind decides which fields count: ref for Local, doc and ref for OtherDocument, domain and key
// for Domain.
struct LinkRef {
  enum Kind { Local, OtherDocument, Domain } kind = Local;
  int ref = 0;
  std::string doc, domain, key;
};

// Links of one attribute waiting for their targets. The attribute is kept as an index, because
// adding more attributes to the object can move the earlier ones.
struct PendingLinks {
  NUVSpecObjectImpl* object;
  size_t attribute;
  std::vector<LinkRef> refs;
};

}  // namespace

// ---- Writing
// --------------------------------------------------------------------------------------

struct NUVDocumentStore::Writer {
  NUVDocument* doc;
  // Counts links dropped from attributes and from the roots alike; SaveAs turns a count above zero
  // into S_FALSE.
  int skipped = 0;

  // Tries the identities in order: an id in this document, a display name plus id in another one,
  // then the domain and key of a link target. A target with none of these leaves no element
  // behind.
  void WriteLink(pugi::xml_node parent, const NUVBaseUnknown_var& target) {
    pugi::xml_node l = parent.append_child("l");
    NUVSpecObjectImpl* f = NUVSpecObjectImpl::From(target.get());
    if (f && f->GetDocument() == doc) {
      l.append_attribute("ref") = f->Id();
      return;
    }
    if (f && f->GetDocument()) {
      l.append_attribute("doc") = EncodeText(f->GetDocument()->displayName().str()).c_str();
      l.append_attribute("ref") = f->Id();
      return;
    }
    NUVISpecLinkTarget_var t(target.get());
    if (t) {
      l.append_attribute("domain") = EncodeText(t->GetLinkDomain().str()).c_str();
      l.append_attribute("key") = EncodeText(t->GetLinkIdentifier().str()).c_str();
      return;
    }
    // The element was added before the target was examined, so it is taken out again.
    parent.remove_child(l);
    ++skipped;
  }

  void WriteAttribute(pugi::xml_node parent, NUVSpecAttribute& a) {
    pugi::xml_node e = parent.append_child("a");
    e.append_attribute("n") = a.key->GetName();
    e.append_attribute("t") = TypeName(a.Type());
    e.append_attribute("list") = a.IsList() ? 1 : 0;
    // A scalar without a value is written with a count of 0, which Reader turns back into an unset
    // attribute.
    int n = (a.IsList() || a.valuated) ? a.Size() : 0;
    std::string numbers;
    switch (a.Type()) {
      case NUVSpecAttrType::Integer:
        for (int i = 0; i < n; ++i) {
          if (i) numbers += ' ';
          numbers += std::to_string(a.ints[size_t(i)]);
        }
        break;
      case NUVSpecAttrType::Double:
        for (int i = 0; i < n; ++i) {
          if (i) numbers += ' ';
          numbers += FormatDouble(a.doubles[size_t(i)]);
        }
        break;
      case NUVSpecAttrType::String:
        // Each string gets an element of its own, so empty strings and spaces inside a string
        // survive, which a space-separated list could not offer.
        for (int i = 0; i < n; ++i)
          e.append_child("v").append_attribute("x") =
              EncodeText(a.strings[size_t(i)].str()).c_str();
        break;
      case NUVSpecAttrType::Link:
        for (int i = 0; i < n; ++i) WriteLink(e, a.links[size_t(i)]);
        break;
    }
    int written = 0;
    // Counted from the tree because WriteLink may have dropped some: three links with one unsaved
    // give a count of 2, and Reader insists on an exact match.
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) ++written;
    if (a.Type() == NUVSpecAttrType::Integer || a.Type() == NUVSpecAttrType::Double) {
      // Numbers have no child elements, so their count is n. The integers 3 and 5 give v "3 5" and
      // c 2.
      written = n;
      if (n) e.append_attribute("v") = numbers.c_str();
    }
    e.append_attribute("c") = written;
  }

  void WriteObject(pugi::xml_node parent, NUVSpecObjectImpl* o) {
    NUVSpecContainerImpl* c = o->AsContainer();
    pugi::xml_node e = parent.append_child(c ? "container" : "feature");
    e.append_attribute("id") = o->Id();
    e.append_attribute("type") = EncodeText(o->IsA()).c_str();
    e.append_attribute("name") = EncodeText(o->Name().str()).c_str();
    if (!c) {
      e.append_attribute("startUp") = EncodeText(o->StartUp()).c_str();
      e.append_attribute("catalog") = EncodeText(o->Catalog()).c_str();
      // Left out when empty; Reader treats it as optional and reads a missing one as empty.
      if (!o->ClientId().empty())
        e.append_attribute("clientId") = EncodeText(o->ClientId()).c_str();
    }
    for (NUVSpecAttribute& a : o->Attributes()) WriteAttribute(e, a);
    // Members nest inside their container's element. Reader accepts containers directly under the
    // root and features inside a container.
    if (c)
      for (const auto& m : c->Members()) WriteObject(e, m.get());
  }
};

// ---- Reading
// --------------------------------------------------------------------------------------

struct NUVDocumentStore::Reader {
  std::string error;
  // Plain pointers without ownership; the containers of the document being built keep the objects
  // alive.
  std::map<int, NUVSpecObjectImpl*> byId;
  std::vector<PendingLinks> pending;
  std::vector<LinkRef> roots;
  // Must be set before the first call of Object, which refuses any identifier that is not below
  // it.
  int nextId = 0;
  std::string where;

  // Keeps only the first error, the one nearest the cause, prefixed with the object being read.
  // Returning false lets callers fail in one expression.
  bool Fail(const std::string& why) {
    if (error.empty()) error = where.empty() ? why : where + ": " + why;
    return false;
  }

  // A missing attribute is an error only when required; otherwise out is emptied. An attribute
  // that is present but empty is accepted either way.
  bool Text(const pugi::xml_node& e, const char* attr, std::string& out, bool required) {
    pugi::xml_attribute a = e.attribute(attr);
    if (!a) {
      out.clear();
      return required ? Fail(std::string("missing ") + attr) : true;
    }
    if (!DecodeText(a.value(), out)) return Fail(std::string("bad text in ") + attr);
    return true;
  }

  // A missing attribute reads as an empty text, which ParseInt refuses, so absent and malformed
  // values share one message.
  bool Int(const pugi::xml_node& e, const char* attr, long long lo, long long hi, long long& v) {
    if (!ParseInt(e.attribute(attr).value(), lo, hi, v))
      return Fail(std::string("bad or missing ") + attr + " '" + e.attribute(attr).value() + "'");
    return true;
  }

  bool Link(const pugi::xml_node& l, LinkRef& r) {
    if (std::strcmp(l.name(), "l") != 0) return Fail(std::string("unexpected <") + l.name() + ">");
    // A domain settles the kind, and any ref beside it is ignored. Without one, ref is required,
    // and doc makes it a link to another document.
    if (l.attribute("domain")) {
      r.kind = LinkRef::Domain;
      return Text(l, "domain", r.domain, true) && Text(l, "key", r.key, true);
    }
    long long ref;
    if (!Int(l, "ref", 1, INT_MAX, ref)) return false;
    r.ref = int(ref);
    if (l.attribute("doc")) {
      r.kind = LinkRef::OtherDocument;
      return Text(l, "doc", r.doc, true);
    }
    return true;
  }

  bool Attribute(const pugi::xml_node& e, NUVSpecObjectImpl* o) {
    if (std::strcmp(e.name(), "a") != 0) return Fail(std::string("unexpected <") + e.name() + ">");
    std::string name;
    if (!Text(e, "n", name, true)) return false;
    NUVSpecAttrType type;
    if (!TypeFromName(e.attribute("t").value(), type))
      return Fail("attribute " + name + ": bad type '" + e.attribute("t").value() + "'");
    long long list, count;
    if (!Int(e, "list", 0, 1, list) || !Int(e, "c", 0, INT_MAX, count)) return false;
    // A scalar holds no value or one; this is tested before the attribute is added to the object.
    if (!list && count > 1)
      return Fail("scalar attribute " + name + " holds " + std::to_string(count));
    const NUVSpecAttrKey* key =
        NUVSpecAttrKey::Intern(o->StartUp().c_str(), name.c_str(), type, list != 0);
    NUVSpecAttribute* a = o->AddAttribute(key);
    if (!a) return Fail("attribute " + name + " twice");
    // Attributes are only appended after this one is complete: a stays valid.
    size_t index = size_t(a - o->Attributes().data());
    long long seen = 0;
    PendingLinks links{o, index, {}};
    if (type == NUVSpecAttrType::Integer || type == NUVSpecAttrType::Double) {
      // Numbers: one space-separated list in the element's v.
      if (e.first_child()) return Fail("attribute " + name + ": unexpected content");
      const std::string all = e.attribute("v").value();
      // With no space at either end and no double space, every piece cut out below is non-empty.
      if (!all.empty() &&
          (all.front() == ' ' || all.back() == ' ' || all.find("  ") != std::string::npos))
        return Fail("attribute " + name + ": bad separator");
      size_t from = 0;
      while (from < all.size()) {
        size_t to = all.find(' ', from);
        if (to == std::string::npos) to = all.size();
        const std::string x = all.substr(from, to - from);
        // Steps over the space. For "3 5", from goes 0, 2, 4, and 4 is past the end, which stops
        // the loop.
        from = to + 1;
        ++seen;
        // Stops at the first value too many, so no more than the announced number is stored; the
        // comparison after the loops reports the mismatch.
        if (seen > count) break;
        if (type == NUVSpecAttrType::Integer) {
          long long iv;
          if (!ParseInt(x.c_str(), INT_MIN, INT_MAX, iv))
            return Fail("attribute " + name + ": bad integer '" + x + "'");
          a->ints.push_back(int(iv));
        } else {
          double dv;
          if (!ParseDouble(x.c_str(), dv))
            return Fail("attribute " + name + ": bad number '" + x + "'");
          a->doubles.push_back(dv);
        }
      }
    }
    // Handles strings and links; numeric attributes have been refused above if they have children.
    for (const pugi::xml_node& v : e.children()) {
      if (v.type() != pugi::node_element) return Fail("attribute " + name + ": stray text");
      ++seen;
      if (seen > count) break;
      if (type == NUVSpecAttrType::Link) {
        LinkRef r;
        if (!Link(v, r)) return false;
        // Only the reference is noted, since the target may stand later in the file.
        links.refs.push_back(r);
        continue;
      }
      if (std::strcmp(v.name(), "v") != 0)
        return Fail(std::string("unexpected <") + v.name() + ">");
      std::string s;
      if (!DecodeText(v.attribute("x").value(), s)) return Fail("attribute " + name + ": bad text");
      a->strings.emplace_back(s);
    }
    if (seen != count)
      return Fail("attribute " + name + " announces " + std::to_string(count) +
                  " values and holds " + std::to_string(seen));
    // For a scalar link this is provisional: Read sets it again once it knows whether the target
    // was found.
    if (!list) a->valuated = count == 1;
    if (type == NUVSpecAttrType::Link && !links.refs.empty()) pending.push_back(std::move(links));
    return true;
  }

  // Builds one object with its attributes and, for a container, its features by recursion. The
  // result is borrowed, and null means that the error is set.
  NUVSpecObjectImpl* Object(const pugi::xml_node& e, NUVSpecContainerImpl* parent,
                            bool asContainer) {
    long long id;
    where.clear();
    if (!Int(e, "id", 1, INT_MAX, id)) return nullptr;
    where = std::string("object ") + std::to_string(id);
    // Identifiers must lie below the document's counter, so one handed out from that counter later
    // cannot repeat one from the file.
    if (id >= nextId) return Fail("identifier beyond nextId"), nullptr;
    if (byId.count(int(id))) return Fail("identifier used twice"), nullptr;
    std::string type, name, startUp, catalog, clientId;
    if (!Text(e, "type", type, true) || !Text(e, "name", name, true)) return nullptr;
    if (type.empty()) return Fail("empty type"), nullptr;
    NUVSpecObjectImpl* o;
    if (asContainer) {
      o = new NUVSpecContainerImpl(type.c_str(), NUVUnicodeString(name));
    } else {
      if (!Text(e, "startUp", startUp, true) || !Text(e, "catalog", catalog, true) ||
          !Text(e, "clientId", clientId, false))
        return nullptr;
      o = new NUVSpecObjectImpl(type.c_str(), startUp.c_str(), catalog.c_str());
      o->name_ = NUVUnicodeString(name);
      o->SetClientId(clientId.c_str());
    }
    // The identifier from the file is kept because links refer to objects by it.
    o->id_ = int(id);
    parent->Adopt(o);
    // Drops the reference from creation; the parent now owns the object, so a later error return
    // need not free it.
    o->Release();
    byId[int(id)] = o;
    // where is set again for each child, because a nested Object call leaves it naming the member.
    for (const pugi::xml_node& c : e.children()) {
      if (c.type() != pugi::node_element) return Fail("stray text"), nullptr;
      where = std::string("object ") + std::to_string(id);
      if (std::strcmp(c.name(), "a") == 0) {
        if (!Attribute(c, o)) return nullptr;
      } else if (asContainer && std::strcmp(c.name(), "feature") == 0) {
        if (!Object(c, o->AsContainer(), false)) return nullptr;
      } else {
        return Fail(std::string("unexpected <") + c.name() + ">"), nullptr;
      }
    }
    return o;
  }

  // Null has two meanings: with the error set the document is damaged, without it the link is
  // merely lost. Callers therefore test the error and not the pointer.
  NUVBaseUnknown* Resolve(const LinkRef& r, NUVDocument* doc, NUVBaseUnknown_var& hold) {
    switch (r.kind) {
      case LinkRef::Local: {
        auto it = byId.find(r.ref);
        if (it == byId.end())
          return Fail("link to unknown object " + std::to_string(r.ref)), nullptr;
        return static_cast<NUVBaseUnknown*>(it->second);
      }
      case LinkRef::OtherDocument: {
        // Display names may repeat, so the search goes on to the next document of that name when
        // the identifier is not found in this one.
        for (NUVDocument* d : NUVSpecOpenDocuments()) {
          if (d->displayName().str() != r.doc) continue;
          NUVSpecObjectImpl* found = nullptr;
          NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) {
            if (o->Id() == r.ref) found = o;
          });
          if (found) return static_cast<NUVBaseUnknown*>(found);
        }
        return nullptr;  // that document is not open: the link is lost, not damaged
      }
      case LinkRef::Domain: {
        NUVBaseUnknown* o = NUVSpecResolveLink(r.domain.c_str(), doc, r.key.c_str());
        // The reference obtained from the lookup passes to the caller's holder, which must last
        // until the target has been stored.
        hold = NUVBaseUnknown_var::Adopt(o);
        return o ? o->GetImpl() : nullptr;
      }
    }
    return nullptr;
  }
};

std::string NUVDocumentStore::Write(NUVDocument* document, int& skipped) {
  Writer w{document};
  pugi::xml_document x;
  pugi::xml_node root = x.append_child("nuvdoc");
  root.append_attribute("format") = kFormat;
  root.append_attribute("type") = EncodeText(document->GetType()).c_str();
  root.append_attribute("name") = EncodeText(document->GetDocId()->GetName().str()).c_str();
  // The compound has no element of its own: its identifier goes on the root, and its members
  // become children of the root.
  auto* compound = document->compound_;
  root.append_attribute("compound") = compound->Id();
  root.append_attribute("nextId") = document->nextId_;
  for (const auto& f : document->nativeFormats_)
    root.append_child("nativeFormat").append_attribute("name") = EncodeText(f).c_str();
  pugi::xml_node roots = root.append_child("roots");
  for (const auto& r : document->roots_) w.WriteLink(roots, r);
  // Counted after writing, for the same reason as in WriteAttribute: some roots may have been
  // dropped.
  int nroots = 0;
  for (pugi::xml_node c = roots.first_child(); c; c = c.next_sibling()) ++nroots;
  roots.append_attribute("c") = nroots;
  for (const auto& m : compound->Members()) w.WriteObject(root, m.get());
  // The sum comes last. Anything added to the tree after it, apart from the sum itself, would make
  // Read refuse the file.
  uint32_t crc = 0;
  TreeSum(root, crc);  // the writer's tree is never deeper than the format
  char sum[16];
  // Eight lower-case digits with leading zeros, such as 00001a2b; Read compares the text and not
  // the number.
  std::snprintf(sum, sizeof sum, "%08x", crc);
  root.append_attribute("crc32") = sum;
  StringWriter out;
  x.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
  skipped = w.skipped;
  return out.out;
}

// On success the caller receives a reference and the path is set, but the document is not yet in
// the open list. On failure the result is null and error says why.
NUVDocument* NUVDocumentStore::Read(const std::string& text, const std::string& path,
                                    std::string& error) {
  pugi::xml_document x;
  pugi::xml_parse_result parsed =
      x.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = path + ": damaged document (" + parsed.description() + " at byte " +
            std::to_string(parsed.offset) + ")";
    return nullptr;
  }
  pugi::xml_node root = x.document_element();
  // A second node after the root is refused as well.
  if (!root || std::strcmp(root.name(), "nuvdoc") != 0 || root.next_sibling()) {
    error = path + ": not a document of this host";
    return nullptr;
  }
  if (std::strcmp(root.attribute("format").value(), kFormat) != 0) {
    error = path + ": unknown document format '" + root.attribute("format").value() + "'";
    return nullptr;
  }
  uint32_t crc = 0;
  // The depth test comes before Reader, whose Object function calls itself for nested elements.
  if (!TreeSum(root, crc)) {
    error = path + ": damaged document (elements nested deeper than " + std::to_string(kMaxDepth) +
            " levels)";
    return nullptr;
  }
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08x", crc);
  // A missing sum reads as an empty text and fails here too.
  if (std::strcmp(root.attribute("crc32").value(), sum) != 0) {
    error = path + ": damaged document (its integrity sum does not match)";
    return nullptr;
  }
  Reader r;
  std::string type, name;
  long long compoundId, nextId;
  // The counter starts at 2 because the compound takes at least 1 and must lie below it. An empty
  // type is the one failure here that sets no error text of its own.
  if (!r.Text(root, "type", type, true) || !r.Text(root, "name", name, true) ||
      !r.Int(root, "compound", 1, INT_MAX, compoundId) ||
      !r.Int(root, "nextId", 2, INT_MAX, nextId) || type.empty()) {
    error = path + ": damaged document (" + (r.error.empty() ? "empty type" : r.error) + ")";
    return nullptr;
  }
  r.nextId = int(nextId);
  NUVDocument* doc = new NUVDocument(type.c_str(), NUVUnicodeString(name));
  // Owns the new document, so each early return releases it; Detach hands it to the caller at the
  // end.
  NUVVar<NUVDocument> hold = NUVVar<NUVDocument>::Adopt(doc);
  // The list in the file replaces whatever formats the constructor bound.
  doc->nativeFormats_.clear();
  doc->compound_->id_ = int(compoundId);
  if (compoundId >= nextId) r.Fail("compound identifier beyond nextId");
  // Lets links point to the compound, and makes an object that reuses its identifier fail as a
  // duplicate.
  r.byId[int(compoundId)] = doc->compound_;
  bool ok = r.error.empty();
  for (const pugi::xml_node& c : root.children()) {
    if (!ok) break;
    r.where.clear();
    if (c.type() != pugi::node_element) {
      ok = r.Fail("stray text");
    } else if (std::strcmp(c.name(), "nativeFormat") == 0) {
      std::string f;
      ok = r.Text(c, "name", f, true);
      if (ok && !doc->IsNativeFormatBound(f.c_str())) doc->nativeFormats_.push_back(f);
    } else if (std::strcmp(c.name(), "roots") == 0) {
      long long count, seen = 0;
      ok = r.Int(c, "c", 0, INT_MAX, count);
      for (const pugi::xml_node& l : c.children()) {
        if (!ok) break;
        LinkRef ref;
        ok = l.type() == pugi::node_element ? r.Link(l, ref) : r.Fail("stray text");
        r.roots.push_back(ref);
        ++seen;
      }
      if (ok && seen != count) ok = r.Fail("roots announce " + std::to_string(count));
    } else if (std::strcmp(c.name(), "container") == 0) {
      ok = r.Object(c, doc->compound_, true) != nullptr;
    } else {
      ok = r.Fail(std::string("unexpected <") + c.name() + ">");
    }
  }
  r.where.clear();
  // The stored counter is kept even when it is well above the highest identifier read.
  doc->nextId_ = r.nextId;
  // Links, once every object exists; a list keeps the order of the entries that resolve.
  for (auto& p : r.pending) {
    if (!ok) break;
    std::vector<NUVBaseUnknown_var> links;
    for (const LinkRef& ref : p.refs) {
      NUVBaseUnknown_var keep;
      NUVBaseUnknown* target = r.Resolve(ref, doc, keep);
      if (!r.error.empty()) {
        ok = false;
        break;
      }
      if (target) links.emplace_back(target);
    }
    // Looked up by index only now, when no more attributes are being added and the address stays
    // valid.
    NUVSpecAttribute& a = p.object->Attributes()[p.attribute];
    a.links.swap(links);
    // A scalar whose target is lost becomes unset; a list stays valid with fewer entries.
    if (!a.IsList()) a.valuated = !a.links.empty();
  }
  for (const LinkRef& ref : r.roots) {
    if (!ok) break;
    NUVBaseUnknown_var keep;
    NUVBaseUnknown* target = r.Resolve(ref, doc, keep);
    if (!r.error.empty())
      ok = false;
    else if (target)
      doc->roots_.emplace_back(target);
  }
  // The half-built document is closed before hold gives up its reference, and the caller gets
  // nothing of it.
  if (!ok) {
    error = path + ": damaged document (" + r.error + ")";
    doc->Close();
    return nullptr;
  }
  doc->path_ = path;
  return hold.Detach();
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds the
// old content or the new, not a mixture. The same directory is needed because a rename cannot
// cross file systems. On failure the temporary file is removed and the old file stays.
bool NUVWriteFileAtomically(const std::string& path, const std::string& data, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  size_t slash = path.rfind('/');
  // "a/b" gives directory "a", "b" gives ".", and "/b" gives "/". A path that ends in a slash has
  // no base name and is refused.
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    error = path + ": no file name";
    return false;
  }
  std::string tmpl = dir + "/." + base + ".XXXXXX";
  // mkstemp writes the chosen name into its argument, so it needs a modifiable buffer with a
  // terminator.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // The file is created with access for its owner only; the mode is widened to 0644 below.
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = path + ": cannot create a file in " + dir + " (" + std::strerror(errno) + ")";
    return false;
  }
  auto fail = [&](const char* what) {
    // errno is read before close and unlink, which may change it.
    error = path + ": " + what + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    ::unlink(name.data());
    return false;
  };
  ::fchmod(fd, 0644);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal may interrupt the call before anything is written; the same part is then tried
    // again. A short write just advances done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write failed");
    done += size_t(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail("sync failed");
  int rc = ::close(fd);
  // Cleared before the result is tested, so fail does not close the descriptor a second time.
  fd = -1;
  if (rc != 0) return fail("close failed");
  if (::rename(name.data(), path.c_str()) != 0) return fail("cannot replace the file");
  // Syncing the directory makes the rename itself durable. Its outcome is not reported, since the
  // new file is already in place.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}
