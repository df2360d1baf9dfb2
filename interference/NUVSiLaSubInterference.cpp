/*
 * Stores each contact loop of an interference as a feature of its own and creates such features
 * from a point set. The factory runs the contact check, instantiates a feature per loop, then
 * calls SetFather and InitFromLoop on it. The father link, comment, relevance and point indices go
 * into attributes, while the bounding sphere and the viewpoint stay in the object's memory. After
 * a reload the sphere is therefore rebuilt on demand: the getters see the radius still at -1, load
 * the indices and ask the father for its coordinates.
 */
#include "NUVSiLaSubInterference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "LifeCycleObject.h"
#include "NUVCheckContact.h"
#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVOsmSUHandler.h"
#include "NUVViewpoint.h"

using Keys = NUVKeySetNUVSiMuStUpDocument;

NUVOrvImplementClass(NUVSiLaSubInterference, DataExtension, NUVBaseUnknown, "SUBINTERFERENCE");
NUVOrvTIERow(NUVISiSubInterference, NUVSiLaSubInterference);

NUVSiLaSubInterference::NUVSiLaSubInterference() = default;
NUVSiLaSubInterference::~NUVSiLaSubInterference() = default;

HRESULT NUVSiLaSubInterference::SetFather(const double* points,
                                          NUVISiInterference_var interference) {
  if (!points || !interference) return E_FAIL;
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeySUBINTERFERENCEFather();
  if (!a || !key) return E_FAIL;
  return a->SetLink(key, interference->GetImpl());
}

NUVISpecObject_var NUVSiLaSubInterference::GetFather() {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeySUBINTERFERENCEFather();
  NUVBaseUnknown_var father;
  if (!a || !key || FAILED(a->GetLink(key, father)) || !father) return nullptr;
  return NUVISpecObject_var(father.get());
}

// loop counts from 0. The attribute writes run only while the earlier ones succeeded and a failure
// code is returned, so that the factory can remove a feature that was filled in part.
HRESULT NUVSiLaSubInterference::InitFromLoop(int loop, NUVCheckContact* contact, NUVUnicodeString,
                                             int relevant) {
  NUVISpecAttrAccess_var a = Access();
  if (!a || !contact || loop < 0 || loop >= contact->GetNumOfLoops()) return E_FAIL;
  const NUVRawCollint loopPoints = contact->GetListOfPointsInALoop(loop);
  NUVListValNUVUnicodeString comment;
  comment.Append(NUVUnicodeString(""));
  HRESULT hr = a->SetStringList(Keys::GetKeySUBINTERFERENCEComent(), comment);
  NUVRawCollint rel;
  rel.Append(relevant);
  if (SUCCEEDED(hr)) hr = a->SetIntegerList(Keys::GetKeySUBINTERFERENCERelevant(), rel);
  const NUVSpecAttrKey* indicesKey = Keys::GetKeySUBINTERFERENCEListOfIndicesOfPts();
  if (SUCCEEDED(hr) && indicesKey) {
    indices_ = loopPoints;
    ComputeBoundingSphere(contact->GetPoints(), 3 * contact->GetNbPoints());
    hr = a->SetIntegerList(indicesKey, indices_);
  }
  return FAILED(hr) ? hr : S_OK;
}

// Two passes over the indexed points: the first averages them into the centre, the second takes
// the largest distance from it. Points (0,0,0) and (4,0,0) give centre (2,0,0) and radius 2. An
// index listed twice weighs twice in the average.
void NUVSiLaSubInterference::ComputeBoundingSphere(const double* points, int valueCount) {
  if (!points || valueCount <= 0 || indices_.Size() == 0) return;
  double sum[3] = {0, 0, 0};
  int used = 0;
  // Tests the last of the point's three values, in 64 bits so that a large index cannot overflow.
  // With valueCount 9, index 2 ends at value 8 and passes; index 3 would end at 11 and is skipped.
  auto inside = [&](int j) { return j >= 0 && int64_t(3) * j + 2 < valueCount; };
  for (int j : indices_) {
    if (!inside(j)) continue;
    for (int c = 0; c < 3; ++c) sum[c] += points[3 * j + c];
    ++used;
  }
  // With no usable index the radius keeps its value, so a sphere not yet computed stays marked as
  // such and a later getter tries again.
  if (used == 0) return;
  centre_ = NUVMathPointf(float(sum[0] / used), float(sum[1] / used), float(sum[2] / used));
  // Starting from the stored radius lets a repeated call enlarge the sphere but not shrink it. The
  // initial -1 gives way to the first distance, which is at least 0.
  double radius = radius_;
  for (int j : indices_) {
    if (!inside(j)) continue;
    const double* p = points + 3 * j;
    radius = std::max(radius, std::sqrt((p[0] - centre_.x) * (p[0] - centre_.x) +
                                        (p[1] - centre_.y) * (p[1] - centre_.y) +
                                        (p[2] - centre_.z) * (p[2] - centre_.z)));
  }
  radius_ = radius;
}

void NUVSiLaSubInterference::ComputeFromFather() {
  NUVISpecAttrAccess_var a = Access();
  // The indices have to be there before the sphere, which is built from nothing but the points
  // they name.
  if (indices_.Size() == 0 && a)
    a->GetIntegerList(Keys::GetKeySUBINTERFERENCEListOfIndicesOfPts(), indices_);
  NUVISiInterference_var father(GetFather().get());
  if (!father || indices_.Size() == 0) return;
  // A copy of the whole first block, with its length: nothing of the interference's cache is
  // kept beyond this call.
  double* points = nullptr;
  int values = 0, contours = 0;
  int* counts = nullptr;
  father->GetContours(points, values, counts, contours, -1);
  std::unique_ptr<double[]> ownedPoints(points);
  std::unique_ptr<int[]> ownedCounts(counts);
  ComputeBoundingSphere(points, values);
}

int NUVSiLaSubInterference::GetNbPoints() {
  // After a reload the indices are only in the attribute.
  if (indices_.Size() == 0)
    if (NUVISpecAttrAccess_var a = Access())
      a->GetIntegerList(Keys::GetKeySUBINTERFERENCEListOfIndicesOfPts(), indices_);
  return indices_.Size();
}

// -1 means not computed. It is also what the caller receives when the father or the indices cannot
// be had.
double NUVSiLaSubInterference::GetRadius() {
  if (radius_ == -1.0) ComputeFromFather();
  return radius_;
}

// The radius serves as the marker for the centre too, since both are set together; until then the
// centre is the origin.
void NUVSiLaSubInterference::GetCenter(NUVMathPointf& center) {
  if (radius_ == -1.0) ComputeFromFather();
  center = centre_;
}

HRESULT NUVSiLaSubInterference::SetComment(const NUVListValNUVUnicodeString& texts) {
  NUVISpecAttrAccess_var a = Access();
  if (!a) return E_FAIL;
  return a->SetStringList(Keys::GetKeySUBINTERFERENCEComent(), texts);
}

void NUVSiLaSubInterference::GetComment(NUVListValNUVUnicodeString& texts) {
  texts.RemoveAll();
  if (NUVISpecAttrAccess_var a = Access())
    a->GetStringList(Keys::GetKeySUBINTERFERENCEComent(), texts);
}

void NUVSiLaSubInterference::SetRelevant(int relevant) {
  NUVRawCollint v;
  v.Append(relevant);
  if (NUVISpecAttrAccess_var a = Access())
    a->SetIntegerList(Keys::GetKeySUBINTERFERENCERelevant(), v);
}

// Reads back the one-element list that SetRelevant and InitFromLoop write. A result of 0 can be a
// stored 0 or a failed read.
int NUVSiLaSubInterference::GetRelevant() {
  NUVISpecAttrAccess_var a = Access();
  int v = 0;
  if (!a || FAILED(a->GetInteger(Keys::GetKeySUBINTERFERENCERelevant(), v, 1))) return 0;
  return v;
}

// Kept as a copy in memory and not written to an attribute, so it does not outlive this object.
void NUVSiLaSubInterference::SetViewpoint(const NUV3DViewpoint& viewpoint) {
  if (viewpoint_)
    *viewpoint_ = viewpoint;
  else
    viewpoint_ = std::make_unique<NUV3DViewpoint>(viewpoint);
}

int NUVSiLaSubInterference::GetViewpoint(NUV3DViewpoint& viewpoint) {
  if (!viewpoint_) return 0;
  viewpoint = *viewpoint_;
  return 1;
}

// ---- factory ----------------------------------------------------------------------------------

NUVOrvImplementClass(NUVSiLaSubInterferenceFactory, DataExtension, NUVBaseUnknown, "INTERFERENCE");
NUVOrvTIERow(NUVISiSubInterferenceFactory, NUVSiLaSubInterferenceFactory);

HRESULT NUVSiLaSubInterferenceFactory::CreateSubInterferences(NUVListValNUVISpecObject_var& out,
                                                              int pointCount,
                                                              const double* points) {
  out.RemoveAll();
  NUVCheckContact contact;
  // A negative result is an error, while 0 loops can still end in S_OK with an empty list.
  const int loops = contact.Process(pointCount, points, NUVCheckContact::kSegments);
  if (loops < 0) return E_FAIL;
  NUVBaseUnknown* interference = GetImpl();
  NUVISpecObject_var spec(interference);
  NUVIContainer_var container(interference);
  if (!container && spec) container = spec->GetFeatContainer();
  if (!container || !spec) return E_FAIL;
  NUVILinkableObject_var linkable(interference);
  NUVDocument* document = linkable ? linkable->GetDocument() : nullptr;
  NUVBaseUnknown_var root;
  if (document) {
    std::unique_ptr<NUVListValNUVBaseUnknown_var> roots(document->GiveDocRoots());
    if (roots && roots->Size() > 0) root = (*roots)[1];
  }
  const NUVUnicodeString name = spec->GetName();
  NUVISiInterference_var father(interference);
  // i numbers the names from 1 and the loops from 0: the third pass makes "SubInterference 3" from
  // loop 2. A pass that fails is skipped, so the numbers can have gaps and the list can be shorter
  // than the loop count although S_OK is returned.
  for (int i = 1; i <= loops; ++i) {
    NUVISpecObject_var made;
    NUVOsmSUHandler handler("SUBINTERFERENCE", "", "NUVSiMuStUpDocument.feat");
    const NUVUnicodeString subName = name + NUVString::Format(" SubInterference %d", i);
    if (FAILED(handler.Instanciate(made, container.get(), subName)) || !made) continue;
    NUVISiSubInterference_var sub(made.get());
    // Filled whole or not kept: a sub-interference without its loop would be an orphan.
    if (!sub || FAILED(sub->SetFather(points, father)) ||
        FAILED(sub->InitFromLoop(i - 1, &contact, NUVUnicodeString(""), -1))) {
      if (LifeCycleObject_var lc{made.get()}) lc->remove(1);
      continue;
    }
    if (root) made->SetAutoNameFather(root.get());
    out.Append(made);
  }
  return S_OK;
}
