// The container's exchange-format writer and the module's streamable component.
#include "NUVIVZXmlStream.h"
#include "NUVSectionVZXmlStreamable.h"
#include "NUVSiLaSectionCont_VZXmlStream.h"
#include "section_fixture.h"

using namespace nuv_test;

namespace {

// Until the plane's own writer answers for results and planes, the test gives them one, so that
// the container has members answering the stream interface.
class TestStream : public NUVExtIVZXmlStream {
 public:
  static NUVMetaClass* MetaObject() {
    static NUVMetaClass* m =
        fct_RetrieveMetaObject("TestSectionStream", CodeExtension, NUVExtIVZXmlStream::MetaObject(),
                               "SECTION_RESULT", "Test", sizeof(TestStream));
    return m;
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new TestStream(); }
};
IUnknown* CreateTestStream(NUVBaseUnknown* o, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(o, TestStream::MetaObject(), IID_NUVIVZXmlStream,
                             &TestStream::CreateItself);
}
// Registered only while no real writer answers for results; it also answers for a feature of
// another type, which the container must leave out.
void EnsureStreamRows() {
  static const bool done = [] {
    if (NUVFindDictionaryRow("SECTION_RESULT", IID_NUVIVZXmlStream)) return false;
    TestStream::MetaObject()->SetExtensionOf(fct_FindMetaObject("SOMETHING_ELSE"));
    NUVFillDictionary(TestStream::MetaObject(), NUVIVZXmlStream::MetaObject(), &CreateTestStream,
                      nullptr, 1);
    return true;
  }();
  (void)done;
}

class ExchangeTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    EnsureStreamRows();
  }
};

}  // namespace

TEST_F(ExchangeTest, ContainerHandsItsResultsOnlyAndReportsFailure) {
  NUVISiSectionPlane_var plane = NewPlane("P1");
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISiSectionPlane_var plane2 = NewPlane("P2");
  NUVISiSectionResult_var result2 = NewResult(plane2);
  NUVISpecObject_var other = NewFeature("OtherT");
  ASSERT_TRUE(result && result2 && other);

  NUVIVZXmlStream_var writer(Container().get());
  ASSERT_TRUE(writer);
  EXPECT_STREQ(writer->GetMetaObject()->GetClassName(), "NUVSiLaSectionCont_VZXmlStream");

  auto* manager = new NUVVZXmlExportManager();
  EXPECT_EQ(writer->DeclareComponents(manager), E_FAIL);
  const auto& declared = manager->GetDeclaredComponents();
  ASSERT_EQ(declared.size(), 2u);
  EXPECT_TRUE(NUVIsSameObject(declared[0].get(), result.get()));
  EXPECT_TRUE(NUVIsSameObject(declared[1].get(), result2.get()));
  // A null manager is no crash and the answer stays the same.
  EXPECT_EQ(writer->DeclareComponents(nullptr), E_FAIL);
  manager->Release();
}

TEST_F(ExchangeTest, ContainerWithoutResultsDeclaresNothing) {
  NewPlane("alone");
  NUVIVZXmlStream_var writer(Container().get());
  ASSERT_TRUE(writer);
  auto* manager = new NUVVZXmlExportManager();
  EXPECT_EQ(writer->DeclareComponents(manager), E_FAIL);
  EXPECT_TRUE(manager->GetDeclaredComponents().empty());
  manager->Release();
}

TEST(ExchangeComponent, StreamableComponentIsMadeByItsFactory) {
  NUVBaseUnknown_var component = NUVVZXmlCreateComponent("NUVOrvSectioning_VZXMLStreamable_Impl");
  ASSERT_TRUE(component);
  NUVIVZXmlStreamable_var streamable(component.get());
  ASSERT_TRUE(streamable);
  EXPECT_STREQ(component->IsA(), "NUVOrvSectioning_VZXMLStreamable_Impl");
  EXPECT_EQ(component->GetMetaObject(), NUVSectionVZXmlStreamable::MetaObject());
  EXPECT_FALSE(NUVVZXmlCreateComponent("NoSuchComponent"));

  NUVICreateInstance_var factory;
  {
    NUVBaseUnknown_var probe = NUVVZXmlCreateComponent("NUVOrvSectioning_VZXMLStreamable_Impl");
    factory = NUVICreateInstance_var(probe.get());
  }
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->CreateInstance(nullptr), E_FAIL);
}
