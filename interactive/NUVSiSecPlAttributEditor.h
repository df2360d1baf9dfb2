// The property page of section planes: the width, height and thickness of a selected result's
// plane, shown in the user's length unit and written back when the page is applied.
//
// The fields hold metres (the "LENGTH" magnitude's base unit); the plane keeps millimetres. A
// host without that magnitude gets fields in millimetres. Applying writes only the values the
// user changed since the page was filled or last applied, each once, with notification.
#pragma once

#include "NUVCkeUnitFrame.h"
#include "NUVDlgControls.h"
#include "NUVEditProperties.h"
#include "NUVISiSecPlAttributEditorFactory.h"
#include "NUVISiSectionPlane.h"
#include "NUVUnits.h"

class NUVSiSecPlAttributFrame : public NUVDlgFrame {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // magnitude: the fields' magnitude, "LENGTH" for the host's lengths.
  NUVSiSecPlAttributFrame(NUVDialog* parent, const NUVString& name,
                          const char* magnitude = "LENGTH");
  // Shows the plane's sizes (null: nothing to show).
  void SetPlane(NUVISiSectionPlane* plane);
  NUVISiSectionPlane* GetPlane() const { return _Plane.get(); }
  // Writes the edited values to the edited plane; the number of values written.
  int Commit();
  double GetWidth() const { return _Width; }
  double GetHeight() const { return _Height; }
  double GetThickness() const { return _Thickness; }
  NUVCkeUnitFrame* GetField(const char* name) const;

 protected:
  ~NUVSiSecPlAttributFrame() override;

 private:
  void OnEdit(NUVDialog* field);
  NUVISiSectionPlane_var _Plane;
  double _Width = 0.0, _Height = 0.0, _Thickness = 0.0;  // metres
  bool _WidthEdited = false, _HeightEdited = false, _ThicknessEdited = false;
  NUVICkeMagnitude_var _LengthMagnitude;
  NUVICkeUnit_var _LengthUnit;
  NUVDlgFrame* _InnerFrame = nullptr;
  NUVCkeUnitFrame *_WidthField = nullptr, *_HeightField = nullptr, *_ThicknessField = nullptr;
  std::vector<NUVCallback> _Callbacks;
};

class NUVSiSecPlAttributEditor : public NUVEditor {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiSecPlAttributEditor() = default;
  void BuildFrame(NUVDialog* parent) override;
  void RefreshEditor() override {}
  void GetEditorTitle(NUVUnicodeString& title) override;
  void SetEditorValues(const NUVPathElementList& selected) override;
  void CommitModification(const NUVPathElementList& selected) override;
  void FilterSelection(const NUVPathElementList& in, NUVPathElementList& out) override;
  NUVSiSecPlAttributFrame* GetFrame() const { return _Frame; }

 protected:
  ~NUVSiSecPlAttributEditor() override = default;

 private:
  NUVSiSecPlAttributFrame* _Frame = nullptr;  // in the parent's tree
};

class NUVSiSecPlAttributEditorFactory : public NUVISiSecPlAttributEditorFactory {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiSecPlAttributEditorFactory() = default;
  bool Support(const char* name) override;
  NUVBaseUnknown* Create(const char* name) override;
  HRESULT Create(NUVBaseUnknown** out) override;

 protected:
  ~NUVSiSecPlAttributEditorFactory() override = default;
};
