/*
 * Gives the test suite's late types working answers for the visual, tree-node and visual-property
 * interfaces. A metaclass is made once per extension class and attached to its late types, and a
 * dictionary row then supplies a creator that wraps a new extension object in a TIE adapter.
 * RegisterTestExtensions sets all of this up, so it has to run before a test queries these
 * interfaces. The test visuals share one build counter, which TestVisuBuildCount reads.
 */
#include "test_extensions.h"

#include <initializer_list>

#include "NUV3DBagRep.h"
#include "NUVINavigateObject.h"
#include "NUVIVisu.h"
#include "NUVVisProperties.h"

namespace nuv_test {

namespace {

int g_builds = 0;

template <class C>
NUVMetaClass* Meta(const char* name, NUVMetaClass* base, const char* lateType,
                   std::initializer_list<const char*> further) {
  // One static exists per class C, so later calls return the first metaclass and ignore their
  // arguments.
  static NUVMetaClass* meta = [&] {
    NUVMetaClass* m = fct_RetrieveMetaObject(name, DataExtension, base, lateType, "", sizeof(C));
    for (const char* t : further) m->SetExtensionOf(fct_FindMetaObject(t));
    return m;
  }();
  return meta;
}

// Every drawable member draws as an empty bag.
class TestVisu : public NUVExtIVisu {
 public:
  static NUVMetaClass* MetaObject() {
    return Meta<TestVisu>(
        "NUVTestVisu", NUVExtIVisu::MetaObject(), "SECTIONPLANE",
        {"SECTION_RESULT", "INTERFERENCE", "DIMENSION", "DISTANCE_RESULT", "ITFCLASH_RESULT",
         "MEASURE", "SHUTTLE", "ZEBThickness", "NUVCameraFeat", "SOMETHING_ELSE"});
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  NUVRep* BuildRep() override {
    // The counter is never reset, so a test has to compare the values before and after.
    ++g_builds;
    return new NUV3DBagRep();
  }
};

class TestResultNode : public NUVINavigateObject {
 public:
  static NUVMetaClass* MetaObject() {
    return Meta<TestResultNode>("NUVTestResultNode", NUVINavigateObject::MetaObject(),
                                "SECTION_RESULT", {});
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  NUVListValNUVUnicodeString* GetIdentificators() override {
    return new NUVListValNUVUnicodeString();
  }
  NUVListValNUVBaseUnknown_var* GetChildren() override { return nullptr; }
};

class TestPlaneVisProperties : public NUVExtIVisProperties {
 public:
  static NUVMetaClass* MetaObject() {
    return Meta<TestPlaneVisProperties>("NUVTestPlaneVisProperties",
                                        NUVExtIVisProperties::MetaObject(), "SECTIONPLANE", {});
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
};

template <class C, class I>
void Row() {
  // Evaluating C::MetaObject() here also creates the metaclass and attaches its late types.
  NUVFillDictionary(
      C::MetaObject(), I::MetaObject(),
      [](NUVBaseUnknown* o, NUVBaseUnknown*) -> IUnknown* {
        return NUVCreateTIEAdapter(o, C::MetaObject(), I::ClassId(),
                                   []() -> NUVBaseUnknown* { return new C(); });
      },
      nullptr, 1);
}

}  // namespace

int TestVisuBuildCount() {
  return g_builds;
}

void RegisterTestExtensions() {
  // The static initialiser runs once per process, which keeps repeated SetUp calls from adding
  // duplicate rows.
  static const bool done = [] {
    Row<TestVisu, NUVI3DGeoVisu>();
    Row<TestResultNode, NUVINavigateObject>();
    Row<TestPlaneVisProperties, NUVIVisProperties>();
    Row<TestPlaneVisProperties, NUVIGraphicProperties>();
    return true;
  }();
  (void)done;
}

}  // namespace nuv_test
