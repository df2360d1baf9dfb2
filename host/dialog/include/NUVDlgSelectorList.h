// A list of text lines from which the user selects (see NUVDialog.h for ownership and
// notifications). Lines and selections are 0-based, as the toolkit's list calls count them.
#pragma once

#include <vector>

#include "NUVDialog.h"

NUVDeclareDlgNotification(NUVDlgListSelectNotification);  // the selection changed

class NUVDlgSelectorList : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgSelectorList(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "SelectorList"; }

  // Replaces the lines with count texts; the selection is cleared. The flags are accepted for
  // callers that pass them and have no effect.
  void SetLine(const NUVUnicodeString* texts, int count, int flags = 0, int more = 0);
  // Appends one line.
  void SetLine(const NUVUnicodeString& text);
  void ClearLine();
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  // The text of line index; empty out of range.
  NUVUnicodeString GetLine(int index) const;

  int GetSelectCount() const { return static_cast<int>(selected_.size()); }
  // Writes up to size selected line indices into rows (ascending); the count written.
  int GetSelect(int* rows, int size) const;
  // Selects the given lines (indices out of range are ignored), sending the select
  // notification when notify is non-zero.
  void SetSelect(const int* rows, int count, int notify = 0);
  void ClearSelect();
  // Index of the first line with that text, -1 when none.
  int FindLine(const NUVUnicodeString& text) const;

  void SetVisibleTextWidth(int characters) { width_ = characters; }
  void SetVisibleLineCount(int lines) { height_ = lines; }
  int GetVisibleTextWidth() const { return width_; }
  int GetVisibleLineCount() const { return height_; }
  NUVDlgListSelectNotification* GetListSelectNotification() {
    return Note<NUVDlgListSelectNotification>();
  }

 protected:
  ~NUVDlgSelectorList() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  std::vector<NUVUnicodeString> lines_;
  std::vector<int> selected_;
  int width_ = 0, height_ = 0;
};
