// Visual-property rules of section planes, section results and interference objects: which
// property types and geometry kinds each object accepts, and how a change set on one of them
// reaches the related objects (result -> plane, result <-> interferences).
//
// Origin markers (last argument of SetPropertiesAtt) stop a change from bouncing back: 333 on a
// request an interference sends to its father result, 666 on requests sent downwards, 667
// upwards, 668 once a request went both ways, 1 on the final host base call.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVVisProperties.h"

class NUVSiLaSectionPlane_VisProperties : public NUVExtIVisProperties {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_VisProperties() = default;

  // Carries the change over to the related objects, then stores it on this object through the
  // host base; returns the result of that base call.
  HRESULT SetPropertiesAtt(NUVVisPropertiesValues& values, NUVVisPropertyType type, int geomType,
                           unsigned int level = 0, int marker = 0) override;
  HRESULT GetPropertyGeomType(void* unused, NUVVisPropertyType type, int& geomType) override;
  HRESULT IsGeomTypeSupported(const int& geomType) override;
  // E_FAIL for (1, 1), else S_OK.
  HRESULT CheckPropertyArgs(int a, int b) override;

 protected:
  ~NUVSiLaSectionPlane_VisProperties() override = default;

 private:
  // A show change between a distance result and its distance, one trip each way at most.
  void ShowBetweenDistances(NUVVisPropertiesValues& values, int geomType, unsigned int level,
                            int& origin);
  const char* LateType() const;
};
