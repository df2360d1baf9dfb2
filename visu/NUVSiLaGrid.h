// The section window's grid: the command that owns the grid rep, the manipulator through which
// the user points at the grid (coordinate read-out), the grid's menu items and the grid editor.
// It tells its father (the section window) about every change with its modify notification and
// stores the five grid values in the window's result when the editor closes.
#pragma once

#include "NUVCommand.h"
#include "NUVOrvRegistration.h"
#include "NUVString.h"

class NUVDialog;
class NUVNotification;
class NUV3DManipulator;
class NUVDlgContextualMenu;
class NUVDlgCheckItem;
class NUVDlgPushItem;
class NUVSiLaGridRep;
class NUVSiLaGridEditor;
class NUVSiLaSectionViewer;

class NUVSiLaGrid : public NUVCommand {
  NUVOrvDeclareClass
 public:
  NUVSiLaGrid(NUVDialog* dialog = nullptr, NUVCommand* father = nullptr, float firstExtent = 1000,
              float secondExtent = 1000, float firstStep = 100, float secondStep = 100,
              int orientation = 0, NUVSiLaSectionViewer* viewer = nullptr);

  NUVSiLaGridRep* GetGridRep() const { return rep_; }
  NUVSiLaGridEditor* GetGridEditor() const { return editor_; }
  NUVNotification* GetGridModifyNotification() const { return modify_; }
  NUV3DManipulator* GetManipulator() const { return manipulator_; }
  int GetCoordinatesMode() const { return coordinatesMode_; }

  NUVSiLaGridEditor* BuildGridEditor();
  void DestroyGridEditor();
  // New array of the five grid values (delete[]), or null without rep.
  double* RetrieveGridInfo() const;
  void ActivateFurtiveCoord(int on);

  void ActionGridCB(NUVCommand* sender, NUVNotification* notification, void*);
  void ActivateCoordsCB(NUVCommand* sender, NUVNotification* notification, void*);
  void CallContextCB(NUVCommand* sender, NUVNotification* notification, void*);
  void CallEditCB(NUVCommand* sender, NUVNotification* notification, void*);

 protected:
  ~NUVSiLaGrid() override;

 private:
  void Tell();
  NUVDialog* dialog_;
  NUVNotification* modify_ = nullptr;        // owned
  NUVSiLaGridRep* rep_ = nullptr;            // owned
  NUV3DManipulator* manipulator_ = nullptr;  // owned
  NUVSiLaGridEditor* editor_ = nullptr;      // held by its parent dialog until destroyed
  int coordinatesMode_ = 0;
  NUVDlgContextualMenu* menu_ = nullptr;
  NUVDlgCheckItem* coordItem_ = nullptr;
  NUVDlgPushItem* cleanItem_ = nullptr;
  NUVUnicodeString coordTitle_, cleanTitle_;
  NUVSiLaSectionViewer* viewer_;
};
