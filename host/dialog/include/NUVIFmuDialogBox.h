// File dialogs. Nothing is drawn: a box is a dialog of the toolkit (GetDialog, a top-level
// dialog box named as the box, with OK and Cancel) that a driver (a journal, a test) answers as a
// user would: it types the file name in the editor "FileName" (a name, a path relative to the
// box's folder, or an absolute path), may type the folder in the editor "Folder", picks a type
// in the list "FileType" (its filters, "*.dxf") and presses OK or Cancel, whose notifications
// (the dialog's OK and Cancel notifications; its close box counts as Cancel) tell the box's
// owner. A box's folder starts empty: relative names then go to the start folder.
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVApplicationFrame;
class NUVDlgDialog;

NUVDeclareIID(NUVIFmuDialogBox, "8d2b6e43-0f71-4c9a-b5e6-2a7c1d9e4f50");
class NUVIFmuDialogBox : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIFmuDialogBox)
  // clang-format on
 public:
  // File types offered, as names ("NUVPart") and filters ("*.NUVPart"), count of each.
  virtual void SetFileTypes(const NUVUnicodeString* names, const NUVUnicodeString* filters,
                            int count) = 0;
  virtual int GetFileTypeCount() const = 0;
  // 0-based type; empty out of range.
  virtual NUVUnicodeString GetFileTypeName(int index) const = 0;
  virtual NUVUnicodeString GetFileTypeFilter(int index) const = 0;
  // The filter of the type currently chosen (the first type until one is chosen; empty without
  // types). SetCurrentFilter picks the type with that filter (E_INVALIDARG when none has it).
  virtual NUVUnicodeString GetCurrentFilter() const = 0;
  virtual HRESULT SetCurrentFilter(const NUVUnicodeString& filter) = 0;

  virtual void SetTitle(const NUVUnicodeString& title) = 0;
  virtual NUVUnicodeString GetTitle() const = 0;
  // The file name proposed to the user (no folder); it becomes the text of "FileName".
  virtual void SetDefaultFileName(const NUVUnicodeString& name) = 0;
  virtual NUVUnicodeString GetDefaultFileName() const = 0;
  // The folder shown (the text of "Folder"). GetFolder answers the folder of the chosen path
  // when the user typed one with the name, else the folder shown, else the start folder.
  virtual void SetFolder(const NUVUnicodeString& folder) = 0;
  virtual NUVUnicodeString GetFolder() const = 0;
  // The path the user chose: the typed name placed in the folder (empty without a name).
  // SetChosenPath types it.
  virtual void SetChosenPath(const NUVUnicodeString& path) = 0;
  virtual NUVUnicodeString GetChosenPath() const = 0;
  // Visibility: 2 shown, 4 hidden (a new box is hidden).
  virtual void SetVisibility(int state) = 0;
  virtual int GetVisibility() const = 0;

  virtual const NUVString& GetDialogName() const = 0;
  virtual int GetStyle() const = 0;
  // The box's dialog (owned by the box, which destroys it with itself).
  virtual NUVDlgDialog* GetDialog() const = 0;
};
NUVDeclareVar(NUVIFmuDialogBox);

class NUVFileMenuMethods {
 public:
  // A new file dialog of the current document's environment under window (the application frame
  // stands for the main window), hidden, with the given name and style; the caller owns it. Null
  // without a window.
  static NUVIFmuDialogBox* CreateCurrentDocEnvDialogBox(NUVApplicationFrame* window,
                                                        const char* name, int style);
  // The folder where names typed without a folder go while a box's folder is empty (the
  // process's working folder until set; a journal sets its output folder).
  static void SetStartFolder(const NUVUnicodeString& folder);
  static NUVUnicodeString GetStartFolder();
};

// 0 when name is acceptable as a file name on this system: not empty, not "." or "..", at most
// 255 bytes, without "/", NUL or control characters, and not starting with "-" or a space. Else 1
// and, when message is not null, the reason in it. The flag is accepted and has no effect.
int CheckFileName(const NUVUnicodeString& name, NUVUnicodeString* message, int flag);

// The host clock.
class NUVTime {
 public:
  // The current time; zone 0 is the machine's local time, any other value UTC.
  static NUVTime GetCurrentTime(int zone = 0);
  int GetHour() const { return hour_; }
  int GetMinute() const { return minute_; }
  int GetSecond() const { return second_; }

 private:
  int hour_ = 0, minute_ = 0, second_ = 0;
};
