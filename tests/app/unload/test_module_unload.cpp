// Unloading the module while its process-wide pointers still hold a plane and its result: the
// session closes the documents first, so nothing releases into a document that is gone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVSession.h"

namespace {
void CloseAllDocuments() {
  NUVDocumentServices::DropAllExtensions();
  NUVListPtr<NUVDocument> open;
  NUVDocumentServices::ListOpenDocuments(open);
  for (NUVDocument* d : open) NUVDocumentServices::Remove(d);
}
}  // namespace

TEST(ModuleUnload, GlobalsHoldingAPlaneDoNotOutliveTheirDocument) {
  setenv("NUV_SETTINGS_DIR", testing::TempDir().c_str(), 1);
  NUVSession& session = NUVSession::Get();
  const int hook = session.AddBeforeUnloadHook(&CloseAllDocuments);
  std::string error;
  ASSERT_TRUE(session.LoadModule(NUV_MODULE, error)) << error;
  void* handle = dlopen(NUV_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto* currentPlane = static_cast<NUVISiSectionPlane_var*>(dlsym(handle, "CurrentSectionPlane"));
  ASSERT_NE(currentPlane, nullptr);

  NUVDocument* doc = NUVDocument::Create("NUVProduct", "unload");
  ASSERT_NE(doc, nullptr);
  {
    NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
    ASSERT_TRUE(factory);
    NUVISpecObject_var feature =
        factory->CreateSectionPlane("P", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(feature);
    // The section command keeps the plane it works on in the process-wide pointer.
    *currentPlane = NUVISiSectionPlane_var(feature.get());
    ASSERT_TRUE(*currentPlane);
  }
  dlclose(handle);  // the session's own load still holds the module

  EXPECT_TRUE(session.UnloadModule(NUV_MODULE));
  session.RemoveBeforeUnloadHook(hook);
  NUVListPtr<NUVDocument> open;
  NUVDocumentServices::ListOpenDocuments(open);
  EXPECT_EQ(open.Size(), 0);
  // Whatever the loader did with the library, the plane the pointer held is no longer in a
  // document: releasing it (now or at exit) touches no closed document (the sanitizer build
  // checks that).
}
