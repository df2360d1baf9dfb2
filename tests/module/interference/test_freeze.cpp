// A section result's contour records turned into section interferences, rebuilt from them, and
// kept through a document that is saved and loaded again.
#include <memory>
#include <numeric>

#include "NUVIContainer.h"
#include "NUVVisProperties.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

// One contour record as SetContour takes it. coordinates and points are flat x, y, z lists;
// polylineCount -1 means one point set, whose single count stands in pointsPerPolyline.
struct Record {
  const char* name;
  int identifier;
  std::vector<double> coordinates;
  std::vector<int> pointsPerPolyline;
  int polylineCount;
  int red, green, blue, kind;
  std::vector<double> points;
};

// Adding 1/3 and steps of 0.1 gives values without a short decimal form, so exact comparison after
// saving would show lost digits. Coordinates(9, 0) gives 27 values from 0.333... to about 2.933;
// bases 100 apart keep the records from being mistaken for one another.
std::vector<double> Coordinates(int points, double base) {
  std::vector<double> v(size_t(3 * points));
  for (size_t i = 0; i < v.size(); ++i) v[i] = base + 0.1 * double(i) + 1.0 / 3.0;
  return v;
}

// The records of the round-trip table.
std::vector<Record> Table() {
  // In each row with coordinates the counts add up to the points: 5 + 4 = 9, and 0 + 4 + 3 = 7 for
  // the row whose first polyline is empty. The last row is the only one of kind 2, which gets a
  // state of its own.
  return {
      {"polylines", 11, Coordinates(9, 0), {5, 4}, 2, 255, 0, 0, 0, {}},
      {"a point set", 12, Coordinates(6, 100), {6}, -1, 0, 255, 0, 1, {}},
      {"a zero-length first polyline", 13, Coordinates(7, 200), {0, 4, 3}, 3, 0, 0, 255, 0, {}},
      {"no polylines", 14, {}, {}, 0, 9, 9, 9, 3, {}},
      {"a second point array", 15, Coordinates(3, 300), {3}, 1, 1, 2, 3, 0, {7, 8, 9, -1, -2, -3}},
      {"kind 2", 16, Coordinates(4, 400), {4}, 1, 4, 5, 6, 2, {}},
  };
}

// An empty list becomes null rather than an array of length zero. The array is handed over to the
// result through SetContour; no code here deletes it.
template <class T>
T* NewArray(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  T* out = new T[v.size()];
  std::copy(v.begin(), v.end(), out);
  return out;
}

// Store and ExpectRecord are the two ends of the round trip: one copies records into the result,
// the other compares what the result gives back.
class Freeze : public InterferenceTest {
 protected:
  void Store(const std::vector<Record>& records, NUVRepPath* firstPath = nullptr) {
    // Allocating anew lets Store run over records left by an earlier call; the failed-record case
    // relies on this to swap a bad record for a sound one.
    ASSERT_EQ(Impl()->AllocateContours(int(records.size())), S_OK);
    for (size_t k = 0; k < records.size(); ++k) {
      const Record& r = records[k];
      // coordinates are counted in doubles, points in triples: six doubles in points make 2.
      ASSERT_EQ(Impl()->SetContour(int(k), r.identifier, k == 0 ? firstPath : nullptr,
                                   NewArray(r.coordinates), int(r.coordinates.size()),
                                   NewArray(r.pointsPerPolyline), r.polylineCount, r.red, r.green,
                                   r.blue, r.kind, NewArray(r.points), int(r.points.size() / 3)),
                S_OK);
    }
  }
  // The record at index as the result holds it, checked against r field by field.
  void ExpectRecord(int index, const Record& r) {
    SCOPED_TRACE(r.name);
    // Start values that no record uses, so an output left unwritten fails the comparison.
    int id = -9, count = -9, polylines = -9, red = -1, green = -1, blue = -1, kind = -1, np = -9;
    NUVRepPath* path = nullptr;
    double *c = nullptr, *p = nullptr;
    int* ppp = nullptr;
    ASSERT_EQ(Impl()->GetContour(index, id, path, c, count, ppp, polylines, red, green, blue, kind,
                                 np, p),
              S_OK);
    // A rebuilt record has neither the identifier nor the path it was stored with; both live on in
    // the interference.
    EXPECT_EQ(id, 0);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(count, int(r.coordinates.size()));
    EXPECT_EQ(c ? std::vector<double>(c, c + count) : std::vector<double>(), r.coordinates);
    EXPECT_EQ(polylines, r.polylineCount);
    // -1 still has one count to read, 0 has none.
    const int nppp = r.polylineCount == -1 ? 1 : std::max(0, r.polylineCount);
    EXPECT_EQ(ppp ? std::vector<int>(ppp, ppp + nppp) : std::vector<int>(), r.pointsPerPolyline);
    EXPECT_EQ(red, r.red);
    EXPECT_EQ(green, r.green);
    EXPECT_EQ(blue, r.blue);
    EXPECT_EQ(kind, r.kind);
    EXPECT_EQ(np, int(r.points.size() / 3));
    EXPECT_EQ(p ? std::vector<double>(p, p + 3 * np) : std::vector<double>(), r.points);
  }
  // Looks in the container, not in the result's list, so an interference that was created but not
  // linked, or unlinked but not deleted, is counted too.
  int CountInContainer(const char* interfaceName) {
    NUVListValNUVBaseUnknown_var members;
    doc_->FindContainer("contsectionplane")->ListMembers(members, interfaceName);
    return members.Size();
  }
  NUVRawCollint RepType() {
    NUVRawCollint kinds;
    Impl()->GetRepType(kinds);
    return kinds;
  }
};

TEST_F(Freeze, RecordsInterferencesAndTheSavedDocumentGiveTheSameRecords) {
  const std::vector<Record> table = Table();
  NUVIProduct_var root = NewProduct("Root");
  NUVIProduct_var part = NewProduct("Part", root);
  Store(table, PathTo(part));
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  // The conversion uses up the records, which is why the later rebuild finds none and goes ahead.
  EXPECT_EQ(Impl()->GetNbContours(), 0);
  ASSERT_EQ(Impl()->GetNbInterferences(), int(table.size()));
  const std::vector<NUVISiInterference_var> interferences = Interferences();
  ASSERT_EQ(interferences.size(), table.size());
  std::vector<int> kinds;
  for (size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(table[k].name);
    const NUVISiInterference_var& i = interferences[k];
    EXPECT_EQ(i->GetFatherIndex(), int(k));
    EXPECT_EQ(i->GetState(), table[k].kind == 2 ? 14 : 13);
    EXPECT_TRUE(NUVIsSameObject(i->GetFather().get(), result_.get()));
    // GetEntryFlags hands over a new array; its first integer is the place where the record's
    // identifier was kept.
    std::unique_ptr<int[]> flags(i->GetEntryFlags());
    EXPECT_EQ(flags[0], table[k].identifier);
    kinds.push_back(table[k].kind);
  }
  EXPECT_TRUE(NUVIsSameObject(interferences[0]->GetSecondProduct().get(), part.get()));
  EXPECT_EQ(RepType().Values(), kinds);

  Impl()->BuildContoursFromInterferences(-1);
  ASSERT_EQ(Impl()->GetNbContours(), int(table.size()));
  for (size_t k = 0; k < table.size(); ++k) ExpectRecord(int(k), table[k]);
  // Cleared before saving, so that the records checked after the reload can only come from the
  // stored interferences.
  Impl()->ClearContours();

  SaveAndReload();
  EXPECT_EQ(Impl()->GetNbContours(), 0);
  EXPECT_EQ(Impl()->GetNbInterferences(), int(table.size()));
  EXPECT_EQ(RepType().Values(), kinds);
  Impl()->BuildContoursFromInterferences(-1);
  ASSERT_EQ(Impl()->GetNbContours(), int(table.size()));
  for (size_t k = 0; k < table.size(); ++k) ExpectRecord(int(k), table[k]);
}

TEST_F(Freeze, AFailedRecordLeavesEverythingAsItWas) {
  // A marker stays in front; the second record announces 10 points but holds 2.
  NUVIProduct_var marker = NewProduct("Marker");
  Impl()->AddObject(NUVBaseUnknown_var(marker.get()), 0);
  std::vector<Record> records = Table();
  records.resize(3);
  // Six doubles are 2 points, while a count of 10 would need 30. Record 0 is sound and comes
  // first, so the failure arrives when there may already be work to undo.
  records[1].coordinates.resize(6);
  records[1].pointsPerPolyline = {10};
  Store(records);
  EXPECT_EQ(Impl()->CreateInterferencesFromContours(), E_FAIL);
  EXPECT_EQ(Impl()->GetNbContours(), 3);
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 0);
  EXPECT_EQ(RepType().Size(), 0);
  NUVListValNUVBaseUnknown_var members;
  Attr(result_)->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members);
  ASSERT_EQ(members.Size(), 1);
  // This list is indexed from 1: with one member, members[1] is the marker.
  EXPECT_TRUE(NUVIsSameObject(members[1].get(), marker.get()));
  // The records are untouched and convert once they are sound.
  int id, count, polylines, red, green, blue, kind, np;
  NUVRepPath* path;
  double *c, *p;
  int* ppp;
  ASSERT_EQ(
      Impl()->GetContour(0, id, path, c, count, ppp, polylines, red, green, blue, kind, np, p),
      S_OK);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(std::vector<double>(c, c + count), records[0].coordinates);
  // 2 points fit the six doubles again; the marker and three interferences then make 4 members.
  records[1].pointsPerPolyline = {2};
  Store(records);
  EXPECT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  Attr(result_)->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members);
  ASSERT_EQ(members.Size(), 4);
  EXPECT_TRUE(NUVIsSameObject(members[1].get(), marker.get()));
  EXPECT_EQ(RepType().Size(), 3);
}

TEST_F(Freeze, ConvertingAgainReplacesTheOldInterferences) {
  std::vector<Record> records = Table();
  records.resize(2);
  Store(records);
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  const std::vector<NUVISiInterference_var> first = Interferences();
  records.resize(1);
  Store(records);
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  // Two interferences were there before; a count of 1 shows that they were removed from the
  // container and not just unlinked.
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 1);
  const std::vector<NUVISiInterference_var> now = Interferences();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->GetFatherIndex(), 0);
  EXPECT_EQ(RepType().Size(), 1);
  for (const auto& old : first) EXPECT_FALSE(NUVIsSameObject(old.get(), now[0].get()));
}

TEST_F(Freeze, RebuildingOneRecordAndReplacing) {
  std::vector<Record> records = Table();
  records.resize(3);
  Store(records);
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  // One index fills one record but still allocates a slot for each interference, so that index k
  // keeps meaning interference k.
  Impl()->BuildContoursFromInterferences(1);
  ASSERT_EQ(Impl()->GetNbContours(), 3);
  ExpectRecord(1, records[1]);
  for (int k : {0, 2}) {
    NUVSiLaSectionContourRecord* r = Impl()->GetRecord(k);
    EXPECT_EQ(r->identifier, 0);
    EXPECT_EQ(r->coordinates, nullptr);
  }
  // With records present nothing is rebuilt.
  Impl()->BuildContoursFromInterferences(-1);
  EXPECT_EQ(Impl()->GetRecord(0)->coordinates, nullptr);
  Impl()->ClearContours();
  // 5 lies outside 0 to 2 and is treated like -1: all records are rebuilt.
  Impl()->BuildContoursFromInterferences(5);
  for (int k = 0; k < 3; ++k) ExpectRecord(k, records[size_t(k)]);
  Impl()->ClearContours();

  // A marker in front does not count among the interferences: one past the last interference
  // still rebuilds every record.
  NUVIProduct_var front = NewProduct("Front");
  Impl()->AddObject(NUVBaseUnknown_var(front.get()), 0);
  // The list now has four members, so 3 would be valid as a list position; counted over the three
  // interferences it is one too many.
  Impl()->BuildContoursFromInterferences(3);
  ASSERT_EQ(Impl()->GetNbContours(), 3);
  for (int k = 0; k < 3; ++k) ExpectRecord(k, records[size_t(k)]);
  Impl()->ClearContours();
  Impl()->BuildContoursFromInterferences(2);
  EXPECT_EQ(Impl()->GetRecord(0)->coordinates, nullptr);
  ExpectRecord(2, records[2]);
  Impl()->ClearContours();

  // Only interferences are appended, numbered in list order.
  NUVIProduct_var marker = NewProduct("Marker");
  const std::vector<NUVISiInterference_var> i = Interferences();
  NUVListValNUVISpecObject_var list;
  list.Append(NUVISpecObject_var(marker.get()));
  list.Append(NUVISpecObject_var(i[2].get()));
  list.Append(NUVISpecObject_var(i[0].get()));
  // i[2] becomes number 0 and i[0] number 1; the marker is passed over and i[1], absent from the
  // list, loses its place in the container.
  ASSERT_EQ(Impl()->ReplaceInterferences(list, 0), S_OK);
  const std::vector<NUVISiInterference_var> now = Interferences();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_TRUE(NUVIsSameObject(now[0].get(), i[2].get()));
  EXPECT_EQ(now[0]->GetFatherIndex(), 0);
  EXPECT_EQ(now[1]->GetFatherIndex(), 1);
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 2) << "the one left out is removed";
  ASSERT_EQ(Impl()->ReplaceInterferences(NUVListValNUVISpecObject_var(), 0), S_OK);
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 0);
}

TEST_F(Freeze, ModifiedColourGoesToTheCurvesOnly) {
  NUVRawCollint colour;
  for (int c : {10, 20, 30}) colour.Append(c);
  ASSERT_EQ(Impl()->SetInterfModifiedColor(colour), S_OK);
  std::vector<Record> records = Table();
  records.resize(2);
  Store(records);
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  for (size_t k = 0; k < 2; ++k) {
    const NUVISiInterference_var i = Interferences()[k];
    int r, g, b;
    // Two colours are kept apart: GetColor gives the record's, 255, 0, 0 for the first, while the
    // line properties carry 10, 20, 30.
    i->GetColor(r, g, b);
    EXPECT_EQ(r, records[k].red) << "the stored colour is the record's";
    NUVIVisProperties_var vp(i.get());
    ASSERT_TRUE(vp) << "interferences answer the visual-properties interface";
    NUVVisPropertiesValues values;
    vp->GetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine);
    int vr = -1, vg = -1, vb = -1;
    ASSERT_EQ(values.GetColor(vr, vg, vb), S_OK);
    EXPECT_EQ(vr, 10);
    EXPECT_EQ(vg, 20);
    EXPECT_EQ(vb, 30);
  }
}

TEST_F(Freeze, ShortModifiedColourLeavesTheRecordColour) {
  NUVRawCollint colour;
  for (int c : {10, 20}) colour.Append(c);
  // A list of two is accepted here; it is the conversion that passes it over and uses the record's
  // 255, 0, 0.
  ASSERT_EQ(Impl()->SetInterfModifiedColor(colour), S_OK);
  std::vector<Record> records = Table();
  records.resize(1);
  Store(records);
  ASSERT_EQ(Impl()->CreateInterferencesFromContours(), S_OK);
  NUVIVisProperties_var vp(Interferences()[0].get());
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues values;
  vp->GetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine);
  int vr = -1, vg = -1, vb = -1;
  ASSERT_EQ(values.GetColor(vr, vg, vb), S_OK);
  EXPECT_EQ(vr, records[0].red);
  EXPECT_EQ(vg, records[0].green);
  EXPECT_EQ(vb, records[0].blue);
}

TEST_F(Freeze, UpdateWithoutRecordsOnlyRedraws) {
  EventRecorder events;
  Impl()->UpdateFromContours();
  EXPECT_EQ(events.Count("NUVModifyRep", result_.get()), 1);
  EXPECT_EQ(events.Count("NUVCreate"), 0);
  std::vector<Record> records = Table();
  records.resize(1);
  Store(records);
  Impl()->UpdateFromContours();
  EXPECT_EQ(Impl()->GetNbContours(), 0);
  EXPECT_EQ(Impl()->GetNbInterferences(), 1);
  // The conversion updates the result, whose build hook announces its representation once more.
  EXPECT_EQ(events.Count("NUVModifyRep", result_.get()), 3);
}

TEST_F(Freeze, ChainingOutOfRangeKeepsUnconvertedRecords) {
  std::vector<Record> records = Table();
  records.resize(2);
  Store(records);
  int n = 0, red, green, blue, next, total;
  double* points = nullptr;
  // 7 is out of range for two records. The call must fail without converting them, as a conversion
  // would leave no records behind.
  EXPECT_EQ(Impl()->GetChainedContour(0, 7, 0, n, points, red, green, blue, next, total), E_FAIL);
  delete[] points;
  EXPECT_EQ(Impl()->GetNbContours(), 2);
  EXPECT_NE(Impl()->GetRecord(1)->coordinates, nullptr);
}

}  // namespace
}  // namespace nuv_itest
