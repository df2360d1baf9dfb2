// Named values of section blocks, the encoded first-generation data and the attribute elements
// of visual properties: what is written reads back, and what is malformed is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUVVZXmlServices.h"

namespace {

using U = NUVOrvVZXMLServicesUnstream;
using S = NUVOrvVZXMLServicesStream;

// Builds a block with one named value of each type the tests read back. Each call gives a fresh
// block, so a test may add a duplicate or a foreign child without disturbing the others.
NUVLightXmlElement Block() {
  NUVLightXmlElement b("feature");
  b.SetAttribute("techno", "NUV_HXT_SECTION");
  S::Ph2_Stream_CreateIntegerListNode(nullptr, &b, {1, 0, 1, 0}, "ints");
  S::Ph2_Stream_CreateDoubleListNode(nullptr, &b, {0.1, -2.5}, "doubles");
  S::Ph2_Stream_CreateIntegerNode(nullptr, &b, -3, "int");
  // The origin is (1, 2, 3) and the directions are the unit vectors y, z and x. They are mutually
  // perpendicular, and none sits in its usual place, so directions read back in the wrong order
  // can be noticed.
  S::Ph2_Stream_CreatePlanePositionNode(nullptr, &b,
                                        NUVMathAxis(NUVMathPoint(1, 2, 3), NUVMathVector(0, 1, 0),
                                                    NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0)),
                                        "axis");
  return b;
}

TEST(VZXmlValues, WrittenValuesReadBack) {
  const NUVLightXmlElement b = Block();
  std::string error;
  EXPECT_TRUE(U::Ph2_Unstream_CheckNamedValues(&b, error)) << error;
  std::vector<long long> ints;
  // The arguments after the name are the expected count, 4, and the allowed range, 0 to 1, which
  // applies to the list's numbers.
  EXPECT_EQ(U::Ph2_Unstream_GetIntegerList(&b, "ints", 4, 0, 1, ints, error), S_OK) << error;
  EXPECT_EQ(ints, (std::vector<long long>{1, 0, 1, 0}));
  std::vector<double> doubles;
  EXPECT_EQ(U::Ph2_Unstream_GetDoubleList(&b, "doubles", 2, doubles, error), S_OK);
  EXPECT_EQ(doubles, (std::vector<double>{0.1, -2.5}));
  long long i = 0;
  EXPECT_EQ(U::Ph2_Unstream_GetInteger(&b, "int", -5, 5, i, error), S_OK);
  EXPECT_EQ(i, -3);
  NUVMathAxis axis;
  EXPECT_EQ(U::Ph2_Unstream_GetPlanePosition(&b, "axis", axis, error), S_OK) << error;
  EXPECT_EQ(axis.GetOrigin().z, 3.0);
  EXPECT_EQ(axis.GetThirdDirection().x, 1.0);
  // Missing values are no error; values of another type are.
  EXPECT_EQ(U::Ph2_Unstream_GetInteger(&b, "absent", 0, 1, i, error), S_FALSE);
  EXPECT_EQ(U::Ph2_Unstream_GetInteger(&b, "doubles", 0, 1, i, error), E_FAIL);
  // The count still matches, but the range is now 0 to 0, so the ones in the list are refused.
  EXPECT_EQ(U::Ph2_Unstream_GetIntegerList(&b, "ints", 4, 0, 0, ints, error), E_FAIL);
  // One number is asked for where the block holds two.
  EXPECT_EQ(U::Ph2_Unstream_GetDoubleList(&b, "doubles", 1, doubles, error), E_FAIL);
  NUVString text;
  // The integer is read through the general attribute call, which hands it back as text.
  EXPECT_EQ(NUVZEBVZXmlServices::R205_Unstream_GetNamedFeatureAttributeInfo(nullptr, nullptr, &b,
                                                                            "int", "octet", text),
            S_OK);
  EXPECT_EQ(text.str(), "-3");
}

TEST(VZXmlValues, NonFiniteNumbersAreNotWritten) {
  NUVLightXmlElement b("feature");
  // The NaN spoils the whole list: the finite 1.0 before it is not written either, and the child
  // count below shows that no partial element stays behind.
  EXPECT_EQ(S::Ph2_Stream_CreateDoubleListNode(nullptr, &b, {1.0, std::nan("")}, "x"),
            E_INVALIDARG);
  EXPECT_EQ(S::Ph2_Stream_CreateDoubleListNode(nullptr, nullptr, {1.0}, "x"), E_INVALIDARG);
  EXPECT_EQ(b.GetChildCount(), 0u);
}

TEST(VZXmlValues, MalformedValuesAreRefused) {
  // Builds a block with a single value element by hand, since the stream functions would not write
  // such content. A null count leaves the attribute out altogether, which is a different case from
  // a wrong count.
  auto with = [](const char* type, const char* count, const char* text) {
    NUVLightXmlElement b("feature");
    NUVLightXmlElement* v = b.AddChild("value");
    v->SetAttribute("name", "v");
    v->SetAttribute("type", type);
    if (count) v->SetAttribute("count", count);
    v->SetText(text);
    return b;
  };
  // In order: a fraction and a number beyond 32 bits given as integers, a count of 2 over one
  // number, a list without a count, a negative count, a count of 5000 over one number, an
  // infinity, an axis with 9 numbers instead of 12, an axis whose twelve numbers do not give three
  // unit directions, and an unknown type.
  const NUVLightXmlElement cases[] = {with("integer", nullptr, "1.5"),
                                      with("integer", nullptr, "99999999999"),
                                      with("integer-list", "2", "1"),
                                      with("integer-list", nullptr, "1 2"),
                                      with("double-list", "-1", ""),
                                      with("double-list", "5000", "1"),
                                      with("double-list", "1", "inf"),
                                      with("axis", nullptr, "1 0 0 0 1 0 0 0 1"),
                                      with("axis", nullptr, "2 0 0 0 1 0 0 0 1 0 0 0"),
                                      with("string", nullptr, "x")};
  for (const auto& b : cases) {
    std::string error;
    EXPECT_FALSE(U::Ph2_Unstream_CheckNamedValues(&b, error)) << NUVLightXmlParser::GetXml(b);
    EXPECT_FALSE(error.empty());
  }
  // The block is valid until a second value named "int" is added, so the duplicate name alone
  // causes the refusal.
  NUVLightXmlElement twice = Block();
  S::Ph2_Stream_CreateIntegerNode(nullptr, &twice, 1, "int");
  std::string error;
  EXPECT_FALSE(U::Ph2_Unstream_CheckNamedValues(&twice, error));
  NUVLightXmlElement other = Block();
  // A child element that is not a value also makes the check fail.
  other.AddChild("stranger");
  EXPECT_FALSE(U::Ph2_Unstream_CheckNamedValues(&other, error));
}

TEST(VZXmlValues, EncodedDataRoundTripsAndDamageIsRefused) {
  NUVLightXmlElement data("sec:Section");
  data.SetAttribute("id", "4");
  // The text holds two-byte UTF-8 characters, so bytes above 127 have to survive the encoding as
  // well.
  data.AddChild("x")->SetText("\xc3\xa9t\xc3\xa9");
  for (std::size_t extra = 0; extra < 3; ++extra) {  // every base64 padding
    // Each added "p" makes the XML one byte longer. Base64 padding depends on the length modulo 3,
    // so three consecutive lengths meet all the cases.
    data.SetAttribute("pad", std::string(extra, 'p'));
    NUVLightXmlElement component, decoded;
    ASSERT_EQ(NUVOrvVZXmlEncodeDecodeImpl::EncodeData(data, NUVOrvVZXmlEncodeDecodeImpl::SECTION,
                                                      component),
              S_OK);
    std::string error;
    ASSERT_EQ(NUVOrvVZXmlEncodeDecodeImpl::DecodeData(&component, decoded,
                                                      NUVOrvVZXmlEncodeDecodeImpl::SECTION, error),
              S_OK)
        << error;
    EXPECT_EQ(NUVLightXmlParser::GetXml(decoded), NUVLightXmlParser::GetXml(data));
  }
  NUVLightXmlElement component;
  NUVOrvVZXmlEncodeDecodeImpl::EncodeData(data, NUVOrvVZXmlEncodeDecodeImpl::SECTION, component);
  const std::string good = component.GetText();
  // Dropping or adding one character breaks the multiple of four, "====" is padding without data,
  // "ab=c" has padding in the middle, and "!!!!" keeps the length right but is outside the
  // alphabet. The last one is sound base64, so it gets as far as the XML parser and fails there.
  for (const std::string& bad :
       std::vector<std::string>{good.substr(1), good + "=", "====", "ab=c", good + "!!!!",
                                std::string("PGE+")}) {  // "<a>": not XML
    NUVLightXmlElement c = component, decoded("kept");
    // Only the text is damaged; the rest of the component stays as EncodeData made it.
    c.SetText(bad);
    std::string error;
    EXPECT_EQ(NUVOrvVZXmlEncodeDecodeImpl::DecodeData(&c, decoded,
                                                      NUVOrvVZXmlEncodeDecodeImpl::SECTION, error),
              E_FAIL)
        << bad;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  NUVLightXmlElement decoded;
  EXPECT_EQ(NUVOrvVZXmlEncodeDecodeImpl::DecodeData(nullptr, decoded,
                                                    NUVOrvVZXmlEncodeDecodeImpl::SECTION, error),
            E_FAIL);
}

TEST(VZXmlValues, AttributeElementsOfVisualProperties) {
  NUVVisPropertiesValues line;
  line.SetWidth(3);
  line.SetLineType(2);
  line.SetColor(1, 2, 3);
  line.SetShow(NUVNoShow);
  NUVLightXmlElement l, g;
  NUVVZXmlGeneratorServices::CreateVZXmlLineAttributes(line, 3, "LineAttributes", l);
  NUVVZXmlGeneratorServices::CreateVZXmlGeneralAttributes(line, 0, "GeneralAttributes", g);
  // Width, line type and colour; the show state goes into the general attributes instead.
  ASSERT_EQ(l.GetChildCount(), 3u);
  EXPECT_EQ(l.GetChild(2)->GetName(), "Color");  // the colour comes last
  NUVVisPropertiesValues back;
  std::string error;
  ASSERT_TRUE(NUVVZXmlTranslatorServices::TranslateVZXmlLineAttributes(&l, back, error)) << error;
  int w = 0, t = 0, r = 0, gr = 0, b = 0, show = 0;
  EXPECT_EQ(back.GetWidth(w), S_OK);
  EXPECT_EQ(back.GetLineType(t), S_OK);
  EXPECT_EQ(back.GetColor(r, gr, b), S_OK);
  // Folds the values into one check: 3 * 100 + 2 * 10 + 1 + 2 + 3 = 326.
  EXPECT_EQ(w * 100 + t * 10 + r + gr + b, 326);
  // The general attributes are read into the same object that already took the line attributes.
  ASSERT_TRUE(NUVVZXmlTranslatorServices::TranslateVZXmlGeneralAttributes(&g, back, error));
  EXPECT_EQ(back.GetShow(show), S_OK);
  EXPECT_EQ(show, NUVNoShow);

  // Works on a copy, so that l stays valid for the cases below.
  NUVLightXmlElement bad = l;
  // 256 is one more than a byte can hold, and the translator refuses it.
  bad.GetChildElement(0)->SetAttribute("value", "256");
  EXPECT_FALSE(NUVVZXmlTranslatorServices::TranslateVZXmlLineAttributes(&bad, back, error));
  bad = l;
  // The copy already has a width, so this second one makes the element ambiguous and it is
  // refused.
  bad.AddChild("Width")->SetAttribute("value", "1");
  EXPECT_FALSE(NUVVZXmlTranslatorServices::TranslateVZXmlLineAttributes(&bad, back, error));
  // An intact line element is still refused when it is given to the surface translator.
  EXPECT_FALSE(NUVVZXmlTranslatorServices::TranslateVZXmlSurfaceAttributes(&l, back, error));
}

}  // namespace
