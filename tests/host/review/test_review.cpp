// The review controller of a document and its listeners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "NUVCallbackManager.h"
#include "NUVIZEBController.h"
#include "NUVZEBNQuorletSettingCtrl.h"

namespace {

// The type name is what makes this a document: a controller can be had from it, but not from
// Plain, which does not give that name.
class TestDocument : public NUVBaseUnknown {
 public:
  const char* IsA() const override { return "NUVDocument"; }
};

// A declared object: a publisher (its death is visible) with a listener.
class TestListener : public NUVIZEBListener, public NUVEventPublisher {
 public:
  std::function<void(int)> onModification;
  std::vector<int> flags;
  int transactions = 0;
  // The flag is recorded before the hook runs, so the call is on record even when the hook
  // withdraws this listener.
  HRESULT OnModification(int f) override {
    flags.push_back(f);
    if (onModification) onModification(f);
    return S_OK;
  }
  // Counts a call only when the list is there and holds the expected name.
  HRESULT OnTransaction(NUVListValNUVString* names) override {
    if (names && names->Locate("DynamicLightTransaction")) ++transactions;
    return S_OK;
  }
};

// Its death is visible to the controller, but it cannot be notified.
class Product : public NUVEventPublisher {};
// Neither a publisher nor a listener: held by the controller.
class Plain : public NUVBaseUnknown {};

// Adopt takes over the reference that came with new without adding one. The object therefore dies
// when the last variable lets go, which the test on dead objects relies on.
template <class T>
NUVVar<T> Make(T* p) {
  return NUVVar<T>::Adopt(p);
}

class ReviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = Make(new TestDocument());
    controller_ = NUVIZEBController_var(doc_.get());
    ASSERT_TRUE(controller_);
  }
  NUVVar<TestDocument> doc_;
  NUVIZEBController_var controller_;
};

}  // namespace

// Asking the same document twice gives the same controller, another document has its own, and an
// object that is no document has none.
TEST_F(ReviewTest, OneControllerPerDocument) {
  NUVIZEBController_var again(doc_.get());
  EXPECT_EQ(again.get(), controller_.get());
  auto other = Make(new TestDocument());
  EXPECT_NE(NUVIZEBController_var(other.get()).get(), controller_.get());
  auto notADocument = Make(new Plain());
  EXPECT_FALSE(NUVIZEBController_var(notADocument.get()));
}

TEST_F(ReviewTest, DeclaringAgainReplacesFlagsAndAddsNoSecondLink) {
  auto result = Make(new TestListener());
  auto product = Make(new Product());
  // An object must be given, and it cannot be linked to itself.
  EXPECT_EQ(controller_->DeclareObject(nullptr, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(controller_->DeclareObject(result, result, 1), E_INVALIDARG);
  // The first two calls set the flags of the declaration, the next two those of the link to the
  // product. Each repeated call overwrites its own flags, so one declaration with 0x4FD and one
  // link with 0x84B1 remain.
  controller_->DeclareObject(result, nullptr, 0x4FD);
  controller_->DeclareObject(result, nullptr, 0x4FD);
  controller_->DeclareObject(result, product, 0x84FD);
  controller_->DeclareObject(result, product, 0x84B1);
  EXPECT_EQ(controller_->GetDeclaredCount(), 1);
  EXPECT_EQ(controller_->GetDeclarationFlags(result), 0x4FD);
  EXPECT_EQ(controller_->GetLinkCount(result), 1);
  EXPECT_EQ(controller_->GetLinkFlags(result, product), 0x84B1);
  // These flags without a second object remove the declaration together with its links. Both flag
  // getters then answer -1, which means not found.
  controller_->DeclareObject(result, nullptr, 0x5FFFD);  // withdrawal
  EXPECT_FALSE(controller_->IsDeclared(result));
  EXPECT_EQ(controller_->GetDeclarationFlags(result), -1);
  EXPECT_EQ(controller_->GetLinkFlags(result, product), -1);
}

TEST_F(ReviewTest, ChangesReachLinkedAndUnlinkedObjectsOnly) {
  auto linked = Make(new TestListener());
  auto unlinked = Make(new TestListener());
  auto elsewhere = Make(new TestListener());
  auto a = Make(new Product()), b = Make(new Product());
  controller_->DeclareObject(linked, a, 0x84FD);
  controller_->DeclareObject(unlinked, nullptr, 0x4FD);
  controller_->DeclareObject(elsewhere, b, 0x84FD);
  // The result is the number of listeners called: the one linked to a and the one without links.
  // The third is linked to b only.
  EXPECT_EQ(controller_->NotifyChange(a, 0x40), 2);
  EXPECT_EQ(linked->flags, (std::vector<int>{0x40}));
  EXPECT_EQ(unlinked->flags, (std::vector<int>{0x40}));
  EXPECT_TRUE(elsewhere->flags.empty());
  // A change without an object concerns everyone, so links do not filter it.
  EXPECT_EQ(controller_->NotifyChange(nullptr, 0), 3);
  EXPECT_EQ(elsewhere->flags, (std::vector<int>{0}));
  NUVListValNUVString names;
  names.Append("DynamicLightTransaction");
  EXPECT_EQ(controller_->NotifyTransaction(names), 3);
  EXPECT_EQ(linked->transactions, 1);
}

TEST_F(ReviewTest, DeadObjectsLeaveTheController) {
  auto result = Make(new TestListener());
  auto product = Make(new Product());
  controller_->DeclareObject(result, product, 0x84FD);
  // This was the last reference, so the product dies here: a link does not keep it alive.
  product = nullptr;
  EXPECT_EQ(controller_->GetLinkCount(result), 0);
  // Without links the result now hears every change.
  EXPECT_EQ(controller_->NotifyChange(nullptr, 0x80), 1);
  // The declaration does not keep a publisher alive either, and its death removes the declaration.
  result = nullptr;
  EXPECT_EQ(controller_->GetDeclaredCount(), 0);
  // An object that cannot tell its death is kept alive by its declaration.
  auto* plain = new Plain();
  controller_->DeclareObject(plain, nullptr, 1);
  // The test's own reference is gone, so the count of 1 below rests on the one held by the
  // controller.
  plain->Release();
  EXPECT_EQ(controller_->GetDeclaredCount(), 1);
  EXPECT_EQ(controller_->NotifyChange(nullptr, 0), 0);  // no listener
}

TEST_F(ReviewTest, ListenersMayDeclareAndWithdrawDuringTheCall) {
  auto first = Make(new TestListener());
  auto second = Make(new TestListener());
  auto newcomer = Make(new TestListener());
  // While it is being called, the first listener withdraws the second before its turn, declares a
  // new one and withdraws itself.
  first->onModification = [&](int) {
    controller_->DeclareObject(second, nullptr, 0x5FFFD);
    controller_->DeclareObject(newcomer, nullptr, 0x4FD);
    controller_->DeclareObject(first, nullptr, 0x5FFFD);
  };
  controller_->DeclareObject(first, nullptr, 0x4FD);
  controller_->DeclareObject(second, nullptr, 0x4FD);
  // Only the first listener is called. The second was withdrawn before its turn, and the newcomer
  // was declared after the round had begun, so it has to wait for the next one.
  EXPECT_EQ(controller_->NotifyChange(nullptr, 0x10), 1);
  EXPECT_TRUE(second->flags.empty());
  EXPECT_TRUE(newcomer->flags.empty());
  // The newcomer is the only declaration left.
  EXPECT_EQ(controller_->GetDeclaredCount(), 1);
  EXPECT_EQ(controller_->NotifyChange(nullptr, 0x10), 1);
  EXPECT_EQ(newcomer->flags.size(), 1u);
}

TEST(QuorletSettings, ProductLinksDeclarationDefaultsToOn) {
  namespace fs = std::filesystem;
  // mkdtemp writes the real name over the six X characters, so it needs a string that can be
  // changed.
  std::string tmpl = (fs::temp_directory_path() / "nuv_review_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  setenv("NUV_SETTINGS_DIR", tmpl.c_str(), 1);
  NUVZEBNQuorletSettingCtrl* ctrl = NUVZEBNQuorletSettingCtrl::GetSettingCtrl();
  // Starting from -1 shows that the getter really wrote the default of 1.
  int on = -1;
  ctrl->GetProductLinksDeclaration(on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(ctrl->SetProductLinksDeclaration(0), S_OK);
  ctrl->GetProductLinksDeclaration(on);
  EXPECT_EQ(on, 0);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next read. The getter must see this outside change without being told to reload.
  std::ofstream(fs::path(tmpl) / "Quorlet.toml") << "ProductLinksDeclaration = 1\n";
  ctrl->GetProductLinksDeclaration(on);
  EXPECT_EQ(on, 1);
  fs::remove_all(tmpl);
}
