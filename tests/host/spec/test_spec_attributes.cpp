/*
 * Exercises how a feature holds typed attribute values: scalars, one-based lists, links that need
 * a live target, and an exact round trip through a saved document. The fixture builds one
 * document, one container and one ALLTYPES feature, and its tests reach the values through the
 * accessor taken from that feature, with keys looked up by type and name. Expected start-up values
 * such as 7 are catalog defaults, so changing a default there breaks assertions here. The last two
 * tests cover the keys of the document catalog and the messages for malformed catalog text.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "spec_test_support.h"

namespace {

// Comparing bit patterns tells apart what == cannot: -0.0 equals 0.0 although the sign bit
// differs, and a NaN is unequal even to itself. The memcpy avoids the undefined behaviour of
// reading a double through an integer pointer.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
// Inverse of Bits, used to make NaNs with a chosen sign and payload, which no ordinary literal
// expresses.
double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

class SpecAttributes : public SpecTest {
 protected:
  // The order matters: the container comes from the document, the feature from the container and
  // the accessor from the feature. A failed ASSERT here keeps the test body from running on a null
  // handle.
  void SetUp() override {
    SpecTest::SetUp();
    doc_ = NUVDocument::Create("NUVPart", "Attributes");
    cont_ = doc_->CreateContainer("testcont");
    feat_ = Make(cont_, "ALLTYPES", "f");
    ASSERT_TRUE(feat_);
    acc_ = NUVISpecAttrAccess_var(feat_);
    ASSERT_TRUE(acc_);
  }
  NUVDocument* doc_ = nullptr;
  NUVIContainer_var cont_;
  NUVISpecObject_var feat_;
  NUVISpecAttrAccess_var acc_;
};

TEST_F(SpecAttributes, StartUpDefaultsAndScalarsAtIndexZero) {
  int i = 0;
  EXPECT_EQ(acc_->GetInteger(Key("ALLTYPES", "I"), i), S_OK);
  // i started at 0, so the 7 can only have come from the start-up default.
  EXPECT_EQ(i, 7);
  // A scalar without default is not valuated and reads as absent.
  i = 99;
  EXPECT_EQ(acc_->IsValuated(Key("ALLTYPES", "IUnset")), 0);
  EXPECT_EQ(acc_->GetInteger(Key("ALLTYPES", "IUnset"), i), E_FAIL);
  // The 99 set above has become 0: a failed read clears its output instead of leaving the caller's
  // old value.
  EXPECT_EQ(i, 0);
  // Scalars live at index 0 only.
  EXPECT_EQ(acc_->GetInteger(Key("ALLTYPES", "I"), i, 1), E_FAIL);
  EXPECT_EQ(acc_->SetInteger(Key("ALLTYPES", "I"), 5, 1), E_FAIL);
  EXPECT_EQ(acc_->GetInteger(Key("ALLTYPES", "I"), i), S_OK);
  // Still 7, so the refused write at index 1 did not spill over into the scalar at index 0.
  EXPECT_EQ(i, 7);
  NUVUnicodeString s;
  EXPECT_EQ(acc_->GetString(Key("ALLTYPES", "S"), s), S_OK);
  EXPECT_EQ(s, "défaut");
  // Wrong value type, null key, a key the feature does not carry: nothing read or written.
  double d = 3;
  // A key of another value type is refused, not converted: the integer 7 is not handed out as 7.0.
  EXPECT_EQ(acc_->GetDouble(Key("ALLTYPES", "I"), d), E_FAIL);
  EXPECT_EQ(acc_->SetDouble(Key("ALLTYPES", "I"), 1.0), E_FAIL);
  EXPECT_EQ(acc_->GetInteger(nullptr, i), E_FAIL);
  EXPECT_EQ(acc_->SetInteger(Key("TESTBUILD", "Count"), 1), E_FAIL);
  EXPECT_EQ(acc_->GetListSize(Key("TESTBUILD", "Count")), 0);
  // Compares pointers: the accessor must return the very key object that the catalog lookup gives,
  // not an equal copy.
  EXPECT_EQ(acc_->GetAttrKey("IL"), Key("ALLTYPES", "IL"));
  EXPECT_EQ(acc_->GetAttrKey("Nope"), nullptr);
}

// Every list type answers absent out of range and writes nothing to an entry that is not there.
TEST_F(SpecAttributes, ListsAreOneBasedAndAnswerAbsentOutOfRange) {
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), feat_), S_OK);
  // The container sits between two copies of the feature so that positions can be told apart
  // further down, where entry 2 moves up to entry 1.
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), cont_), S_OK);
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), feat_), S_OK);
  struct Case {
    const char* attr;
    int size;
  };
  // The sizes of IL, DL and SL are those of their start-up defaults; LL has three entries because
  // of the appends above.
  for (Case c : {Case{"IL", 3}, Case{"DL", 3}, Case{"SL", 2}, Case{"LL", 3}}) {
    SCOPED_TRACE(c.attr);
    const NUVSpecAttrKey* k = Key("ALLTYPES", c.attr);
    ASSERT_EQ(acc_->GetListSize(k), c.size);
    // For IL these are 0, -1, 4 and the two integer limits. The limits matter because a range
    // check that first computes index - 1 or index + 1 would overflow on them.
    for (int index : {0, -1, c.size + 1, INT_MIN, INT_MAX}) {
      SCOPED_TRACE(index);
      // The outputs start with a value, so the checks for 0, an empty string and a null handle
      // prove that the failed read cleared them.
      int iv = 5;
      double dv = 5;
      NUVUnicodeString sv("x");
      NUVBaseUnknown_var lv(feat_);
      switch (k->GetType()) {
        case NUVSpecAttrType::Integer:
          EXPECT_EQ(acc_->GetInteger(k, iv, index), E_FAIL);
          EXPECT_EQ(iv, 0);
          EXPECT_EQ(acc_->SetInteger(k, 42, index), E_FAIL);
          break;
        case NUVSpecAttrType::Double:
          EXPECT_EQ(acc_->GetDouble(k, dv, index), E_FAIL);
          EXPECT_EQ(dv, 0.0);
          EXPECT_EQ(acc_->SetDouble(k, 42, index), E_FAIL);
          break;
        case NUVSpecAttrType::String:
          EXPECT_EQ(acc_->GetString(k, sv, index), E_FAIL);
          EXPECT_TRUE(sv.IsEmpty());
          EXPECT_EQ(acc_->SetString(k, "42", index), E_FAIL);
          break;
        case NUVSpecAttrType::Link:
          EXPECT_EQ(acc_->GetLink(k, lv, index), E_FAIL);
          EXPECT_FALSE(lv);
          EXPECT_EQ(acc_->SetLink(k, feat_, index), E_FAIL);
          break;
      }
      EXPECT_EQ(acc_->RemoveAt(k, index), E_FAIL);
      // Repeated after the refused write and removal for each index, so a list that grew or shrank
      // is caught at the index that caused it.
      EXPECT_EQ(acc_->GetListSize(k), c.size);
    }
  }
  // In range: first and last entries, and a write that changes only its entry.
  int v = 0;
  EXPECT_EQ(acc_->GetInteger(Key("ALLTYPES", "IL"), v, 1), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(acc_->SetInteger(Key("ALLTYPES", "IL"), 30, 3), S_OK);
  NUVRawCollint il;
  acc_->GetIntegerList(Key("ALLTYPES", "IL"), il);
  // The defaults 1, 2, 3 become 1, 2, 30: only the addressed entry changes.
  EXPECT_EQ(il.Values(), (std::vector<int>{1, 2, 30}));
  NUVBaseUnknown_var second;
  EXPECT_EQ(acc_->GetLink(Key("ALLTYPES", "LL"), second, 2), S_OK);
  EXPECT_TRUE(NUVIsSameObject(second, cont_));
  // Removal closes the gap: feature, container, feature becomes container, feature, so entry 1 now
  // gives the container.
  EXPECT_EQ(acc_->RemoveAt(Key("ALLTYPES", "LL"), 1), S_OK);
  EXPECT_EQ(acc_->GetLink(Key("ALLTYPES", "LL"), second, 1), S_OK);
  EXPECT_TRUE(NUVIsSameObject(second, cont_));
}

TEST_F(SpecAttributes, LinksNeedATargetThatLivesInADocument) {
  const NUVSpecAttrKey* l = Key("ALLTYPES", "L");
  NUVISpecObject_var other = Make(cont_, "ALLTYPES", "other");
  EXPECT_EQ(acc_->SetLink(l, other), S_OK);
  NUVBaseUnknown_var got;
  EXPECT_EQ(acc_->GetLink(l, got), S_OK);
  EXPECT_TRUE(NUVIsSameObject(got, other));
  // What is stored is the feature, not the extension that was handed over.
  EXPECT_EQ(got.get(), other->GetImpl());
  // A removed feature, and a plain object, live in no document.
  LifeCycleObject_var(other)->remove(0);
  // Removing the target has already unset the link that pointed to it, before the next call tries
  // to set it again.
  EXPECT_EQ(acc_->IsValuated(l), 0);
  // A bad target gives E_INVALIDARG, unlike the E_FAIL of a bad key or index.
  EXPECT_EQ(acc_->SetLink(l, other), E_INVALIDARG);
  auto* plain = new NUVModelEvents();
  EXPECT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), plain), E_INVALIDARG);
  NUVListValNUVBaseUnknown_var mixed;
  mixed.Append(NUVBaseUnknown_var(feat_));
  mixed.Append(NUVBaseUnknown_var(static_cast<NUVBaseUnknown*>(plain)));
  EXPECT_EQ(acc_->SetLinkList(Key("ALLTYPES", "LL"), mixed), E_INVALIDARG);
  // The first entry of the mixed list was a valid target, yet nothing was stored: one bad entry
  // refuses the whole list.
  EXPECT_EQ(acc_->GetListSize(Key("ALLTYPES", "LL")), 0);
  plain->Release();
  // A null link unsets a scalar.
  EXPECT_EQ(acc_->SetLink(l, feat_), S_OK);
  // Null is not handled like a target without a document: the call succeeds, and it is the read
  // afterwards that fails.
  EXPECT_EQ(acc_->SetLink(l, nullptr), S_OK);
  EXPECT_EQ(acc_->GetLink(l, got), E_FAIL);
}

// Values chosen to break any text form that is not exact.
TEST_F(SpecAttributes, EveryValueTypeRoundTripsExactlyThroughSaveAndLoad) {
  // The list covers both zeros, subnormals (DBL_TRUE_MIN, DBL_MIN / 3), the largest magnitudes,
  // infinities, fractions with no finite binary form, and NaNs whose payload bits must survive.
  const std::vector<double> doubles = {-0.0,
                                       0.0,
                                       DBL_TRUE_MIN,
                                       -DBL_TRUE_MIN,
                                       DBL_MIN / 3,
                                       DBL_MAX,
                                       -DBL_MAX,
                                       HUGE_VAL,
                                       -HUGE_VAL,
                                       0.1,
                                       1.0 / 3.0,
                                       FromBits(0x7ff8000000000000ull),
                                       FromBits(0xfff0000000000123ull),  // signalling, negative
                                       FromBits(0x7ff80000deadbeefull),
                                       6.02214076e23};
  const std::vector<int> ints = {0, -1, INT_MIN, INT_MAX, 42};
  // The strings aim at what XML and escaping tend to lose: outer blanks, line breaks, markup
  // characters, a NUL byte and invalid UTF-8. The NUL case passes its length, 8, because
  // construction from a plain literal would stop after "nul". In "%41 is not A" the percent sign
  // is ordinary text and must not be decoded as an escape.
  const std::vector<std::string> strings = {"",
                                            " ",
                                            "  lead and trail  ",
                                            "plan de coupe é ü 断面 🛠",
                                            "tab\tnew\nline\rcr",
                                            "100% <&> \"quoted\" 'single'",
                                            std::string("nul\0byte", 8),
                                            "bad utf8 \xff\xfe \xc0\xaf end",
                                            "%41 is not A"};
  NUVRawColldouble dl;
  for (double d : doubles) dl.Append(d);
  NUVRawCollint il;
  for (int i : ints) il.Append(i);
  NUVListValNUVUnicodeString sl;
  for (const auto& s : strings) sl.Append(NUVUnicodeString(s));
  ASSERT_EQ(acc_->SetDoubleList(Key("ALLTYPES", "DL"), dl), S_OK);
  ASSERT_EQ(acc_->SetIntegerList(Key("ALLTYPES", "IL"), il), S_OK);
  ASSERT_EQ(acc_->SetStringList(Key("ALLTYPES", "SL"), sl), S_OK);
  ASSERT_EQ(acc_->SetDouble(Key("ALLTYPES", "D"), FromBits(0xfff8000000000001ull)), S_OK);
  ASSERT_EQ(acc_->SetString(Key("ALLTYPES", "S"), NUVUnicodeString(strings[3])), S_OK);
  ASSERT_EQ(acc_->SetInteger(Key("ALLTYPES", "I"), INT_MIN), S_OK);
  // Links: to another feature, to itself, to a container; an empty list in a second feature.
  NUVISpecObject_var second = Make(cont_, "ALLTYPES", "");
  NUVIContainer_var other = doc_->CreateContainer("othercont", "Other ünïcode");
  NUVISpecObject_var third = Make(other, "ALLTYPES", "third");
  ASSERT_EQ(acc_->SetLink(Key("ALLTYPES", "L"), third), S_OK);
  // The list ends up as second, feat_, other, second. It holds a link of the feature to itself, a
  // container and a repeated target, so loading must keep both order and duplicates.
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), second), S_OK);
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), feat_), S_OK);
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), other), S_OK);
  ASSERT_EQ(acc_->AppendLink(Key("ALLTYPES", "LL"), second), S_OK);
  NUVISpecAttrAccess_var acc2(second);
  // DL has three default entries, so an empty list must be saved as such; a loader that fell back
  // on the start-up defaults would bring the three back.
  ASSERT_EQ(acc2->SetDoubleList(Key("ALLTYPES", "DL"), NUVRawColldouble()), S_OK);
  ASSERT_EQ(acc2->SetStringList(Key("ALLTYPES", "SL"), NUVListValNUVUnicodeString()), S_OK);
  ASSERT_EQ(acc2->Unset(Key("ALLTYPES", "D")), S_OK);
  ASSERT_EQ(doc_->AddRoot(third), S_OK);

  const std::string path = Path("all.nuvdoc");
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, path.c_str()), S_OK)
      << NUVDocumentServices::GetLastError().str();
  NUVDocument* back = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(path.c_str(), back), S_OK)
      << NUVDocumentServices::GetLastError().str();
  // The first document is still open, so opening the file has to build a second one beside it.
  ASSERT_NE(back, doc_);
  EXPECT_STREQ(back->GetType(), "NUVPart");
  EXPECT_EQ(back->displayName(), "all.nuvdoc");

  NUVIContainer_var bc = back->FindContainer("testcont");
  NUVIContainer_var bo = back->FindContainer("othercont");
  ASSERT_TRUE(bc);
  ASSERT_TRUE(bo);
  EXPECT_EQ(bo->GetContainerName(), "Other ünïcode");
  NUVListValNUVBaseUnknown_var members;
  bc->ListMembers(members);
  // Only feat_ and second live in this container; third was made in the other one.
  ASSERT_EQ(members.Size(), 2);
  NUVISpecObject_var bf(members[1].get()), bs(members[2].get());
  EXPECT_EQ(bf->GetName(), "f");
  EXPECT_STREQ(bf->GetType(), "ALLTYPES");
  EXPECT_TRUE(bs->GetName().IsEmpty());
  NUVISpecAttrAccess_var ba(bf), bs2(bs);

  NUVRawColldouble dback;
  ASSERT_EQ(ba->GetDoubleList(Key("ALLTYPES", "DL"), dback), S_OK);
  ASSERT_EQ(dback.Size(), int(doubles.size()));
  // The loaded list counts from 1 and the vector from 0, so entry 1 is compared with doubles[0].
  // Bits is needed for the NaNs and for the sign of -0.0.
  for (int k = 1; k <= dback.Size(); ++k)
    EXPECT_EQ(Bits(dback[k]), Bits(doubles[size_t(k - 1)])) << "entry " << k;
  NUVRawCollint iback;
  ba->GetIntegerList(Key("ALLTYPES", "IL"), iback);
  EXPECT_EQ(iback.Values(), ints);
  NUVListValNUVUnicodeString sback;
  ba->GetStringList(Key("ALLTYPES", "SL"), sback);
  ASSERT_EQ(sback.Size(), int(strings.size()));
  for (int k = 1; k <= sback.Size(); ++k) EXPECT_EQ(sback[k].str(), strings[size_t(k - 1)]);
  double d = 0;
  ba->GetDouble(Key("ALLTYPES", "D"), d);
  EXPECT_EQ(Bits(d), 0xfff8000000000001ull);
  int i = 0;
  ba->GetInteger(Key("ALLTYPES", "I"), i);
  EXPECT_EQ(i, INT_MIN);
  EXPECT_EQ(ba->IsValuated(Key("ALLTYPES", "IUnset")), 0);
  // Empty lists and an unset scalar stay so.
  EXPECT_EQ(bs2->GetListSize(Key("ALLTYPES", "DL")), 0);
  EXPECT_EQ(bs2->GetListSize(Key("ALLTYPES", "SL")), 0);
  EXPECT_EQ(bs2->IsValuated(Key("ALLTYPES", "D")), 0);
  // Links land on the loaded objects, in order.
  NUVBaseUnknown_var l;
  ba->GetLink(Key("ALLTYPES", "L"), l);
  EXPECT_EQ(NUVISpecObject_var(l.get())->GetName(), "third");
  // The original with the same names is still open; this proves that the link leads into the
  // loaded document and not back to the first.
  EXPECT_EQ(NUVILinkableObject_var(l.get())->GetDocument(), back);
  NUVListValNUVBaseUnknown_var ll;
  ba->GetLinkList(Key("ALLTYPES", "LL"), ll);
  ASSERT_EQ(ll.Size(), 4);
  EXPECT_TRUE(NUVIsSameObject(ll[1], bs));
  EXPECT_TRUE(NUVIsSameObject(ll[2], bf));
  EXPECT_TRUE(NUVIsSameObject(ll[3], bo));
  EXPECT_TRUE(NUVIsSameObject(ll[4], bs));
  NUVListValNUVBaseUnknown_var* roots = back->GiveDocRoots();
  ASSERT_NE(roots, nullptr);
  ASSERT_EQ(roots->Size(), 1);
  EXPECT_EQ(NUVISpecObject_var((*roots)[1].get())->GetName(), "third");
  // The caller owns the list that GiveDocRoots returns.
  delete roots;

  // Saving the loaded document again gives the same file.
  const std::string again = Path("again.nuvdoc");
  ASSERT_EQ(NUVDocumentServices::SaveAs(back, again.c_str()), S_OK);
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Equal bytes require a fixed output order and nothing lost on loading. As the two paths differ,
  // they also show that the file does not record its own name.
  EXPECT_EQ(slurp(path), slurp(again));
}

TEST_F(SpecAttributes, KeySetComesFromTheDocumentCatalog) {
  using K = NUVKeySetNUVSiMuStUpDocument;
  // ASSERT stops at the first missing key, since the checks after the loop dereference two of
  // these pointers.
  for (const NUVSpecAttrKey* k :
       {K::GetKeySECTIONPLANESectionPlanePos(), K::GetKeySECTIONPLANESectionPlaneModes(),
        K::GetKeySECTION_RESULTSectionResultList(), K::GetKeySECTION_RESULTGridValues(),
        K::GetKeyINTERFERENCEInterfInfos(), K::GetKeyINTERFERENCEListOfSubInterfs(),
        K::GetKeySUBINTERFERENCEComent()})
    ASSERT_NE(k, nullptr) << NUVSpecCatalog::GetLastError().str();
  EXPECT_EQ(K::GetKeySECTIONPLANESectionPlanePos()->GetType(), NUVSpecAttrType::Double);
  EXPECT_TRUE(K::GetKeySECTIONPLANESectionPlanePos()->IsList());
  EXPECT_EQ(K::GetKeySUBINTERFERENCEComent()->GetType(), NUVSpecAttrType::String);
  EXPECT_EQ(NUVSpecCatalog::FindKey(K::CatalogName(), "SECTIONPLANE", "NoSuchKey"), nullptr);

  NUVIContainer_var sc = doc_->CreateContainer("contsectionplane");
  NUVISpecObject_var plane = Make(sc, "SECTIONPLANE", "", K::CatalogName());
  ASSERT_TRUE(plane);
  EXPECT_STREQ(plane->GetType(), "SECTIONPLANE");
  NUVISpecAttrAccess_var pa(plane);
  NUVRawCollint modes;
  ASSERT_EQ(pa->GetIntegerList(K::GetKeySECTIONPLANESectionPlaneModes(), modes), S_OK);
  // These values were never set here: they are the defaults that the feature took from the catalog
  // when it was made.
  EXPECT_EQ(modes.Values(), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(pa->GetListSize(K::GetKeySECTIONPLANESectionPlanePos()), 12);
  int visu = 0;
  EXPECT_EQ(pa->GetInteger(K::GetKeySECTIONPLANEPlaneModeVisu(), visu), S_OK);
  EXPECT_EQ(visu, 1);
  EXPECT_EQ(pa->IsValuated(K::GetKeySECTIONPLANESectionResult()), 0);
  NUVISpecObject_var result = Make(sc, "SECTION_RESULT", "", K::CatalogName());
  NUVRawColldouble grid;
  NUVISpecAttrAccess_var(result)->GetDoubleList(K::GetKeySECTION_RESULTGridValues(), grid);
  EXPECT_EQ(grid.Values(), (std::vector<double>{0, 0, 0, 100, 100}));
  // Keys from the key set still reach the features of a loaded document.
  ASSERT_EQ(pa->SetLink(K::GetKeySECTIONPLANESectionResult(), result), S_OK);
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, Path("p.nuvdoc").c_str()), S_OK);
  NUVDocument* back = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(Path("p.nuvdoc").c_str(), back), S_OK);
  NUVListValNUVBaseUnknown_var planes;
  back->FindContainer("contsectionplane")->ListMembers(planes);
  // The plane and its result, in the order they were made, which is why entry 1 below is the
  // plane.
  ASSERT_EQ(planes.Size(), 2);
  NUVBaseUnknown_var r;
  EXPECT_EQ(
      NUVISpecAttrAccess_var(planes[1].get())->GetLink(K::GetKeySECTIONPLANESectionResult(), r),
      S_OK);
  EXPECT_STREQ(r->IsA(), "SECTION_RESULT");
}

// Each text is wrong in one way and must be refused with a message containing the given words. The
// first case also pins a line number: "float X" stands on the second line of its text.
TEST(SpecCatalog, SyntaxErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (Case c :
       {Case{"startup A\n  float X\nend\n", "line 2"},
        Case{"startup A\n  int X = 1 2\nend\n", "exactly one"},
        Case{"startup A\n  link X = 3\nend\n", "link takes no default"},
        Case{"startup A\n  int X\n", "no end"},
        Case{"startup A\n  string S = \"open\nend\n", "unterminated"},
        Case{"startup A\n  int X\n  double X\nend\n", "twice"},
        Case{"  int X\n", "outside a startup"}, Case{"startup 9A\nend\n", "bad start-up name"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NUVSpecCatalog::LoadText("NUVBad.feat", c.text), E_FAIL);
    EXPECT_NE(NUVSpecCatalog::GetLastError().str().find(c.says), std::string::npos)
        << NUVSpecCatalog::GetLastError().str();
  }
  EXPECT_EQ(NUVSpecCatalog::Find("NUVNoSuchCatalog.feat"), nullptr);
}

}  // namespace
