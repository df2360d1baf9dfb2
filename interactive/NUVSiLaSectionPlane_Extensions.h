// The section plane's interaction extensions without state of their own: normal view, selection
// filter, global listener, plane for snapping, movable, tree path and tree icon. Each works on
// the plane feature it extends, through NUVISiSectionPlane.
#pragma once

#include "IDMPlane.h"
#include "NUVIMmiGlobalListener.h"
#include "NUVIMovable.h"
#include "NUVINavigateObjectModify.h"
#include "NUVIPlaneForNormalView.h"
#include "NUVNavigNode.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaSectionResult_CSOFilter.h"

class NUVSiLaSectionPlane_NUVPlane : public NUVIPlaneForNormalView {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_NUVPlane() = default;
  // Origin and normal of the position; both untouched without one.
  void GetOriginAndNormal(double origin[3], double normal[3]) override;
  // The plane through the origin spanned by the first two directions (zero points and vectors
  // without a position).
  void GetPlane(NUVMathPlane& plane) override;

 protected:
  ~NUVSiLaSectionPlane_NUVPlane() override = default;
};

// The same filter as a result's: "Copy", "Cut" and "Delete" take the whole selection.
class NUVSiLaSectionPlane_CSOFilter : public NUVSiLaSectionResult_CSOFilter {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_CSOFilter() = default;

 protected:
  ~NUVSiLaSectionPlane_CSOFilter() override = default;
};

// A product change (warning type 2) puts an unfrozen result's plane out of date: an automatic
// plane gets an update pending, a manual one the update mode 2 and a redrawn result.
class NUVSiLaSectionPlane_GlobalListener : public NUVMmiGlobalListenerAdapter {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_GlobalListener() = default;
  HRESULT OnGlobalEvent(NUVMmrWarning* event) override;

 protected:
  ~NUVSiLaSectionPlane_GlobalListener() override = default;
};

class NUVSiLaSectionPlane_IDMPlane : public IDMPlane {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_IDMPlane() = default;
  // The position's origin and normal; E_FAIL without plane or position.
  HRESULT GetPlane(double origin[3], double normal[3]) override;

 protected:
  ~NUVSiLaSectionPlane_IDMPlane() override = default;
};

// Positions are transformations from the host's default axis to the plane's position.
class NUVSiLaSectionPlane_Movable : public NUVIMovable {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_Movable() = default;
  NUVMathTransformation GetPositionRelativeTo(NUVMathTransformation& out,
                                              NUVIMovable* other) override;
  // E_FAIL without plane; out untouched when the plane has no position.
  HRESULT GetPosition(NUVMathTransformation& out) override;
  // The plane goes to position applied to the default axis (with notification); its result's
  // records are kept as interferences and its representation rebuilt. E_FAIL without plane.
  HRESULT SetPosition(const NUVMathTransformation& position) override;
  // Not supported: E_FAIL.
  HRESULT SetPositionRelativeTo(const NUVMathTransformation&, NUVIMovable*) override {
    return E_FAIL;
  }
  HRESULT GetAbsolutePosition(NUVMathTransformation&) override { return E_FAIL; }

 protected:
  ~NUVSiLaSectionPlane_Movable() override = default;
};

class NUVSiLaSectionPlane_NavigateObjectModify : public NUVINavigateObjectModify {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_NavigateObjectModify() = default;
  NUVPathElement* GetPathElement(unsigned char& flag) override;

 protected:
  ~NUVSiLaSectionPlane_NavigateObjectModify() override = default;
};

// Tree icon of a plane: "SECTIONPLANE.IconNameNotUpToDate" of the catalog "NUVSiLaSectionEditor"
// for update mode 2, "SECTIONPLANE.IconName" otherwise.
class NUVSiLaSectionPlane_NodeExtension : public NUVNodeExtension {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_NodeExtension() = default;
  void UpdateGraphNode(NUVNavigInstance* instance) override;

 protected:
  ~NUVSiLaSectionPlane_NodeExtension() override = default;
};
