// Clash and distance computations and their results as features, and the services that run
// them on the products' meshes.
#include <cstring>
#include <limits>
#include <unordered_map>

#include "LifeCycleObject.h"
#include "NUVClashServices.h"
#include "NUVDocument.h"
#include "NUVILinkableObject.h"
#include "NUVIProduct.h"
#include "NUVISpecAttrAccess.h"
#include "NUVOsmSUHandler.h"
#include "NUVProductSession.h"
#include "NUVSceneTraversal.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecCatalog.h"
#include "NUVSurfacicRep.h"

NUVImplementInterface(NUVISiITFClashResult, NUVBaseUnknown);
NUVImplementInterface(NUVISiDistance, NUVBaseUnknown);
NUVImplementInterface(NUVISiDistanceResult, NUVBaseUnknown);

namespace {
constexpr const char* kCatalog = "NUVClashStUp.feat";
const char* const kCatalogText = R"(
startup ITFCLASH
  autoname "Clash"
  int ClashType = 0
  link[] Group1
  link[] Group2
  link Result
end
startup ITFCLASH_RESULT
  autoname "ClashResult"
  link Father
  link[] Interferences
  int AnnotationSize = 3
end
startup DISTANCE_RESULT
  autoname "DistanceResult"
  link Father
  link out
  double[] Distance
end
)";
// Loads the definitions during static initialization, so that the key lookups and Make find the
// start-ups by name later on.
const bool nuv_clash_catalog = (NUVSpecCatalog::LoadText(kCatalog, kCatalogText), true);

const NUVSpecAttrKey* Key(const char* startUp, const char* attribute) {
  return NUVSpecCatalog::FindKey(kCatalog, startUp, attribute);
}

// The attributes are reached through the implementation object, so an adapter and the feature
// behind it lead to the same values. Callers test the returned handler, which covers a null o as
// well.
NUVISpecAttrAccess_var Attr(NUVBaseUnknown* o) {
  return NUVISpecAttrAccess_var(o ? o->GetImpl() : nullptr);
}

// The status of GetLink is not passed on: callers see the link, or null when the object gives no
// attribute access.
NUVBaseUnknown_var Link(NUVBaseUnknown* o, const char* startUp, const char* attribute) {
  NUVBaseUnknown_var v;
  if (NUVISpecAttrAccess_var a = Attr(o)) a->GetLink(Key(startUp, attribute), v);
  return v;
}

// An object without LifeCycleObject is left as it is.
void Remove(NUVBaseUnknown* feature) {
  if (LifeCycleObject_var lc{feature}) lc->remove(0);
}

template <class C, class I>
void RegisterRow() {
  NUVFillDictionary(
      C::MetaObject(), I::MetaObject(),
      [](NUVBaseUnknown* o, NUVBaseUnknown*) -> IUnknown* {
        return NUVCreateTIEAdapter(o, C::MetaObject(), I::ClassId(), &C::CreateItself);
      },
      nullptr, 1);
}

// Defines the metaclass functions and the creator of an extension class. The metaclass is made on
// the first call and kept in a static; LATETYPE is the start-up name under which the extension is
// declared.
#define NUV_CLASH_META(C, BASE, LATETYPE)                                                       \
  NUVMetaClass* C::MetaObject() {                                                               \
    static NUVMetaClass* meta =                                                                 \
        fct_RetrieveMetaObject(#C, DataExtension, BASE::MetaObject(), LATETYPE, "", sizeof(C)); \
    return meta;                                                                                \
  }                                                                                             \
  NUVMetaClass* C::GetMetaObject() const {                                                      \
    return MetaObject();                                                                        \
  }                                                                                             \
  NUVBaseUnknown* C::CreateItself() {                                                           \
    return new C();                                                                             \
  }

class NUVClashComputation : public NUVISiDistance {
  NUVDeclareClass
 public:
  NUVISiDistanceResult_var GetDistanceResult() override {
    // The type is tested first because a clash computation uses the same Result link for an
    // ITFCLASH_RESULT, which is no distance result.
    if (NUVClashServices::GetType(GetImpl()) != NUVClashServices::kDistance) return nullptr;
    return NUVISiDistanceResult_var(Link(GetImpl(), "ITFCLASH", "Result").get());
  }
};
NUV_CLASH_META(NUVClashComputation, NUVISiDistance, "ITFCLASH")

class NUVClashResult : public NUVISiITFClashResult {
  NUVDeclareClass
 public:
  NUVISpecObject_var GetClash() override {
    return NUVISpecObject_var(Link(GetImpl(), "ITFCLASH_RESULT", "Father").get());
  }
  void GetInterferences(NUVListVal<NUVISpecObject_var>& out, int mode) override {
    out.RemoveAll();
    NUVListValNUVBaseUnknown_var links;
    NUVISpecAttrAccess_var a = Attr(this);
    if (!a || FAILED(a->GetLinkList(Key("ITFCLASH_RESULT", "Interferences"), links))) return;
    for (const auto& l : links) {
      // Links that do not lead to a spec object are passed over in both modes.
      NUVISpecObject_var s(l.get());
      if (!s) continue;
      if (mode == 0) {
        // Only those whose father is still this result.
        NUVISpecAttrAccess_var sa = Attr(s.get());
        NUVBaseUnknown_var father;
        // The key is asked from the interference itself, since its start-up is not known here and
        // it need not come from this catalog. An interference without a "Father" attribute is left
        // out in mode 0.
        const NUVSpecAttrKey* fk = sa ? sa->GetAttrKey("Father") : nullptr;
        if (!fk || FAILED(sa->GetLink(fk, father)) || !NUVIsSameObject(father.get(), GetImpl()))
          continue;
      }
      out.Append(s);
    }
  }
  HRESULT AddInterference(NUVBaseUnknown* interference) override {
    NUVISpecAttrAccess_var a = Attr(this);
    if (!a || !interference) return E_INVALIDARG;
    const NUVSpecAttrKey* key = Key("ITFCLASH_RESULT", "Interferences");
    NUVListValNUVBaseUnknown_var links;
    a->GetLinkList(key, links);
    // Objects are compared by identity, not by pointer, so another interface of a listed
    // interference also counts as present. S_FALSE reports this and still passes a SUCCEEDED test.
    for (const auto& l : links)
      if (NUVIsSameObject(l.get(), interference)) return S_FALSE;
    return a->AppendLink(key, interference->GetImpl());
  }
  HRESULT RemoveInterferences() override {
    NUVListVal<NUVISpecObject_var> list;
    // Mode 1 also takes the interferences whose father is no longer this result. The list is a
    // copy, so removals that change the attribute do not disturb the loop, which runs from last to
    // first with indices from 1.
    GetInterferences(list, 1);
    for (int i = list.Size(); i >= 1; --i) Remove(list[i].get());
    // Clears what the removals left in the list, such as links to objects that could not be
    // removed.
    if (NUVISpecAttrAccess_var a = Attr(this)) a->Unset(Key("ITFCLASH_RESULT", "Interferences"));
    return S_OK;
  }
  int GetAnnotationSize() override {
    int v = 3;
    NUVISpecAttrAccess_var a = Attr(this);
    // The fallback repeats the default of the catalog text above; the two must change together.
    if (!a || FAILED(a->GetInteger(Key("ITFCLASH_RESULT", "AnnotationSize"), v))) return 3;
    return v;
  }
  HRESULT SetAnnotationSize(int size) override {
    NUVISpecAttrAccess_var a = Attr(this);
    return a ? a->SetInteger(Key("ITFCLASH_RESULT", "AnnotationSize"), size) : E_FAIL;
  }
};
NUV_CLASH_META(NUVClashResult, NUVISiITFClashResult, "ITFCLASH_RESULT")

class NUVDistanceResult : public NUVISiDistanceResult {
  NUVDeclareClass
 public:
  NUVISiDistance_var GetDistance() override {
    return NUVISiDistance_var(Link(GetImpl(), "DISTANCE_RESULT", "Father").get());
  }
  HRESULT GetValues(double* values) override {
    NUVISpecAttrAccess_var a = Attr(this);
    NUVRawColldouble v;
    // The size is checked before anything is copied, so an unset or incomplete list leaves the
    // caller's array untouched.
    if (!values || !a || FAILED(a->GetDoubleList(Key("DISTANCE_RESULT", "Distance"), v)) ||
        v.Size() != 7)
      return E_FAIL;
    v.FillArray(values);
    return S_OK;
  }
  HRESULT SetValues(const double* values) override {
    NUVISpecAttrAccess_var a = Attr(this);
    if (!values || !a) return E_FAIL;
    // Reads exactly seven doubles from the caller, the count GetValues insists on.
    return a->SetDoubleList(Key("DISTANCE_RESULT", "Distance"), NUVRawColldouble(values, 7));
  }
  NUVBaseUnknown_var GetOut() override { return Link(GetImpl(), "DISTANCE_RESULT", "out"); }
  HRESULT SetOut(NUVBaseUnknown* object) override {
    NUVISpecAttrAccess_var a = Attr(this);
    if (!a) return E_FAIL;
    return a->SetLink(Key("DISTANCE_RESULT", "out"), object ? object->GetImpl() : nullptr);
  }
};
NUV_CLASH_META(NUVDistanceResult, NUVISiDistanceResult, "DISTANCE_RESULT")

const bool nuv_clash_rows = [] {
  // Each row ties one extension class to its interface. This too runs during static
  // initialization, before a feature can be asked for these interfaces.
  RegisterRow<NUVClashComputation, NUVISiDistance>();
  RegisterRow<NUVClashResult, NUVISiITFClashResult>();
  RegisterRow<NUVDistanceResult, NUVISiDistanceResult>();
  return true;
}();

// The status of Instanciate is not returned; CreateComputation notices a failure when the feature
// gives no attribute access.
NUVISpecObject_var Make(const char* startUp, NUVBaseUnknown* container) {
  NUVISpecObject_var out;
  NUVOsmSUHandler(startUp, "", kCatalog).Instanciate(out, container);
  return out;
}

}  // namespace

NUVISpecObject_var NUVClashServices::CreateComputation(NUVDocument* document, int type,
                                                       const NUVListValNUVBaseUnknown_var& group1,
                                                       const NUVListValNUVBaseUnknown_var& group2) {
  // An unknown type is refused before anything is created, so that the choice of result start-up
  // below has just two cases.
  if (!document || (type != kClash && type != kDistance)) return nullptr;
  NUVIContainer_var container = NUVSiMuFindContainers(document, "", "NUVClashCont", 1);
  if (!container) return nullptr;
  NUVISpecObject_var computation = Make("ITFCLASH", container.get());
  NUVISpecObject_var result =
      Make(type == kClash ? "ITFCLASH_RESULT" : "DISTANCE_RESULT", container.get());
  NUVISpecAttrAccess_var c = Attr(computation.get()), r = Attr(result.get());
  const char* resultStartUp = type == kClash ? "ITFCLASH_RESULT" : "DISTANCE_RESULT";
  // Null entries are dropped and the links point to the implementation objects, so a stored group
  // can be shorter than the one passed in.
  auto implementations = [](const NUVListValNUVBaseUnknown_var& group) {
    NUVListValNUVBaseUnknown_var out;
    for (const auto& p : group)
      if (p) out.Append(NUVBaseUnknown_var(p->GetImpl()));
    return out;
  };
  // From here the first failure skips all later steps and reaches the cleanup with its code.
  // Computation and result point at each other through Result and Father, so both features must
  // exist before either link is set.
  HRESULT hr = c && r ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) hr = c->SetInteger(Key("ITFCLASH", "ClashType"), type);
  if (SUCCEEDED(hr)) hr = c->SetLinkList(Key("ITFCLASH", "Group1"), implementations(group1));
  if (SUCCEEDED(hr)) hr = c->SetLinkList(Key("ITFCLASH", "Group2"), implementations(group2));
  if (SUCCEEDED(hr)) hr = c->SetLink(Key("ITFCLASH", "Result"), result->GetImpl());
  if (SUCCEEDED(hr)) hr = r->SetLink(Key(resultStartUp, "Father"), computation->GetImpl());
  // Either feature may be missing at this point, hence the separate tests. Removing both keeps
  // half-linked features out of the container.
  if (FAILED(hr)) {
    if (result) Remove(result.get());
    if (computation) Remove(computation.get());
    return nullptr;
  }
  return computation;
}

// Returns -1 for null or an object without a readable ClashType, which Run and GetDistanceResult
// treat as no computation of theirs.
int NUVClashServices::GetType(NUVBaseUnknown* computation) {
  NUVISpecAttrAccess_var a = Attr(computation);
  int type = -1;
  if (!a || FAILED(a->GetInteger(Key("ITFCLASH", "ClashType"), type))) return -1;
  return type;
}

NUVISpecObject_var NUVClashServices::GetResult(NUVBaseUnknown* computation) {
  return NUVISpecObject_var(Link(computation, "ITFCLASH", "Result").get());
}

// Compares each product of the first group with each of the second. A clash returns one entry per
// pair in contact, with its segments; a distance returns at most one entry, the closest pair, and
// also stores it in the result feature. Interference features are not made here.
std::vector<NUVClashPairResult> NUVClashServices::Run(NUVBaseUnknown* computation) {
  std::vector<NUVClashPairResult> out;
  NUVISpecAttrAccess_var a = Attr(computation);
  const int type = GetType(computation);
  NUVListValNUVBaseUnknown_var g1, g2;
  if (!a || type < 0 || FAILED(a->GetLinkList(Key("ITFCLASH", "Group1"), g1)) ||
      FAILED(a->GetLinkList(Key("ITFCLASH", "Group2"), g2)))
    return out;
  // Each product is meshed once, however many pairs it is in. An unordered_map keeps references to
  // its elements valid when it grows, so both meshes can be fetched in one call even if the second
  // fetch inserts.
  std::unordered_map<NUVBaseUnknown*, NUVClashMesh> meshes;
  auto mesh = [&](NUVBaseUnknown* p) -> const NUVClashMesh& {
    auto it = meshes.find(p);
    if (it == meshes.end()) it = meshes.emplace(p, GetWorldMesh(p)).first;
    return it->second;
  };
  NUVClashPairResult closest;
  // Infinity lets the first measured pair win.
  closest.distance[0] = std::numeric_limits<double>::infinity();
  for (const auto& p1 : g1)
    for (const auto& p2 : g2) {
      // A product listed in both groups is not compared with itself.
      if (!p1 || !p2 || NUVIsSameObject(p1.get(), p2.get())) continue;
      if (type == kClash) {
        NUVClashPairResult r{p1, p2, NUVClashContactSegments(mesh(p1.get()), mesh(p2.get())), {}};
        if (!r.contactSegments.empty()) out.push_back(std::move(r));
      } else {
        double d[7];
        // The strict comparison keeps the earliest pair on a tie: distances 5, 2, 2 return the
        // second pair. A product with an empty mesh yields no distance and is passed over.
        if (NUVClashMinimumDistance(mesh(p1.get()), mesh(p2.get()), d) &&
            d[0] < closest.distance[0]) {
          closest.product1 = p1, closest.product2 = p2;
          std::memcpy(closest.distance, d, sizeof d);
        }
      }
    }
  // product1 stays null when no pair gave a distance; then nothing is stored and the list is
  // empty.
  if (type == kDistance && closest.product1) {
    if (NUVISiDistanceResult_var r{GetResult(computation).get()}) r->SetValues(closest.distance);
    out.push_back(closest);
  }
  return out;
}

NUVClashMesh NUVClashServices::GetWorldMesh(NUVBaseUnknown* product) {
  NUVClashMesh m;
  NUVRep* shape = NUVIProduct_var(product) ? NUVProductServices::GetShape(product) : nullptr;
  // An object that is no product, or a product without a shape, gives an empty mesh, which the
  // geometry functions accept as having no contact and no distance.
  if (!shape) return m;
  const NUVWorldGeometry g =
      NUVCollectWorldGeometry(shape, {}, NUVSiMuGetAbsoluteFatherMatrix(product));
  // Corners are merged on the exact bits of their coordinates, without a tolerance. Neighbouring
  // triangles then share vertex numbers, which the contact computation uses to get identical
  // points on a shared edge.
  struct Bits {
    uint64_t x, y, z;
    bool operator==(const Bits& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Hash {
    size_t operator()(const Bits& b) const noexcept {
      return size_t(b.x * 0x9E3779B97F4A7C15ull ^ (b.y + 0x632BE59BD9B4E019ull) * 31 ^ b.z);
    }
  };
  std::unordered_map<Bits, int, Hash> index;
  auto vertex = [&](const NUVMathPoint& p) {
    Bits b;
    const double x = p.x + 0.0, y = p.y + 0.0, z = p.z + 0.0;  // -0 and +0 alike
    std::memcpy(&b.x, &x, 8), std::memcpy(&b.y, &y, 8), std::memcpy(&b.z, &z, 8);
    // The current vertex count is the number the next added vertex receives, so a new corner is
    // entered under its future index. A known corner keeps the number it has.
    auto [it, fresh] = index.emplace(b, m.GetNbVertices());
    if (fresh) m.AddVertex(x, y, z);
    return it->second;
  };
  // The three calls may run in any order, so vertex numbers can be handed out in any order within
  // a triangle; its corners still keep their places.
  for (const auto& t : g.triangles) m.AddTriangle(vertex(t[0]), vertex(t[1]), vertex(t[2]));
  return m;
}

NUVRep* NUVClashServices::MakeMeshRep(const NUVClashMesh& mesh) {
  std::vector<float> vertices(mesh.vertices.begin(), mesh.vertices.end());
  std::vector<int> triangles;
  triangles.reserve(mesh.triangles.size());
  // The face indexes the flat coordinate array instead of vertices: vertex 4 begins at 12.
  for (int v : mesh.triangles) triangles.push_back(3 * v);
  auto* face = new NUV3DFaceGP(vertices.data(), int(vertices.size()), nullptr, 0, triangles.data(),
                               mesh.GetNbTriangles(), nullptr, 0, nullptr, nullptr, 0, nullptr);
  // The face is built from float vertices; the double coordinates are handed over as well, since
  // the conversion loses digits.
  face->SetModelPositions(mesh.vertices.data(), int(mesh.vertices.size()));
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face);
  // Gives up the reference held here once the representation has the face. The new representation
  // itself is returned unreleased, for the caller to own.
  face->Release();
  return rep;
}
