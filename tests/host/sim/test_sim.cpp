// Lists, axis objects and measures of the simulation framework, in real documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISelectMove3D.h"
#include "NUVISpecObject.h"
#include "NUVMathTransformation.h"
#include "NUVSiMuSimulation.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSiSimServices.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a document of its own, so roots and lists made in one test cannot change the
// counts in another.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = NUVDocument::Create("NUVProduct", "sim");
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    // Null when creation failed in SetUp, since TearDown still runs then, or when a test has
    // removed the document itself.
    if (doc_) NUVDocumentServices::Remove(doc_);
  }
  // A feature standing for a product: a root of the document.
  NUVBaseUnknown_var NewRoot(const char* name) {
    // A measure serves as the root because it is a feature that is easy to make with a name. The
    // tests use only its identity and name.
    NUVISiMeasure_var m = NUVSiSimServices::CreateMeasure(doc_, name);
    doc_->AddRoot(m->GetImpl());
    return NUVBaseUnknown_var(m->GetImpl());
  }
  // Returns how often the publisher sent the event while f ran. Only notifications sent before f
  // returns are counted.
  static int CountEvents(NUVBaseUnknown* publisher, const char* event,
                         const std::function<void()>& f) {
    int n = 0;
    // The callback holds a reference to the local n, so it has to be removed before this function
    // returns.
    NUVCallback id = AddCallback(nullptr, publisher->GetImpl(), event,
                                 [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                     NUVSubscriberData, NUVCallback) { ++n; });
    f();
    RemoveCallback(id);
    return n;
  }
  NUVDocument* doc_ = nullptr;
};

}  // namespace

TEST_F(SimTest, ExplicitListEditsAndAnnouncesItsObjects) {
  NUVBaseUnknown_var a = NewRoot("A"), b = NewRoot("B");
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  ASSERT_TRUE(list);
  // The name given at creation, "cut", is not what GetListName returns.
  EXPECT_EQ(list->GetListName(), "");
  NUVISiListExplicit_var edit(list.get());
  ASSERT_TRUE(edit);
  EXPECT_EQ(CountEvents(list, list->GetModifyNotification(), [&] { edit->AddObject(a); }), 1);
  // A list holds an object once: adding it again is no error, but S_FALSE tells that nothing
  // changed.
  EXPECT_EQ(edit->AddObject(a), S_FALSE);
  EXPECT_EQ(edit->AddObject(nullptr), E_INVALIDARG);
  NUVListValNUVBaseUnknown_var out;
  // With b already in place, the read must leave it at index 1 and put a at index 2. Callers who
  // want only the list's objects have to empty the output first.
  out.Append(b);  // GetListOfObjects appends
  list->GetListOfObjects(out);
  ASSERT_EQ(out.Size(), 2);
  EXPECT_TRUE(NUVIsSameObject(out[2].get(), a.get()));
  NUVListValNUVBaseUnknown_var rest;
  // The complement is taken against the document's roots: A and B less the listed A leaves B.
  list->GetComplementaryListOfObjects(rest);
  ASSERT_EQ(rest.Size(), 1);
  EXPECT_TRUE(NUVIsSameObject(rest[1].get(), b.get()));
  EXPECT_EQ(edit->RemoveObject(a), S_OK);
  out.RemoveAll();
  list->GetListOfObjects(out);
  EXPECT_EQ(out.Size(), 0);
  NUVISiTemporaryObject_var temp(list.get());
  EXPECT_EQ(temp->IsTemporary(), 0);
  temp->SetTemporary(1);
  EXPECT_EQ(temp->IsTemporary(), 1);
}

// Follows one list through the moments when its content is computed. A new root shows only after a
// mark for rebuild and a read, and no longer once the list is explicit.
TEST_F(SimTest, ListOfAllProductsFollowsTheRootsWhenRebuilt) {
  NUVBaseUnknown_var a = NewRoot("A");
  NUVISiList_var all = NUVSiSimServices::CreateList(doc_, "", NUVSiListAllProductsType, 0);
  NUVBaseUnknown_var b = NewRoot("B");
  NUVListValNUVBaseUnknown_var out;
  all->GetListOfObjects(out);  // marked for rebuild: rebuilt at this read
  EXPECT_EQ(out.Size(), 2);
  // The rebuild at the first read used up the mark, so C stays out until MarkForRebuild is called.
  NewRoot("C");
  out.RemoveAll();
  all->GetListOfObjects(out);
  EXPECT_EQ(out.Size(), 2);  // not marked again
  all->MarkForRebuild(1);
  out.RemoveAll();
  all->GetListOfObjects(out);
  EXPECT_EQ(out.Size(), 3);
  // An explicit list keeps its objects.
  NUVISiListExplicit_var(all.get())->SetExplicit(1);
  // The document now has four roots, but the explicit list ignores the mark and stays at three.
  NewRoot("D");
  all->MarkForRebuild(1);
  out.RemoveAll();
  all->GetListOfObjects(out);
  EXPECT_EQ(out.Size(), 3);
  // A search keeps the roots whose name holds the text.
  NUVISiList_var found = NUVSiSimServices::CreateList(doc_, "", NUVSiListGroupType);
  // Set before the first read, so the search decides what that read finds: of A, B, C and D only B
  // matches.
  NUVISiListSearchable_var(found.get())->SetSearchString("B");
  out.RemoveAll();
  found->GetListOfObjects(out);
  ASSERT_EQ(out.Size(), 1);
  EXPECT_TRUE(NUVIsSameObject(out[1].get(), b.get()));
}

TEST_F(SimTest, ListsAndAxesSurviveSaveAndLoad) {
  NUVBaseUnknown_var a = NewRoot("A");
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "kept", NUVSiListGroupType);
  NUVISiListExplicit_var(list.get())->AddObject(a);
  // A quarter turn about Z with a tiny coordinate, so a lost rotation, a swapped axis or a number
  // rounded on saving would show after loading.
  NUVMathAxis placed(NUVMathPoint(1.5, -2, 1e-7), NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0),
                     NUVMathVector(0, 0, 1));
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, placed, "axis");
  // The handles are released before the document is removed, so that none still refers to an
  // object of the old document.
  list = nullptr;
  axis = nullptr;
  a = nullptr;
  // The process id keeps test runs going on at the same time from sharing a file.
  const fs::path path = fs::temp_directory_path() / ("nuv_sim_" + std::to_string(getpid()));
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, path.c_str()), S_OK);
  NUVDocumentServices::Remove(doc_);
  // Cleared so that TearDown does not remove the old document a second time if Open fails without
  // setting the pointer.
  doc_ = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(path.c_str(), doc_), S_OK)
      << NUVDocumentServices::GetLastError().CastToCharPtr();
  fs::remove(path);
  NUVIContainer_var lists = NUVSiMuFindContainers(doc_, "", "NUVSiListCont", 0);
  ASSERT_TRUE(lists);
  NUVListValNUVBaseUnknown_var members;
  lists->ListMembers(members, "NUVISiList");
  ASSERT_EQ(members.Size(), 1);
  NUVISiList_var loaded(members[1].get());
  EXPECT_EQ(loaded->GetType(), NUVSiListGroupType);
  NUVListValNUVBaseUnknown_var objects;
  loaded->GetListOfObjects(objects);
  ASSERT_EQ(objects.Size(), 1);
  // The loaded root is a new object, so it is recognised by its name rather than by identity.
  EXPECT_EQ(NUVISpecObject_var(objects[1].get())->GetName(), "A");
  NUVIContainer_var sim = NUVSiMuFindContainers(doc_, "", "NUVSiSimCont", 0);
  // The output still holds the list found before, and the size of 1 below shows that ListMembers
  // replaces it, whereas GetListOfObjects appends.
  sim->ListMembers(members, "NUVISiAxis");
  ASSERT_EQ(members.Size(), 1);
  NUVMathAxis back;
  ASSERT_EQ(NUVISiAxis_var(members[1].get())->GetPosition(back), S_OK);
  EXPECT_TRUE(back.IsEqual(placed));
}

TEST_F(SimTest, AxisAnnouncesItsMovesAndMeasuresListTheirElements) {
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, NUVMathAxis());
  EXPECT_EQ(CountEvents(axis, axis->GetModifyNotification(),
                        [&] { axis->SetPosition(NUVMathAxis(NUVMathPoint(1, 0, 0))); }),
            1);
  NUVISiMeasure_var m = NUVSiSimServices::CreateMeasure(doc_);
  NUVBaseUnknown_var e = NewRoot("E");
  EXPECT_EQ(m->AddElement(e), S_OK);
  EXPECT_EQ(m->AddElement(nullptr), E_INVALIDARG);
  EXPECT_EQ(m->GetNbElements(), 1);
  // Elements count from 0, unlike the list classes, which count from 1. An index outside the
  // range, on either side, gives a null handle.
  EXPECT_TRUE(NUVIsSameObject(m->GetElement(0).get(), e.get()));
  EXPECT_FALSE(m->GetElement(1));
  EXPECT_FALSE(m->GetElement(-1));
}

TEST_F(SimTest, DocumentsAnswerTheListFactory) {
  // The factory is reached by asking the document itself for the interface, and it must make the
  // same kind of list as the service function.
  NUVISiListFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(factory);
  NUVISiList_var list = factory->CreateList("made", NUVSiListAllProductsType, 1);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetType(), NUVSiListAllProductsType);
  EXPECT_EQ(NUVSiSimServices::CreateList(nullptr, "", 1), nullptr);
}

namespace {

// A select-and-move object that counts what the controller calls.
class CountingMove : public NUVISelectMove3D {
 public:
  // The comma counts the call first and then yields S_OK, so the controller sees every step
  // succeed.
  HRESULT BeginMove(NUVBaseUnknown**) override { return ++begins, S_OK; }
  HRESULT EndMove() override { return ++ends, S_OK; }
  // The three ways to move share one counter, since the test only asks whether any of them was
  // called.
  HRESULT MoveFromCurrent(const NUVMathTransformation*) override { return ++moves, S_OK; }
  HRESULT MoveFromReference(const NUVMathTransformation*) override { return ++moves, S_OK; }
  HRESULT MoveAndUpdate(const NUVMathTransformation*) override { return ++moves, S_OK; }
  int begins = 0, ends = 0, moves = 0;
};

// Freezes count; while one holds, a drive calls nothing and is refused.
TEST(ManipControllerFreeze, FreezesCountAndStopEveryDrive) {
  CountingMove object;
  object.AddRef();  // on the stack: never released to zero
  auto controller = NUVVar<NUVSiMuManipController>::Adopt(new NUVSiMuManipController());
  const std::vector<NUVMathTransformation> drag{NUVMathTransformation(NUVMathVector(1, 0, 0))};
  // The freeze count is static and shared by all controllers, so the test needs it to be zero at
  // the start.
  ASSERT_EQ(NUVSiMuManipController::IsFrozen(), 0);
  NUVSiMuManipController::Freeze();
  NUVSiMuManipController::Freeze();
  EXPECT_EQ(controller->Drive(&object, drag), E_ACCESSDENIED);
  NUVSiMuManipController::UnFreeze();
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 1) << "one freeze still holds";
  EXPECT_EQ(controller->Drive(&object, drag), E_ACCESSDENIED);
  EXPECT_EQ(object.begins + object.ends + object.moves, 0) << "a frozen controller drove";
  NUVSiMuManipController::UnFreeze();
  // The count must stop at zero. Had it dropped to -1, the Freeze further down would only bring it
  // back to 0 and IsFrozen would not give 1.
  NUVSiMuManipController::UnFreeze();  // none left: nothing
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 0);
  EXPECT_EQ(controller->Drive(&object, drag), S_OK);
  // A drive that is let through opens and closes the move exactly once.
  EXPECT_EQ(object.begins, 1);
  EXPECT_EQ(object.ends, 1);
  NUVSiMuManipController::Freeze();
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 1) << "an extra release was counted";
  // Leaves the shared count at zero for later tests in the same process.
  NUVSiMuManipController::UnFreeze();
}

}  // namespace
