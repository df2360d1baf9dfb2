// Sub-interferences: the implementation of NUVISiSubInterference for "SUBINTERFERENCE"
// features, and their factory, an extension of "INTERFERENCE".
//
// A sub-interference keeps no pointer to anyone's points: its bounding sphere is computed from
// the contact object while it is made, and later from a copy of its interference's coordinates
// taken for the computation.
#pragma once

#include <memory>

#include "NUVISiSubInterference.h"
#include "NUVISiSubInterferenceFactory.h"
#include "NUVISpecAttrAccess.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSubInterference : public NUVISiSubInterference {
  NUVOrvDeclareClass
 public:
  NUVSiLaSubInterference();

  HRESULT SetFather(const double* points, NUVISiInterference_var interference) override;
  HRESULT InitFromLoop(int loop, NUVCheckContact* contact, NUVUnicodeString text,
                       int relevant) override;
  NUVISpecObject_var GetFather() override;
  int GetNbPoints() override;
  double GetRadius() override;
  void GetCenter(NUVMathPointf& center) override;
  HRESULT SetComment(const NUVListValNUVUnicodeString& texts) override;
  void GetComment(NUVListValNUVUnicodeString& texts) override;
  void SetRelevant(int relevant) override;
  int GetRelevant() override;
  void SetViewpoint(const NUV3DViewpoint& viewpoint) override;
  int GetViewpoint(NUV3DViewpoint& viewpoint) override;

  // Grows the sphere around the indexed points of points (valueCount doubles); indices that lie
  // outside are skipped.
  void ComputeBoundingSphere(const double* points, int valueCount);

 protected:
  ~NUVSiLaSubInterference() override;

 private:
  NUVISpecAttrAccess_var Access() { return NUVISpecAttrAccess_var(GetImpl()); }
  // Fills the index cache from the attribute when empty, then the sphere from the father.
  void ComputeFromFather();

  NUVRawCollint indices_;
  NUVMathPointf centre_{0.0f, 0.0f, 0.0f};
  double radius_ = -1.0;
  std::unique_ptr<NUV3DViewpoint> viewpoint_;
};

class NUVSiLaSubInterferenceFactory : public NUVISiSubInterferenceFactory {
  NUVOrvDeclareClass
 public:
  HRESULT CreateSubInterferences(NUVListValNUVISpecObject_var& out, int pointCount,
                                 const double* points) override;
};
