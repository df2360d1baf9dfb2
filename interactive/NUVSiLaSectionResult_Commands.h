// The commands on selected results offered by the result's contextual menu: fill, hide or show
// the plane, open in a section window, select the cut products, set the update behaviour.
#pragma once

#include "NUVOrvSectionLists.h"
#include "NUVSiLaResultCommand.h"

// Switches the fill of the results' sections (fill flag and visualisation value).
class NUVSiLaSectionResult_ADSectionFillCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ADSectionFillCmd();

 protected:
  ~NUVSiLaSectionResult_ADSectionFillCmd() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;
};

// Hides a shown plane, shows any other (display modes as NUVISiSectionPlane.h defines them).
class NUVSiLaSectionResult_HideShowPlaneVisu : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_HideShowPlaneVisu();

 protected:
  ~NUVSiLaSectionResult_HideShowPlaneVisu() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;
};

// Opens one section window on each result that has none. The windows are owned by a receiver
// that outlives the command (the command ends as soon as it has run).
class NUVSiLaSectionResult_OpenCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_OpenCmd();
  // The receiver of the windows the command opens (lives as long as the process).
  static NUVCommand* GetWindowReceiver();

 protected:
  ~NUVSiLaSectionResult_OpenCmd() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;
};

// Replaces the current selection with the products cut by the results selected at its start.
class NUVSiLaSectionResult_ProdSelectionCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ProdSelectionCmd();
  const NUVListValNUVISpecObject_var& GetKeptResults() const { return _Results; }

 protected:
  ~NUVSiLaSectionResult_ProdSelectionCmd() override = default;
  void BuildGraph() override;
  void ApplyToResult(NUVISiSectionResult*) override {}
  void AfterWalk() override;

 private:
  NUVListValNUVISpecObject_var _Results;
};

// "Manual", "Automatic" or "Freeze": the update behaviour of the results. Freezing converts the
// result's contour records first, so that the kept section is saved with the document.
class NUVSiLaSectionResult_SectionBehaviorCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVSiLaSectionResult_SectionBehaviorCmd(const NUVString& argument);
  const NUVString& GetArgument() const { return _Argument; }

 protected:
  ~NUVSiLaSectionResult_SectionBehaviorCmd() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;

 private:
  NUVString _Argument;
};
