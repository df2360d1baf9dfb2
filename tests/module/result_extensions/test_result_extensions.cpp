// Host interfaces of a section result: removal, build hook, movable, information lists.
#include <memory>
#include <string>
#include <vector>

#include "IDMPlane.h"
#include "LifeCycleObject.h"
#include "NUVCSO.h"
#include "NUVICSOFilter.h"
#include "NUVIMovable.h"
#include "NUVIPLVCopyData.h"
#include "NUVIPathAccess.h"
#include "NUVIPlaneForNormalView.h"
#include "NUVISelectMoveSelector.h"
#include "NUVISiInfos.h"
#include "NUVISiInterference.h"
#include "NUVIZEBController.h"
#include "NUVIZEBViewModel.h"
#include "NUVMathAxis.h"
#include "NUVPathElement.h"
#include "NUVSiLaSectionResult_LifeCycleObject.h"
#include "section_fixture.h"

namespace nuv_test {
namespace {

using Keys = NUVKeySetNUVSiMuStUpDocument;

// Checks how a section result answers the host through its various interfaces: removal, build,
// movement, information lists, normal view, selection filter, path and copying. A test creates a
// plane and a result on it, often attaches features, queries an interface on the result and
// compares what comes back or what is left in the document. Objects are compared by their
// implementation pointer, because handles of different interfaces may differ for one object.
// Several cases use a result without a plane to fix what happens when there is nothing to refer
// to.
class ResultExtensions : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    // Keeps the module loaded: nothing else here names one of its symbols.
    ASSERT_TRUE(NUVSiLaSectionResult_LifeCycleObject::MetaObject());
  }
  int MemberCount(const char* type) {
    NUVListValNUVBaseUnknown_var members;
    Container()->ListMembers(members, type);
    return members.Size();
  }
  // A feature counts as being in the document as long as it has a father; removal is recognised by
  // the father being gone. An object without the feature interface gives false.
  static bool InDocument(NUVBaseUnknown* feature) {
    NUVISpecObject_var spec(feature);
    return spec && spec->GetFather();
  }
  static void Remove(NUVBaseUnknown* object, int mode = 0) {
    // Removal goes through the life cycle interface, with mode 0 as the default. A failed
    // assertion here leaves only this helper, so the calling test runs on.
    LifeCycleObject_var life(object);
    ASSERT_TRUE(life);
    life->remove(mode);
  }
  // Reads the attached objects straight from the list attribute, independently of the interfaces
  // under test.
  static int ListSize(NUVBaseUnknown* result) {
    return Attr(result)->GetListSize(Keys::GetKeySECTION_RESULTSectionResultList());
  }
  // Takes ownership of the list, so callers can pass on what GetChildren or GetParents returned. A
  // null list and an empty one both give an empty vector; a null entry stays as a null pointer.
  static std::vector<NUVBaseUnknown*> Objects(std::unique_ptr<NUVListValNUVBaseUnknown_var> list) {
    std::vector<NUVBaseUnknown*> out;
    if (list)
      for (int i = 1; i <= list->Size(); ++i)
        out.push_back((*list)[i] ? (*list)[i]->GetImpl() : nullptr);
    return out;
  }
  static NUVBaseUnknown* Impl(NUVBaseUnknown* o) { return o->GetImpl(); }
};

TEST_F(ResultExtensions, RemovalTakesThePlaneUnlessThePlaneIsBeingRemoved) {
  struct Case {
    int mode;
    bool planeRemoved;
  };
  // Mode 666 marks a plane that is already being removed, so the result must leave it in place.
  // With modes 0 and 1 the plane goes together with its result.
  for (const Case& c : std::vector<Case>{{666, false}, {0, true}, {1, true}}) {
    NUVISiSectionPlane_var plane = NewPlane();
    NUVISiSectionResult_var result = NewResult(plane);
    plane->SetPlaneModeVisu(c.mode);
    Remove(result);
    EXPECT_FALSE(InDocument(result)) << c.mode;
    // The plane's link to the result has to be cleared in all three cases, including the one where
    // the plane stays.
    EXPECT_FALSE(plane->GetSectionResult()) << c.mode;
    EXPECT_EQ(InDocument(plane), !c.planeRemoved) << c.mode;
    // The surviving plane is removed by hand, so that the count after the loop is zero only if the
    // other two planes went with their results.
    if (!c.planeRemoved) Remove(plane);
  }
  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
}

TEST_F(ResultExtensions, RemovalTakesTheAttachedObjectsAndWithdrawsTheResult) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISpecObject_var interference = NewFeature("InterfT");
  NUVISpecObject_var measure = NewFeature("MeasureT");
  NUVISpecObject_var dimension = NewFeature("DimensionT");
  for (NUVBaseUnknown* o : {interference.get(), measure.get(), dimension.get()})
    result->AddObject(NUVBaseUnknown_var(o), 0);
  // Makes sure all three objects are really attached; otherwise their removal could not be put
  // down to the result.
  ASSERT_EQ(ListSize(result), 3);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  // The result is declared to the controller first, so that its withdrawal on removal can be
  // observed.
  controller->DeclareObject(result->GetImpl(), nullptr, 0x4FD);
  ASSERT_TRUE(controller->IsDeclared(result->GetImpl()));
  // Created after the setup, so that only events sent during the removal are counted.
  EventRecorder events;

  Remove(result);

  for (NUVBaseUnknown* o : {interference.get(), measure.get(), dimension.get()})
    EXPECT_FALSE(InDocument(o));
  EXPECT_EQ(ListSize(result), 0);
  EXPECT_FALSE(controller->IsDeclared(result->GetImpl()));
  EXPECT_EQ(events.Count("NUVDelete", result->GetImpl()), 1);
  EXPECT_EQ(MemberCount("NUVISiSectionResult"), 0);
  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
}

TEST_F(ResultExtensions, OtherModeOnlyRemovesTheResult) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISpecObject_var measure = NewFeature("MeasureT");
  result->AddObject(NUVBaseUnknown_var(measure.get()), 0);
  EventRecorder events;
  // Mode 1 takes the result alone: the attached measure and the plane stay in the document and no
  // deletion event is sent, in contrast to mode 0.
  Remove(result, 1);
  EXPECT_FALSE(InDocument(result));
  EXPECT_TRUE(InDocument(measure));
  EXPECT_TRUE(InDocument(plane));
  EXPECT_EQ(events.Count("NUVDelete", result->GetImpl()), 0);
}

TEST_F(ResultExtensions, ClipboardResultGoesWithoutDeletionEvent) {
  // The document is marked as a clipboard source before anything is removed. The mode is the
  // default 0, so this mark is what suppresses the event.
  doc_->SetClipSource(1);
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  EventRecorder events;
  Remove(result);
  EXPECT_FALSE(InDocument(result));
  EXPECT_EQ(events.Count("NUVDelete", result->GetImpl()), 0);
}

TEST_F(ResultExtensions, BuildKeepsThePlanePositionOfThatBuild) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  // The axes are permuted as well as the origin shifted, so a default axis system cannot pass for
  // this one. The order y, z, x is still right-handed.
  const NUVMathAxis built(NUVMathPoint(1, 2, 3), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                          NUVMathVector(1, 0, 0));
  plane->SetPosition(built, 0);
  EventRecorder events;
  EXPECT_EQ(NUVISpecObject_var(result.get())->Build(), 1);
  EXPECT_EQ(events.Count("NUVModifyRep", result->GetImpl()), 1);
  // The plane is moved away after the build. A position looked up from the plane now would give
  // the default, while the copy kept by the build still gives (1, 2, 3).
  plane->SetPosition(NUVMathAxis(), 0);

  std::unique_ptr<NUVMathAxis> stored(result->GetFatherPosition());
  ASSERT_TRUE(stored);
  const double tolerance = 1e-9;
  EXPECT_NEAR(stored->GetOrigin().GetX(), 1, tolerance);
  EXPECT_NEAR(stored->GetOrigin().GetY(), 2, tolerance);
  EXPECT_NEAR(stored->GetOrigin().GetZ(), 3, tolerance);
  EXPECT_NEAR(stored->GetThirdDirection().GetX(), 1, tolerance);
}

TEST_F(ResultExtensions, ResultNeverMovesByItself) {
  NUVISiSectionResult_var result = NewResult(NewPlane());
  NUVIMovable_var movable(result.get());
  ASSERT_TRUE(movable);
  // Starts as a real shift of 5 along x, so an identity afterwards shows that the call has written
  // its output.
  NUVMathTransformation out(NUVMathVector(5, 0, 0));
  EXPECT_TRUE(movable->GetPositionRelativeTo(out, nullptr).IsIdentity());
  EXPECT_EQ(movable->GetPosition(out), S_OK);
  EXPECT_TRUE(out.IsIdentity());
  const NUVMathTransformation shift(NUVMathVector(1, 0, 0));
  // Attempts to set a position are refused with an error rather than silently ignored, and the
  // absolute position is not available either.
  EXPECT_EQ(movable->SetPosition(shift), E_FAIL);
  EXPECT_EQ(movable->SetPositionRelativeTo(shift, nullptr), E_FAIL);
  EXPECT_EQ(movable->GetAbsolutePosition(out), E_FAIL);
}

TEST_F(ResultExtensions, InformationListsPlaneMembersAndParents) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISpecObject_var interference = NewFeature("InterfT");
  NUVISpecObject_var measure = NewFeature("MeasureT");
  NUVISpecObject_var dimension = NewFeature("DimensionT");
  for (NUVBaseUnknown* o : {interference.get(), measure.get(), dimension.get()})
    result->AddObject(NUVBaseUnknown_var(o), 0);
  NUVISiInfos_var infos(result.get());
  ASSERT_TRUE(infos);

  NUVUnicodeString name;
  infos->GetName(name);
  EXPECT_EQ(name, NUVISpecObject_var(result.get())->GetDisplayName());

  // The plane comes first, followed by the attached objects in the order in which they were added.
  const std::vector<NUVBaseUnknown*> children{Impl(plane), Impl(interference), Impl(measure),
                                              Impl(dimension)};
  EXPECT_EQ(Objects(std::unique_ptr<NUVListValNUVBaseUnknown_var>(infos->GetChildren())), children);
  // Section interferences and dimensions are no parents; measures are.
  EXPECT_EQ(Objects(std::unique_ptr<NUVListValNUVBaseUnknown_var>(infos->GetParents())),
            std::vector<NUVBaseUnknown*>{Impl(measure)});
  EXPECT_EQ(infos->Edit(nullptr), 0);

  // Without a plane and attached objects both calls return a null pointer, not an empty list, so
  // callers have to test for it.
  NUVISiInfos_var lonely(NewResult(nullptr).get());
  ASSERT_TRUE(lonely);
  EXPECT_EQ(lonely->GetChildren(), nullptr);
  EXPECT_EQ(lonely->GetParents(), nullptr);
}

TEST_F(ResultExtensions, NormalViewShowsThePlaneOfTheLastBuildAndIDMPlaneTheCurrentOne) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVIPlaneForNormalView_var normalView(result.get());
  IDMPlane_var asPlane(result.get());
  ASSERT_TRUE(normalView && asPlane);

  // The value 7 is a marker: before the first build the call must leave both arrays as they are,
  // so the 7s have to survive.
  double origin[3] = {7, 7, 7}, normal[3] = {7, 7, 7};
  normalView->GetOriginAndNormal(origin, normal);  // nothing stored yet
  EXPECT_EQ(origin[0], 7);
  EXPECT_EQ(normal[2], 7);
  NUVMathPlane zeros;
  normalView->GetPlane(zeros);
  EXPECT_FALSE(zeros.IsValid());

  // This is the position the build will store. It differs from the next one in origin and normal,
  // so either source can be recognised from the numbers.
  plane->SetPosition(NUVMathAxis(NUVMathPoint(1, 2, 3), NUVMathVector(0, 1, 0),
                                 NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0)),
                     0);
  NUVISpecObject_var(result.get())->Build();
  // Moves the plane without building again. From here the normal view has to report (1, 2, 3) with
  // normal x, and IDMPlane (0, 0, 9) with normal z.
  plane->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 9), NUVMathVector(1, 0, 0),
                                 NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                     0);

  normalView->GetOriginAndNormal(origin, normal);
  EXPECT_EQ(std::vector<double>(origin, origin + 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::vector<double>(normal, normal + 3), (std::vector<double>{1, 0, 0}));
  NUVMathPlane built;
  normalView->GetPlane(built);
  EXPECT_NEAR(built.GetOrigin().GetZ(), 3, 1e-9);
  EXPECT_NEAR(built.GetFirstDirection().GetY(), 1, 1e-9);
  EXPECT_NEAR(built.GetSecondDirection().GetZ(), 1, 1e-9);

  ASSERT_EQ(asPlane->GetPlane(origin, normal), S_OK);
  EXPECT_EQ(std::vector<double>(origin, origin + 3), (std::vector<double>{0, 0, 9}));
  EXPECT_EQ(std::vector<double>(normal, normal + 3), (std::vector<double>{0, 0, 1}));

  // A result without a plane has no current position to report, so the call fails instead of
  // returning the earlier values as a success.
  IDMPlane_var orphan(NewResult(nullptr).get());
  ASSERT_TRUE(orphan);
  EXPECT_EQ(orphan->GetPlane(origin, normal), E_FAIL);
}

TEST_F(ResultExtensions, SelectionFilterTakesClipboardCommandsOnly) {
  NUVICSOFilter_var filter(NewResult(NewPlane()).get());
  ASSERT_TRUE(filter);
  struct Case {
    const char* command;
    HRESULT expected;
  };
  // The comparison is exact and case-sensitive: Copy passes, copy does not. Paste is refused too,
  // and an empty or null name gives an error instead of a crash.
  for (const Case& c : std::vector<Case>{{"Copy", S_OK},
                                         {"Cut", S_OK},
                                         {"Delete", S_OK},
                                         {"copy", E_FAIL},
                                         {"DELETE", E_FAIL},
                                         {"Paste", E_FAIL},
                                         {"", E_FAIL},
                                         {nullptr, E_FAIL}})
    EXPECT_EQ(filter->CommandIsAvailable(c.command), c.expected)
        << (c.command ? c.command : "null");

  NUVISpecObject_var a = NewFeature("MeasureT"), b = NewFeature("InterfT");
  NUVCSO selection;
  selection.AddElement(a);
  selection.AddElement(b);
  NUVListValNUVBaseUnknown_var out;
  // The output list starts with one entry. If the filter appended without emptying it, the size
  // below would be 3 instead of 2.
  out.Append(NUVBaseUnknown_var(a.get()));
  // A null selection is reported as a failure.
  EXPECT_EQ(filter->AvailableElements("Copy", nullptr, &out), E_FAIL);
  ASSERT_EQ(filter->AvailableElements("Copy", &selection, &out), S_OK);
  ASSERT_EQ(out.Size(), 2);  // emptied first
  EXPECT_EQ(out[1]->GetImpl(), a->GetImpl());
  EXPECT_EQ(out[2]->GetImpl(), b->GetImpl());
}

TEST_F(ResultExtensions, MovingAResultMovesItsPlane) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISelectMoveSelector_var selector(NewResult(plane).get());
  ASSERT_TRUE(selector);
  NUVBaseUnknown* object = nullptr;
  ASSERT_EQ(selector->GetObjectToMove(nullptr, object), S_OK);
  // The object handed out is the plane's implementation, so a move started on the result acts on
  // the plane.
  EXPECT_EQ(object, plane->GetImpl());
  NUVISelectMoveSelector_var orphan(NewResult(nullptr).get());
  // Set to a real object beforehand, so that the null seen after the failure must have been
  // written by the call.
  object = plane->GetImpl();
  EXPECT_EQ(orphan->GetObjectToMove(nullptr, object), E_FAIL);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ResultExtensions, InterferencePathStartsAtItsFather) {
  NUVISpecObject_var interference;
  NUVOsmSUHandler handler("INTERFERENCE", "", "NUVSiMuStUpDocument.feat");
  ASSERT_TRUE(SUCCEEDED(handler.Instanciate(interference, Container().get(), "")));
  NUVIPathAccess_var access(interference.get());
  NUVISiInterference_var asInterference(interference.get());
  ASSERT_TRUE(access && asInterference);
  // An interference without a father gives a path holding only itself. The path belongs to the
  // caller.
  std::unique_ptr<NUVPathElement> alone(access->GetPathElement());
  ASSERT_EQ(alone->GetSize(), 1);
  EXPECT_EQ(alone->GetLeafElement()->GetImpl(), interference->GetImpl());

  NUVISiSectionResult_var result = NewResult(NewPlane());
  // Setting the father is enough to lengthen the path: the result becomes the top element and the
  // interference stays the leaf.
  asInterference->SetFather(NUVISpecObject_var(result.get()));
  std::unique_ptr<NUVPathElement> path(access->GetPathElement());
  ASSERT_EQ(path->GetSize(), 2);
  EXPECT_EQ(path->GetTopElement()->GetImpl(), result->GetImpl());
  EXPECT_EQ(path->GetLeafElement()->GetImpl(), interference->GetImpl());
}

TEST_F(ResultExtensions, ViewModelAttachesFeaturesOnlyAndCopyCarriesNothing) {
  NUVISiSectionResult_var result = NewResult(NewPlane());
  NUVIZEBViewModel_var viewModel(result.get());
  ASSERT_TRUE(viewModel);
  NUVISpecObject_var measure = NewFeature("MeasureT");
  EventRecorder events;
  viewModel->AddToViewModel(NUVBaseUnknown_var(measure.get()));
  // A null object is ignored entirely: after both calls there is still one attached object and one
  // modification event.
  viewModel->AddToViewModel(NUVBaseUnknown_var());
  EXPECT_EQ(ListSize(result), 1);
  EXPECT_EQ(events.Count("NUVModify", result->GetImpl()), 1);
  viewModel->RemoveFromViewModel(NUVBaseUnknown_var(measure.get()));
  EXPECT_EQ(ListSize(result), 0);
  EXPECT_EQ(viewModel->IsViewModelModified(), 0);

  NUVIPLVCopyData_var copy(result.get());
  ASSERT_TRUE(copy);
  // Both copying and pasting report failure and the count is 0, so the result adds no data of its
  // own to a copy.
  EXPECT_EQ(copy->CopyData(measure), E_FAIL);
  EXPECT_EQ(copy->GetCopyDataCount(), 0);
  EXPECT_EQ(copy->NeedsFatherData(), 0);
  EXPECT_EQ(copy->PasteData(measure), E_FAIL);
}

}  // namespace
}  // namespace nuv_test
