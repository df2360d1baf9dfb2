/*
 * Shows a section plane's three sizes in edit fields and writes changed ones back. The factory
 * creates the editor, BuildFrame makes its frame, SetEditorValues loads the plane of the first
 * selected path, OnEdit records typed values, and CommitModification writes them. Each size has a
 * value in metres and an edited flag, which SetPlane and Commit clear. The frame must be built
 * before values are set or committed; without it those calls do nothing.
 */
#include "NUVSiSecPlAttributEditor.h"

#include <cmath>
#include <cstring>

#include "NUVCallbackManager.h"
#include "NUVISiSectionResult.h"
#include "NUVMsgCatalog.h"
#include "NUVOrvRegistration.h"

NUVImplementHostClass(NUVSiSecPlAttributFrame, NUVDlgFrame);
NUVOrvImplementClass(NUVSiSecPlAttributEditor, Implementation, NUVEditor, "NUVNull")
    NUVOrvTIERow(NUVIEditProperties, NUVSiSecPlAttributEditor)
        NUVOrvImplementClass(NUVSiSecPlAttributEditorFactory, CodeExtension, NUVBaseUnknown,
                             "NUVEditorManager")
            NUVOrvTIERow(NUVISiSecPlAttributEditorFactory, NUVSiSecPlAttributEditorFactory)

                namespace {
  constexpr const char* kCatalog = "NUVSiLaSectionEditor";
  constexpr double kMetre = 1000.0;  // millimetres

  // A key missing from the catalog is returned as the text itself, so a label shows its key
  // instead of staying blank.
  NUVUnicodeString Text(const char* key) {
    NUVMsgCatalog c(kCatalog);
    return c.HasMsg(key) ? c.GetCatalogMsg(key) : NUVUnicodeString(key);
  }

  // The section plane of the result on the path, searched from the leaf upward.
  NUVISiSectionPlane_var PlaneOf(const NUVPathElement& path) {
    NUVISiSectionResult_var result(path.FindElement(IID_NUVISiSectionResult));
    // Null both when the path has no result and when the result has no plane.
    return result ? NUVISiSectionPlane_var(result->GetFather()) : nullptr;
  }

  // A value written only when it differs from the plane's beyond rounding.
  bool Differs(double a, double b) {
    // The tolerance is relative with a floor: about 2e-7 at 200 mm, but 1e-9 for sizes below 1. It
    // absorbs the rounding of dividing by 1000 and multiplying back. A NaN or infinite first value
    // gives false and so is not written.
    return std::fabs(a - b) > 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
  }

}  // namespace

NUVSiSecPlAttributFrame::NUVSiSecPlAttributFrame(NUVDialog* parent, const NUVString& name,
                                                 const char* magnitude)
    : NUVDlgFrame(parent, name) {
  _LengthMagnitude = NUVParmDictionary::FindMagnitude(magnitude);
  if (_LengthMagnitude) _LengthUnit = _LengthMagnitude->GetCurrentUnit();
  _InnerFrame = new NUVDlgFrame(this, Text("FrameDimensions.Title"));
  int column = 0;
  // Label, field, label, field, label, field: one row.
  auto field = [this, &column](const char* label, const char* fieldName) {
    auto* l = new NUVDlgLabel(_InnerFrame, Text(label));
    auto* f = new NUVCkeUnitFrame(_InnerFrame, fieldName, _LengthMagnitude.get(), 0.0);
    f->SetVisibleTextWidth(8);
    l->SetGridConstraints(0, column++, 1, 1, 5);
    f->SetGridConstraints(0, column++, 1, 1, 5);
    // The callback captures this, so its id is kept for removal in the destructor.
    _Callbacks.push_back(AddAnalyseNotificationCB(
        f, f->GetEditModifyNotification(), [this](NUVBaseUnknown* s, NUVNotification*, void*) {
          OnEdit(dynamic_cast<NUVDialog*>(s));
        }));
    return f;
  };
  _WidthField = field("FrameDimensions.LabelWidth.Title", "WidthEd");
  _HeightField = field("FrameDimensions.LabelHeight.Title", "HeightEd");
  _ThicknessField = field("FrameDimensions.LabelThickness.Title", "ThicknessEd");
}

// Without the removal, a late notification from a field could call OnEdit on a destroyed frame.
NUVSiSecPlAttributFrame::~NUVSiSecPlAttributFrame() {
  for (NUVCallback id : _Callbacks) ::RemoveCallback(id);
}

NUVCkeUnitFrame* NUVSiSecPlAttributFrame::GetField(const char* name) const {
  if (!name) return nullptr;
  if (std::strcmp(name, "WidthEd") == 0) return _WidthField;
  if (std::strcmp(name, "HeightEd") == 0) return _HeightField;
  if (std::strcmp(name, "ThicknessEd") == 0) return _ThicknessField;
  return nullptr;
}

void NUVSiSecPlAttributFrame::OnEdit(NUVDialog* field) {
  if (_LengthMagnitude) _LengthUnit = _LengthMagnitude->GetCurrentUnit();
  // The field reads its text in metres; without the magnitude it reads millimetres, so a
  // typed size never turns into a thousand metres.
  auto* f = dynamic_cast<NUVCkeUnitFrame*>(field);
  // Text that is not valid leaves the last valid value and its flag untouched, so a later Commit
  // works with that value.
  if (!f || !f->IsValid()) return;
  if (f == _WidthField) {
    _Width = f->GetValue();
    _WidthEdited = true;
  } else if (f == _HeightField) {
    _Height = f->GetValue();
    _HeightEdited = true;
  } else if (f == _ThicknessField) {
    _Thickness = f->GetValue();
    _ThicknessEdited = true;
  }
}

// The flags are cleared before the null test, so edits meant for the former plane cannot reach the
// next one. With null, the fields keep the sizes they showed, but Commit writes nothing.
void NUVSiSecPlAttributFrame::SetPlane(NUVISiSectionPlane* plane) {
  _Plane = plane;
  _WidthEdited = _HeightEdited = _ThicknessEdited = false;
  if (!plane) return;
  if (_LengthMagnitude) _LengthUnit = _LengthMagnitude->GetCurrentUnit();
  // Millimetres become metres here: a height of 250 is held as 0.25. Commit makes the reverse
  // conversion.
  _Height = plane->GetHeight() / kMetre;
  _Width = plane->GetWidth() / kMetre;
  _Thickness = plane->GetThickness() / kMetre;
  _HeightField->Set(_Height, _LengthMagnitude.get());
  _WidthField->Set(_Width, _LengthMagnitude.get());
  _ThicknessField->Set(_Thickness, _LengthMagnitude.get());
  // Thickness cannot be typed while the plane's section style is 1.
  _ThicknessField->SetSensitivity(plane->GetSectionStyle() == 1 ? NUVDlgDisable : NUVDlgEnable);
}

int NUVSiSecPlAttributFrame::Commit() {
  if (!_Plane) return 0;
  int written = 0;
  // With 0.3 typed for a width of 250, 300 is written and counted; typing 0.25 again writes
  // nothing. The flag is cleared in both cases, so a second Commit without new edits returns 0.
  auto write = [&](bool& edited, double metres, double current, auto setter) {
    if (edited && Differs(metres * kMetre, current)) {
      (_Plane.get()->*setter)(metres * kMetre, 1);
      ++written;
    }
    edited = false;
  };
  write(_HeightEdited, _Height, _Plane->GetHeight(), &NUVISiSectionPlane::SetHeight);
  write(_WidthEdited, _Width, _Plane->GetWidth(), &NUVISiSectionPlane::SetWidth);
  write(_ThicknessEdited, _Thickness, _Plane->GetThickness(), &NUVISiSectionPlane::SetThickness);
  return written;
}

// The frame is made once; a later call keeps the first, even with another parent.
void NUVSiSecPlAttributEditor::BuildFrame(NUVDialog* parent) {
  if (!_Frame) _Frame = new NUVSiSecPlAttributFrame(parent, "Frame SectionPlane");
}

void NUVSiSecPlAttributEditor::GetEditorTitle(NUVUnicodeString& title) {
  title = Text("SectionPlaneAttribute");
}

// Only the first path counts. If it leads to no plane, the frame keeps the plane it had.
void NUVSiSecPlAttributEditor::SetEditorValues(const NUVPathElementList& selected) {
  if (selected.empty() || !_Frame) return;
  if (NUVISiSectionPlane_var plane = PlaneOf(selected.front())) _Frame->SetPlane(plane.get());
}

// The selection passed in is ignored: values go to the plane that SetEditorValues last loaded.
void NUVSiSecPlAttributEditor::CommitModification(const NUVPathElementList&) {
  if (_Frame) _Frame->Commit();
}

// Paths are added to what out already holds, in their input order.
void NUVSiSecPlAttributEditor::FilterSelection(const NUVPathElementList& in,
                                               NUVPathElementList& out) {
  for (const NUVPathElement& path : in)
    if (path.FindElement(IID_NUVISiSectionResult)) out.push_back(path);
}

bool NUVSiSecPlAttributEditorFactory::Support(const char* name) {
  return name && std::strcmp(name, "NUVSiSecPlAttributEditor") == 0;
}

// The query has to come before Release: it takes its own reference, and Release then drops the one
// from creation. Detach hands the remaining reference to the caller, who must release it. If the
// query fails, Release ends the editor and null is returned.
NUVBaseUnknown* NUVSiSecPlAttributEditorFactory::Create(const char* name) {
  if (!Support(name)) return nullptr;
  auto* editor = new NUVSiSecPlAttributEditor();
  NUVIEditProperties_var queried(static_cast<NUVBaseUnknown*>(editor));
  editor->Release();
  return queried ? static_cast<NUVBaseUnknown*>(queried.Detach()) : nullptr;
}

HRESULT NUVSiSecPlAttributEditorFactory::Create(NUVBaseUnknown** out) {
  if (!out) return E_FAIL;
  *out = Create("NUVSiSecPlAttributEditor");
  return *out ? S_OK : E_FAIL;
}
