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

#include <array>
#include <memory>
#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVDlgDialog.h"
#include "NUVISiITFClashResult.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathPointf.h"
#include "NUVMathVector.h"
#include "NUVMathVectorf.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVSiLaActiveNotification.h"

class NUVDlgStateControl;

class NUVStateCommand;
class NUVPickPath;
class NUVRepPath;
class NUV3DManipulator;
class NUV3DViewer;
class NUV3DCustomRep;
class NUVRep;
class NUVSiLaSectionViewer;
class NUVSelector;
class NUV3DBagRep;
class NUVViewer;
class NUVSiMuMovePanel;
class NUV3DViewpoint;
class NUVSiLaFillList;
class NUVSiLaActiveNotification;
class NUVISiList;
class NUVZEBWindow;
class NUVZEBPreview;
class NUVISiITFClashResult;
class NUVMathAxis;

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
  // Of a preselected clash result's interferences, the one whose first entry flag is set and
  // whose value is the smallest below 666; else the last one; null without interferences.
  static NUVISpecObject_var ChooseClashInterference(NUVISiITFClashResult* clash);
  // The default plane's frame from its placed position (null: identity): "PlaneNormale" 1, 2, 3
  // lays the normal along X, Y, Z (other values keep the directions), "PlaneOrigine" 0 puts the
  // origin at (0, 0, 0); with sight (the 3D cut on), a normal against the sight is turned back
  // with the first direction. Unit directions, a direct frame.
  static NUVMathAxis OrientDefaultPlane(const NUVMathAxis* position, unsigned int normal,
                                        int origin, const NUVMathVector* sight);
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
  // After a fill toggle of a result whose section lives in interference objects (no contour
  // records): every interference but those in state 14 goes to state 13 and is announced.
  static void ApplyFillToInterferences(NUVISiSectionResult* result);
  // Size and placement of the section window's grid for result (NUVSiLaSectionEditor_SectionWindow
  // .cpp): with autoResize 1 the box of its contours with a margin, centred on them; otherwise,
  // or when the result has no contour point, the plane's height and width at its position. 0
  // (outputs untouched) without result, father plane or plane position.
  static int ComputeSectionGrid(NUVISiSectionResult* result, int autoResize, float& firstSize,
                                float& secondSize, NUV4x4Matrix& matrix);

  // Manipulators (NUVSiLaSectionEditor_Manipulators.cpp, _Teardown.cpp).
  enum Manip { kTrans, kRotX, kRotY, kRotZ, kBackX, kFrontX, kBackY, kFrontY, kThickness, kManips };
  static const char* ManipName(int manip);
  void CreateManipulators();
  void PlaceManipulators();
  void AttachPlaneRepToManipulators();
  // Handle representations of the plane's representation builder (each may be null).
  void AttachHandleRepsToManipulators(NUVRep* h1, NUVRep* h2, NUVRep* h3, NUVRep* h4, NUVRep* h5,
                                      NUVRep* h6, NUVRep* h7, NUVRep* h8, NUVRep* h9, NUVRep* h10,
                                      NUVRep* h11, NUVRep* h12, NUVRep* h13, NUVRep* h14,
                                      NUVRep* h15);
  void AddPlaneToManipController();
  void DetachPlaneRepFromManipulators();
  void DestroyManipulators();
  // The manipulator of that kind or name, or null.
  NUV3DManipulator* GetManipulator(int manip) const;
  NUV3DManipulator* GetManipulator(const char* name) const;
  // The plane representation's children that manip reacts on, for a plane of that section
  // style and 3D cut mode: the one mapping both the attach and the detach use.
  static std::vector<int> PlaneRepChildren(int manip, int style, int cut, bool swap);

  // Plane matrix and saved positions (NUVSiLaSectionEditor_PlaneMatrix.cpp). The matrix is kept
  // in double precision with orthonormal directions.
  static constexpr int kSavedPositionMax = 21;
  void SetPlaneMatrix(const NUV4x4Matrix* matrix);
  const NUV4x4Matrix& GetPlaneMatrix() const { return _PlaneMatrix; }
  void SavePosition(const NUV4x4Matrix* matrix);
  int GetSavedPositionCount() const { return _SavedPositionCount; }
  // Entry index of the list, or null outside it.
  const NUV4x4Matrix* GetSavedPosition(int index) const;
  int GetSavedPositionMark(int index) const;
  // Back to two equal entries: the starting position.
  void ResetSavedPositions();
  void SetPlaneMatrices(const NUV4x4Matrix& matrix);
  const NUV4x4Matrix* GetReferenceMatrix() const { return _ReferenceMatrix.get(); }
  const NUV4x4Matrix* GetCurrentMatrix() const { return _CurrentMatrix.get(); }
  void ResetPlanePosition();
  void CommitSizeToPlane();
  void CommitThicknessToPlane();
  void AlignViewpointOnPlane(const NUVMathPointf* focus);
  // The 3D viewer of the editor's window (a counted reference; null: none) and the section
  // window (not owned; null: none).
  void SetViewer3D(NUV3DViewer* viewer);
  NUV3DViewer* GetViewer3D() const;
  void SetSectionViewer(NUVSiLaSectionViewer* viewer) { _SectionViewer = viewer; }
  void SetForceViewReorientation(int force) { _ForceViewReorientation = force ? 1 : 0; }

  // Applying the editor's values to the plane (NUVSiLaSectionEditor_ApplyToPlane.cpp).
  void UpdateAfterMatrixChange();
  void UpdatePlane();
  void ApplyThicknessToPlane();
  void ApplySizeToPlane();
  void AlignPlaneWithView();

  // Drags (NUVSiLaSectionEditor_Drag.cpp).
  void OnMoveManipulator(NUVBaseUnknown* sender, NUVNotification* notification);
  void OnFaceManipulator(NUVBaseUnknown* sender, NUVNotification* notification);
  void OnThicknessManipulator(NUVBaseUnknown* sender, NUVNotification* notification);
  void OnViewerUpdate();
  double GetLiveHeight() const { return _Height; }
  double GetLiveWidth() const { return _Width; }
  double GetLiveThickness() const { return _Thickness; }
  double GetCommittedHeight() const { return _CommittedHeight; }
  double GetCommittedWidth() const { return _CommittedWidth; }
  double GetCommittedThickness() const { return _CommittedThickness; }
  void SetRecordedSizes(double height, double width, double thickness);
  // The text the drag annotation shows, or null outside a face or thickness drag.
  const char* GetDragAnnotationText() const;
  const NUVMathPointf& GetAnchorPoint() const { return _AnchorPoint; }

  // ---- Section window, display options, switches and move panel --------------------------
  // (NUVSiLaSectionEditor_SectionWindow.cpp, _DisplayOptions.cpp, _Switches.cpp, _MovePanel.cpp)

  // 1 opens the section window of the result (adopting the one that shows it already), any other
  // value closes it; nothing without a result.
  void OpenSectionViewer(int open);
  // The window's name: the result's alias (its name without one) with every "." and " " made
  // "N" ("Section.1 A" gives "SectionN1NA").
  static NUVString SectionWindowName(NUVISiSectionResult* result);
  // Reframes the section window, or the current window's viewer on the result.
  void ReframeOnResult();
  NUVSiLaSectionViewer* GetSectionViewer() const { return _SectionViewer; }
  // Size and placement of the window's grid from the result (see ComputeSectionGrid).
  void UpdateSectionGrid();
  void OnResultModified();
  void OnGridOptionClosed();
  // The window's five grid values (coordinate mode, style, display mode, two steps): a new
  // array the caller frees with delete[]; null without a window showing a grid.
  double* RetrieveViewerGridInfo();
  // The frame layout's window-deleted event: the editor's own 3D window gone ends the editing
  // as OK does. Review windows are left to OnReviewWindowDeleted.
  void OnFrameWindowDeleted(NUVBaseUnknown* window);
  void OnReviewWindowDeleted(NUVBaseUnknown* window);
  // Hides, disconnects and forgets the preview window (the user's close box on the preview
  // calls it).
  virtual void ClosePreview();
  // The preview's view made the section window's: same sight, up and focus, its eye where the
  // section window's eye is (the target stands back from it along the sight).
  static void CopyViewpoint(const NUV3DViewpoint& from, NUV3DViewpoint& to);
  // 1 while the section window is being deleted by the editor itself.
  int IsClosingViewer() const { return _ClosingViewer; }
  int GetTileVertically() const { return _TileVertically; }

  // Display options.
  void ApplyFillMode(int on);
  void ApplyResultDisplayOption();
  // "Generatrice", "TargetIndicateur", "TargetIndicateur 1", "TargetIndicateur 2": the
  // indicator's representation (counted; null: none) shown in or taken out of the 3D viewer.
  void SetIndicatorRep(const char* name, NUVRep* rep);
  void SetIndicatorHidden(NUVUnicodeString name, int hide);
  // 1 while hidden (the start), -1 for an unknown name.
  int IsIndicatorHidden(const char* name) const;
  void TurnSectionView(int code);
  void OnMovePanelClosed();

  // Section style, 3D cut and grid switches (on 1, off 0).
  void SwitchSliceStyle(int on);
  void SwitchBoxStyle(int on);
  void SwitchSectionCut(int on);
  void SwitchSectionMask(int on);
  void ShowGrid(int on);
  void ShowGridEditor(int on);
  NUVDlgDialog* GetGridOptionDialog() const { return _GridOptionDialog; }

  // Move panel: opened the first time, then shown and hidden in turn.
  void ToggleMovePanel();
  NUVSiMuMovePanel* GetMovePanel() const { return _MovePanel; }
  void OnPanelNewMatrix();
  void OnPanelMatrix();
  void OnPanelReset();
  void OnPanelNewDimensions();
  // The plane's matrix or sizes changed: the panel (when open) shows them again, and the
  // section window's grid follows.
  void RefreshAfterPlaneChange();

  // ---- Drags as a user makes them (NUVSiLaSectionEditor_UserDrag.cpp) ----
  // The manipulator called name, over its handle, pressed, moved in steps equal moves (by move,
  // or for a rotation handle by degrees about its line), released; the 3D view redrawn after each
  // move. 0 done; 1 the manipulator refused the drag; 2 no such manipulator on this plane, or a
  // motion of the wrong kind for it (rotation 1 for the rotation handles, else 0), or steps < 1.
  int DragManipulator(const char* name, const NUVMathVector& move, double degrees, int rotation,
                      int steps);
  // Where the user grabs manip: the plane's origin, the middle of a face handle's edge, or the
  // far face's centre for the thickness.
  NUVMathPoint HandlePoint(int manip) const;
  // The matrix the plane's representation keeps for a frozen result: the reference matrix, or
  // null before there is one.
  const NUV4x4Matrix* GetPlaneRepMatrix() const { return _ReferenceMatrix.get(); }
  // "PositionReset": the plane back at its starting position (seen from the cut side with the
  // 3D cut on; the frozen result's recorded plane while frozen), two equal saved positions.
  void ResetPosition();
  // Work mode of the product structure (NUVSiLaSectionEditor_WorkMode.cpp): the editor follows
  // the root dispatcher's work-mode notification from its start to DestroyManipulators; a change
  // drops the subscription and cancels the editing as Cancel does.
  void OnWorkModeChange();
  int IsFollowingWorkMode() const { return _WorkModeCB != 0; }
  // Takes the editor's route for the product list's NUVSiLaListNotification away.
  void RemoveListCallback();
  // ---- Product list, activation notification, settings and editor mode ----
  // (NUVSiLaSectionEditor_ProductList.cpp, NUVSiLaSectionEditor_Settings.cpp)
  // The product list control (null without one).
  NUVSiLaFillList* GetFillList() const { return _FillList; }
  // The notification the editor sends to its command when the user activates the product list.
  NUVSiLaActiveNotification* GetActiveNotification() const { return _ActiveNotification.get(); }
  // 1 when candidate and plane are different objects: the plane cannot list itself.
  static unsigned char ValidateListObject(NUVBaseUnknown* candidate, NUVBaseUnknown* plane);
  void OnProductListChange(NUVNotification* notification);
  void OnFillListActivate(NUVNotification* notification);
  void OnProductListModified();
  // The subscription to the plane's current list (0: none).
  NUVCallback GetListModifyCallback() const { return _ListModifyCB; }
  // The product list control's own transition, for the command's product-selection state.
  void SubscribeToList(NUVISiList* list);
  void UnsubscribeFromList();
  // Dialog overrides: forward to the product list control.
  int Activate(NUVCommand* from, NUVNotification* notification);
  int Desactivate(NUVCommand* from, NUVNotification* notification);
  // Activation hooks called by the command.
  int OnCommandActivate();
  int OnCommandDesactivate();
  // The settings the editor read at its start.
  struct Settings {
    int tileVertically = 0;
    unsigned int volumeCutMode = 0;
    int viewerAutoOpen = 1;
    int viewerReframe = 1;
    int sectionFilled = 0;
    int updateResult = 0;
    int viewerLock2D = 1;
    unsigned int planeDefaultsColor[3] = {255, 255, 0};
    int sectionPreview = 1;
  };
  const Settings& GetSettings() const { return _Settings; }
  // 1 for the immersive review (no manipulators, no preview); the command's switch.
  void SetEditorMode(int mode);
  int GetEditorMode() const { return _EditorMode; }
  // Keys in the viewers (NUVSiLaSectionEditor_Keyboard.cpp): while the target picks are on, the
  // editor hears the keys of the 3D viewer and, with its result selector, of the clash or
  // distance result's viewer; the Ctrl key let go ends the modifier's live move.
  void OnViewerKeyboard(NUVNotification* notification);
  // 1 subscribes to the viewers' keys (afresh), 0 ends the subscriptions.
  void SubscribeViewerKeyboard(int on);
  int IsHearingViewerKeys() const { return _ViewerKeyboardCB != 0 ? 1 : 0; }
  // The preview window's state: 0 none, 1 hidden, 2 shown; and its place.
  int GetPreviewState() const;
  void GetPreviewPosition(int& x, int& y) const { x = _PreviewX, y = _PreviewY; }
  // Where a preview goes for an editor at (x, y).
  static void PlacePreview(int x, int y, int& px, int& py);

  // ---- Target picks and placement (NUVSiLaSectionEditor_TargetPick.cpp, _TargetPlacement.cpp)
  // While "PositionTarget" is on, a selector ("selector") lies on the document's root products:
  // the pointer over a product shows a target indicator, a click places the plane on the picked
  // face (across the axis of a cylindrical one); a box takes a first face, then a second.
  // on 1 lays the selector on the root products (once per attachment; in a "NUVProcess"
  // document on its compound container too); 0 hides the four indicators and takes it off.
  void AttachProductSelectors(int on);
  void RemoveProductSelectors();
  void OnSelectorNotification(NUVBaseUnknown* sender, NUVNotification* notification);
  // The four indicators: "TargetIndicateur", "TargetIndicateur 1", "TargetIndicateur 2" (arrows
  // along -z of their frame) and "Generatrice" (a line along x), handed to SetIndicatorRep.
  void CreateIndicators();
  void RemoveIndicators();
  void HideTargetIndicators();
  // A selector's move, activate, preactivate or end-preactivate notification (keyboardOnly 0),
  // or the keyboard's end of the modifier (keyboardOnly 1).
  void ProcessTargetEvent(NUVNotification* notification, int keyboardOnly);
  // The indicator's bag (null for another name or without indicators). No reference added.
  NUV3DBagRep* GetIndicatorBag(const char* name) const;
  int GetProductPathCount() const { return static_cast<int>(_ProductPaths.size()); }
  int GetActiveTargetArrow() const { return _ActiveTargetArrow; }
  // Frame of a surface pick: normal w (unit, already turned away from the eye) and origin o; U
  // horizontal where the normal allows, right-handed (U x V = W).
  static NUV4x4Matrix SurfaceTargetFrame(const NUVMathVector& w, const NUVMathPoint& o);
  // Frame of the target under a pick: the picked plane symbol, axis system or axis (placed by
  // the path's matrices), or the surface at the pick (normal turned away from eye). Right-handed
  // and orthonormal; false when the pick defines none.
  static bool ComputeTargetFrame(NUVPickPath* pick, const NUVMathPoint& eye, NUV4x4Matrix& frame);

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

  // Manipulators and drags.
  void StartManipulation();
  void EndManipulation();
  bool _InManipController = false;
  void SubscribeManipulator(NUV3DManipulator* man, int manip);
  void EndViewerUpdate();
  void EndDragAnnotation();
  void BeginDragAnnotation(NUVBaseUnknown* sender, NUVNotification* notification);
  void SetDragAnnotationText(const char* text);
  void ViewAlignmentStep();
  void FaceStep(int manip, double d);
  std::array<NUV3DManipulator*, kManips> _Manips{};  // counted references
  std::array<std::vector<NUVCallback>, kManips> _ManipCBs;
  int _ManipTransOn = 1, _ManipRotXOn = 1, _ManipRotYOn = 1, _ManipRotZOn = 1, _ManipFacesOn = 1;
  NUVRep* _AttachedRep = nullptr;  // counted: the representation whose children are attached
  std::vector<std::pair<int, NUVRep*>> _Attached;  // (manip, child) counted
  NUV4x4Matrix _PlaneMatrix;
  std::array<NUV4x4Matrix, kSavedPositionMax> _SavedPositions{};
  std::array<int, kSavedPositionMax> _SavedPositionMarks{};
  int _SavedPositionCount = 0;
  std::unique_ptr<NUV4x4Matrix> _ReferenceMatrix, _CurrentMatrix;
  double _Thickness = 0, _CommittedThickness = 0, _Height = 0, _CommittedHeight = 0, _Width = 0,
         _CommittedWidth = 0;
  NUVBaseUnknown* _Viewer3D = nullptr;  // counted
  NUVSiLaSectionViewer* _SectionViewer = nullptr;
  int _ViewerReframe = 1;
  unsigned char _ForceViewReorientation = 0, _FlipInProgress = 0, _FlippedViewWanted = 0;
  int _MovedDuringDrag = 0;
  NUV3DCustomRep* _DragAnnotation = nullptr;  // counted
  NUVMathPointf _AnchorPoint{0, 0, 0};
  NUVCallback _ViewerUpdateCB = 0;
  bool _RedrawPending = false;  // the editor's own: no process-wide flag
  void SubscribeWorkMode();
  void DropWorkMode();
  NUVBaseUnknown_var _WorkModeDispatcher;  // the editor's own reference while it follows it
  NUVCallback _WorkModeCB = 0;

  // Section window, display options, switches and move panel.
  void SubscribeWindowEvents();
  void CleanSectionWindow();
  void OpenWindow();
  void CloseWindow();
  void SetSensitive(const char* name, bool on) const;
  void SetChecked(const char* name, bool on, int notify) const;
  bool IsOn(const char* name) const;
  void ShowWindowGrid();
  void TileWindows();
  void CreateThicknessManipulator();
  void DestroyThicknessManipulator();
  void CutModeEvents();
  void ApplyPanelMatrix(bool save);
  unsigned char _ClosingViewer = 0, _TileVertically = 0;
  NUVDlgDialog* _GridOptionDialog = nullptr;  // the window's, not owned
  NUVCallback _GridOptionCB = 0, _WindowDeletedCB = 0, _ReviewWindowDeletedCB = 0,
              _ResultModifyCB = 0;
  struct Indicator {
    const char* name;
    NUVRep* rep = nullptr;  // counted
    int hidden = 1;
  };
  std::array<Indicator, 4> _Indicators{
      {{"Generatrice"}, {"TargetIndicateur"}, {"TargetIndicateur 1"}, {"TargetIndicateur 2"}}};
  NUVSiMuMovePanel* _MovePanel = nullptr;  // counted
  std::vector<NUVCallback> _MovePanelCBs;
  NUVUnicodeString _ObjectName;
  // Product list, settings and mode (see the group above).
  void BuildProductList();
  void ReadSettings();
  void ApplyStartSettings(int resultExisted);
  void CleanProductList();
  NUVSiLaFillList* _FillList = nullptr;  // a control of the dialog
  NUVVar<NUVSiLaActiveNotification> _ActiveNotification;
  NUVCallback _ListModifyCB = 0;
  NUVBaseUnknown_var _ListModifyPublisher;
  Settings _Settings;
  int _EditorMode = 0;
  int _PreviewX = 0, _PreviewY = 0;
  NUVVar<NUVZEBPreview> _Preview;  // the window's own life ends with DeleteWindow
  // Keys in the viewers: the viewers subscribed to (held until the subscription ends).
  NUVBaseUnknown_var _KeyboardViewer3D, _KeyboardClashViewer;
  NUVCallback _ViewerKeyboardCB = 0, _PreviewKeyboardCB = 0;

  // Target picks and placement.
  void StartTargetPicks();
  void EndTargetPicks();
  void SubscribeSelector(bool on);
  void PlaceIndicator(NUV3DBagRep* bag, const NUV4x4Matrix& frame);
  NUV3DBagRep* ChosenTargetIndicator() const;
  const char* ChosenTargetIndicatorName() const;
  void PlaceOnTarget(const NUV4x4Matrix& frame, const NUVMathPoint* focus, bool reframeRule2,
                     bool save = true);
  void SecondBoxFace(const NUV4x4Matrix& frame);
  void EndTargetMode();
  NUVMathPoint EyePosition(NUVViewer* fallback) const;
  std::vector<NUVBaseUnknown_var> _RootProducts;
  std::vector<NUVPathElement> _ProductPaths;
  NUVSelector* _Selector = nullptr;  // counted
  std::vector<NUVCallback> _SelectorCBs;
  NUV3DBagRep *_TargetRep = nullptr, *_Target1Rep = nullptr, *_Target2Rep = nullptr,
              *_GeneratriceRep = nullptr;  // counted
  std::unique_ptr<NUVPickPath> _TargetPath, _Target1Path, _Target2Path, _GeneratricePath;
  int _ActiveTargetArrow = 1;
  unsigned char _ModifierHeld = 0;
  bool _MovedLive = false;    // the plane followed the pointer since the last saved position
  NUVVar<NUVRep> _PickedRep;  // held: an address is never compared with a later object's
  int _PickedSubElement = -1;
  NUVMathVectorf _FirstFaceNormal{0, 0, 1}, _FirstFaceOrigin{0, 0, 0}, _FirstFaceDir1{1, 0, 0},
      _FirstFaceDir2{0, 1, 0};

  // ---- Clash and distance results, and the preview window ------------------------------------
  // (NUVSiLaSectionEditor_ClashResults.cpp, NUVSiLaSectionEditor_Preview.cpp)
 public:
  // The clash or distance result the editor was opened for: the plane's list seen as one, or,
  // when the list is an interference, its father; for a distance computation its result. Found
  // when the editor starts, kept to its end; null when the list is none of these.
  NUVISiITFClashResult* GetClashResult() const { return _ClashResult.get(); }
  NUVISiDistanceResult* GetDistanceResult() const { return _DistanceResult.get(); }
  // The review window showing that result, and its viewer (null: none, or the window went).
  NUVZEBWindow* GetClashWindow() const;
  NUVViewer* GetClashViewer() const;
  // The live review window, other than section windows and previews, that shows result or what
  // a result is shown by (a clash's interferences, a distance's "out"); null when none.
  static NUVZEBWindow* FindResultWindow(NUVBaseUnknown* result);
  // "selector1": laid on the clash or distance result while the target picks are on and the
  // plane is active in the result's window; null otherwise.
  NUVSelector* GetResultSelector() const { return _SelectorOnPath; }
  // The preview window (null: none).
  NUVZEBPreview* GetPreview() const;

 private:
  void FindClashResults();
  // The clash and distance results' representations (model 0) or models (1) announced again,
  // the result windows' viewers redrawn; only while the plane is active in a result's window.
  void ClashResultEvents(int model);
  void AttachClashObjects(NUVZEBWindow* window);
  void AttachResultSelector(int on);
  void CleanClashResults();
  void ForgetClashWindow(NUVZEBWindow* deleted);
  void ShowPreview(int reframe);
  void HidePreview();
  // The toolbar and the controls that act on a section window, off while none is open.
  void DisableSectionWindowControls();
  void SubscribePreview();
  NUVISiITFClashResult_var _ClashResult;
  NUVISiDistanceResult_var _DistanceResult;
  NUVVar<NUVZEBWindow> _ClashWindow;
  NUVSelector* _SelectorOnPath = nullptr;  // counted
  std::unique_ptr<NUVPathElement> _SelectorPath;
  std::vector<NUVCallback> _SelectorOnPathCBs;
};
