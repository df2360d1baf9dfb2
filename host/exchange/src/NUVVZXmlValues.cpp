// Named values, encoded first-generation data, placements and visual properties as elements.
#include <cmath>
#include <set>

#include "NUVVZXmlServices.h"

namespace {

// Upper limit for the count attribute of a list when it is read. It also holds where a caller of
// the list readers allows a larger maxCount.
constexpr std::size_t kMaxListCount = 1024;

// Turns down infinities and NaN; an empty list passes.
bool Finite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Puts a single blank between the numbers and none at the ends; an empty list gives an empty text.
std::string Join(const std::vector<double>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ' ';
    text += nuv::lightxml::FormatDouble(values[i]);
  }
  return text;
}

// Appends one value child in the form that FindValue and the readers look for. The count attribute
// belongs to the list types alone; single integers and placements have a fixed size and go without
// it.
NUVLightXmlElement* AddValue(NUVLightXmlElement* element, const char* name, const char* type,
                             std::size_t count, bool withCount, std::string text) {
  NUVLightXmlElement* v = element->AddChild("value");
  v->SetAttribute("name", name ? name : "");
  v->SetAttribute("type", type);
  if (withCount) v->SetAttribute("count", std::to_string(count));
  v->SetText(std::move(text));
  return v;
}

// The order must stay the same as in AxisFrom: the three directions take places 0 to 8 and the
// origin 9 to 11. A change here alone would make the files unreadable or misplace the frame.
std::vector<double> AxisNumbers(const NUVMathAxis& axis) {
  const NUVMathPoint o = axis.GetOrigin();
  const NUVMathVector u = axis.GetFirstDirection(), v = axis.GetSecondDirection(),
                      w = axis.GetThirdDirection();
  return {u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z, o.x, o.y, o.z};
}

// The twelve numbers of a frame: first, second and third direction, origin.
bool AxisFrom(const std::vector<double>& n, NUVMathAxis& axis, std::string& error) {
  // The axis is assigned in the last step, after all tests, so a refused placement leaves the
  // caller's axis as it was.
  if (n.size() != 12) {
    error = "a placement needs 12 numbers, not " + std::to_string(n.size());
    return false;
  }
  const NUVMathVector u(n[0], n[1], n[2]), v(n[3], n[4], n[5]), w(n[6], n[7], n[8]);
  const NUVMathPoint o(n[9], n[10], n[11]);
  // The first figure is the tolerance for lengths and right angles, the second the largest origin
  // coordinate. A direction of length 1.0000005 passes, one of length 1.000002 is refused.
  constexpr double kTol = 1e-6, kFar = 1e12;
  for (const NUVMathVector* d : {&u, &v, &w})
    if (std::abs(d->Norm() - 1.0) > kTol) {
      error = "a placement direction is not of unit length";
      return false;
    }
  // For directions of unit length the dot product is the cosine of the angle between them, which
  // is why the length test has to come first.
  if (std::abs(u.Dot(v)) > kTol || std::abs(u.Dot(w)) > kTol || std::abs(v.Dot(w)) > kTol) {
    error = "the placement directions are not perpendicular";
    return false;
  }
  // After the tests above this product is close to 1 or to -1, so its sign is enough. With first
  // direction 1 0 0 and second 0 1 0 the cross product is 0 0 1; a third direction of 0 0 -1 gives
  // -1 and is refused.
  if (u.Cross(v).Dot(w) < 0) {
    error = "the placement frame is left-handed";
    return false;
  }
  if (std::abs(o.x) > kFar || std::abs(o.y) > kFar || std::abs(o.z) > kFar) {
    error = "the placement origin is farther than 1e12 mm";
    return false;
  }
  axis = NUVMathAxis(o, u, v, w);
  return true;
}

// Finds the first value child with the name; later ones of the same name are not seen.
// Ph2_Unstream_CheckNamedValues refuses such repeats, so after that check the match is the only
// one.
const NUVLightXmlElementItf* FindValue(const NUVLightXmlElementItf* element, const char* name) {
  if (!element || !name) return nullptr;
  for (std::size_t i = 0; i < element->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* v = element->GetChild(i);
    if (v && v->GetName() == "value" && v->GetAttributeOr("name", "") == name) return v;
  }
  return nullptr;
}

// The count attribute of a list value equals its number of values, at most kMaxListCount.
bool CheckCount(const NUVLightXmlElementItf* v, std::size_t have, std::string& error) {
  long long count = 0;
  std::string why;
  if (!nuv::lightxml::ParseInt(v->GetAttributeOr("count", ""), 0, kMaxListCount, count, why)) {
    error = "count: " + why;
    return false;
  }
  // Catches a list that was cut or edited by hand: a count of 3 with the text 4 5 gives the
  // message count 3 but 2 values. The caller adds the name of the value.
  if (std::size_t(count) != have) {
    error = "count " + std::to_string(count) + " but " + std::to_string(have) + " values";
    return false;
  }
  return true;
}

// Puts the name of the value in front of a reason, so that the lower helpers can report without
// knowing which value they work on.
std::string Named(const char* name, const std::string& why) {
  return std::string("value \"") + (name ? name : "") + "\": " + why;
}

}  // namespace

// ---- Writing ------------------------------------------------------------------------------------

HRESULT NUVOrvVZXMLServicesStream::Ph2_Stream_CreateIntegerListNode(NUVIVZXmlExportManager*,
                                                                    NUVLightXmlElement* element,
                                                                    const std::vector<int>& values,
                                                                    const char* name) {
  if (!element || !name) return E_INVALIDARG;
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ' ';
    text += std::to_string(values[i]);
  }
  // The values 4 and 5 become type integer-list, count 2 and text 4 5. An empty list is written as
  // well, with count 0 and no text, and so differs from a value that is absent.
  AddValue(element, name, "integer-list", values.size(), true, text);
  return S_OK;
}

HRESULT NUVOrvVZXMLServicesStream::Ph2_Stream_CreateDoubleListNode(
    NUVIVZXmlExportManager*, NUVLightXmlElement* element, const std::vector<double>& values,
    const char* name) {
  // The numbers are tested before the child is added, so a refused list leaves no half-written
  // value in the element.
  if (!element || !name || !Finite(values)) return E_INVALIDARG;
  AddValue(element, name, "double-list", values.size(), true, Join(values));
  return S_OK;
}

// Written without a count, as the reader for this type takes exactly one number from the text.
HRESULT NUVOrvVZXMLServicesStream::Ph2_Stream_CreateIntegerNode(NUVIVZXmlExportManager*,
                                                                NUVLightXmlElement* element,
                                                                int value, const char* name) {
  if (!element || !name) return E_INVALIDARG;
  AddValue(element, name, "integer", 1, false, std::to_string(value));
  return S_OK;
}

// Writes the twelve numbers of the frame after testing that they are finite. Unit length, right
// angles and handedness are tested on reading, in AxisFrom.
HRESULT NUVOrvVZXMLServicesStream::Ph2_Stream_CreatePlanePositionNode(NUVIVZXmlExportManager*,
                                                                      NUVLightXmlElement* element,
                                                                      const NUVMathAxis& axis,
                                                                      const char* name) {
  const std::vector<double> n = AxisNumbers(axis);
  if (!element || !name || !Finite(n)) return E_INVALIDARG;
  AddValue(element, name, "axis", 12, false, Join(n));
  return S_OK;
}

// ---- Reading ------------------------------------------------------------------------------------

HRESULT NUVOrvVZXMLServicesUnstream::Ph2_Unstream_GetIntegerList(
    const NUVLightXmlElementItf* element, const char* name, std::size_t maxCount, long long lo,
    long long hi, std::vector<long long>& values, std::string& error) {
  const NUVLightXmlElementItf* v = FindValue(element, name);
  // S_FALSE says that the value is absent. It is a success code, so FAILED does not catch it:
  // compare with S_OK to learn whether something was read. The caller's values stay as they were
  // and can serve as defaults.
  if (!v) return S_FALSE;
  if (v->GetAttributeOr("type", "") != "integer-list") {
    error = Named(name, "an integer list expected");
    return E_FAIL;
  }
  // Parsed into a local list and moved out at the end, so neither a bad number nor a wrong count
  // changes the caller's values.
  std::vector<long long> out;
  std::string why;
  if (!nuv::lightxml::ParseInts(v->GetText(), maxCount, lo, hi, out, why) ||
      !CheckCount(v, out.size(), why)) {
    error = Named(name, why);
    return E_FAIL;
  }
  values = std::move(out);
  return S_OK;
}

// Works like the integer list reader, with S_FALSE for an absent value and the caller's list
// untouched on failure, but takes no range for the numbers.
HRESULT NUVOrvVZXMLServicesUnstream::Ph2_Unstream_GetDoubleList(
    const NUVLightXmlElementItf* element, const char* name, std::size_t maxCount,
    std::vector<double>& values, std::string& error) {
  const NUVLightXmlElementItf* v = FindValue(element, name);
  if (!v) return S_FALSE;
  if (v->GetAttributeOr("type", "") != "double-list") {
    error = Named(name, "a list of numbers expected");
    return E_FAIL;
  }
  std::vector<double> out;
  std::string why;
  if (!nuv::lightxml::ParseDoubles(v->GetText(), maxCount, out, why) ||
      !CheckCount(v, out.size(), why)) {
    error = Named(name, why);
    return E_FAIL;
  }
  values = std::move(out);
  return S_OK;
}

// The range given by the caller is applied by the parser. An absent value returns S_FALSE and
// leaves the argument alone; a value of another type is an error and is not converted.
HRESULT NUVOrvVZXMLServicesUnstream::Ph2_Unstream_GetInteger(const NUVLightXmlElementItf* element,
                                                             const char* name, long long lo,
                                                             long long hi, long long& value,
                                                             std::string& error) {
  const NUVLightXmlElementItf* v = FindValue(element, name);
  if (!v) return S_FALSE;
  std::string why;
  if (v->GetAttributeOr("type", "") != "integer") {
    error = Named(name, "an integer expected");
    return E_FAIL;
  }
  if (!nuv::lightxml::ParseInt(v->GetText(), lo, hi, value, why)) {
    error = Named(name, why);
    return E_FAIL;
  }
  return S_OK;
}

// Returns S_FALSE for an absent placement. The axis is written by AxisFrom alone, after its tests,
// so an error leaves it unchanged.
HRESULT NUVOrvVZXMLServicesUnstream::Ph2_Unstream_GetPlanePosition(
    const NUVLightXmlElementItf* element, const char* name, NUVMathAxis& axis, std::string& error) {
  const NUVLightXmlElementItf* v = FindValue(element, name);
  if (!v) return S_FALSE;
  std::vector<double> n;
  std::string why;
  if (v->GetAttributeOr("type", "") != "axis") {
    error = Named(name, "a placement expected");
    return E_FAIL;
  }
  if (!nuv::lightxml::ParseDoubles(v->GetText(), 12, n, why) || !AxisFrom(n, axis, why)) {
    error = Named(name, why);
    return E_FAIL;
  }
  return S_OK;
}

// Goes through the children strictly: names must be present and unique, types known, and each text
// must parse. The readers ask for values by name and would pass over an unknown or repeated one in
// silence, so this check is what brings such mistakes to light. The parsed numbers are dropped.
bool NUVOrvVZXMLServicesUnstream::Ph2_Unstream_CheckNamedValues(
    const NUVLightXmlElementItf* element, std::string& error) {
  if (!element) {
    error = "no element";
    return false;
  }
  std::set<std::string> names;
  int visProperties = 0;
  for (std::size_t i = 0; i < element->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* v = element->GetChild(i);
    if (!v) continue;
    if (v->GetName() == "visProperties") {
      if (++visProperties > 1) {
        error = "more than one <visProperties>";
        return false;
      }
      // Only the number of these nodes is checked here; their content is the task of
      // R205_Unstream_CheckFeatureVisProperties.
      continue;
    }
    if (v->GetName() != "value") {
      error = "unexpected element <" + v->GetName() + ">";
      return false;
    }
    const std::string name = v->GetAttributeOr("name", "");
    // The insert does the test for repeats and the recording in one step; an empty name is turned
    // away before it gets into the set.
    if (name.empty() || !names.insert(name).second) {
      error = name.empty() ? "a value without name" : "value \"" + name + "\" given twice";
      return false;
    }
    const std::string type = v->GetAttributeOr("type", "");
    std::string why;
    bool ok = true;
    if (type == "integer") {
      long long x = 0;
      // The widest range that fits a 32-bit int. Narrower limits depend on the meaning of a value
      // and are applied when it is fetched by name.
      ok = nuv::lightxml::ParseInt(v->GetText(), INT32_MIN, INT32_MAX, x, why);
    } else if (type == "integer-list") {
      std::vector<long long> x;
      ok = nuv::lightxml::ParseInts(v->GetText(), kMaxListCount, INT32_MIN, INT32_MAX, x, why) &&
           CheckCount(v, x.size(), why);
    } else if (type == "double-list") {
      std::vector<double> x;
      ok = nuv::lightxml::ParseDoubles(v->GetText(), kMaxListCount, x, why) &&
           CheckCount(v, x.size(), why);
    } else if (type == "axis") {
      std::vector<double> x;
      NUVMathAxis axis;
      // Uses a scratch axis, so a placement is held to the same frame rules here as when it is
      // read.
      ok = nuv::lightxml::ParseDoubles(v->GetText(), 12, x, why) && AxisFrom(x, axis, why);
    } else {
      // An unknown type is refused, not skipped, as its text could not be checked.
      ok = false;
      why = "unknown type \"" + type + "\"";
    }
    if (!ok) {
      error = Named(name.c_str(), why);
      return false;
    }
  }
  return true;
}

// ---- Encoded data
// --------------------------------------------------------------------------------

namespace {
const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 with padding and no line breaks: three bytes form 24 bits, cut into four groups
// of six. The bytes 77, 97 and 110 (Man) give the indexes 19, 22, 5 and 46, written TWFu.
std::string Encode64(const std::string& in) {
  std::string out;
  std::size_t i = 0;
  // Adding to the index, instead of taking 2 from the size, keeps inputs of fewer than two bytes
  // from wrapping the unsigned size.
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter where char is signed: a byte above 127 would turn negative and its sign
    // bits would spoil the other bytes of the group.
    const unsigned n =
        (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(n >> s) & 63];
  }
  // One or two bytes are left over. One byte gives two characters and two padding signs, so M
  // becomes TQ==; two bytes give three characters and one sign, so Ma becomes TWE=.
  if (i < in.size()) {
    unsigned n = (unsigned char)in[i] << 16;
    if (i + 1 < in.size()) n |= (unsigned char)in[i + 1] << 8;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Reverses Encode64 and returns false for damaged text. The output may then hold the groups
// decoded so far, so it must not be used after a failure; DecodeData decodes into a local string
// for that reason.
bool Decode64(const std::string& in, std::string& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Blanks and line breaks are dropped first, so text that was wrapped or indented in the file
  // still decodes. The length is tested on what remains; an empty text passes and gives empty
  // data.
  std::string clean;
  for (char c : in)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
  if (clean.size() % 4 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = clean[i + k];
      // Padding is taken only in the third and fourth place of the last group; anywhere else the
      // sign has no value and the text is refused.
      if (c == '=' && i + 4 == clean.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Nothing may follow padding within the group, so TQ=x is refused.
      if (pad) return false;
      v[k] = value(c);
      if (v[k] < 0) return false;
    }
    const unsigned n =
        unsigned(v[0]) << 18 | unsigned(v[1]) << 12 | unsigned(v[2]) << 6 | unsigned(v[3]);
    // Padding shortens the last group: TQ== gives 77 in the top byte and has two padding signs, so
    // one byte comes out, and a single sign leaves two.
    out += char((n >> 16) & 255);
    if (pad < 2) out += char((n >> 8) & 255);
    if (pad < 1) out += char(n & 255);
  }
  return true;
}
}  // namespace

// Wraps a whole element as base64 text in a component. The target is cleared before the data is
// turned into text, so the two must not be the same element.
HRESULT NUVOrvVZXmlEncodeDecodeImpl::EncodeData(const NUVLightXmlElementItf& data, Kind kind,
                                                NUVLightXmlElement& element) {
  if (kind != SECTION) return E_INVALIDARG;
  element.Clear();
  element.SetName("component");
  // ReaderType builds the name of the reader from this attribute, so the component is read back by
  // VZXMLNUVNull. DecodeData goes by the data and encoding attributes and does not look at the
  // type.
  element.SetAttribute("type", "NUVNull");
  element.SetAttribute("data", "section");
  element.SetAttribute("encoding", "base64");
  element.SetText(Encode64(NUVLightXmlParser::GetXml(data)));
  return S_OK;
}

// Undoes EncodeData in stages: the kind of component, its encoding, the base64 text, then the XML
// inside. Each stage has its own message, which tells a foreign component from a damaged one.
HRESULT NUVOrvVZXmlEncodeDecodeImpl::DecodeData(const NUVLightXmlElementItf* element,
                                                NUVLightXmlElement& decoded, Kind kind,
                                                std::string& error) {
  if (!element || kind != SECTION) {
    error = "no encoded section data";
    return E_FAIL;
  }
  if (element->GetName() != "component" || element->GetAttributeOr("data", "") != "section") {
    error = "the component carries no section data";
    return E_FAIL;
  }
  if (element->GetAttributeOr("encoding", "") != "base64") {
    error = "unknown encoding \"" + element->GetAttributeOr("encoding", "") + "\"";
    return E_FAIL;
  }
  std::string text;
  if (!Decode64(element->GetText(), text)) {
    error = "damaged base64 data";
    return E_FAIL;
  }
  std::string why;
  if (!NUVLightXmlParser::Parse(text, decoded, why)) {
    error = "encoded data: " + why;
    return E_FAIL;
  }
  return S_OK;
}

// ---- Placements and visual properties
// ------------------------------------------------------------

void NUVVZXmlLightGeneratorServices::CreateVZXml4x3Matrix(const NUVMathAxis& axis, const char* name,
                                                          NUVLightXmlElement& out) {
  out.Clear();
  out.SetName(name ? name : "");
  // Here the twelve numbers are the element's own text, in the order of AxisNumbers, without a
  // value child, a type or a count.
  out.SetText(Join(AxisNumbers(axis)));
}

bool NUVVZXmlLightTranslatorServices::TranslateVZXml4x3Matrix(const NUVLightXmlElementItf* element,
                                                              NUVMathAxis& axis,
                                                              std::string& error) {
  if (!element) {
    error = "no placement";
    return false;
  }
  std::vector<double> n;
  std::string why;
  // Passes through the same AxisFrom as named placements, so both forms obey the same frame rules
  // and an error leaves the axis unchanged. The element's name goes into the message, as the
  // helper does not know it.
  if (!nuv::lightxml::ParseDoubles(element->GetText(), 12, n, why) || !AxisFrom(n, axis, why)) {
    error = "<" + element->GetName() + ">: " + why;
    return false;
  }
  return true;
}

namespace {
// Without a colour no child is written, so an absent child stands for a property that is not set
// and differs from black, which is written as 0 0 0.
void AddColour(const NUVVisPropertiesValues& values, NUVLightXmlElement& out) {
  int r = 0, g = 0, b = 0;
  if (FAILED(values.GetColor(r, g, b))) return;
  NUVLightXmlElement* c = out.AddChild("Color");
  c->SetAttribute("red", std::to_string(r));
  c->SetAttribute("green", std::to_string(g));
  c->SetAttribute("blue", std::to_string(b));
}
// As with colours, a property that is not set leaves no child behind.
void AddOne(const NUVVisPropertiesValues& values, NUVVisPropertyType type, const char* name,
            NUVLightXmlElement& out) {
  int v = 0;
  if (FAILED(values.GetValue(type, v))) return;
  out.AddChild(name)->SetAttribute("value", std::to_string(v));
}

// Reads the children of an attributes element; allowed: the names of the children it may have.
bool Translate(const NUVLightXmlElementItf* element, NUVVisPropertiesValues& values,
               const std::vector<std::pair<const char*, NUVVisPropertyType>>& allowed,
               std::string& error) {
  if (!element) {
    error = "no attributes element";
    return false;
  }
  // Results are gathered here and handed over at the end, so an error halfway leaves the caller's
  // values as they were.
  NUVVisPropertiesValues out;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < element->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = element->GetChild(i);
    if (!c) continue;
    // Points into the allowed list of the caller, which lives for the whole call, and stays null
    // when the child's name is not in it. That is how a Width is refused in an element that may
    // hold only a Color.
    const NUVVisPropertyType* type = nullptr;
    for (const auto& a : allowed)
      if (c->GetName() == a.first) type = &a.second;
    const std::string where = "<" + element->GetName() + ">: ";
    if (!type) {
      error = where + "unexpected element <" + c->GetName() + ">";
      return false;
    }
    // Without this test the last of two equal children would silently win.
    if (!seen.insert(c->GetName()).second) {
      error = where + "<" + c->GetName() + "> given twice";
      return false;
    }
    std::string why;
    if (*type == NUVPropertyColor) {
      long long r = 0, g = 0, b = 0;
      if (!nuv::lightxml::ParseInt(c->GetAttributeOr("red", ""), 0, 255, r, why) ||
          !nuv::lightxml::ParseInt(c->GetAttributeOr("green", ""), 0, 255, g, why) ||
          !nuv::lightxml::ParseInt(c->GetAttributeOr("blue", ""), 0, 255, b, why)) {
        error = where + "Color: " + why;
        return false;
      }
      out.SetColor(unsigned(r), unsigned(g), unsigned(b));
    } else {
      long long v = 0;
      // Show takes 0 or 1, the others 0 to 255, the same limits as in ReadVisProperties.
      if (!nuv::lightxml::ParseInt(c->GetAttributeOr("value", ""), 0,
                                   *type == NUVPropertyShow ? 1 : 255, v, why)) {
        error = where + c->GetName() + ": " + why;
        return false;
      }
      out.SetValue(*type, int(v));
    }
  }
  // Replaces the caller's values as a whole: a property that is missing from the element is unset
  // afterwards, not kept from before.
  values = out;
  return true;
}
}  // namespace

// Only the colour is written, even if the values hold more. The element is cleared first, so one
// that is used again keeps no old children. The unnamed number is ignored, as in the two methods
// below.
void NUVVZXmlGeneratorServices::CreateVZXmlSurfaceAttributes(const NUVVisPropertiesValues& values,
                                                             int, const char* name,
                                                             NUVLightXmlElement& out) {
  out.Clear();
  out.SetName(name ? name : "SurfaceAttributes");
  AddColour(values, out);
}

// Width, line type and colour are written in this order, but the reader finds children by name and
// takes them in any order. Properties that are not set are left out.
void NUVVZXmlGeneratorServices::CreateVZXmlLineAttributes(const NUVVisPropertiesValues& values, int,
                                                          const char* name,
                                                          NUVLightXmlElement& out) {
  out.Clear();
  out.SetName(name ? name : "LineAttributes");
  AddOne(values, NUVPropertyWidth, "Width", out);
  AddOne(values, NUVPropertyLineType, "LineType", out);
  AddColour(values, out);
}

void NUVVZXmlGeneratorServices::CreateVZXmlGeneralAttributes(const NUVVisPropertiesValues& values,
                                                             int, const char* name,
                                                             NUVLightXmlElement& out) {
  out.Clear();
  out.SetName(name ? name : "GeneralAttributes");
  AddOne(values, NUVPropertyShow, "Show", out);
}

// The list of allowed children mirrors what the matching writer produces. A child added to the
// writer has to be added here too, or its own output would be refused as an unexpected element.
bool NUVVZXmlTranslatorServices::TranslateVZXmlSurfaceAttributes(
    const NUVLightXmlElementItf* element, NUVVisPropertiesValues& values, std::string& error) {
  return Translate(element, values, {{"Color", NUVPropertyColor}}, error);
}

// No child is required: an element without any gives empty values and success.
bool NUVVZXmlTranslatorServices::TranslateVZXmlLineAttributes(const NUVLightXmlElementItf* element,
                                                              NUVVisPropertiesValues& values,
                                                              std::string& error) {
  return Translate(
      element, values,
      {{"Width", NUVPropertyWidth}, {"LineType", NUVPropertyLineType}, {"Color", NUVPropertyColor}},
      error);
}

// Accepts Show alone, so a colour placed among the general attributes is an error and is not
// ignored.
bool NUVVZXmlTranslatorServices::TranslateVZXmlGeneralAttributes(
    const NUVLightXmlElementItf* element, NUVVisPropertiesValues& values, std::string& error) {
  return Translate(element, values, {{"Show", NUVPropertyShow}}, error);
}
