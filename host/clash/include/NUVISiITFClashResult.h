// Clash and distance computations of the host as features of a document: a computation
// ("ITFCLASH", between the products of two groups) and its result ("ITFCLASH_RESULT" for a
// clash, "DISTANCE_RESULT" for a distance). The results hold what the computation found as
// interference features, which the interference factory of the result makes (the clash layer
// itself only computes: see NUVClashServices.h).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVISpecObject.h"
#include "NUVList.h"

class NUVISiDistanceResult;

NUVDeclareIID(NUVISiITFClashResult, "b3e90c47-6d21-4f8a-9e15-2c7a0d4f6b93");
// Result of a clash computation ("ITFCLASH_RESULT").
class NUVISiITFClashResult : public virtual NUVBaseUnknown {
 public:
  // The computation the result belongs to ("Father"), null when none.
  virtual NUVISpecObject_var GetClash() = 0;
  // out is emptied, then receives the result's interference features in order. mode 1 lists
  // all of them; mode 0 only those still linked to this result as their father.
  virtual void GetInterferences(NUVListVal<NUVISpecObject_var>& out, int mode) = 0;
  // Appends an interference feature (once); E_INVALIDARG for null or an object in no document.
  virtual HRESULT AddInterference(NUVBaseUnknown* interference) = 0;
  // Removes every interference of the result (each through its own removal).
  virtual HRESULT RemoveInterferences() = 0;
  // Text height factor of the result's 2D annotations ("AnnotationSize", 3 by default).
  virtual int GetAnnotationSize() = 0;
  virtual HRESULT SetAnnotationSize(int size) = 0;

  NUVDeclareInterface(NUVISiITFClashResult)
};
NUVDeclareVar(NUVISiITFClashResult);

NUVDeclareIID(NUVISiDistance, "b3e90c47-6d21-4f8a-9e15-2c7a0d4f6b94");
// A distance computation ("ITFCLASH" of distance type).
class NUVISiDistance : public virtual NUVBaseUnknown {
 public:
  // The result of the distance, null for a clash computation or before its first run.
  virtual NUVVar<NUVISiDistanceResult> GetDistanceResult() = 0;

  NUVDeclareInterface(NUVISiDistance)
};
NUVDeclareVar(NUVISiDistance);

NUVDeclareIID(NUVISiDistanceResult, "b3e90c47-6d21-4f8a-9e15-2c7a0d4f6b95");
// Result of a distance computation ("DISTANCE_RESULT").
class NUVISiDistanceResult : public virtual NUVBaseUnknown {
 public:
  // The distance computation the result belongs to, null when none.
  virtual NUVISiDistance_var GetDistance() = 0;
  // values (7 doubles): distance, point on the first group, point on the second group. E_FAIL
  // (values untouched) before a computation found one.
  virtual HRESULT GetValues(double* values) = 0;
  virtual HRESULT SetValues(const double* values) = 0;
  // The object that shows the distance (attribute "out", usually the distance interference).
  virtual NUVBaseUnknown_var GetOut() = 0;
  virtual HRESULT SetOut(NUVBaseUnknown* object) = 0;

  NUVDeclareInterface(NUVISiDistanceResult)
};
NUVDeclareVar(NUVISiDistanceResult);
