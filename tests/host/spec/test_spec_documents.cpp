/*
 * Tests documents as a whole: updating and removing features, container lookup, automatic naming,
 * initialisation, saving, and refusing damaged files. Small extension classes are registered
 * during static initialisation, before a test runs, so that features of TESTBUILD and TESTINIT
 * call back into this code and bump global counters. The damaged-file tests save a good document,
 * alter its text and open the result; where the alteration must get past the integrity sum, they
 * compute a matching sum first. Load checks and file formats are registered for the whole process,
 * so the tests that add one take it out again.
 */
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <regex>
#include <sstream>

#include "NUVCallbackManager.h"
#include "NUVISpecEvents.h"
#include "NUVInit.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecLifeCycleObjectExt.h"
#include "NUVSpecObjectExt.h"
#include "spec_test_support.h"

namespace {

// ---- Extensions registered the way a module registers its own --------------------------------

int g_builds = 0;
// The counters are shared by all tests in the process, so a test sets the one it reads to 0 before
// the calls it measures.
int g_removes = 0;
int g_inits = 0;

// Build extension of "TESTBUILD": counts builds in its feature's Count attribute.
class TestBuild_SpecObject : public NUVSpecObjectExt {
  NUVDeclareClass
 public:
  // Reaches the feature's attributes through an accessor made from the extension itself. Count
  // goes up by one per build; a failed read leaves n at 0, so the first build then stores 1.
  int Build() override {
    ++g_builds;
    NUVISpecAttrAccess_var acc(static_cast<NUVBaseUnknown*>(this));
    const NUVSpecAttrKey* k = acc ? acc->GetAttrKey("Count") : nullptr;
    int n = 0;
    acc->GetInteger(k, n);
    acc->SetInteger(k, n + 1);
    // A build that asks for its own update again is not run twice.
    nested = Update();
    return 1;
  }
  // Result of the Update call made inside Build. It starts as S_OK, so the S_FALSE that the test
  // expects can only have been put there by a build.
  HRESULT nested = S_OK;
};

// Counts the removal, then hands it to the base class. Without that call the feature would stay in
// its container and in the links that point to it.
class TestBuild_LifeCycleObject : public NUVSpecLifeCycleObjectExt {
  NUVDeclareClass
 public:
  void remove(int mode) override {
    ++g_removes;
    NUVSpecLifeCycleObjectExt::remove(mode);
  }
};

// Init is the hook under test: it counts the call and binds a format that the tests then look for
// on the document being created or loaded.
class TestInit_Init : public NUVInit {
  NUVDeclareClass
 public:
  void Init(int) override {
    ++g_inits;
    SpecBindNativeFormat("testformat");
  }
  NUVBaseUnknown* GetInitRoot() override { return nullptr; }
};

// Supplies the members that the extension classes declare, plus a CreateTIE function whose name is
// built from the class name, which the registration below refers to. The function-local static
// makes the meta-object once, on first use, and evaluating BASE::MetaObject() as an argument makes
// the base's exist before it. LATETYPE ties the extension to one feature type.
#define TEST_META(C, BASE, LATETYPE)                                                       \
  NUVMetaClass* C::MetaObject() {                                                          \
    static NUVMetaClass* m = fct_RetrieveMetaObject(#C, DataExtension, BASE::MetaObject(), \
                                                    LATETYPE, "Test", sizeof(C));          \
    return m;                                                                              \
  }                                                                                        \
  NUVMetaClass* C::GetMetaObject() const {                                                 \
    return MetaObject();                                                                   \
  }                                                                                        \
  NUVBaseUnknown* C::CreateItself() {                                                      \
    return new C();                                                                        \
  }                                                                                        \
  IUnknown* CreateTIE##C(NUVBaseUnknown* o, NUVBaseUnknown*) {                             \
    return NUVCreateTIEAdapter(o, C::MetaObject(), IID_NUVBaseUnknown, &C::CreateItself);  \
  }

// Both this class and the life-cycle class are tied to "TESTBUILD", so one feature type has two
// extensions, each answering for a different interface.
TEST_META(TestBuild_SpecObject, NUVSpecObjectExt, "TESTBUILD")
TEST_META(TestBuild_LifeCycleObject, NUVSpecLifeCycleObjectExt, "TESTBUILD")
TEST_META(TestInit_Init, NUVInit, "TESTINIT")

const bool registered = [] {
  // Runs while the variable is initialised, before main. Each entry pairs an extension class with
  // the interface it answers for and with the function that creates its adapter.
  NUVFillDictionary(TestBuild_SpecObject::MetaObject(), NUVISpecObject::MetaObject(),
                    &CreateTIETestBuild_SpecObject, nullptr, 1);
  NUVFillDictionary(TestBuild_LifeCycleObject::MetaObject(), LifeCycleObject::MetaObject(),
                    &CreateTIETestBuild_LifeCycleObject, nullptr, 1);
  NUVFillDictionary(TestInit_Init::MetaObject(), NUVInit::MetaObject(), &CreateTIETestInit_Init,
                    nullptr, 1);
  return true;
}();

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is closed at the end of the statement, so the file is complete when the
// next call opens it.
void Spit(const std::string& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

using SpecDocuments = SpecTest;

TEST_F(SpecDocuments, UpdateRunsTheRegisteredBuildExtension) {
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  NUVIContainer_var c = doc->CreateContainer("testcont");
  NUVISpecObject_var f = Make(c, "TESTBUILD", "built");
  NUVISpecObject_var plain = Make(c, "ALLTYPES", "plain");
  ASSERT_TRUE(f);
  // The registered extension answers, and forwards the plain operations to the feature.
  EXPECT_NE(dynamic_cast<TestBuild_SpecObject*>(f.get()), nullptr);
  // The feature of another type must not get the extension, which shows that registration goes by
  // type.
  EXPECT_EQ(dynamic_cast<TestBuild_SpecObject*>(plain.get()), nullptr);
  EXPECT_EQ(f->GetName(), "built");
  EXPECT_TRUE(NUVIsSameObject(f->GetFeatContainer(), c));
  EXPECT_TRUE(NUVIsSameObject(f->GetFather(), c));
  // The update stamp follows every update.
  auto* listener = new NUVModelEvents();
  int stamps = 0;
  NUVISpecEvents_var ev(f);
  ASSERT_TRUE(ev);
  EXPECT_NE(listener->AddCallback(ev, ev->GetUpdateStampEvent(), [&](auto...) { ++stamps; }), 0);
  EXPECT_EQ(f->IsUpToDate(), 0);
  // Reset just before the update, so that the 1 checked below belongs to this call alone.
  g_builds = 0;
  EXPECT_EQ(f->Update(), S_OK);
  EXPECT_EQ(g_builds, 1);
  // Build ran once and its inner Update answered S_FALSE without building again. Had it gone
  // through, g_builds would be 2 and Count would be 2.
  EXPECT_EQ(dynamic_cast<TestBuild_SpecObject*>(f.get())->nested, S_FALSE);
  EXPECT_EQ(f->IsUpToDate(), 1);
  EXPECT_EQ(stamps, 1);
  int count = 0;
  NUVISpecAttrAccess_var(f)->GetInteger(Key("TESTBUILD", "Count"), count);
  EXPECT_EQ(count, 1);
  f->MarkForRebuild();
  EXPECT_EQ(f->IsUpToDate(), 0);
  // A feature without a registered build updates with the default one.
  EXPECT_EQ(plain->Update(), S_OK);
  // Unchanged, so the update of the plain feature did not go through the registered build.
  EXPECT_EQ(g_builds, 1);
  listener->Release();
}

TEST_F(SpecDocuments, RemovedFeatureLeavesEveryLinkThatHeldIt) {
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  NUVDocument* other = NUVDocument::Create("NUVProduct", "other");
  NUVIContainer_var c = doc->CreateContainer("testcont");
  NUVISpecObject_var holder = Make(c, "ALLTYPES", "holder");
  NUVISpecObject_var a = Make(c, "ALLTYPES", "a");
  NUVISpecObject_var b = Make(c, "TESTBUILD", "b");
  NUVISpecObject_var d = Make(c, "ALLTYPES", "d");
  NUVISpecObject_var far = Make(other->CreateContainer("testcont"), "ALLTYPES", "far");
  NUVISpecAttrAccess_var h(holder), fa(far);
  const NUVSpecAttrKey *L = Key("ALLTYPES", "L"), *LL = Key("ALLTYPES", "LL");
  ASSERT_EQ(h->SetLink(L, b), S_OK);
  // The list is a, b, d, b. Having b twice checks that its removal takes out every occurrence and
  // not just the first, leaving a, d.
  for (auto* o : {a.get(), b.get(), d.get(), b.get()}) ASSERT_EQ(h->AppendLink(LL, o), S_OK);
  ASSERT_EQ(fa->SetLink(L, b), S_OK);  // from another document
  ASSERT_EQ(doc->AddRoot(b), S_OK);
  // The feature's own links to others go with it.
  ASSERT_EQ(NUVISpecAttrAccess_var(b)->SetLink(Key("TESTBUILD", "Other"), holder), S_OK);

  g_removes = 0;
  LifeCycleObject_var(b)->remove(0);
  EXPECT_EQ(g_removes, 1);  // through the registered life-cycle extension
  // Four features were made in this container; holder, a and d remain.
  EXPECT_EQ(c->GetMemberCount(), 3);
  // The handle b is still usable after the removal: the object exists but belongs to no container
  // or document.
  EXPECT_FALSE(b->GetFeatContainer());
  EXPECT_EQ(NUVILinkableObject_var(b)->GetDocument(), nullptr);
  NUVBaseUnknown_var got;
  EXPECT_EQ(h->IsValuated(L), 0);
  EXPECT_EQ(h->GetLink(L, got), E_FAIL);
  EXPECT_FALSE(got);
  EXPECT_EQ(fa->IsValuated(L), 0);
  NUVListValNUVBaseUnknown_var ll;
  h->GetLinkList(LL, ll);
  ASSERT_EQ(ll.Size(), 2);
  EXPECT_TRUE(NUVIsSameObject(ll[1], a));
  EXPECT_TRUE(NUVIsSameObject(ll[2], d));
  // With its only root gone the document gives a null pointer, not an empty list, so there is
  // nothing to delete here.
  EXPECT_EQ(doc->GiveDocRoots(), nullptr);
  EXPECT_EQ(NUVISpecAttrAccess_var(b)->IsValuated(Key("TESTBUILD", "Other")), 0);
  // Removing it again does nothing.
  LifeCycleObject_var(b)->remove(0);
  EXPECT_EQ(c->GetMemberCount(), 3);

  // A removed container takes its members out of every link; so does closing a document.
  ASSERT_EQ(fa->AppendLink(LL, a), S_OK);
  ASSERT_EQ(fa->AppendLink(LL, holder), S_OK);
  LifeCycleObject_var(c)->remove(0);
  // Both a and holder were linked from the other document; removing their container cleared the
  // two entries without either feature being removed by name.
  EXPECT_EQ(fa->GetListSize(LL), 0);
  EXPECT_FALSE(doc->FindContainer("testcont"));
  // The name is free again once the old container is removed, so a new one can take it.
  NUVIContainer_var c2 = doc->CreateContainer("testcont");
  NUVISpecObject_var e = Make(c2, "ALLTYPES", "e");
  ASSERT_EQ(fa->SetLink(L, e), S_OK);
  ASSERT_EQ(NUVDocumentServices::Remove(doc), S_OK);
  EXPECT_EQ(fa->IsValuated(L), 0);
  EXPECT_EQ(NUVDocumentServices::Remove(doc), E_FAIL);
}

// The features that can be in a file, then the ways a file can be damaged.
class SpecDamagedFiles : public SpecTest {
 protected:
  // Gives the bytes of a sound file with two linked features and closes the document again. It
  // uses EXPECT, as ASSERT only works in functions that return void.
  std::string SavedDocument() {
    NUVDocument* doc = NUVDocument::Create("NUVProduct", "good");
    NUVIContainer_var c = doc->CreateContainer("testcont");
    NUVISpecObject_var a = Make(c, "ALLTYPES", "a");
    NUVISpecObject_var b = Make(c, "ALLTYPES", "b");
    NUVISpecAttrAccess_var(a)->SetLink(Key("ALLTYPES", "L"), b);
    NUVISpecAttrAccess_var(a)->AppendLink(Key("ALLTYPES", "LL"), b);
    std::string path = Path("good.nuvdoc");
    EXPECT_EQ(NUVDocumentServices::SaveAs(doc, path.c_str()), S_OK);
    NUVDocumentServices::Remove(doc);
    return Slurp(path);
  }

  // The integrity sum as the file format defines it, to forge files whose sum is right.
  static uint32_t Crc(uint32_t crc, const char* s, size_t n) {
    // Inverting on entry and again on return lets calls be chained: feeding "ab" and then "c"
    // gives the same result as "abc" in one call.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
      crc ^= uint8_t(s[i]);
      // Works through one byte bit by bit, lowest first: the value shifts right, and the constant
      // is mixed in when the bit that drops out is 1.
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
  }
  // Walks the tree in document order over names, attributes and child elements. Text, comments and
  // the layout between elements do not count, so reformatting a file keeps its sum.
  static uint32_t Sum(const pugi::xml_node& n, uint32_t crc, bool root) {
    auto add = [&](const char* s, char sep) {
      // The separator after each string keeps its boundary in the sum; without it, name "ab" with
      // value "c" would count the same as "a" with "bc".
      crc = Crc(crc, s, std::strlen(s));
      crc = Crc(crc, &sep, 1);
    };
    add(n.name(), '\1');
    for (auto a : n.attributes()) {
      // The root carries the sum itself, which cannot be part of what it is computed from.
      if (root && std::strcmp(a.name(), "crc32") == 0) continue;
      add(a.name(), '\2');
      add(a.value(), '\3');
    }
    for (auto c : n.children()) {
      if (c.type() == pugi::node_element) crc = Sum(c, crc, false);
    }
    // Marks the end of an element, so that b inside a gives a different sum from b following a.
    add("", '\4');
    return crc;
  }
  // Parses a good file, applies one edit and stores the sum of the edited tree, so the loader gets
  // past the integrity check and must catch the edit by its own rules. The sum has to be computed
  // after the edit.
  static std::string Forge(const std::string& text,
                           const std::function<void(pugi::xml_node)>& edit) {
    pugi::xml_document x;
    EXPECT_TRUE(x.load_string(text.c_str()));
    pugi::xml_node root = x.document_element();
    edit(root);
    char sum[16];
    // Eight lower-case hex digits with leading zeros; with the closing NUL they take 9 of the 16
    // characters.
    std::snprintf(sum, sizeof sum, "%08x", Sum(root, 0, true));
    root.attribute("crc32").set_value(sum);
    std::ostringstream out;
    x.save(out);
    return out.str();
  }
  void ExpectRefused(const std::string& text, const char* says) {
    std::string path = Path("bad.nuvdoc");
    Spit(path, text);
    int before = OpenDocumentCount();
    // A non-null marker that is never dereferenced. It proves that Open sets the pointer to null
    // on failure rather than leaving it alone.
    NUVDocument* doc = reinterpret_cast<NUVDocument*>(1);
    EXPECT_EQ(NUVDocumentServices::Open(path.c_str(), doc), E_FAIL);
    EXPECT_EQ(doc, nullptr);
    // An unchanged count shows that no partly loaded document stays open.
    EXPECT_EQ(OpenDocumentCount(), before);
    std::string message = NUVDocumentServices::GetLastError().str();
    EXPECT_NE(message.find(says), std::string::npos) << message;
    // The message must name the file as well as the reason.
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
};

TEST_F(SpecDamagedFiles, TruncatedOrCorruptedFileGivesAClearErrorAndNoDocument) {
  const std::string good = SavedDocument();
  ASSERT_GT(good.size(), 200u);
  // The cuts run from an empty file to one that lacks only its last two bytes. The size check
  // above keeps the subtractions from wrapping round.
  for (size_t cut : {size_t(0), size_t(10), good.size() / 2, good.size() - 12, good.size() - 2})
    ExpectRefused(good.substr(0, cut), "damaged");
  // One changed digit keeps the XML sound; the integrity sum catches it.
  std::string flipped = good;
  size_t at = flipped.find("0x1.8p+0");
  ASSERT_NE(at, std::string::npos);
  // Position at + 2 is the digit after "0x", so 0x1.8p+0 (1.5) becomes 0x2.8p+0 (2.5): still a
  // valid number, but no longer the one that was summed.
  flipped[at + 2] = '2';
  ExpectRefused(flipped, "integrity");
  ExpectRefused("<other/>", "not a document");
  ExpectRefused("\x01\x02 binary", "damaged");
}

// The integrity walk goes as deep as the file: 100,000 nested elements once overflowed the stack
// before any check ran.
TEST_F(SpecDamagedFiles, DeeplyNestedFileIsRefusedWithoutExhaustingTheStack) {
  const std::string good = SavedDocument();
  // The nested elements go just before the closing tag of the root, so the text stays well-formed
  // and depth is the only thing wrong with its structure.
  const size_t close = good.rfind("</nuvdoc>");
  ASSERT_NE(close, std::string::npos);
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<x>";
  for (int i = 0; i < 100000; ++i) deep += "</x>";
  ExpectRefused(good.substr(0, close) + deep + good.substr(close), "nested deeper than 64");
  // A moderate depth reaches the integrity sum, and is refused for it.
  std::string shallow;
  // Twenty levels stay under the limit of 64. The file still carries its old sum, which the added
  // elements no longer match.
  for (int i = 0; i < 20; ++i) shallow += "<x>";
  for (int i = 0; i < 20; ++i) shallow += "</x>";
  ExpectRefused(good.substr(0, close) + shallow + good.substr(close), "integrity");
}

// Checks registered for a late type see each feature before any initialisation: a refusal
// gives no document, a repair a document with the repaired value and a warning.
int CheckAllTypes(NUVBaseUnknown* feature, NUVString& message) {
  NUVISpecAttrAccess_var a(feature);
  double d = 0;
  int i = 0;
  // Tested before the integer, so a feature with both faults is refused and not repaired. An
  // attribute without a value fails the read and is passed over.
  if (SUCCEEDED(a->GetDouble(a->GetAttrKey("D"), d)) && std::isnan(d)) {
    message = NUVString("D is not a number");
    return 2;
  }
  if (SUCCEEDED(a->GetInteger(a->GetAttrKey("I"), i)) && i < 0) {
    a->SetInteger(a->GetAttrKey("I"), 7);
    message = NUVString("I was negative, now 7");
    return 1;
  }
  return 0;
}

TEST_F(SpecDamagedFiles, UnknownTypesAndRegisteredChecksRefuseOrRepair) {
  const std::string good = SavedDocument();
  auto firstFeature = [](pugi::xml_node r) { return r.child("container").child("feature"); };
  ExpectRefused(
      Forge(good,
            [&](pugi::xml_node r) { firstFeature(r).attribute("startUp").set_value("NOSUCH"); }),
      "unknown feature type");
  // The start-up name is left alone here: a feature whose type does not fit is refused with the
  // same words as an unknown start-up.
  ExpectRefused(
      Forge(good,
            [&](pugi::xml_node r) { firstFeature(r).attribute("type").set_value("OTHERTYPE"); }),
      "unknown feature type");
  NUVDocumentServices::RegisterLoadCheck("ALLTYPES", &CheckAllTypes);
  ExpectRefused(Forge(good,
                      [&](pugi::xml_node r) {
                        // Selects the feature's "a" element whose n is D and gives it a NaN in the
                        // file's own notation. That reads correctly, so only the registered check
                        // can object to it.
                        firstFeature(r)
                            .find_child_by_attribute("a", "n", "D")
                            .attribute("v")
                            .set_value("nan:7ff8000000000000");
                      }),
                "D is not a number");
  const std::string path = Path("repaired.nuvdoc");
  Spit(path, Forge(good, [&](pugi::xml_node r) {
         firstFeature(r).find_child_by_attribute("a", "n", "I").attribute("v").set_value("-3");
       }));
  NUVDocument* doc = nullptr;
  // S_FALSE sets a repaired document apart from a clean S_OK: the document is there and the last
  // error holds the warning.
  EXPECT_EQ(NUVDocumentServices::Open(path.c_str(), doc), S_FALSE);
  EXPECT_NE(NUVDocumentServices::GetLastError().str().find("I was negative"), std::string::npos);
  ASSERT_TRUE(doc);
  NUVIContainer_var c = NUVSiMuFindContainers(doc, "", "testcont", 0);
  ASSERT_TRUE(c);
  NUVListValNUVBaseUnknown_var members;
  c->ListMembers(members);
  ASSERT_GE(members.Size(), 1);
  int i = 0;
  NUVISpecAttrAccess_var(members[1].get())->GetInteger(Key("ALLTYPES", "I"), i);
  // The file said -3; the check replaced it with 7 while loading.
  EXPECT_EQ(i, 7);
  // Takes the check out again, since it would otherwise run on ALLTYPES features loaded by later
  // tests.
  NUVDocumentServices::RegisterLoadCheck("ALLTYPES", nullptr);
}

// Values read from a file are checked even when the file is consistent with its sum.
TEST_F(SpecDamagedFiles, ForgedIndicesAndCountsAreRefused) {
  const std::string good = SavedDocument();
  struct Case {
    const char* what;
    std::function<void(pugi::xml_node)> edit;
    const char* says;
  };
  auto firstLink = [](pugi::xml_node r) {
    // Searches the whole tree for the first element named "l", so the edit does not depend on how
    // deep the link is stored.
    return r.find_node([](pugi::xml_node n) { return std::strcmp(n.name(), "l") == 0; });
  };
  auto firstOf = [](pugi::xml_node r, const char* attr) {
    return r.find_node([attr](pugi::xml_node n) {
      return std::strcmp(n.name(), "a") == 0 && std::strcmp(n.attribute("n").value(), attr) == 0;
    });
  };
  // Each edit leaves the rest consistent, so that the intended rule is the one that refuses the
  // file. The scalar case sets two values and also a count of 2, so the count agrees and only the
  // scalar rule is broken. 4294967296 is 2 to the power 32, which would pass as 0 if cut to 32
  // bits. "1 2 3 " keeps the right three values and errs only in its trailing blank.
  std::vector<Case> cases = {
      {"link to an unknown object",
       [&](pugi::xml_node r) { firstLink(r).attribute("ref").set_value(999); },
       "unknown object 999"},
      {"negative link index",
       [&](pugi::xml_node r) { firstLink(r).attribute("ref").set_value(-3); },
       "bad or missing ref"},
      {"identifier used twice",
       [&](pugi::xml_node r) {
         auto f = r.child("container").children("feature").begin();
         auto g = std::next(f);
         g->attribute("id").set_value(f->attribute("id").value());
       },
       "used twice"},
      {"identifier beyond the counter",
       [&](pugi::xml_node r) { r.attribute("nextId").set_value(2); }, "beyond nextId"},
      {"count that disagrees",
       [&](pugi::xml_node r) { firstOf(r, "IL").attribute("c").set_value(9); }, "announces 9"},
      {"two values for a scalar",
       [&](pugi::xml_node r) {
         auto a = firstOf(r, "I");
         a.attribute("v").set_value("1 2");
         a.attribute("c").set_value(2);
       },
       "scalar attribute I"},
      {"number that is not one",
       [&](pugi::xml_node r) { firstOf(r, "DL").attribute("v").set_value("1e999 0x1p+0 0x1p+1"); },
       "bad number"},
      {"integer out of range",
       [&](pugi::xml_node r) { firstOf(r, "IL").attribute("v").set_value("1 2 4294967296"); },
       "bad integer"},
      {"unknown value type",
       [&](pugi::xml_node r) { firstOf(r, "I").attribute("t").set_value("blob"); }, "bad type"},
      {"numbers badly separated",
       [&](pugi::xml_node r) { firstOf(r, "IL").attribute("v").set_value("1 2 3 "); },
       "bad separator"},
      {"numbers as elements",
       [&](pugi::xml_node r) { firstOf(r, "IL").append_child("v").append_attribute("x") = 4; },
       "unexpected content"},
      {"broken text escape",
       [&](pugi::xml_node r) { firstOf(r, "SL").first_child().attribute("x").set_value("%G1"); },
       "bad text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Forge(good, c.edit), c.says);
  }
  // The unedited forgery is accepted: the cases above fail for their edit alone.
  std::string path = Path("forged.nuvdoc");
  Spit(path, Forge(good, [](pugi::xml_node) {}));
  NUVDocument* doc = nullptr;
  EXPECT_EQ(NUVDocumentServices::Open(path.c_str(), doc), S_OK)
      << NUVDocumentServices::GetLastError().str();
}

TEST_F(SpecDocuments, InstantiateIntoAMissingContainerFailsAndLeavesNothing) {
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  NUVIContainer_var c = doc->CreateContainer("testcont");
  NUVISpecObject_var f = Make(c, "ALLTYPES", "f");
  // The handle outlives its document, which is closed on the next line; this gives a container
  // object that no longer belongs to an open document.
  NUVIContainer_var closed = NUVDocument::Create("NUVProduct")->CreateContainer("testcont");
  NUVDocumentServices::Remove(NUVILinkableObject_var(closed)->GetDocument());
  struct Case {
    const char* what;
    // Borrowed from the handles above, which stay alive for the whole loop.
    NUVBaseUnknown* container;
    const char* startUp;
  };
  for (Case k : {Case{"null container", nullptr, "ALLTYPES"},
                 Case{"a feature, not a container", f.get(), "ALLTYPES"},
                 Case{"container of a closed document", closed.get(), "ALLTYPES"},
                 Case{"unknown start-up", c.get(), "NOSUCH"}}) {
    SCOPED_TRACE(k.what);
    // Starts out pointing to a real feature, so the check for null shows that a failed call clears
    // it.
    NUVISpecObject_var out(f);
    EXPECT_EQ(NUVOsmSUHandler(k.startUp, "", kTestCatalog).Instanciate(out, k.container, "x"),
              E_FAIL);
    EXPECT_FALSE(out);
  }
  NUVISpecObject_var out;
  EXPECT_EQ(NUVOsmSUHandler("ALLTYPES", "", "NUVNoSuchCatalog.feat").Instanciate(out, c), E_FAIL);
  // Only f is there: none of the failed calls left a half-made feature behind.
  EXPECT_EQ(c->GetMemberCount(), 1);
  EXPECT_EQ(closed->GetMemberCount(), 0);
  NUVListValNUVBaseUnknown_var containers;
  doc->ListContainers(containers);
  EXPECT_EQ(containers.Size(), 1);
}

TEST_F(SpecDocuments, ContainersListMembersByInterfaceInInsertionOrder) {
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  NUVIContainer_var c = doc->CreateContainer("testcont");
  Make(c, "ALLTYPES", "one");
  Make(c, "TESTBUILD", "two");
  Make(c, "ALLTYPES", "three");
  NUVListPtr<NUVBaseUnknown>* all = c->ListMembersHere("NUVISpecObject");
  ASSERT_EQ(all->Size(), 3);
  std::vector<std::string> names;
  for (NUVBaseUnknown* m : *all) names.push_back(NUVISpecObject_var(m)->GetName().str());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
  // Read while the raw list still holds its reference to the first member.
  uint32_t refs = (*all)[1]->RefCount();
  NUVReleaseMemberList(all);
  NUVListValNUVBaseUnknown_var one;
  c->ListMembers(one);
  // The new list now holds one reference in place of the raw list's. Equal counts mean that one
  // was given back; a leak would show as one more.
  EXPECT_EQ(one[1]->RefCount(), refs);  // the raw list's reference went back with it
  NUVListPtr<NUVBaseUnknown>* none = c->ListMembersHere("NUVIUnregisteredInterface");
  // An interface that nobody registered gives an empty list and not a null pointer, and that list
  // is released like the others.
  EXPECT_EQ(none->Size(), 0);
  NUVReleaseMemberList(none);
  NUVListPtr<NUVBaseUnknown>* inits = c->ListMembersHere(IID_NUVInit);
  EXPECT_EQ(inits->Size(), 0);
  NUVReleaseMemberList(inits);
  NUVIContainer_var compound(doc->GetCompoundContainer());
  ASSERT_TRUE(compound);
  // The compound container has the document's containers as its members, here the single
  // "testcont".
  EXPECT_EQ(compound->GetMemberCount(), 1);
  EXPECT_FALSE(NUVISpecObject_var(doc->GetCompoundContainer())->GetFather());
}

TEST_F(SpecDocuments, ContainerLookupCreationAndNaming) {
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  EXPECT_FALSE(NUVSiMuFindContainers(doc, nullptr, "testcont", 0));
  // The last argument decides: with 0 the call above found nothing and made nothing, with 1 the
  // container is created.
  NUVIContainer_var made = NUVSiMuFindContainers(doc, nullptr, "testcont", 1);
  ASSERT_TRUE(made);
  EXPECT_TRUE(NUVIsSameObject(NUVSiMuFindContainers(doc, "NUVIContainer", "testcont", 0), made));
  // A container that cannot answer the interface asked for is not one to be had.
  EXPECT_FALSE(NUVSiMuFindContainers(doc, "NUVInit", "testcont", 1));
  EXPECT_FALSE(NUVSiMuFindContainers(doc, "NUVIUnregisteredInterface", "testcont", 1));
  NUVListValNUVBaseUnknown_var containers;
  doc->ListContainers(containers);
  // The two refused requests asked for creation as well, yet no extra container was left behind.
  EXPECT_EQ(containers.Size(), 1);
  NUVIContainer_var startUps = NUVSiMuFindStartUpCont(doc, 1, 0);
  EXPECT_TRUE(NUVIsSameObject(NUVSiMuFindStartUpCont(doc, 0, 0), startUps));
  NUVISpecObject_var f = Make(made, "ALLTYPES");
  NUVIContainer_var found;
  EXPECT_EQ(NUVSiMuFindElseCreateContainer(found, f, "testcont", 0), S_OK);
  EXPECT_TRUE(NUVIsSameObject(found, made));
  EXPECT_EQ(NUVSiMuFindElseCreateContainer(found, nullptr, "testcont", 1), E_FAIL);
  // found held a container from the call before, so a failed lookup also clears its output.
  EXPECT_FALSE(found);

  // Automatic names: the smallest free number; a name that is there stays.
  NUVISpecObject_var g = Make(made, "ALLTYPES");
  NUVISpecObject_var named = Make(made, "ALLTYPES", "Mine");
  EXPECT_EQ(f->GetDisplayName(), "Sample");
  EXPECT_EQ(NUVSiMuManageAutoNaming(f, nullptr), S_OK);
  EXPECT_EQ(f->GetName(), "Sample.1");
  EXPECT_EQ(g->SetAutoNameFather(f), S_OK);
  EXPECT_EQ(g->GetName(), "Sample.2");
  EXPECT_EQ(named->SetAutoNameFather(nullptr), S_FALSE);
  EXPECT_EQ(named->GetName(), "Mine");
  f->SetName("");
  NUVISpecObject_var h = Make(made, "ALLTYPES");
  NUVSiMuManageAutoNaming(h, nullptr);
  // Clearing the name of f freed number 1 while g kept Sample.2, so the new feature takes the gap
  // and does not become Sample.3.
  EXPECT_EQ(h->GetName(), "Sample.1");

  EXPECT_EQ(NUVSpecIsClipSource(made), 0);
  doc->SetClipSource(1);
  EXPECT_EQ(NUVSpecIsClipSource(made), 1);
  EXPECT_EQ(NUVSpecIsClipSource(nullptr), 0);
}

TEST_F(SpecDocuments, InitialisationRunsOnCreationAndLoad) {
  g_inits = 0;
  NUVDocument* doc = NUVDocument::Create("NUVProduct");
  NUVIContainer_var c = doc->CreateContainer("TESTINIT");  // a container of an initialised type
  EXPECT_EQ(g_inits, 1);
  EXPECT_TRUE(doc->IsNativeFormatBound("testformat"));
  Make(c, "TESTINIT", "i1");
  Make(c, "ALLTYPES", "plain");
  Make(c, "TESTINIT", "i2");
  EXPECT_EQ(g_inits, 1);  // features are initialised when their document is loaded
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc, Path("init.nuvdoc").c_str()), S_OK);
  NUVDocument* back = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(Path("init.nuvdoc").c_str(), back), S_OK);
  // One call from creating the container, then three from loading: the container, i1 and i2. The
  // ALLTYPES feature adds none.
  EXPECT_EQ(g_inits, 4);
  EXPECT_TRUE(back->IsNativeFormatBound("testformat"));
}

TEST_F(SpecDocuments, SaveIsAtomicAndForeignFormatsNeedAWriter) {
  NUVDocument* doc = NUVDocument::Create("NUVPart", "SectionResult1.NUVPart");
  Make(doc->CreateContainer("testcont"), "ALLTYPES", "kept");
  const std::string path = Path("doc.NUVPart");
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc, path.c_str(), "NUVPart", 1), S_OK);
  EXPECT_EQ(doc->displayName(), "doc.NUVPart");
  const std::string first = Slurp(path);
  // A failed save leaves the previous file as it was and no temporary file behind.
  ::chmod(dir_.c_str(), 0500);
  // The directory loses its write permission, not the file. A save that overwrote the file in
  // place could still succeed, so the failure expected below shows that saving needs to create a
  // new entry in the directory.
  bool canStillWrite = ::access(dir_.c_str(), W_OK) == 0;  // root ignores the mode
  if (!canStillWrite) {
    EXPECT_EQ(NUVDocumentServices::SaveAs(doc, path.c_str()), E_FAIL);
    EXPECT_NE(NUVDocumentServices::GetLastError().str().find(path), std::string::npos);
  }
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Slurp(path), first);
  Make(NUVSiMuFindContainers(doc, nullptr, "testcont", 0), "ALLTYPES", "added");
  // Save takes no path: it writes to the one from the last successful SaveAs.
  ASSERT_EQ(NUVDocumentServices::Save(doc), S_OK);
  EXPECT_NE(Slurp(path), first);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++files;
  }
  // Counts directory entries after one refused and two successful saves; a leftover temporary file
  // would make it 2.
  EXPECT_EQ(files, 1);
  EXPECT_EQ(NUVDocumentServices::SaveAs(doc, Path("d.dwg").c_str(), "dwg"), E_FAIL);
  EXPECT_NE(NUVDocumentServices::GetLastError().str().find("dwg"), std::string::npos);
  // An unknown format is refused before a file is created at the target path.
  EXPECT_FALSE(std::filesystem::exists(Path("d.dwg")));
  NUVDocumentServices::RegisterFormat("txt", [](NUVDocument* d, const char* p, NUVString&) {
    std::ofstream(p) << d->GetType();
    return S_OK;
  });
  EXPECT_EQ(NUVDocumentServices::SaveAs(doc, Path("d.txt").c_str(), "txt"), S_OK);
  EXPECT_EQ(Slurp(Path("d.txt")), "NUVPart");
  // A null writer takes the format out again, as the table of formats outlasts this test.
  NUVDocumentServices::RegisterFormat("txt", nullptr);
  // doc serves as the output here and a failed Open sets it to null, so this has to come after the
  // last use of the document.
  EXPECT_EQ(NUVDocumentServices::Open(Path("missing.nuvdoc").c_str(), doc), E_FAIL);
}

}  // namespace
