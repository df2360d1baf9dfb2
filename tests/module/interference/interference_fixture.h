// A document with a section result, private settings folders and helpers to read and write the
// raw attribute lists of interferences, for the interference objects' tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVRepPath.h"
#include "NUVSiLaSectionResult_SectionResult.h"

namespace nuv_itest {

namespace fs = std::filesystem;
using Keys = NUVKeySetNUVSiMuStUpDocument;

// Model events as recorded: notification class and the object it is about (its implementation).
struct Event {
  std::string kind;
  NUVBaseUnknown* object;
  NUVBaseUnknown* second;
};
class EventRecorder {
 public:
  EventRecorder();
  ~EventRecorder();
  int Count(const char* kind, NUVBaseUnknown* object = nullptr) const;
  std::vector<Event> events;
  // Called at each event (to look at the object while it is announced).
  std::function<void(const Event&)> onEvent;

 private:
  int id_ = 0;
};

class InterferenceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a user settings file of repository.
  void WriteSettings(const char* repository, const std::string& content);
  // A "SECTION_RESULT" feature in the document's "contsectionplane" container.
  NUVISpecObject_var NewResult();
  NUVSiLaSectionResult_SectionResult* Impl() const {
    return NUVSiLaSectionResult_SectionResult::From(result_.get());
  }
  NUVISiInterferenceFactory_var Factory() const {
    return NUVISiInterferenceFactory_var(result_.get());
  }
  // A section interference as the freeze makes it: n = 1, values {0}, one product path.
  NUVISpecObject_var MakeSection(int type, const std::vector<double>& coordinates,
                                 const std::vector<int>& pointsPerPolyline, int polylineCount,
                                 int red = 10, int green = 20, int blue = 30,
                                 NUVRepPath* path = nullptr);
  static NUVISiInterference_var Interf(NUVBaseUnknown* feature) {
    return NUVISiInterference_var(feature);
  }
  // Products root { child } with one bag each (standing for its product), and the rep path from
  // the root's bag down to product.
  NUVIProduct_var NewProduct(const char* name, NUVIProduct* father = nullptr);
  NUVRepPath* PathTo(NUVIProduct* product);

  static std::vector<int> Ints(NUVBaseUnknown* feature, const NUVSpecAttrKey* key);
  static std::vector<double> Doubles(NUVBaseUnknown* feature, const NUVSpecAttrKey* key);
  static void SetInts(NUVBaseUnknown* feature, const NUVSpecAttrKey* key,
                      const std::vector<int>& v);
  static void SetDoubles(NUVBaseUnknown* feature, const NUVSpecAttrKey* key,
                         const std::vector<double>& v);
  static NUVISpecAttrAccess_var Attr(NUVBaseUnknown* o) {
    return NUVISpecAttrAccess_var(o ? o->GetImpl() : nullptr);
  }
  // Members of the result's "SectionResultList" that are interferences, in order.
  std::vector<NUVISiInterference_var> Interferences() const;

  // Saves the document, closes it and opens the file again; result_ is the reloaded result.
  void SaveAndReload();

  fs::path root_;
  NUVDocument* doc_ = nullptr;
  NUVISpecObject_var result_;
  std::vector<NUVRep*> reps_;  // bags standing for products (one reference each)
};

}  // namespace nuv_itest
