// The section command: creates a new section or edits a plane or result through the section
// editor.
//
// At most one section command runs (RunningSectionCommand). A command works on its own plane and
// result, kept in its members from its start to its deletion; it publishes them in the
// process-wide CurrentSectionPlane and CurrentSectionResult for the code that reads the current
// pair, but its end, its undo and its redo read only its own members, so an older command that
// ends late cannot act on a newer command's section. A refused command changes nothing.
//
// Files: NUVSiLaSectionCommand.cpp (construction, refusals, end, undo),
// NUVSiLaSectionCommand_Graph.cpp (states, agents, transitions and their actions),
// NUVSiLaSectionCommand_Undo.cpp (undo and redo of the command's own section).
#pragma once

#include "NUVIFmuDialogBox.h"
#include "NUVIMeasurable.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathPoint.h"
#include "NUVStateCommand.h"

#include <memory>
#include <vector>

class NUVSiLaSectionEditor;
class NUVSiLaSectionGeomFilter;
class NUVDocument;
class NUVRep;
struct NUVSiLaSectionHistory;
class NUV3DBagRep;
class NUVViewer;

class NUVSiLaSectionCommand : public NUVStateCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // object: a plane or a result to edit, or null (a new section).
  explicit NUVSiLaSectionCommand(NUVBaseUnknown* object);

  int Activate(NUVCommand* from, NUVNotification* notification) override;
  int Desactivate(NUVCommand* from, NUVNotification* notification) override;
  int Cancel(NUVCommand* from, NUVNotification* notification) override;
  NUVCommandGlobalUndo* GetGlobalUndo() override;
  NUVString GetResourceFilename(int level = 0) const override;

  // The running section command, null when none runs.
  static NUVSiLaSectionCommand* GetRunning();
  int IsCurrentInstance() const { return _IsCurrentInstance; }
  NUVSiLaSectionEditor* GetEditor() const { return _Editor; }
  NUVISiSectionPlane* GetPlane() const { return _Plane.get(); }
  NUVISiSectionResult* GetResult() const { return _Result.get(); }

  // Transition actions (each answers 1).
  int ValidateSection(void* data);
  int CancelSection(void* data);
  int OnUpdateModeChange(void* data);
  int OnFreezeCheckChange(void* data);
  int OnClashDetectionChange(void* data);
  int OnEditorActive(void* data);
  int OnImmersiveActivate(void* data);
  int IsImmersive() const { return _Immersive; }
  NUVDialogState* GetPositionState(int index) const {
    return index == 1   ? _Position3PointState1
           : index == 2 ? _Position3PointState2
           : index == 3 ? _Position3PointState3
                        : nullptr;
  }

  // ---- Placement by picked geometry (NUVSiLaSectionCommand_Placement.cpp) ----
  // While "Position3Points" is on, picks of points and lines (and, beyond them, a planar face
  // at once, or a cylinder's or cone's axis as a line) place the plane. Pick kinds: 0 point,
  // 1 line, 2 planar face. Lengths are compared with a tolerance that grows with the picks'
  // extent (kPickTolerance, relative above one metre); directions with kPickAngleTolerance.
  static constexpr double kPickTolerance = 1e-5;
  static constexpr double kPickAngleTolerance = 1e-5;
  // The agent's pick placed in its product's context; null when anything is missing.
  static NUVIMeasurable_var GetPickedMeasurable(NUVPathElementAgent* agent);
  // The first empty of the three slots takes point; E_FAIL when all are filled.
  static HRESULT StorePickPoint(const NUVMathPoint& point, int filled[3], NUVMathPoint points[3]);
  // The points of one pick into the slots (kind -1 adds nothing); E_FAIL when the geometry does
  // not answer its kind's interface or a point finds no slot.
  static HRESULT AddPickPoints(int kind, const NUVIMeasurable_var& geometry, int filled[3],
                               NUVMathPoint points[3]);
  // 0 refused (a warning was shown), 1 accepted and more picks needed, 2 accepted and a plane
  // is defined.
  int CheckPicks(int kind, const NUVIMeasurable_var& geometry);
  bool IsIntermediatePick(void* data = nullptr);
  bool IsFinalPick(void* data = nullptr);
  int PlacePlaneByPicks(void* data = nullptr);
  int StartPosition3Points(void* data = nullptr);
  int EndPosition3Points(void* data = nullptr);
  int CancelPosition3Points(void* data = nullptr);
  NUVSiLaSectionGeomFilter* GetGeometryFilter() const { return _GeometryFilter; }
  NUVPathElementAgent* GetFirstSelectionAgent() const { return _FirstSelectionAgent; }
  NUV3DBagRep* GetPickMarkers() const { return _PickMarkers; }
  int GetPickType(int index) const;
  // ---- Exports (NUVSiLaSectionCommand_Export.cpp): the file dialog, the open dialog and the
  // export into a picked part. Actions answer 1.
  int TogglePublishBox(void* data);
  int ExportFromPublishBox(void* data);
  int OpenExportedSection(void* data);
  int EnterExportInExistingPart(void* data);
  int ExportInExistingPart(void* data);
  // Exports result (its 3D representation, or representation when given) to the file chosen in
  // box; failures are told under parent.
  void ExportRepToFile(NUVISiSectionResult_var result, NUVIFmuDialogBox*& box,
                       NUVRep* representation, NUVDialog* parent);
  // Exports the command's result (its contours) to the file chosen in the publish box.
  void ExportContoursToFile();
  NUVIFmuDialogBox* GetPublishBox() const { return _PublishBox.get(); }
  // The export agents and their transitions in another state of the graph (as in "state0").
  void AddExportAgents(NUVDialogState* state);
  void AddExportTransitions(NUVDialogState* state);

 protected:
  ~NUVSiLaSectionCommand() override;
  void BuildGraph() override;

 private:
  void BuildPlacementGraph(NUVDialogState* state0);
  // The agent's pick checked (-1 without a usable pick, else CheckPicks' answer).
  int CheckCurrentPick(int& kind, NUVIMeasurable_var& geometry);
  // Keeps the pick in the slot of the current position state.
  void KeepPick(int kind, const NUVIMeasurable_var& geometry);
  void RearmPick();
  void ClearPicks();
  void ReleasePlacement();
  // The kind of a placed pick (-1 neither point, line nor plane); a cylinder or cone becomes
  // the line of its axis.
  static int PickKind(NUVIMeasurable_var& geometry);
  int _FirstPickType = -1, _SecondPickType = -1, _ThirdPickType = -1;
  NUVIMeasurable_var _FirstPick, _SecondPick, _ThirdPick;
  NUVSiLaSectionGeomFilter* _GeometryFilter = nullptr;  // counted
  NUVDialogAgent* _Position3PointsAgent = nullptr;
  NUVPathElementAgent* _FirstSelectionAgent = nullptr;
  NUVDialogState* _Position3PointState1 = nullptr;
  NUVDialogState* _Position3PointState2 = nullptr;
  NUVDialogState* _Position3PointState3 = nullptr;
  NUVViewer* _Viewer3D = nullptr;       // counted
  NUV3DBagRep* _PickMarkers = nullptr;  // counted; in _Viewer3D while it exists
  // ---- end of placement by picked geometry ----

  void ResetMembers();
  void ApplyPlaneEndDisplay();
  void Refuse();

  int _IsCurrentInstance = 1;
  NUVSiLaSectionEditor* _Editor = nullptr;
  NUVDialogAgent* _OKAgent = nullptr;
  NUVDialogAgent* _CancelAgent = nullptr;
  NUVDialogAgent* _UpdateModeAgent = nullptr;
  NUVDialogAgent* _FreezeAgent = nullptr;
  NUVDialogAgent* _ClashDetectionAgent = nullptr;
  NUVDialogAgent* _ActiveAgent = nullptr;
  NUVDialogAgent* _ActivateAgent = nullptr;
  int _Immersive = 0;
  int _KeepCut = 0;
  // Every agent the command made (the states hold them too).
  std::vector<NUVVar<NUVDialogAgent>> _Agents;
  NUVDialogAgent* MakeAgent(const char* name);
  NUVDialogAgent* ControlAgent(const char* name, const char* control);
  void SetUpImmersiveMode();
  NUVString _HeaderArgument;
  int _ConvertContoursAtEnd = 1;
  int _RestoreResultShow = 0;
  // The setting "PlaneInNoShow", and whether the edited plane was shown when the command
  // started (ApplyPlaneEndDisplay).
  int _PlaneInNoShow = 0;
  bool _PlaneWasShown = true;
  // The command's own section and document (see the header comment).
  NUVISiSectionPlane_var _Plane;
  NUVISiSectionResult_var _Result;
  NUVDocument* _Document = nullptr;
  int _Validated = 0;
  int _Cancelled = 0;
  bool _Ending = false;
  bool _FrozeController = false;  // the command holds a freeze of the manipulation controller
  void HoldControllerFrozen(bool frozen);
  int _CreatedPlane = 0;
  bool _Refused = false;

  // Undo and redo (NUVSiLaSectionCommand_Undo.cpp): the history the undo objects share,
  // started before the editor changes the plane, then given the section the editor works on.
  void StartHistory();
  void KeepSectionInHistory();
  // The end removed the command's new section: the history no longer holds it.
  void ForgetRemovedSection();
  std::shared_ptr<NUVSiLaSectionHistory> _History;

  // Exports (NUVSiLaSectionCommand_Export.cpp). The states hold the agents.
  void BuildExportGraph(NUVDialogState* state0);
  void ExportToFile(NUVISiSectionResult_var result, NUVIFmuDialogBox* box, NUVRep* representation,
                    NUVDialog* parent, bool asRepresentation);
  NUVIFmuDialogBox_var _PublishBox;
  NUVDialogAgent* _PublishAgent = nullptr;
  NUVDialogAgent* _ExportConfirmAgent = nullptr;
  NUVDialogAgent* _OpenExportAgent = nullptr;
  NUVDialogAgent* _ExportInExistingPartAgent = nullptr;
  NUVDialogState* _ExportInExistingPartState = nullptr;
  NUVPathElementAgent* _NodeSelectionAgent = nullptr;
  NUVIndicationAgent* _IndicationAgent = nullptr;
};
