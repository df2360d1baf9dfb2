/*
 * Builds the environment the section model's tests run in, from a program-wide application down to
 * single features. The application objects are registered during static initialisation and outlive
 * every test, while the document and its temporary folder are made in SetUp and removed in
 * TearDown. The feature helpers create into doc_, by default in the container that Container()
 * finds, and return null on failure, so callers must check. The recorders subscribe in their
 * constructors and unsubscribe in their destructors, so they see only events sent during their own
 * lifetime.
 */
#include "section_fixture.h"

#include "NUV3DSimpleReps.h"
#include "NUVIProductInSession.h"
#include "NUVProductLoader.h"
#include "NUVRep.h"

namespace nuv_test {

namespace {

// Each entry gives a start-up name, then its type, then its attributes. The plane entries vary the
// length of SectionPlaneModes: 2, 3, 6 or 0 values. PlaneModes0 declares the attribute with no
// values, whereas PlaneNoKeys lacks it altogether, so the two are separate cases.
const char* const kCatalogText = R"(
startup PlaneNoKeys SECTIONPLANE
end
startup PlaneModes2 SECTIONPLANE
  int[] SectionPlaneModes = 1 1
end
startup PlaneModes3 SECTIONPLANE
  int[] SectionPlaneModes = 1 0 0
end
startup PlaneModes6 SECTIONPLANE
  int[] SectionPlaneModes = 0 0 0 1 7 7
end
startup PlaneModes0 SECTIONPLANE
  int[] SectionPlaneModes
end
startup ResultNoKeys SECTION_RESULT
end
startup ResultModes2 SECTION_RESULT
  int[] SectionResultModes = 4 4
  double[] GridValues = 0 0
  int[] SectionViewerDim = 1 2 3
end
startup InterfT INTERFERENCE
end
startup DimensionT DIMENSION
end
startup DistanceT DISTANCE_RESULT
  link Father
end
startup ClashResultT ITFCLASH_RESULT
  link Father
end
startup MeasureT MEASURE
  link Father
end
startup ShuttleT SHUTTLE
  link Reference
end
startup ThicknessT ZEBThickness
end
startup CameraT NUVCameraFeat
end
startup OtherT SOMETHING_ELSE
end
)";

}  // namespace

void LoadTestCatalog() {
  // The static makes the load run once per process. A failed load is remembered too, so each later
  // test reports it again instead of retrying.
  static const bool loaded = SUCCEEDED(NUVSpecCatalog::LoadText(kTestCatalog, kCatalogText));
  // A fatal assertion returns from this function only: SetUp carries on, with the test already
  // marked as failed.
  ASSERT_TRUE(loaded) << NUVSpecCatalog::GetLastError().CastToCharPtr();
}

EventRecorder::EventRecorder() {
  // The lambda keeps this, so the recorder must stay at the same address until its destructor has
  // removed the callback.
  id_ = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, nullptr,
      [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
             NUVCallback) {
        auto* m = dynamic_cast<NUVModelNotification*>(n);
        if (!m) return;
        // GetImpl gives one pointer to compare whichever interface the caller holds. It is kept
        // for comparison only and does not own the object.
        RecordedEvent e{n->IsA(), m->GetObject() ? m->GetObject()->GetImpl() : nullptr, {}};
        // The 12 matrix values are copied, so the record doesn't depend on the notification
        // afterwards. For other kinds the vector stays empty.
        if (auto* mm = dynamic_cast<NUVModifyMatrix*>(n))
          e.matrix.assign(mm->GetMatrix(), mm->GetMatrix() + 12);
        events_.push_back(std::move(e));
      });
}

EventRecorder::~EventRecorder() {
  RemoveCallback(id_);
}

int EventRecorder::Count(const char* kind, NUVBaseUnknown* object) const {
  int n = 0;
  // A null object counts the kind for all objects. The kind must equal the recorded class name
  // exactly, so asking for a base class name doesn't count notifications recorded under a derived
  // one.
  for (const auto& e : events_)
    if (e.kind == kind && (!object || e.object == object->GetImpl())) ++n;
  return n;
}

UpdateCounter::UpdateCounter(NUVBaseUnknown* feature) {
  // The subscription itself names the feature and the event, so the callback needs no filter. The
  // feature is dereferenced here and must not be null.
  id_ = AddCallback(nullptr, feature->GetImpl(), NUVSpecNewEvents::UpdateStampEvent(),
                    [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                           NUVCallback) { ++count; });
}

UpdateCounter::~UpdateCounter() {
  RemoveCallback(id_);
}

void SectionTest::SetUp() {
  LoadTestCatalog();
  std::string tmpl = (fs::temp_directory_path() / "nuv_section_XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
  // writable buffer and root_ is set only afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  root_ = tmpl;
  setenv("NUV_SETTINGS_DIR", (root_ / "settings").c_str(), 1);
  setenv("NUV_SYS_SETTINGS_DIR", (root_ / "system").c_str(), 1);
  doc_ = NUVDocument::Create("NUVProduct", "SectionTest");
  ASSERT_NE(doc_, nullptr);
}

void SectionTest::TearDown() {
  // doc_ is null if SetUp stopped early or a reload could not open the file.
  if (doc_) NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void SectionTest::WriteSettings(const char* repository, const std::string& content) {
  fs::create_directories(root_ / "settings");
  // The temporary stream closes at the end of the statement, so the content is written out before
  // the function returns. A second call for the same repository replaces the file.
  std::ofstream(root_ / "settings" / (std::string(repository) + ".toml"), std::ios::binary)
      << content;
}

NUVISiSectionPlaneFactory_var SectionTest::Factory() const {
  return NUVISiSectionPlaneFactory_var(static_cast<NUVBaseUnknown*>(doc_));
}

NUVIContainer_var SectionTest::Container() const {
  return NUVSiMuFindContainers(doc_, "NUVISiSectionPlaneFactory", "contsectionplane", 1);
}

NUVISiSectionPlane_var SectionTest::NewPlane(const char* name) {
  NUVISiSectionPlaneFactory_var f = Factory();
  if (!f) return nullptr;
  NUVISpecObject_var plane = f->CreateSectionPlane(name, nullptr, nullptr, nullptr, nullptr);
  return NUVISiSectionPlane_var(plane.get());
}

NUVISpecObject_var SectionTest::NewFeature(const char* startUp, const char* name,
                                           NUVBaseUnknown* container) {
  NUVIContainer_var c = container ? NUVIContainer_var(container) : Container();
  NUVISpecObject_var out;
  NUVOsmSUHandler handler(startUp, "", kTestCatalog);
  if (FAILED(handler.Instanciate(out, c.get(), name))) return nullptr;
  return out;
}

NUVISiSectionResult_var SectionTest::NewResult(NUVISiSectionPlane* plane) {
  NUVISpecObject_var out;
  // This start-up comes from the document catalog, not from the test catalog NewFeature uses. A
  // null plane yields an unlinked result.
  NUVOsmSUHandler handler("SECTION_RESULT", "", "NUVSiMuStUpDocument.feat");
  if (FAILED(handler.Instanciate(out, Container().get(), ""))) return nullptr;
  NUVISiSectionResult_var result(out.get());
  if (!result || !plane) return result;
  result->SetFather(plane);
  Attr(plane)->SetLink(Keys::GetKeySECTIONPLANESectionResult(), result->GetImpl());
  return result;
}

NUVIProduct_var SectionTest::NewProduct(const char* name, NUVIProduct* father,
                                        const NUVMathPoint& centre, float radius) {
  NUVIProduct_var p = NUVProductServices::CreateProduct(doc_, name, father);
  if (!p) return nullptr;
  const NUVMathPointf c(float(centre.x), float(centre.y), float(centre.z));
  NUVVar<NUV3DPointRep> shape = NUVVar<NUV3DPointRep>::Adopt(new NUV3DPointRep(c));
  // The sphere is set explicitly because a single point has no extent from which the requested
  // radius could follow.
  shape->SetBoundingElement(NUV3DBoundingSphere(
      NUVMathPointf(float(centre.x), float(centre.y), float(centre.z)), radius));
  NUVProductServices::SetShape(p.get(), shape.get());
  return p;
}

NUVIProduct_var SectionTest::NewPartProduct(const char* name, const NUVMathPoint& o, double size) {
  // The inner block closes the stream, so the whole file is flushed before the loader opens it.
  const fs::path path = root_ / (std::string(name) + ".stl");
  {
    std::ofstream out(path);
    const double p[4][3] = {
        {o.x, o.y, o.z}, {o.x + size, o.y, o.z}, {o.x, o.y + size, o.z}, {o.x, o.y, o.z + size}};
    // Vertex 0 is the corner and 1, 2, 3 lie along x, y and z. Each face is wound to point
    // outwards: 0, 2, 1 goes corner, y, x and so faces -z. The written normals are zero, so this
    // order alone carries the orientation.
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    out << "solid " << name << "\n";
    for (const auto& f : faces) {
      out << " facet normal 0 0 0\n  outer loop\n";
      for (int v : f) out << "   vertex " << p[v][0] << " " << p[v][1] << " " << p[v][2] << "\n";
      out << "  endloop\n endfacet\n";
    }
    out << "endsolid " << name << "\n";
  }
  NUVProductLoadResult loaded = NUVLoadProducts(doc_, path.string());
  // A function that returns a value can't use a fatal assertion, so a failed load is recorded here
  // and execution goes on to the leaf check.
  EXPECT_EQ(loaded.status, S_OK) << loaded.message;
  if (loaded.leaves.Size() < 1) return nullptr;
  // The leaf list is indexed from 1, hence the size check before reading it.
  return NUVIProduct_var(loaded.leaves[1].get());
}

void SectionTest::TouchPart(NUVBaseUnknown* product) {
  NUVIProductInSession_var p(product);
  NUVBaseUnknown_var shape;
  ASSERT_TRUE(p);
  ASSERT_EQ(p->GetShapeOfProduct(shape), S_OK);
  NUVISpecObject_var(shape.get())->Update();
}

void SectionTest::SaveAndReload() {
  const std::string path = (root_ / "doc.nuvdoc").string();
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, path.c_str()), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  NUVDocumentServices::Remove(doc_);
  // Cleared before opening, so that a failed Open doesn't leave TearDown removing the old document
  // twice. Handles taken before the reload belong to the removed document and must be fetched
  // again.
  doc_ = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(path.c_str(), doc_), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
}

// The application, the frame and two workshops, for the whole test program.
class FrameEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = new NUVApplication("nuvreview-test");
#ifndef NUV_TEST_WITHOUT_APPLICATION_FRAME
    // A program built with NUV_TEST_WITHOUT_APPLICATION_FRAME has none: no file dialog is made.
    frame_ = new NUVApplicationFrame("nuvreview-test");
#endif
    review_ = new NUVCmdWorkshop("ReviewWorkshop");
    auto* standard = new NUVCmdWorkbench("NUVZEBReview");
    auto* immersive = new NUVCmdWorkbench("NUVZEBImmersiveReview");
    review_->AddWorkbench(standard);
    review_->AddWorkbench(immersive);
    // The local references are dropped once the workshop has been given both workbenches; only
    // review_ is kept for TearDown.
    standard->Release();
    immersive->Release();
    // The workshop is selected by name, so it is created first. Without a frame this step is
    // skipped.
    if (frame_) frame_->SetCurrentWorkshop("ReviewWorkshop");
  }
  void TearDown() override {
    // Released in reverse order of creation, the application last.
    review_->Release();
    if (frame_) frame_->Release();
    app_->Release();
  }
  NUVApplication* app_ = nullptr;
  NUVApplicationFrame* frame_ = nullptr;
  NUVCmdWorkshop* review_ = nullptr;
};

// The comma expression exists for its side effect: it registers the environment before main, and
// the test framework takes ownership and deletes it.
const bool kFrameEnvironment = (::testing::AddGlobalTestEnvironment(new FrameEnvironment()), true);

}  // namespace nuv_test
