/*
 * Builds the surroundings each interference test runs in and records model events while it runs.
 * SetUp makes a temporary folder, points the settings variables at it, then creates a document and
 * a section result in it; TearDown releases these again. The creation helpers feed that result,
 * the list helpers read and write attributes directly, and PathTo makes bags whose references stay
 * in reps_. SaveAndReload swaps doc_ and result_ for reloaded ones, so handles taken from the old
 * document must not be used after it.
 */
#include "interference_fixture.h"

#include <cstdlib>
#include <fstream>

#include "NUV3DBagRep.h"
#include "NUVCallbackManager.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVNotification.h"
#include "NUVOsmSUHandler.h"
#include "NUVProductPaths.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"

namespace nuv_itest {

// The callback captures this, so a recorder must stay at its address until the destructor removes
// the callback by id_.
EventRecorder::EventRecorder() {
  id_ = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, nullptr,
      [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
             NUVCallback) {
        auto* m = dynamic_cast<NUVModelNotification*>(n);
        if (!m) return;
        // Implementation pointers are kept, so any interface of an object can be matched in Count;
        // they hold no reference.
        Event e{n->IsA(), m->GetObject() ? m->GetObject()->GetImpl() : nullptr,
                m->GetSecondObject() ? m->GetSecondObject()->GetImpl() : nullptr};
        // Stored before onEvent runs, so a handler already finds the event in events.
        events.push_back(e);
        if (onEvent) onEvent(e);
      });
}

EventRecorder::~EventRecorder() {
  NUVGetModelEventsPublisher()->GetCallbackManager()->RemoveCallback(id_);
}

int EventRecorder::Count(const char* kind, NUVBaseUnknown* object) const {
  int n = 0;
  for (const auto& e : events)
    if (e.kind == kind && (!object || e.object == object->GetImpl())) ++n;
  return n;
}

void InterferenceTest::SetUp() {
  // mkdtemp overwrites the six X in place, so the template must be a writable string and root_ is
  // taken from it afterwards.
  std::string tmpl = (fs::temp_directory_path() / "nuv_interf_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  root_ = tmpl;
  // Set before the document exists, so that settings read while creating it come from the private
  // folders.
  setenv("NUV_SETTINGS_DIR", (root_ / "settings").c_str(), 1);
  setenv("NUV_SYS_SETTINGS_DIR", (root_ / "system").c_str(), 1);
  unsetenv("ORV_KORM_SUBINTERF");
  doc_ = NUVDocument::Create("NUVProduct", "InterferenceTest");
  ASSERT_NE(doc_, nullptr);
  result_ = NewResult();
  ASSERT_TRUE(result_);
  ASSERT_NE(Impl(), nullptr);
}

void InterferenceTest::TearDown() {
  for (NUVRep* r : reps_) r->Release();
  reps_.clear();
  // Handles and reps go before the document they belong to; doc_ can be null here when SetUp or
  // SaveAndReload stopped early.
  result_ = nullptr;
  if (doc_) NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  unsetenv("ORV_KORM_SUBINTERF");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void InterferenceTest::WriteSettings(const char* repository, const std::string& content) {
  fs::create_directories(root_ / "settings");
  // The temporary stream closes at the end of this statement, so the file is complete on return; a
  // second call replaces it.
  std::ofstream(root_ / "settings" / (std::string(repository) + ".toml"), std::ios::binary)
      << content;
}

NUVISpecObject_var InterferenceTest::NewResult() {
  NUVIContainer_var container = NUVSiMuFindContainers(doc_, "", "contsectionplane", 1);
  NUVISpecObject_var out;
  NUVOsmSUHandler("SECTION_RESULT", "", "NUVSiMuStUpDocument.feat").Instanciate(out, container);
  return out;
}

NUVISpecObject_var InterferenceTest::MakeSection(int type, const std::vector<double>& coordinates,
                                                 const std::vector<int>& pointsPerPolyline,
                                                 int polylineCount, int red, int green, int blue,
                                                 NUVRepPath* path) {
  // The factory takes non-const pointers, hence the copies. polylineCount is passed apart from the
  // size of the list because -1 marks a point set.
  std::vector<double> c = coordinates;
  std::vector<int> ppp = pointsPerPolyline;
  int zero = 0;
  double* coords[1] = {c.data()};
  int counts[1] = {int(c.size())};
  int* polylines[1] = {ppp.data()};
  int polylineCounts[1] = {polylineCount};
  NUVRepPath* paths[1] = {path};
  // The path goes in as the second one, so its product becomes the interference's second product.
  return Factory()->CreateInterference("", type, nullptr, path ? paths : nullptr, 1, &zero, coords,
                                       counts, polylines, polylineCounts, nullptr, nullptr, nullptr,
                                       red, green, blue, nullptr);
}

NUVIProduct_var InterferenceTest::NewProduct(const char* name, NUVIProduct* father) {
  return NUVProductServices::CreateProduct(doc_, name, father);
}

NUVRepPath* InterferenceTest::PathTo(NUVIProduct* product) {
  // One bag per element from the root down; the caller owns the returned path, the fixture the
  // references to the bags.
  auto* path = new NUVRepPath();
  std::unique_ptr<NUVPathElement> chain(GetPathElemFromProduct(product));
  for (int i = 0; i < chain->GetSize(); ++i) {
    auto* bag = new NUV3DBagRep();
    bag->SetControllerId(chain->GetElement(i));
    reps_.push_back(bag);
    path->AddRep(bag);
  }
  return path;
}

std::vector<int> InterferenceTest::Ints(NUVBaseUnknown* feature, const NUVSpecAttrKey* key) {
  NUVRawCollint v;
  if (NUVISpecAttrAccess_var a = Attr(feature)) a->GetIntegerList(key, v);
  return v.Values();
}

std::vector<double> InterferenceTest::Doubles(NUVBaseUnknown* feature, const NUVSpecAttrKey* key) {
  NUVRawColldouble v;
  if (NUVISpecAttrAccess_var a = Attr(feature)) a->GetDoubleList(key, v);
  return v.Values();
}

void InterferenceTest::SetInts(NUVBaseUnknown* feature, const NUVSpecAttrKey* key,
                               const std::vector<int>& v) {
  ASSERT_EQ(Attr(feature)->SetIntegerList(key, NUVRawCollint(v.data(), int(v.size()))), S_OK);
}

void InterferenceTest::SetDoubles(NUVBaseUnknown* feature, const NUVSpecAttrKey* key,
                                  const std::vector<double>& v) {
  ASSERT_EQ(Attr(feature)->SetDoubleList(key, NUVRawColldouble(v.data(), int(v.size()))), S_OK);
}

// Other members are skipped, so an index here counts interferences, not list positions.
std::vector<NUVISiInterference_var> InterferenceTest::Interferences() const {
  std::vector<NUVISiInterference_var> out;
  NUVListValNUVBaseUnknown_var members;
  Attr(result_.get())->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members);
  for (const auto& m : members)
    if (NUVISiInterference_var i{m.get()}) out.push_back(i);
  return out;
}

void InterferenceTest::SaveAndReload() {
  const std::string path = (root_ / "section.nuvdoc").string();
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, path.c_str()), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  result_ = nullptr;
  for (NUVRep* r : reps_) r->Release();
  reps_.clear();
  NUVDocumentServices::Remove(doc_);
  // Cleared so that a failing Open leaves nothing for TearDown to remove twice.
  doc_ = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(path.c_str(), doc_), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  NUVIContainer_var container = doc_->FindContainer("contsectionplane");
  ASSERT_TRUE(container);
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISpecObject");
  for (const auto& m : members)
    if (std::string(m->IsA()) == "SECTION_RESULT") result_ = NUVISpecObject_var(m.get());
  ASSERT_TRUE(result_);
}

}  // namespace nuv_itest
