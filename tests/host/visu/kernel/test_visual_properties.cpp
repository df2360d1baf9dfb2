/*
 * Follows visual properties from where they are stored to where they take effect. The first test
 * writes and reads values through the property extension, which files them by geometry kind and
 * property type. The next ones send change notifications to a visual extension and look at the
 * attributes of the primitives in its representation. The last one registers a dictionary row for
 * visual properties and checks that graphic properties are answered by the same extension, sharing
 * its state.
 */
#include <gtest/gtest.h>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVIVisu.h"
#include "NUVSurfacicRep.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

namespace {

class Props : public NUVExtIVisProperties {};

TEST(VisProperties, StoredByKindAndTypeAndReadBack) {
  auto* p = new Props();
  NUVVisPropertiesValues v;
  v.SetColor(1, 2, 3, 0);
  v.SetWidth(4);
  // v carries a colour and a width, but the type argument picks what is stored: here the colour
  // alone.
  ASSERT_EQ(p->SetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine), S_OK);

  NUVVisPropertiesValues out;
  ASSERT_EQ(p->GetPropertiesAtt(out, NUVPropertyColor, NUVGeomLine), S_OK);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(out.GetColor(r, g, b), S_OK);
  // Folds three channels into one number, so a swapped pair such as 2, 1, 3 gives 213 and fails.
  EXPECT_EQ(r * 100 + g * 10 + b, 123);
  // The call succeeds although no width was stored. Absence shows in the values object, whose
  // GetWidth fails and leaves w untouched.
  ASSERT_EQ(p->GetPropertiesAtt(out, NUVPropertyWidth, NUVGeomLine), S_OK);
  unsigned w = 99;
  EXPECT_EQ(out.GetWidth(w), E_FAIL) << "only the colour type was stored";
  EXPECT_EQ(w, 99u);
  // out is reused, so a read must also clear what an earlier read put there.
  ASSERT_EQ(p->GetPropertiesAtt(out, NUVPropertyColor, NUVGeomMesh), S_OK);
  EXPECT_FALSE(out.Has(NUVPropertyColor)) << "kinds are kept apart";
  EXPECT_EQ(p->SetPropertiesAtt(v, NUVPropertyColor, -1), E_INVALIDARG);
  EXPECT_EQ(p->SetPropertiesAtt(v, 16, NUVGeomLine), E_INVALIDARG);

  // With nothing stored an object counts as shown.
  EXPECT_EQ(p->GetShowState(), 1);
  NUVVisPropertiesValues hide;
  hide.SetShow(NUVNoShow);
  p->SetPropertiesAtt(hide, NUVPropertyShow, NUVGeomObject);
  EXPECT_EQ(p->GetShowState(), 0) << "graphic properties read the show property";
  p->Release();
}

// Lines and faces of one representation react to property notifications.
class Visu : public NUVExtIVisu {
 public:
  // The child order is relied on: the test below fetches the custom rep at index 0 and the
  // surfacic rep at index 1. The returned bag carries one reference, which the extension takes
  // over.
  NUVRep* BuildRep() override {
    auto* bag = new NUV3DBagRep();
    auto* cr = new NUV3DCustomRep();
    const float xyz[6] = {0, 0, 0, 1, 0, 0};
    auto* line = new NUV3DPolylineGP(xyz, 2);
    cr->AddGP(line, NUVGraphicAttributeSet());
    line->Release();
    bag->AddChild(cr);
    cr->Release();
    auto* s = new NUVSurfacicRep();
    // Offsets into the float array, not point numbers: the corners start at v[0], v[3] and v[6].
    const int tri[3] = {0, 3, 6};
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    auto* face =
        new NUV3DFaceGP(v, 9, nullptr, 0, tri, 1, nullptr, 0, nullptr, nullptr, 0, nullptr);
    s->AddGeomFace(face, NUVGraphicAttributeSet());
    face->Release();
    bag->AddChild(s);
    s->Release();
    return bag;
  }
};

TEST(VisuExtension, PropertyNotificationsReachThePrimitives) {
  auto* visu = new Visu();
  auto* bag = static_cast<NUV3DBagRep*>(visu->GetRep());
  // Unchecked casts, valid just as long as BuildRep adds these types in this order.
  auto* cr = static_cast<NUV3DCustomRep*>(bag->GetChild(0));
  auto* s = static_cast<NUVSurfacicRep*>(bag->GetChild(1));

  NUVVisPropertiesValues v;
  v.SetColor(10, 20, 30);
  v.SetWidth(70);
  // Both notifications share v, and the property type in each decides which of its values is
  // applied.
  auto* colour = new NUVModifyVisProperties(nullptr, nullptr, NUVGeomLine, NUVPropertyColor, v);
  auto* width = new NUVModifyVisProperties(nullptr, nullptr, NUVGeomLine, NUVPropertyWidth, v);
  EXPECT_EQ(visu->ModifyRep(colour), 1);
  // Answers 1 even though the width is refused further down, so the result does not prove that a
  // primitive changed.
  EXPECT_EQ(visu->ModifyRep(width), 1);
  EXPECT_EQ(cr->GetAttribut(0)->GetWord(1), 0x0A141EFFu);
  EXPECT_EQ(cr->GetAttribut(0)->GetThickness(), 1u) << "width 70 is out of range";
  EXPECT_FALSE(s->GeomFaceAttribut(0)->HasOwnColor()) << "a line change leaves faces";

  NUVVisPropertiesValues o;
  o.SetOpacity(128);
  auto* opacity = new NUVModifyVisProperties(nullptr, nullptr, NUVGeomMesh, NUVPropertyOpacity, o);
  visu->ModifyRep(opacity);
  // The lowest byte of the word is the opacity, so the mask picks out 128 and ignores the colour.
  EXPECT_EQ(s->GeomFaceAttribut(0)->GetWord(1) & 255u, 128u);
  // An opacity of 128 also switches the face to transparent drawing.
  EXPECT_EQ(s->GeomFaceAttribut(0)->GetTransparentMode(), 1);

  auto* hide = new NUVModifyShowAttribut(nullptr, NUVNoShow, 1, 0);
  EXPECT_EQ(visu->ModifyRep(hide), 1);
  // Hiding acts on the root bag, which takes everything below it out of view.
  EXPECT_TRUE(bag->IsHidden());
  EXPECT_TRUE(hide->IsAKindOf("NUVModifyShowAttribut"));
  EXPECT_FALSE(colour->IsAKindOf("NUVModifyShowAttribut"));
  EXPECT_EQ(visu->ModifyRep(nullptr), 0);

  for (NUVBaseUnknown* n : std::initializer_list<NUVBaseUnknown*>{colour, width, opacity, hide})
    n->Release();
  visu->Release();
}

TEST(VisuExtension, AnswersBothVisualisationInterfacesByQuery) {
  auto* visu = new Visu();
  // Going through NUVI3DGeoVisu settles which base path leads to NUVBaseUnknown.
  NUVI3DGeoVisu_var v3(static_cast<NUVBaseUnknown*>(static_cast<NUVI3DGeoVisu*>(visu)));
  NUVIZEBGeoVisu_var vz(static_cast<NUVBaseUnknown*>(static_cast<NUVI3DGeoVisu*>(visu)));
  EXPECT_TRUE(v3);
  EXPECT_TRUE(vz);
  NUVRep* built = v3->GetRep();
  EXPECT_EQ(vz->GiveRep(), built) << "one object, one current representation";
  // Both handles are emptied before the test gives up visu, so neither refers to it afterwards.
  v3 = nullptr;
  vz = nullptr;
  visu->Release();
}

// An object whose late type has a visual-properties row only answers graphic properties too,
// through the same extension.
class CompanionProps : public NUVExtIVisProperties {};
class CompanionObject : public NUVBaseUnknown {
 public:
  // Must stay equal to the type name given to CompanionMeta, since that name ties the extension to
  // this object.
  const char* IsA() const override { return "TEST_COMPANION_TYPE"; }
};
NUVMetaClass* CompanionMeta() {
  // Made on the first call and then shared, so the dictionary row and the adapter use the same
  // meta object.
  static NUVMetaClass* meta = fct_RetrieveMetaObject(
      "TestCompanionProps", DataExtension, NUVExtIVisProperties::MetaObject(),
      "TEST_COMPANION_TYPE", "", sizeof(CompanionProps));
  return meta;
}
IUnknown* CreateCompanion(NUVBaseUnknown* object, NUVBaseUnknown*) {
  // Hands over a way to make the extension instead of a finished one.
  return NUVCreateTIEAdapter(object, CompanionMeta(), IID_NUVIVisProperties, [] {
    return static_cast<NUVBaseUnknown*>(static_cast<NUVIVisProperties*>(new CompanionProps()));
  });
}

TEST(VisProperties, GraphicPropertiesComeWithVisualProperties) {
  // The row names NUVIVisProperties alone. The graphic handle below can be filled just by way of
  // that row.
  NUVFillDictionary(CompanionMeta(), NUVIVisProperties::MetaObject(), &CreateCompanion, nullptr, 1);
  auto* object = new CompanionObject();
  {
    NUVIGraphicProperties_var graphic(static_cast<NUVBaseUnknown*>(object));
    ASSERT_TRUE(graphic) << "no graphic properties for an object with visual properties";
    EXPECT_EQ(graphic->GetShowState(), 1);
    NUVIVisProperties_var props(static_cast<NUVBaseUnknown*>(object));
    ASSERT_TRUE(props);
    NUVVisPropertiesValues hide;
    hide.SetShow(NUVNoShow);
    // Written through one interface and read through the other: the state going from 1 to 0 shows
    // that both reach the same stored values.
    props->SetPropertiesAtt(hide, NUVPropertyShow, NUVGeomObject);
    EXPECT_EQ(graphic->GetShowState(), 0) << "two objects answer the two interfaces";
  }
  object->Release();
}

}  // namespace
