// A document with its section-plane container, a private settings folder, the application and
// frame objects, and recorders of the model events, for the section model's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUVApplication.h"
#include "NUVApplicationFrame.h"
#include "NUVCallbackManager.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVIProduct.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecEvents.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVNotification.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecCatalog.h"

namespace nuv_test {

namespace fs = std::filesystem;
using Keys = NUVKeySetNUVSiMuStUpDocument;

inline constexpr const char* kTestCatalog = "NUVOrvTestStartUps.feat";

// Start-ups of features the tests need besides the document catalog's: planes and results with
// other attribute layouts, and features of late types the container sorts out.
void LoadTestCatalog();

// One model event as recorded: notification class and the object it is about.
struct RecordedEvent {
  std::string kind;
  NUVBaseUnknown* object;
  std::vector<double> matrix;  // NUVModifyMatrix only
};

class EventRecorder {
 public:
  EventRecorder();
  ~EventRecorder();
  int Count(const char* kind, NUVBaseUnknown* object) const;
  const std::vector<RecordedEvent>& Events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  NUVCallback id_ = 0;
  std::vector<RecordedEvent> events_;
};

// Counts the update stamps of one feature (its build ran).
class UpdateCounter {
 public:
  explicit UpdateCounter(NUVBaseUnknown* feature);
  ~UpdateCounter();
  int count = 0;

 private:
  NUVCallback id_ = 0;
};

class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the user's "SectioningRepository" (or another repository) file.
  void WriteSettings(const char* repository, const std::string& content);

  NUVISiSectionPlaneFactory_var Factory() const;
  NUVIContainer_var Container() const;
  // A plane from the document's factory (defaults), as its interface.
  NUVISiSectionPlane_var NewPlane(const char* name = "");
  // A feature of the test catalog's start-up in container (the section container by default).
  NUVISpecObject_var NewFeature(const char* startUp, const char* name = "",
                                NUVBaseUnknown* container = nullptr);
  // A result of the document catalog, linked to plane both ways (as the build step does it).
  NUVISiSectionResult_var NewResult(NUVISiSectionPlane* plane);
  // A product with a shape: a bag holding a point cloud whose bounding sphere has centre and
  // radius.
  NUVIProduct_var NewProduct(const char* name, NUVIProduct* father, const NUVMathPoint& centre,
                             float radius);
  // A product with a part of its own, loaded from an STL file: a tetrahedron with its corner at
  // origin and edges of length size along the axes.
  NUVIProduct_var NewPartProduct(const char* name, const NUVMathPoint& origin, double size);
  // Runs the update of the product's part (its update stamp follows).
  static void TouchPart(NUVBaseUnknown* product);
  // Saves the document and opens it again (the old one is closed).
  void SaveAndReload();

  static NUVISpecAttrAccess_var Attr(NUVBaseUnknown* object) {
    return NUVISpecAttrAccess_var(object ? object->GetImpl() : nullptr);
  }

  fs::path root_;
  NUVDocument* doc_ = nullptr;
};

}  // namespace nuv_test
