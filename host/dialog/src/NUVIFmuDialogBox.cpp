/*
 * Implements a file selection box on top of an ordinary dialog with two editors and a list, so the
 * box can be driven like other dialogs. The editors and the list hold the current choice, and the
 * path and folder getters work it out from them on request. If the folder editor is empty, a
 * process-wide start folder takes its place. The same source also checks file names and reads the
 * current time.
 */
#include "NUVIFmuDialogBox.h"

#include <ctime>
#include <filesystem>

#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgSelectorList.h"

NUVImplementInterface(NUVIFmuDialogBox, NUVBaseUnknown)

    namespace {
  // The box's dialog, told apart from other dialog boxes by its kind.
  class FileDialog : public NUVDlgDialog {
   public:
    FileDialog(const NUVString& name, NUVDlgStyle style) : NUVDlgDialog(nullptr, name, style) {}
    const char* GetKindName() const override { return "FileDialog"; }

   protected:
    ~FileDialog() override = default;
  };

  std::string& StartFolder() {
    // Allocated once and never deleted, so the folder can still be read while other static objects
    // are being destroyed at exit.
    static auto* folder = new std::string();
    return *folder;
  }

  // Joins the interface to its dialog. The row numbers in types_ are also the indexes of names_
  // and filters_, so the three must be filled together.
  class FileDialogBox : public NUVIFmuDialogBox {
   public:
    FileDialogBox(const char* name, int style) : name_(name ? name : ""), style_(style) {
      // The dialog gets OK and Cancel whatever style was passed; the style argument is only stored
      // for GetStyle.
      dialog_ = new FileDialog(name_, NUVDlgBtnOK | NUVDlgBtnCancel);
      dialog_->SetVisibility(NUVDlgHide);
      fileName_ = new NUVDlgEditor(dialog_, "FileName");
      folder_ = new NUVDlgEditor(dialog_, "Folder");
      types_ = new NUVDlgSelectorList(dialog_, "FileType");
    }

    void SetFileTypes(const NUVUnicodeString* names, const NUVUnicodeString* filters,
                      int count) override {
      names_.clear();
      filters_.clear();
      // If either array is null, the box ends up with no file types.
      for (int i = 0; names && filters && i < count; ++i) {
        names_.push_back(names[i]);
        filters_.push_back(filters[i]);
      }
      // The list shows the filters, not the names, which lets SetCurrentFilter look a filter up
      // with FindLine. SetLine also clears the selection, so the first type is selected again
      // afterwards.
      types_->SetLine(filters_.data(), GetFileTypeCount());
      const int first = 0;
      if (GetFileTypeCount() > 0) types_->SetSelect(&first, 1);
    }
    int GetFileTypeCount() const override { return static_cast<int>(names_.size()); }
    NUVUnicodeString GetFileTypeName(int i) const override {
      return i >= 0 && i < GetFileTypeCount() ? names_[size_t(i)] : NUVUnicodeString();
    }
    NUVUnicodeString GetFileTypeFilter(int i) const override {
      return i >= 0 && i < GetFileTypeCount() ? filters_[size_t(i)] : NUVUnicodeString();
    }
    NUVUnicodeString GetCurrentFilter() const override {
      int row = 0;
      // With no row selected the first filter counts as current, and with no types at all the
      // result is empty.
      return types_->GetSelect(&row, 1) == 1 ? GetFileTypeFilter(row) : GetFileTypeFilter(0);
    }
    HRESULT SetCurrentFilter(const NUVUnicodeString& filter) override {
      const int row = types_->FindLine(filter);
      // An unknown filter leaves the current selection in place.
      if (row < 0) return E_INVALIDARG;
      types_->SetSelect(&row, 1);
      return S_OK;
    }
    void SetTitle(const NUVUnicodeString& t) override { dialog_->SetTitle(t); }
    NUVUnicodeString GetTitle() const override { return dialog_->GetTitle(); }
    void SetDefaultFileName(const NUVUnicodeString& n) override {
      defaultName_ = n;
      fileName_->SetText(n);
    }
    NUVUnicodeString GetDefaultFileName() const override { return defaultName_; }
    void SetFolder(const NUVUnicodeString& f) override { folder_->SetText(f); }
    // The folder of the chosen file, which may differ from the one in the editor. Folder "/data"
    // with file name "sub/a.txt" gives "/data/sub". With an empty file name it is the folder
    // itself.
    NUVUnicodeString GetFolder() const override {
      const std::filesystem::path chosen(GetChosenPath().str());
      if (!fileName_->GetText().str().empty() && chosen.has_parent_path())
        return NUVUnicodeString(chosen.parent_path().string().c_str());
      return NUVUnicodeString(Folder().c_str());
    }
    // Puts the path in the file name editor without touching the default name. GetChosenPath
    // returns an absolute path unchanged.
    void SetChosenPath(const NUVUnicodeString& p) override { fileName_->SetText(p); }
    // An empty file name means nothing is chosen, even if a folder is set. A relative name is
    // joined to the folder: "/data" and "a.txt" give "/data/a.txt". With no folder known, the name
    // is returned as typed.
    NUVUnicodeString GetChosenPath() const override {
      const std::string name = fileName_->GetText().str();
      if (name.empty()) return NUVUnicodeString();
      const std::filesystem::path typed(name);
      if (typed.is_absolute() || Folder().empty()) return NUVUnicodeString(name.c_str());
      return NUVUnicodeString((std::filesystem::path(Folder()) / typed).string().c_str());
    }
    void SetVisibility(int state) override {
      dialog_->SetVisibility(state == NUVDlgShow ? NUVDlgShow : NUVDlgHide);
    }
    int GetVisibility() const override { return dialog_->IsShown() ? NUVDlgShow : NUVDlgHide; }
    const NUVString& GetDialogName() const override { return name_; }
    int GetStyle() const override { return style_; }
    NUVDlgDialog* GetDialog() const override { return dialog_; }

   protected:
    // The dialog goes after the current event: its notification may be the one running.
    ~FileDialogBox() override { dialog_->RequestDelayedDestruction(); }

   private:
    // The editor's text goes first, then the start folder as it is at the time of the call, so a
    // later SetStartFolder still affects an open box.
    std::string Folder() const {
      const std::string shown = folder_->GetText().str();
      return shown.empty() ? StartFolder() : shown;
    }

    NUVString name_;
    int style_;
    std::vector<NUVUnicodeString> names_, filters_;
    NUVUnicodeString defaultName_;
    NUVDlgDialog* dialog_;
    NUVDlgEditor *fileName_, *folder_;  // owned by the dialog
    NUVDlgSelectorList* types_;
  };

}  // namespace

void NUVFileMenuMethods::SetStartFolder(const NUVUnicodeString& folder) {
  StartFolder() = folder.str();
}

NUVUnicodeString NUVFileMenuMethods::GetStartFolder() {
  return NUVUnicodeString(StartFolder().c_str());
}

NUVIFmuDialogBox* NUVFileMenuMethods::CreateCurrentDocEnvDialogBox(NUVApplicationFrame* window,
                                                                   const char* name, int style) {
  // The window is required but otherwise not used: the dialog is created without a parent.
  if (!window) return nullptr;
  return new FileDialogBox(name, style);
}

// Returns 0 for an accepted name and 1 for a refused one. The message is written only on refusal
// and may be null.
int CheckFileName(const NUVUnicodeString& name, NUVUnicodeString* message, int) {
  auto refuse = [&](const char* why) {
    if (message) *message = NUVUnicodeString(why);
    return 1;
  };
  const std::string& s = name.str();
  if (s.empty()) return refuse("the file name is empty");
  if (s == "." || s == "..") return refuse("the file name cannot be \".\" or \"..\"");
  // The length is counted in bytes, so characters outside ASCII use up more than one. 255 bytes
  // pass and 256 do not.
  if (s.size() > 255) return refuse("the file name is longer than 255 bytes");
  if (s[0] == '-' || s[0] == ' ') return refuse("the file name cannot start with '-' or a space");
  // As unsigned char, bytes from 0x80 up stay above 0x20. As negative values of a signed char they
  // would be taken for control characters and refused.
  for (unsigned char c : s)
    if (c == '/' || c < 0x20 || c == 0x7f)
      return refuse("the file name holds '/' or a control character");
  return 0;
}

NUVTime NUVTime::GetCurrentTime(int zone) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  // Zone 0 gives local time and any other value gives UTC. The _r functions write into parts and
  // not into a shared buffer.
  if (zone == 0)
    localtime_r(&now, &parts);
  else
    gmtime_r(&now, &parts);
  NUVTime t;
  t.hour_ = parts.tm_hour;
  t.minute_ = parts.tm_min;
  t.second_ = parts.tm_sec;
  return t;
}
