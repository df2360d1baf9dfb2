// The module's registration macros, exercised with classes of the test suite.
#include <gtest/gtest.h>

#include "NUVBaseUnknown.h"
#include "NUVOrvRegistration.h"

// Registers one implementation class for two feature types and one command under its class name,
// then checks what the registration macros make reachable. A feature reports its type through IsA.
// Building an interface handle on it yields a TestNavigateObject for a registered type and an
// empty handle for an unregistered one. Both interfaces of one feature have to lead to the same
// object and the same meta class.
NUVDeclareIID(ITestAlias, "22222222-0000-0000-0000-000000000001");
class ITestAlias : public virtual NUVBaseUnknown {
  NUVDeclareInterface(ITestAlias)
 public:
  virtual int Alias() = 0;
};
NUVDeclareIID(ITestNavigate, "22222222-0000-0000-0000-000000000002");
class ITestNavigate : public virtual NUVBaseUnknown {
  NUVDeclareInterface(ITestNavigate)
 public:
  virtual int Children() = 0;
};
NUVImplementInterface(ITestAlias, NUVBaseUnknown)
NUVImplementInterface(ITestNavigate, NUVBaseUnknown)
NUVDeclareVar(ITestAlias);
NUVDeclareVar(ITestNavigate);

namespace {
class TestFeature : public NUVBaseUnknown {
 public:
  explicit TestFeature(const char* type) : type_(type) {}
  const char* IsA() const override { return type_; }

 private:
  const char* type_;
};
}  // namespace

// One class, two interfaces, registered for "TESTCONT" and also for "TESTDOC".
class TestNavigateObject : public ITestAlias, public ITestNavigate {
  NUVOrvDeclareClass
 public:
  // Alias raises the counter that Children only reads, so a count raised through one interface
  // shows through the other only when both handles share an object.
  int Alias() override { return ++count_; }
  int Children() override { return count_; }

 private:
  int count_ = 0;
};
NUVOrvImplementClass(TestNavigateObject, CodeExtension, NUVBaseUnknown, "TESTCONT", "TESTDOC")
NUVOrvTIERow(ITestAlias, TestNavigateObject)
NUVOrvTIERow(ITestNavigate, TestNavigateObject)

class TestPlainCommand : public NUVBaseUnknown {};
NUVBaseUnknown* fctCreateTestPlainCommand() { return new TestPlainCommand(); }
NUVOrvRegisterCommand(TestPlainCommand)

TEST(RegistrationMechanism, OneMetaClassBehindEveryInterfaceOfAClass) {
  auto* cont = new TestFeature("TESTCONT");
  ITestAlias_var alias(static_cast<NUVBaseUnknown*>(cont));
  ITestNavigate_var nav(static_cast<NUVBaseUnknown*>(cont));
  ASSERT_TRUE(alias);
  ASSERT_TRUE(nav);
  // The pointers themselves are compared, so both interfaces must return the single meta object
  // that the class itself returns.
  EXPECT_EQ(alias->GetMetaObject(), nav->GetMetaObject());
  EXPECT_EQ(alias->GetMetaObject(), TestNavigateObject::MetaObject());
  alias->Alias();
  EXPECT_EQ(nav->Children(), 1);  // same object
  EXPECT_STREQ(TestNavigateObject::MetaObject()->GetFWname(), "Orvane");
  EXPECT_EQ(TestNavigateObject::MetaObject()->GetTypeOfClass(), 3);
  alias = nullptr;
  nav = nullptr;
  cont->Release();
}

TEST(RegistrationMechanism, FurtherLateTypeAndUnrelatedType) {
  auto* doc = new TestFeature("TESTDOC");
  auto* other = new TestFeature("OTHER");
  EXPECT_TRUE(ITestNavigate_var(static_cast<NUVBaseUnknown*>(doc)));
  // OTHER appears in neither registration, so the handle has to come out empty.
  EXPECT_FALSE(ITestNavigate_var(static_cast<NUVBaseUnknown*>(other)));
  doc->Release();
  other->Release();
}

TEST(RegistrationMechanism, CommandCreatedByClassName) {
  // Only a string is passed, so the creation function has to be found through the registered class
  // name.
  NUVBaseUnknown* c = NUVCreateCommandByName("TestPlainCommand");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(dynamic_cast<TestPlainCommand*>(c), nullptr);
  c->Release();
}
