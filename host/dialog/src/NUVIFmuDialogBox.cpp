#include "NUVIFmuDialogBox.h"

#include <ctime>

NUVImplementInterface(NUVIFmuDialogBox, NUVBaseUnknown)

    namespace {
  class FileDialogBox : public NUVIFmuDialogBox {
   public:
    FileDialogBox(const char* name, int style) : name_(name ? name : ""), style_(style) {}

    void SetFileTypes(const NUVUnicodeString* names, const NUVUnicodeString* filters,
                      int count) override {
      names_.clear();
      filters_.clear();
      current_ = 0;
      for (int i = 0; names && filters && i < count; ++i) {
        names_.push_back(names[i]);
        filters_.push_back(filters[i]);
      }
    }
    int GetFileTypeCount() const override { return static_cast<int>(names_.size()); }
    NUVUnicodeString GetFileTypeName(int i) const override {
      return i >= 0 && i < GetFileTypeCount() ? names_[size_t(i)] : NUVUnicodeString();
    }
    NUVUnicodeString GetFileTypeFilter(int i) const override {
      return i >= 0 && i < GetFileTypeCount() ? filters_[size_t(i)] : NUVUnicodeString();
    }
    NUVUnicodeString GetCurrentFilter() const override { return GetFileTypeFilter(current_); }
    HRESULT SetCurrentFilter(const NUVUnicodeString& filter) override {
      for (int i = 0; i < GetFileTypeCount(); ++i)
        if (filters_[size_t(i)] == filter) {
          current_ = i;
          return S_OK;
        }
      return E_INVALIDARG;
    }
    void SetTitle(const NUVUnicodeString& t) override { title_ = t; }
    NUVUnicodeString GetTitle() const override { return title_; }
    void SetDefaultFileName(const NUVUnicodeString& n) override { defaultName_ = n; }
    NUVUnicodeString GetDefaultFileName() const override { return defaultName_; }
    void SetFolder(const NUVUnicodeString& f) override { folder_ = f; }
    NUVUnicodeString GetFolder() const override { return folder_; }
    void SetChosenPath(const NUVUnicodeString& p) override { chosen_ = p; }
    NUVUnicodeString GetChosenPath() const override { return chosen_; }
    void SetVisibility(int state) override { visibility_ = state == 2 ? 2 : 4; }
    int GetVisibility() const override { return visibility_; }
    const NUVString& GetDialogName() const override { return name_; }
    int GetStyle() const override { return style_; }

   protected:
    ~FileDialogBox() override = default;

   private:
    NUVString name_;
    int style_;
    std::vector<NUVUnicodeString> names_, filters_;
    int current_ = 0;
    NUVUnicodeString title_, defaultName_, folder_, chosen_;
    int visibility_ = 4;
  };

}  // namespace

NUVIFmuDialogBox* NUVFileMenuMethods::CreateCurrentDocEnvDialogBox(NUVApplicationFrame* window,
                                                                   const char* name, int style) {
  if (!window) return nullptr;
  return new FileDialogBox(name, style);
}

int CheckFileName(const NUVUnicodeString& name, NUVUnicodeString* message, int) {
  auto refuse = [&](const char* why) {
    if (message) *message = NUVUnicodeString(why);
    return 1;
  };
  const std::string& s = name.str();
  if (s.empty()) return refuse("the file name is empty");
  if (s == "." || s == "..") return refuse("the file name cannot be \".\" or \"..\"");
  if (s.size() > 255) return refuse("the file name is longer than 255 bytes");
  if (s[0] == '-' || s[0] == ' ') return refuse("the file name cannot start with '-' or a space");
  for (unsigned char c : s)
    if (c == '/' || c < 0x20 || c == 0x7f)
      return refuse("the file name holds '/' or a control character");
  return 0;
}

NUVTime NUVTime::GetCurrentTime(int zone) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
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
