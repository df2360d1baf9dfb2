/*
 * Holds XML as a plain tree of elements and converts it from and to text through pugixml. Reading
 * goes from ParseFile to Parse to Convert, with limits on bytes, depth and element count, and the
 * caller's root is assigned only after the whole tree has been converted. Writing goes from
 * WriteFile to GetXml to Build. The number functions at the end are strict: the whole text must be
 * one number, or a blank-separated list of them, and outputs change only on success.
 */
#include "NUVLightXml.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "NUVFileServices.h"

// Looks at direct children only and gives the first of that name. The name must not be null, since
// it is compared as a string.
const NUVLightXmlElementItf* NUVLightXmlElementItf::FindChild(const char* name) const {
  for (std::size_t i = 0; i < GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = GetChild(i);
    if (c && c->GetName() == name) return c;
  }
  return nullptr;
}

// Copies the whole subtree, because each element owns its children alone.
NUVLightXmlElement::NUVLightXmlElement(const NUVLightXmlElement& other)
    : name_(other.name_), attrs_(other.attrs_), text_(other.text_) {
  for (const auto& c : other.children_)
    children_.push_back(std::make_unique<NUVLightXmlElement>(*c));
}

NUVLightXmlElement& NUVLightXmlElement::operator=(const NUVLightXmlElement& other) {
  if (this != &other) {
    // The copy is complete before anything is replaced, so an element can be assigned from one of
    // its own descendants, which the move of children_ destroys.
    NUVLightXmlElement copy(other);
    name_ = std::move(copy.name_);
    attrs_ = std::move(copy.attrs_);
    children_ = std::move(copy.children_);
    text_ = std::move(copy.text_);
  }
  return *this;
}

bool NUVLightXmlElement::GetAttribute(const char* name, std::string& value) const {
  if (!name) return false;
  for (const auto& a : attrs_)
    if (a.first == name) {
      value = a.second;
      return true;
    }
  return false;
}

void NUVLightXmlElement::SetAttribute(const std::string& name, const std::string& value) {
  // Replacing in place keeps each name single and the attributes in their first order.
  for (auto& a : attrs_)
    if (a.first == name) {
      a.second = value;
      return;
    }
  attrs_.emplace_back(name, value);
}

const NUVLightXmlElementItf* NUVLightXmlElement::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

NUVLightXmlElement* NUVLightXmlElement::GetChildElement(std::size_t index) {
  return index < children_.size() ? children_[index].get() : nullptr;
}

NUVLightXmlElement* NUVLightXmlElement::AddChild(const std::string& name) {
  children_.push_back(std::make_unique<NUVLightXmlElement>(name));
  // Children are separate heap objects, so this pointer stays valid when more are added, until the
  // child itself is removed.
  return children_.back().get();
}

NUVLightXmlElement* NUVLightXmlElement::AddChild(std::unique_ptr<NUVLightXmlElement> child) {
  if (!child) return nullptr;
  children_.push_back(std::move(child));
  return children_.back().get();
}

void NUVLightXmlElement::Clear() {
  name_.clear();
  attrs_.clear();
  children_.clear();
  text_.clear();
}

namespace {

// Copies a pugixml element into the tree; false beyond the limits.
bool Convert(const pugi::xml_node& from, NUVLightXmlElement& to, int depth, std::size_t& count,
             std::string& error) {
  // The document element has depth 1, so an element at depth kMaxDepth is still accepted. The
  // limit also bounds this recursion.
  if (depth > NUVLightXmlParser::kMaxDepth) {
    error = "elements nested deeper than " + std::to_string(NUVLightXmlParser::kMaxDepth);
    return false;
  }
  // One counter is passed by reference through the whole recursion, so the limit holds for the
  // tree and not for each parent.
  if (++count > NUVLightXmlParser::kMaxElements) {
    error = "more than " + std::to_string(NUVLightXmlParser::kMaxElements) + " elements";
    return false;
  }
  to.SetName(from.name());
  for (const pugi::xml_attribute& a : from.attributes()) {
    std::string seen;
    // pugixml does not reject a repeated attribute, and SetAttribute would silently keep the last
    // value.
    if (to.GetAttribute(a.name(), seen)) {
      error = std::string("attribute \"") + a.name() + "\" given twice";
      return false;
    }
    to.SetAttribute(a.name(), a.value());
  }
  // Text pieces are joined and their place among the children is lost: "a<b/>c" gives the text
  // "ac" and one child b.
  std::string text;
  for (const pugi::xml_node& c : from.children()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      text += c.value();
    } else if (c.type() == pugi::node_element) {
      // The child starts without a name; the nested call sets it. After a refusal the tree is left
      // partly filled, and Parse drops it.
      if (!Convert(c, *to.AddChild(std::string()), depth + 1, count, error)) return false;
    }
  }
  to.SetText(std::move(text));
  return true;
}

void Build(const NUVLightXmlElementItf& from, pugi::xml_node to) {
  // Attributes can be listed only on the concrete class; another implementation of the interface
  // is written without them.
  if (const auto* e = dynamic_cast<const NUVLightXmlElement*>(&from)) {
    for (const auto& a : e->GetAttributes())
      to.append_attribute(a.first.c_str()) = a.second.c_str();
  }
  if (!from.GetText().empty()) to.append_child(pugi::node_pcdata).set_value(from.GetText().c_str());
  for (std::size_t i = 0; i < from.GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = from.GetChild(i);
    // A pugixml node is a light handle, so passing it by value still writes into the same
    // document.
    if (c) Build(*c, to.append_child(c->GetName().c_str()));
  }
}

}  // namespace

bool NUVLightXmlParser::Parse(const std::string& text, NUVLightXmlElement& root,
                              std::string& error) {
  if (text.size() > kMaxTextBytes) {
    error = "more than " + std::to_string(kMaxTextBytes) + " bytes";
    return false;
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result r =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    error = std::string("not well-formed XML at byte ") + std::to_string(r.offset) + " (" +
            r.description() + ")";
    return false;
  }
  pugi::xml_node element;
  int elements = 0;
  // pugixml accepts several elements at the top level, so they are counted here: "<a/><b/>" gives
  // 2 and is refused.
  for (const pugi::xml_node& c : doc.children())
    if (c.type() == pugi::node_element) {
      element = c;
      ++elements;
    }
  if (elements != 1) {
    error = elements == 0 ? "no document element" : "more than one document element";
    return false;
  }
  NUVLightXmlElement tree;
  std::size_t count = 0;
  if (!Convert(element, tree, 1, count, error)) return false;
  root = std::move(tree);
  return true;
}

bool NUVLightXmlParser::ParseFile(const std::string& path, NUVLightXmlElement& root,
                                  std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Checked before opening, since opening a pipe could block. A link to a regular file passes,
  // because stat follows links.
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return false;
  }
  // Keeps a huge file from being read into memory; Parse checks the size again on the bytes really
  // read.
  if (std::size_t(st.st_size) > kMaxTextBytes) {
    error = path + ": larger than " + std::to_string(kMaxTextBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file gets past this point with an empty text, and Parse refuses it.
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  std::string why;
  if (!Parse(text.str(), root, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

std::string NUVLightXmlParser::GetXml(const NUVLightXmlElementItf& element) {
  pugi::xml_document doc;
  Build(element, doc.append_child(element.GetName().c_str()));
  std::ostringstream out;
  // Adds an XML declaration and indents by two spaces. The indentation is blank-only text, which
  // the default options in Parse skip on reading.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool NUVLightXmlParser::WriteFile(const NUVLightXmlElementItf& element, const std::string& path,
                                  std::string& error) {
  struct stat st {};
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  // A failed stat is no refusal, because the file normally does not exist yet; other path errors
  // are left to the write.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = path + ": exists and is not a regular file";
    return false;
  }
  return NUVWriteFileAtomically(path, GetXml(element), error);
}

namespace nuv::lightxml {

namespace {
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
std::string Quote(const std::string& t) {
  return "\"" + (t.size() > 40 ? t.substr(0, 40) + "..." : t) + "\"";
}
}  // namespace

bool ParseInt(const std::string& text, long long lo, long long hi, long long& value,
              std::string& error) {
  // strtoll would skip leading blanks by itself, so they are refused first.
  if (text.empty() || IsBlank(text.front()) || IsBlank(text.back())) {
    error = "integer expected, not " + Quote(text);
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // A text without digits, such as "-", leaves end at its first character and fails here, as does
  // "12x" at the x. A value too large for long long sets errno and gets this message too, not the
  // range message below.
  if (errno != 0 || !end || *end != '\0') {
    error = "integer expected, not " + Quote(text);
    return false;
  }
  if (v < lo || v > hi) {
    error = "integer " + text + " outside " + std::to_string(lo) + ".." + std::to_string(hi);
    return false;
  }
  value = v;
  return true;
}

bool ParseDouble(const std::string& text, double& value, std::string& error) {
  if (text.empty() || IsBlank(text.front()) || IsBlank(text.back())) {
    error = "number expected, not " + Quote(text);
    return false;
  }
  // Digits, sign, point and exponent only: no "nan", "inf" or hexadecimal forms.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
      error = "number expected, not " + Quote(text);
      return false;
    }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The character filter still lets forms like "1-2" or "1e" through; strtod stops after the 1, so
  // the rest is caught here. errno is not tested, because it may also report an underflow such as
  // 1e-400.
  if (!end || *end != '\0' || end == text.c_str()) {
    error = "number expected, not " + Quote(text);
    return false;
  }
  // Underflow (a subnormal or zero) is a value; overflow is not.
  if (!std::isfinite(v)) {
    error = "number " + Quote(text) + " out of range";
    return false;
  }
  value = v;
  return true;
}

namespace {
// Calls each for every blank-separated item: " 1  2 " gives "1", then "2". An empty or blank text
// gives no call and returns true. The count is tested before the call, so an item beyond maxCount
// is never parsed. When each refuses an item, it must have set error itself.
template <typename F>
bool Split(const std::string& text, std::size_t maxCount, F&& each, std::string& error) {
  std::size_t i = 0, n = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !IsBlank(text[j])) ++j;
    if (++n > maxCount) {
      error = "more than " + std::to_string(maxCount) + " values";
      return false;
    }
    if (!each(text.substr(i, j - i))) return false;
    i = j;
  }
  return true;
}
}  // namespace

bool ParseDoubles(const std::string& text, std::size_t maxCount, std::vector<double>& values,
                  std::string& error) {
  // Collected apart, so values stays as it was when a later item fails. An empty list is a
  // success; a caller that needs a certain count must check it.
  std::vector<double> out;
  if (!Split(
          text, maxCount,
          [&](const std::string& item) {
            double v = 0;
            if (!ParseDouble(item, v, error)) return false;
            out.push_back(v);
            return true;
          },
          error))
    return false;
  values = std::move(out);
  return true;
}

bool ParseInts(const std::string& text, std::size_t maxCount, long long lo, long long hi,
               std::vector<long long>& values, std::string& error) {
  std::vector<long long> out;
  if (!Split(
          text, maxCount,
          [&](const std::string& item) {
            long long v = 0;
            // The range holds for each item: "1 2 300" with 0..255 fails at 300, and values keeps
            // its old content.
            if (!ParseInt(item, lo, hi, v, error)) return false;
            out.push_back(v);
            return true;
          },
          error))
    return false;
  values = std::move(out);
  return true;
}

std::string FormatDouble(double value) {
  char buf[40];
  // Takes the first precision that reads back as the same double, and 17 digits are enough for any
  // finite one. 0.1 is done at 15 as "0.1"; the sum 0.1 + 0.2 reads "0.3" at 15 and 16, which is
  // another double, and ends as "0.30000000000000004". Values that are not finite give texts that
  // ParseDouble refuses, so they must be kept out before.
  for (int precision : {15, 16, 17}) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

}  // namespace nuv::lightxml
