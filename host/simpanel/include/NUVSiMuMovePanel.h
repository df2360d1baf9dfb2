// The move panel of the simulation library: a dialog that shows the edited object's name, its
// position (origin and three directions), its dimensions and its saved positions, and lets the
// user type new ones.
//
// Controls (by name): editors "OriginX", "OriginY", "OriginZ", "FirstX" .. "FirstZ", "SecondX"
// .. "SecondZ", "NormalX" .. "NormalZ" (the matrix), "Height", "Width", "Thickness"; a label
// "ObjectName" and a label "SavedCount"; push buttons "Apply" and "Reset"; the standard "Close".
//
// Lengths (origin and dimensions) are held in millimetres and shown and typed in the user's
// current length unit ("LENGTH" magnitude). A typed text is a number, optionally followed by a
// unit symbol ("2in", "12.5 mm"); without one it is in the current unit. A text that is not a
// finite number in a known unit is refused: the field shows its previous value again and
// nothing is sent. The panel checks no more than that: whether a matrix or a size is acceptable
// is its owner's business (GetCurrentMatrix answers the directions as typed).
//
// Events (publisher and sender the panel, no notification): PANEL_NEW_MATRIX2 after a matrix
// field was typed, PANEL_NEW_MATRIX when "Apply" is pressed, PANEL_NEW_DIM after a dimension was
// typed, PANEL_RESET when "Reset" is pressed, PANEL_CLOSED when "Close" hid the panel. The close
// box only sends the window-close notification (NUVDlgWindow): closing is the owner's business.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVCallbackManager.h"
#include "NUVDlgDialog.h"

class NUVDlgEditor;
class NUVDlgLabel;

class NUVSiMuMovePanel : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static NUVCallbackEvent PANEL_NEW_MATRIX();
  static NUVCallbackEvent PANEL_NEW_MATRIX2();
  static NUVCallbackEvent PANEL_RESET();
  static NUVCallbackEvent PANEL_NEW_DIM();
  static NUVCallbackEvent PANEL_CLOSED();

  // A hidden panel under parent (null: a top-level dialog owned by its creator).
  explicit NUVSiMuMovePanel(NUVDialog* parent);
  const char* GetKindName() const override { return "DialogBox"; }

  void SetCurrentObjectName(const NUVUnicodeString& name);
  // The owner's live list of saved positions (not copied, not owned; null: none).
  void SetCurrentObjectSavePos(const NUV4x4Matrix* matrices, const int* marks, const int* count);
  int GetSavedPositionCount() const { return count_ ? *count_ : 0; }
  void SetCurrentMatrix(const NUV4x4Matrix& matrix);
  // The matrix of the fields: directions as typed, origin in millimetres.
  NUV4x4Matrix GetCurrentMatrix() const { return matrix_; }
  // Millimetres.
  void SetCurrentDimensions(double width, double height, double thickness);
  double GetHeight() const { return height_; }
  double GetWidth() const { return width_; }
  double GetThickness() const { return thickness_; }
  // 0 makes the thickness field insensitive, other values sensitive.
  void SetThSensitivity(int sensitive);
  // The fields' texts again from the held values (after the unit setting changed).
  void ShowValues();

 protected:
  ~NUVSiMuMovePanel() override;

 private:
  enum Field { kOrigin = 0, kFirst = 3, kSecond = 6, kNormal = 9, kHeight = 12, kWidth, kThick };
  static constexpr int kFields = 15;
  void Typed(int field);
  double Value(int field) const;
  void SetFieldValue(int field, double value);
  bool IsLength(int field) const { return field < kFirst || field >= kHeight; }
  void Send(NUVCallbackEvent event);
  NUVDlgEditor* fields_[kFields] = {};
  NUVDlgLabel *name_ = nullptr, *saved_ = nullptr;
  NUV4x4Matrix matrix_;
  double height_ = 0, width_ = 0, thickness_ = 0;
  const NUV4x4Matrix* matrices_ = nullptr;
  const int* marks_ = nullptr;
  const int* count_ = nullptr;
  bool showing_ = false;
};
