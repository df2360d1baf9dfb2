// The section editor: the dialog through which the section command edits one plane and its
// result.
//
// Files of the editor, one per group of operations: NUVSiLaSectionEditor.cpp (construction,
// plane and result, clean-up), NUVSiLaSectionEditor_DefaultPlane.cpp (the plane of a new
// section), NUVSiLaSectionEditor_Layouts.cpp (the tabbed and the plain control trees),
// NUVSiLaSectionEditor_Events.cpp (the handler of the dialog's controls). Later groups
// (layouts, events, manipulators, saved positions, section window) go into files of their own named
// NUVSiLaSectionEditor_<Group>.cpp.
//
// The editor works on its own plane and result: the command that made it asks for them with
// GetPlaneAndResult and keeps them; nothing here reads the process-wide current pair.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVDlgDialog.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathPointf.h"
#include "NUVMathVector.h"
#include "NUVMathVectorf.h"

class NUVDlgStateControl;

class NUVStateCommand;
class NUVPickPath;
class NUVRepPath;
class NUV3DViewer;

class NUVSiLaSectionEditor : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // Takes plane, or, when it is null, creates the default plane of a new section in the current
  // editor's document. The editor is valid when it has a plane.
  NUVSiLaSectionEditor(NUVStateCommand* father, NUVISiSectionPlane* plane);
  const char* GetKindName() const override { return "DialogBox"; }

  int IsValid() const { return _IsValid; }
  // 1 when the editor created its plane (a new section).
  int HasCreatedPlane() const { return _CreatedPlane; }
  void GetPlaneAndResult(NUVISiSectionPlane_var& plane, NUVISiSectionResult_var& result) const;
  // Ends the editing: the plane forgets the editor.
  void Clean();

  // A new plane in the current editor's document, cutting the selected list (all products
  // without one), placed on its products and oriented by "PlaneNormale" and "PlaneOrigine";
  // null without document or factory.
  NUVISiSectionPlane_var CreateDefaultPlane();
  // Default planes made in the process so far (their lists are named after this count).
  static int GetDefaultPlaneCount();
  // 1 with the plain layout (the old design), 0 with the tabbed one.
  int IsPlainLayout() const { return _PlainLayout; }
  // Builds the controls of the layout and sets their start states without notification.
  void BuildLayout(int plain);

  // The one handler of the editor's buttons, check buttons and normal radio buttons.
  void OnDialogNotification(NUVDialog* sender, NUVNotification* notification);

  // The normal axis the settings gave the default plane (1 X, 2 Y, 3 Z; 0 none).
  int GetNormalAxis() const { return _NormalAxis; }

  // Axis of the cylindrical face under a pick, found from the face's tessellation alone
  // (NUVSiLaSectionEditor_CylinderAxis.cpp): 0 a cylinder (outputs in global coordinates, unit
  // directions), 1 the face is not a cylinder or has no usable data, 2 no usable pick.
  static int ComputeCylinderAxis(NUVPickPath* path, NUVMathPointf& axisPoint,
                                 NUVMathVectorf& axisDirection, NUVMathVectorf& radial);
  // Placement of the leaf's coordinates in global ones: the bags' matrices from the top down.
  static NUV4x4Matrix& ComputePathMatrix(NUV4x4Matrix& out, NUVRepPath* path);
  // Unit vector; a zero vector stays zero.
  static NUVMathVector NormalizeVector(const NUVMathVector& v);

  // Turns (2, 1: a quarter turn each way about the sight) or flips (-1 vertically, -2
  // horizontally, about the target) the view of a section window's viewer, and sets its ground
  // (NUVSiLaSectionEditor_DisplayOptions.cpp). 1 when the view changed; 0 for another code or
  // without viewer or viewpoint.
  static int TurnSectionViewer(NUV3DViewer* viewer, int code);
  // Size and placement of the section window's grid for result (NUVSiLaSectionEditor_SectionWindow
  // .cpp): with autoResize 1 the box of its contours with a margin, centred on them; otherwise,
  // or when the result has no contour point, the plane's height and width at its position. 0
  // (outputs untouched) without result, father plane or plane position.
  static int ComputeSectionGrid(NUVISiSectionResult* result, int autoResize, float& firstSize,
                                float& secondSize, NUV4x4Matrix& matrix);

 protected:
  ~NUVSiLaSectionEditor() override;

 private:
  void SetUpdateModeControls();
  void SubscribeControls();
  NUVDlgStateControl* Toggle(const char* name) const;
  void ApplyStyleRule(int style, bool on);
  void FillRuleSinglePlane();
  void FillRuleSliceOrBox();
  void InvertPlane();
  void SetPlaneNormal(int axis);
  NUVStateCommand* _Father;  // not owned
  NUVISiSectionPlane_var _Plane;
  NUVISiSectionResult_var _Result;
  int _IsValid = 0;
  int _CreatedPlane = 0;
  int _NormalAxis = 0;
  int _PlainLayout = 0;
  bool _InStyleRule = false;
  bool _Cleaned = false;
};
