// File dialogs. Nothing is drawn: a box is an object with real state that a driver (a journal,
// a test) answers by setting the chosen path and confirming or cancelling.
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVApplicationFrame;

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
  // The file name proposed to the user (no folder).
  virtual void SetDefaultFileName(const NUVUnicodeString& name) = 0;
  virtual NUVUnicodeString GetDefaultFileName() const = 0;
  virtual void SetFolder(const NUVUnicodeString& folder) = 0;
  virtual NUVUnicodeString GetFolder() const = 0;
  // The path the user chose (empty until then).
  virtual void SetChosenPath(const NUVUnicodeString& path) = 0;
  virtual NUVUnicodeString GetChosenPath() const = 0;
  // Visibility: 2 shown, 4 hidden (a new box is hidden).
  virtual void SetVisibility(int state) = 0;
  virtual int GetVisibility() const = 0;

  virtual const NUVString& GetDialogName() const = 0;
  virtual int GetStyle() const = 0;
};
NUVDeclareVar(NUVIFmuDialogBox);

class NUVFileMenuMethods {
 public:
  // A new file dialog of the current document's environment under window (the application frame
  // stands for the main window), hidden, with the given name and style; the caller owns it. Null
  // without a window.
  static NUVIFmuDialogBox* CreateCurrentDocEnvDialogBox(NUVApplicationFrame* window,
                                                        const char* name, int style);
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
