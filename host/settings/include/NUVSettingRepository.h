// Settings repositories: named sets of user settings ("SectioningRepository", "Clash", "Quorlet").
//
// Files. Repository "Name" is the file "Name.toml" in the user's settings folder
// (NUVGetUserSettingsFolder: NUV_SETTINGS_DIR, else $XDG_CONFIG_HOME/nuvreview, else
// ~/.config/nuvreview). NUVSysSettingRepository also reads "Name.toml" of the system settings
// folder (NUVGetSystemSettingsFolder: NUV_SYS_SETTINGS_DIR, else the resources' settings/) under
// the user's values; the system file is never written.
//
// Format: TOML (UTF-8, meant to be edited by hand), read through toml++:
//     # a comment line
//     ViewerReframe = 1
//     PlaneDefaultsColor = [255, 255, 0]
//     GridStepLarg = 100.5
//     LastPathUsed = "/home/me/sections"
//     "Key.With.Dots" = 2
// A key is made of letters, digits, '_', '.' and '-' (written quoted when it holds a '.'). A
// setting is a top-level key whose value is a number, a string, or an array of them (a list; an
// array of one item and a single value read alike). Written doubles are TOML floats in the
// shortest form that reads back to the same bits (also inf, -inf, nan); texts must be UTF-8 (a
// write of other bytes returns E_INVALIDARG). A file that is not TOML, or that uses tables, is
// damaged. A key of another TOML type (boolean, date, nested array, inline table) reads as absent
// and is reported once with the file and line.
//
// Reads. Settings are read when needed: a file changed on disk (by hand or by another process) is
// read again at the next read. Defaults belong to the callers: every read reports whether the
// value exists, and a caller that gets "absent" takes its own default; nothing is shipped for
// "SectioningRepository" or "Quorlet". A read succeeds only when the key exists and every one of
// its items reads as the requested type (ints and unsigned ints in range, no fraction, unsigned
// without sign); an array read also needs exactly `count` items. Otherwise the output is left
// untouched, and an item of the wrong type is reported once with the file and line. A texts read
// takes any item, quoted or not; a number read also accepts a quoted number.
//
// Writes. Every write rewrites the whole file atomically (temporary file in the same folder, fsync,
// rename, fsync of the folder), merged with the file's current contents: other keys, comments and
// the order of lines are kept (a changed key's lines are replaced by one line), so nothing written
// by someone else in the meantime is lost. With deferSave 1 the change stays in memory (and is read
// back) until SaveRepository or the next immediate write. A write error is reported on stderr and
// returned as E_FAIL.
//
// Damage. A damaged or unreadable file is reported once on stderr (path, line and reason) and
// reads as "no values"; it is never a crash. Before the first write after that, the damaged file is
// kept as "Name.toml.bad" (or .bad.2, .bad.3, ... when older copies exist), and only then
// rewritten with the new values; when no copy can be kept, the write fails and the file stays.
//
// Lifetime. Repositories are process-wide objects owned by the host: GetRepository returns the same
// object for the same name and folders, and the caller never deletes it.
// Thread-safe, though the host calls it from its user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NUVList.h"
#include "NUVString.h"
#include "NUVTypes.h"

namespace nuv_keyfile {
class Store;
}

class NUVSettingRepository {
 public:
  // The user's repository called name, or null when name is not a valid key or when the
  // repository does not exist: no file, and not created before in this process.
  // create 1: a missing repository is made (empty; its file appears with the first write), so
  // that a caller that writes gets a repository in any case.
  // readOnly 1: the object returned refuses every write (E_FAIL).
  static NUVSettingRepository* GetRepository(const char* name, int readOnly = 0, int create = 0);

  virtual ~NUVSettingRepository();
  NUVSettingRepository(const NUVSettingRepository&) = delete;
  NUVSettingRepository& operator=(const NUVSettingRepository&) = delete;

  const char* GetName() const { return name_.c_str(); }
  // Path of the user's file (it may not exist yet); empty without a settings folder.
  const char* GetPath() const;
  int IsReadOnly() const { return readOnly_ ? 1 : 0; }
  // 1 while the user's file is damaged (its values are then ignored).
  int IsDamaged() const;
  // 1 when the key exists (whatever its type).
  int HasSetting(const char* key) const;

  // Reads exactly count values into values[0 .. count-1]. Returns count when the value exists and
  // reads as that type, -1 otherwise (values untouched). SUCCEEDED() of the result tells the two
  // apart.
  int ReadSetting(const char* key, int* values, int count = 1) const;
  int ReadSetting(const char* key, unsigned int* values, int count = 1) const;
  int ReadSetting(const char* key, double* values, int count = 1) const;
  int ReadSetting(const char* key, NUVString* values, int count = 1) const;
  int ReadSetting(const char* key, NUVUnicodeString* values, int count = 1) const;
  // Reads the whole list (replacing the list's contents). Returns its size (0 for an empty value),
  // -1 when absent or not of that type (list untouched).
  int ReadSetting(const char* key, NUVListVal<int>& values) const;
  int ReadSetting(const char* key, NUVListVal<unsigned int>& values) const;
  int ReadSetting(const char* key, NUVListVal<double>& values) const;
  int ReadSetting(const char* key, NUVListValNUVString& values) const;
  int ReadSetting(const char* key, NUVListValNUVUnicodeString& values) const;

  // Writes count values (count >= 0) under key, replacing what it held. S_OK, E_INVALIDARG for
  // an invalid key, a null array with count > 0 or a negative count, E_FAIL when the repository is
  // read-only or the file cannot be written. deferSave: see the header comment.
  HRESULT WriteSetting(const char* key, const int* values, int count, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const unsigned int* values, int count, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const double* values, int count, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVString* values, int count, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVUnicodeString* values, int count,
                       int deferSave = 0);
  // One value.
  HRESULT WriteSetting(const char* key, int value, int deferSave = 0);
  HRESULT WriteSetting(const char* key, unsigned int value, int deferSave = 0);
  HRESULT WriteSetting(const char* key, double value, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVString& value, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const char* value, int deferSave = 0);
  // A whole list.
  HRESULT WriteSetting(const char* key, const NUVListVal<int>& values, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVListVal<unsigned int>& values, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVListVal<double>& values, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVListValNUVString& values, int deferSave = 0);
  HRESULT WriteSetting(const char* key, const NUVListValNUVUnicodeString& values,
                       int deferSave = 0);

  // Removes the key from the user's file (S_OK also when it was not there).
  HRESULT RemoveSetting(const char* key, int deferSave = 0);
  // Writes the deferred changes (S_OK when there are none).
  HRESULT SaveRepository();
  // Reads the files again now, even when they look unchanged. Deferred changes are kept.
  void Reload();

 protected:
  NUVSettingRepository(std::string name, std::shared_ptr<nuv_keyfile::Store> user,
                       std::shared_ptr<nuv_keyfile::Store> system, bool readOnly);
  // Shared by both GetRepository functions.
  static NUVSettingRepository* Open(const char* name, int readOnly, int create, bool withSystem);

  std::shared_ptr<nuv_keyfile::Store> system_;

 private:
  template <class T>
  int ReadArray(const char* key, T* values, int count) const;
  template <class T, class L>
  int ReadList(const char* key, L& values) const;
  // count 0: any number of items.
  template <class T>
  bool ReadItems(const char* key, std::vector<T>& out, int count) const;
  template <class T>
  HRESULT WriteItems(const char* key, const T* values, int count, int deferSave);

  std::string name_;
  std::shared_ptr<nuv_keyfile::Store> user_;
  bool readOnly_ = false;
};

// A repository that reads the system's defaults under the user's values: a key that the user's
// file lacks (or holds in a form that does not read as the requested type and count) is read from
// the system file. Writes go to the user's file only.
class NUVSysSettingRepository : public NUVSettingRepository {
 public:
  // As NUVSettingRepository::GetRepository; the repository exists when either file exists.
  static NUVSysSettingRepository* GetRepository(const char* name, int readOnly = 0, int create = 0);

  // The same reads as ReadSetting, under the name its callers use.
  template <class... A>
  int ReadAttr(const char* key, A&&... args) const {
    return ReadSetting(key, std::forward<A>(args)...);
  }
  // Path of the system file (it may not exist); empty without a system folder.
  const char* GetSystemPath() const;

 private:
  friend class NUVSettingRepository;
  using NUVSettingRepository::NUVSettingRepository;
};
