// The grid editor dialog "GridEditor": coordinate mode, line style, thinning and the two steps
// of the section grid, applied to the grid rep at once; Cancel puts back the values of the
// moment of opening. Steps are shown and typed in the user's length unit.
#pragma once

#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVOrvRegistration.h"
#include "NUVUnits.h"

class NUVSiLaGrid;

class NUVSiLaGridEditor : public NUVDlgDialog {
  NUVOrvDeclareClass
 public:
  NUVSiLaGridEditor(NUVDialog* parent = nullptr, NUVCommand* father = nullptr,
                    NUVSiLaGrid* grid = nullptr);
  NUVString GetResourceFilename(int level = 0) const override;
  NUVNotification* GetModifyNotification() const { return modify_; }

  void UserAction(NUVCommand* sender, NUVNotification*, void*);
  void StepsAction(NUVCommand* sender, NUVNotification* notification, void*);
  void Destroy(NUVCommand*, NUVNotification* notification, void*);

  // The step text of s millimetres in the current unit ("%4.3f" and the symbol); empty
  // without unit.
  NUVUnicodeString StepText(float s) const;
  // The typed step in millimetres; 0 without unit or when the text reads as no finite length.
  double ReadStep(const NUVUnicodeString& text, bool retryWithSymbol) const;
  // The snapping of the arrows: 1, 2.5, 5 or 10 times a power of ten.
  static double SnapStep(double x);

 protected:
  ~NUVSiLaGridEditor() override;

 private:
  void StepChange(NUVDlgSpinner* spinner, NUVNotification* notification);
  void ShowSteps();
  NUVCommand* father_;
  NUVNotification* modify_ = nullptr;  // owned
  NUVSiLaGrid* grid_;
  int savedCoord_ = 0, savedStyle_ = 0, savedDisplay_ = 0;
  float savedStep1_ = 0, savedStep2_ = 0;
  NUVDlgFrame *frameMode_ = nullptr, *frameStyle_ = nullptr, *frameSteps_ = nullptr;
  NUVDlgRadioButton *absMode_ = nullptr, *relMode_ = nullptr, *lines_ = nullptr,
                    *crosses_ = nullptr;
  NUVDlgLabel *label1_ = nullptr, *label2_ = nullptr;
  NUVDlgSpinner *spin1_ = nullptr, *spin2_ = nullptr;
  NUVDlgPushButton* defaults_ = nullptr;
  NUVDlgCheckButton* filter_ = nullptr;
  NUVICkeUnit_var unit_;
};
