/*
 * Checks how objects answer for interfaces, either by implementing them or through an extension
 * registered for their late type. Static initialisers fill the dictionary before the tests run, so
 * no test needs a setup step. A query on a square or circle for a name or colour then reaches a
 * creation function, which wraps the shared extension in an adapter. The tests share one count of
 * living objects, so each must release what it creates, or a later check for zero fails too.
 */
#include <gtest/gtest.h>

#include "NUVBaseUnknown.h"

// A small world of interfaces and extensions, registered the way libraries register theirs.
NUVDeclareIID(ITestShape, "11111111-0000-0000-0000-000000000001");
// The virtual base lets a class implement several interfaces and still hold a single
// NUVBaseUnknown, as SquareNaming does.
class ITestShape : public virtual NUVBaseUnknown {
 public:
  NUVDeclareInterface(ITestShape)
  virtual double Area() = 0;
};
NUVDeclareIID(ITestName, "11111111-0000-0000-0000-000000000002");
class ITestName : public virtual NUVBaseUnknown {
 public:
  NUVDeclareInterface(ITestName)
  virtual const char* Name() = 0;
};
NUVDeclareIID(ITestColour, "11111111-0000-0000-0000-000000000003");
class ITestColour : public virtual NUVBaseUnknown {
 public:
  NUVDeclareInterface(ITestColour)
  virtual int Colour() = 0;
};
NUVImplementInterface(ITestShape, NUVBaseUnknown)
NUVImplementInterface(ITestName, NUVBaseUnknown)
NUVImplementInterface(ITestColour, NUVBaseUnknown)
NUVDeclareVar(ITestShape);
NUVDeclareVar(ITestName);
NUVDeclareVar(ITestColour);

namespace {
// Counts Square and SquareNaming objects; circles and commands are not included.
int g_alive = 0;

// An object of late type "SQUARE" that implements ITestShape itself.
class Square : public ITestShape {
 public:
  Square() { ++g_alive; }
  ~Square() override { --g_alive; }
  // This late type name is what ties a square to the extension registered for "SQUARE".
  const char* IsA() const override { return "SQUARE"; }
  double Area() override { return 4.0; }
};

// One extension class answering two interfaces, with state that must persist across queries.
class SquareNaming : public ITestName, public ITestColour {
  NUVDeclareClass
 public:
  SquareNaming() { ++g_alive; }
  ~SquareNaming() override { --g_alive; }
  const char* Name() override { return "square"; }
  // Returns the number of calls so far, so a second query that got a fresh extension would show 1
  // instead of 2.
  int Colour() override { return ++calls_; }

 private:
  int calls_ = 0;
};
NUVMetaClass* SquareNaming::MetaObject() {
  // Built on first use, so the static initialisers below can ask for it without depending on their
  // order.
  static NUVMetaClass* m = [] {
    auto* meta = fct_RetrieveMetaObject("SquareNaming", DataExtension, NUVBaseUnknown::MetaObject(),
                                        "SQUARE", "Test", sizeof(SquareNaming));
    // Adds a second late type to the "SQUARE" given above, so the same rows serve circles too.
    meta->SetExtensionOf(fct_FindMetaObject("CIRCLE"));
    return meta;
  }();
  return m;
}
NUVMetaClass* SquareNaming::GetMetaObject() const { return MetaObject(); }
NUVBaseUnknown* SquareNaming::CreateItself() { return new SquareNaming(); }

// Both creation functions pass the same meta class and the same CreateItself; only the interface
// differs. That is what lets the two adapters share one extension.
IUnknown* CreateTIEITestNameSquareNaming(NUVBaseUnknown* o, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(o, SquareNaming::MetaObject(), IID_ITestName, &SquareNaming::CreateItself);
}
IUnknown* CreateTIEITestColourSquareNaming(NUVBaseUnknown* o, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(o, SquareNaming::MetaObject(), IID_ITestColour,
                             &SquareNaming::CreateItself);
}
// The lambda runs for its side effect during static initialisation; the value itself carries
// nothing.
const bool rows = [] {
  NUVFillDictionary(SquareNaming::MetaObject(), ITestName::MetaObject(),
                    &CreateTIEITestNameSquareNaming, nullptr, 1);
  NUVFillDictionary(SquareNaming::MetaObject(), ITestColour::MetaObject(),
                    &CreateTIEITestColourSquareNaming, nullptr, 1);
  return true;
}();

class Circle : public NUVBaseUnknown {
 public:
  const char* IsA() const override { return "CIRCLE"; }
};

class Command : public NUVBaseUnknown {
 public:
  explicit Command(void* a) : arg(a) {}
  void* arg;
};
NUVBaseUnknown* fctCreateTestCommand(void* arg) { return new Command(arg); }
// The comma operator drops the call's result and yields true, which turns the registration into an
// initialiser.
const bool commandRow = (NUVFillDictionary("TestCommand", &fctCreateTestCommand), true);
}  // namespace

TEST(ObjectModel, OwnInterfaceAndBaseAnswerWithOneIdentity) {
  auto* sq = new Square();
  {
    ITestShape_var shape(static_cast<NUVBaseUnknown*>(sq));
    ASSERT_TRUE(shape);
    EXPECT_DOUBLE_EQ(shape->Area(), 4.0);
    NUVBaseUnknown_var base(shape);
    EXPECT_TRUE(NUVIsSameObject(base, sq));
    // One reference from new, one held by shape and one by base make 3; the end of the block gives
    // the last two back.
    EXPECT_EQ(sq->RefCount(), 3u);
  }
  EXPECT_EQ(sq->RefCount(), 1u);
  sq->Release();
  EXPECT_EQ(g_alive, 0);
}

TEST(ObjectModel, ExtensionIsCreatedOnceAndSharedByItsInterfaces) {
  auto* sq = new Square();
  ITestName_var name(static_cast<NUVBaseUnknown*>(sq));
  ITestColour_var colour(static_cast<NUVBaseUnknown*>(sq));
  ASSERT_TRUE(name);
  ASSERT_TRUE(colour);
  EXPECT_STREQ(name->Name(), "square");
  // Same implementation object behind both interfaces: one meta class, shared state.
  EXPECT_EQ(name->GetMetaObject(), colour->GetMetaObject());
  // The first call on the shared extension gives 1, and the call through the later query below
  // gives 2.
  EXPECT_EQ(colour->Colour(), 1);
  ITestColour_var again(static_cast<NUVBaseUnknown*>(sq));
  EXPECT_EQ(again->Colour(), 2);
  // The extension shares the object's identity and keeps it alive.
  EXPECT_TRUE(NUVIsSameObject(name, sq));
  // Asked through the extension, IsA names the extended object, not "SquareNaming".
  EXPECT_STREQ(name->IsA(), "SQUARE");
  // Querying an extension for another interface reaches the object's own.
  ITestShape_var shape(name);
  ASSERT_TRUE(shape);
  sq->Release();
  // The two are the square and its extension; the creator's reference is gone, and the last var to
  // let go ends both.
  EXPECT_EQ(g_alive, 2);  // held through the vars
  name = nullptr;
  colour = nullptr;
  again = nullptr;
  shape = nullptr;
  EXPECT_EQ(g_alive, 0);
}

TEST(ObjectModel, FurtherLateTypeReachesTheRow) {
  auto* c = new Circle();
  ITestName_var name(static_cast<NUVBaseUnknown*>(c));
  EXPECT_TRUE(name);
  ITestShape_var shape(static_cast<NUVBaseUnknown*>(c));
  // Circle does not implement ITestShape and no row offers it, so the var stays null.
  EXPECT_FALSE(shape);
  name = nullptr;
  c->Release();
  EXPECT_EQ(g_alive, 0);
}

TEST(ObjectModel, QueryReportsMissingInterfaceAndNullOut) {
  auto* c = new Circle();
  // Starts non-null, so the null below proves that a failed query clears the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->QueryInterface(IID_ITestShape, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(c->QueryInterface(IID_ITestShape, nullptr), E_POINTER);
  c->Release();
}

TEST(ObjectModel, MetaClassesAreFoundAndKindsCompare) {
  EXPECT_EQ(NUVFindInterface(IID_ITestName), ITestName::MetaObject());
  EXPECT_EQ(NUVFindInterface("ITestColour"), ITestColour::MetaObject());
  // A known name returns the existing class, and the empty arguments do not overwrite it: the
  // framework name checked below is still "Test".
  EXPECT_EQ(fct_RetrieveMetaObject("SquareNaming", 0, nullptr, "", "", 0),
            SquareNaming::MetaObject());
  EXPECT_EQ(fct_FindMetaObject("CIRCLE"), fct_FindMetaObject("CIRCLE"));
  // An extension counts as a kind of the type it extends, here through SetExtensionOf.
  EXPECT_TRUE(SquareNaming::MetaObject()->IsAKindOfName("CIRCLE"));
  EXPECT_STREQ(SquareNaming::MetaObject()->GetFWname(), "Test");
  auto* sq = new Square();
  EXPECT_TRUE(sq->IsAKindOf("SQUARE"));
  EXPECT_FALSE(sq->IsAKindOf("CIRCLE"));
  sq->Release();
}

TEST(ObjectModel, CommandIsCreatedByClassName) {
  int token = 0;
  NUVBaseUnknown* cmd = NUVCreateCommandByName("TestCommand", &token);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(static_cast<Command*>(cmd)->arg, &token);
  cmd->Release();
  EXPECT_EQ(NUVCreateCommandByName("NoSuchCommand"), nullptr);
}

TEST(ObjectModel, GuidTextRoundTrip) {
  // constexpr makes the compiler parse the text. Braces are accepted on input, but ToString writes
  // none.
  constexpr GUID g = NUVGuidFromString("{8635d91d-715f-0000-0280-020cbf000000}");
  EXPECT_EQ(g.Data1, 0x8635d91du);
  EXPECT_EQ(g.ToString(), "8635d91d-715f-0000-0280-020cbf000000");
  EXPECT_NE(g, IID_ITestName);
}
