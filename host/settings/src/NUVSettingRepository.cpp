/*
 * Gives typed access to named settings kept in key file stores: a user layer that takes all writes
 * and an optional system layer that is only read. Open turns a name into stores and a cached
 * handle. Reads pass through ReadItems, which asks the user layer first and converts the text
 * items with ParseItem; writes pass through WriteItems, which builds items with MakeItem and hands
 * them to the user store. Handles on the same path share one store, so they see each other's
 * changes, even deferred ones. A deferred change needs a later save to reach the disk.
 */
#include "NUVSettingRepository.h"

#include <charconv>
#include <map>
#include <mutex>
#include <type_traits>

#include "NUVKeyFile.h"
#include "NUVResources.h"

using nuv_keyfile::Item;
using nuv_keyfile::Store;

namespace {

const char* const kExtension = ".toml";

std::string Header(const std::string& name) {
  return "# nuvreview settings \"" + name +
         "\" in TOML: Key = 1, Key = 2.5, Key = \"text\", Key = [255, 255, 0]\n";
}

// The whole item must be consumed: "12" reads as 12, while "2.5" stops at the point and is
// refused, as are an empty item and a number outside the range of int.
bool ParseItem(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}
// from_chars takes no minus sign for unsigned types, so "-1" fails here instead of wrapping round
// to a large value.
bool ParseItem(const std::string& s, unsigned int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}
// Whole numbers are accepted as well: "3" reads as 3.0, so a setting typed without a fraction
// still works for a double.
bool ParseItem(const std::string& s, double& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}
// Never fails: items arrive as plain strings without their quoted flag, so a number in the file
// can also be read as text.
bool ParseItem(const std::string& s, NUVString& v) {
  v = NUVString(s);
  return true;
}
bool ParseItem(const std::string& s, NUVUnicodeString& v) {
  v = NUVUnicodeString(s);
  return true;
}

template <class T>
Item MakeItem(const T& v) {
  // Numbers become bare items and texts quoted ones. to_chars ignores the locale and gives the
  // shortest form that reads back to the same double: 2.5 becomes "2.5", while 2.0 becomes "2" and
  // needs the ".0" added below. The letters e, n and i in the search leave exponents, "nan" and
  // "inf" as they are.
  if constexpr (std::is_arithmetic_v<T>) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, ec == std::errc() ? p : buf);
    // A TOML float needs a fraction or an exponent, or it reads back as an integer.
    if (std::is_floating_point_v<T> && text.find_first_of(".eni") == std::string::npos)
      text += ".0";
    return Item{text, false};
  } else {
    return Item{v.str(), true};
  }
}

// The argument only selects the overload; ReadItems passes T() to get the words for its message.
const char* TypeName(int) {
  return "whole number(s)";
}
const char* TypeName(unsigned int) {
  return "whole number(s) without sign";
}
const char* TypeName(double) {
  return "number(s)";
}
const char* TypeName(const NUVString&) {
  return "text(s)";
}
const char* TypeName(const NUVUnicodeString&) {
  return "text(s)";
}

// Owns the handles given out by Open; the mutex guards the map, while each store has a mutex of
// its own.
struct Handles {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<NUVSettingRepository>> byId;
};
Handles& handles() {
  static Handles* h = new Handles();  // never destroyed: callers may hold pointers until exit
  return *h;
}

// The path serves as the store's id, so a read-only and a writable handle for one file share the
// same store. Without a folder the store lives in memory, and its id is built from kind and name,
// such as "user in memory:Main", because the empty path could not tell two names apart.
std::shared_ptr<Store> StoreFor(const std::string& folder, const std::string& name,
                                const char* kind) {
  std::string path = folder.empty() ? std::string() : folder + "/" + name + kExtension;
  std::string id = path.empty() ? std::string(kind) + " in memory:" + name : path;
  return nuv_keyfile::GetStore(id, path, "settings file", Header(name), nuv_keyfile::Syntax::kToml);
}

}  // namespace

NUVSettingRepository::NUVSettingRepository(std::string name, std::shared_ptr<Store> user,
                                           std::shared_ptr<Store> system, bool readOnly)
    : system_(std::move(system)),
      name_(std::move(name)),
      user_(std::move(user)),
      readOnly_(readOnly) {}

NUVSettingRepository::~NUVSettingRepository() = default;

NUVSettingRepository* NUVSettingRepository::Open(const char* name, int readOnly, int create,
                                                 bool withSystem) {
  // The name becomes part of a file path, so it is checked before any store is made.
  if (!name || !nuv_keyfile::IsValidName(name)) return nullptr;
  std::shared_ptr<Store> user = StoreFor(NUVGetUserSettingsFolder().str(), name, "user");
  std::shared_ptr<Store> system;
  if (withSystem) {
    std::string folder = NUVGetSystemSettingsFolder().str();
    if (!folder.empty()) system = StoreFor(folder, name, "system");
  }
  // Created() covers a repository that was opened with create but has no file yet: a later call
  // without create still finds it. A file in the system layer alone is enough too.
  bool exists = user->FileExists() || user->Created() || (system && system->FileExists());
  if (!exists) {
    if (!create) return nullptr;
    user->MarkCreated();
  }
  // Everything that makes handles differ goes into the id. The "sys|" prefix keeps the two classes
  // apart, on which the static_cast in NUVSysSettingRepository::GetRepository relies. The name is
  // needed since stores in memory have an empty path, and the last part separates read-only from
  // writable handles, as readOnly_ is set at construction.
  std::string id = std::string(withSystem ? "sys|" : "user|") + user->Path() + "|" +
                   (system ? system->Path() : std::string()) + "|" + name +
                   (readOnly ? "|ro" : "|rw");
  std::lock_guard lock(handles().mutex);
  // For a new id, operator[] inserts an empty pointer, which is filled below while the lock is
  // still held, so two threads cannot create two handles for one id.
  auto& h = handles().byId[id];
  if (!h) {
    if (withSystem)
      h.reset(new NUVSysSettingRepository(name, user, system, readOnly != 0));
    else
      h.reset(new NUVSettingRepository(name, user, nullptr, readOnly != 0));
  }
  // The map keeps ownership: callers must not delete the handle, and opening the same id again
  // returns the same pointer.
  return h.get();
}

NUVSettingRepository* NUVSettingRepository::GetRepository(const char* name, int readOnly,
                                                          int create) {
  return Open(name, readOnly, create, false);
}

NUVSysSettingRepository* NUVSysSettingRepository::GetRepository(const char* name, int readOnly,
                                                                int create) {
  return static_cast<NUVSysSettingRepository*>(Open(name, readOnly, create, true));
}

// The pointer refers to the store's constant path, which lives as long as the store; it is an
// empty string for a store in memory.
const char* NUVSettingRepository::GetPath() const {
  return user_->Path().c_str();
}

const char* NUVSysSettingRepository::GetSystemPath() const {
  return system_ ? system_->Path().c_str() : "";
}

// Looks at the user layer only; a damaged system file is not reported here.
int NUVSettingRepository::IsDamaged() const {
  return user_->Damaged() ? 1 : 0;
}

// Tells only that a layer has the key. Type and count are not checked, so ReadSetting can still
// return -1 for it.
int NUVSettingRepository::HasSetting(const char* key) const {
  if (!key) return 0;
  if (user_->Find(key)) return 1;
  return system_ && system_->Find(key) ? 1 : 0;
}

template <class T>
bool NUVSettingRepository::ReadItems(const char* key, std::vector<T>& out, int count) const {
  if (!key || !nuv_keyfile::IsValidKey(key)) return false;
  // The first layer whose value fits wins as a whole; items of the two layers are never mixed.
  for (Store* layer : {user_.get(), system_.get()}) {
    if (!layer) continue;
    auto items = layer->Find(key);
    // A count of 0 accepts any number of items. With a fixed count, say 3, a user value of 4 items
    // is passed over without a message and the system layer is tried.
    if (!items || (count > 0 && items->size() != size_t(count))) continue;
    std::vector<T> v(items->size());
    bool ok = true;
    for (size_t i = 0; ok && i < items->size(); ++i) ok = ParseItem((*items)[i], v[i]);
    // out is assigned only after each item has parsed, so a failed read leaves the caller's data
    // untouched.
    if (ok) {
      out = std::move(v);
      return true;
    }
    // Reached when an item has the wrong type. The loop goes on afterwards, so an unreadable user
    // value falls back to the system value.
    nuv_keyfile::ReportOnce(layer->Where(key) + ": " + key + " does not read as " +
                            std::to_string(count > 0 ? count : int(items->size())) + " " +
                            TypeName(T()) + "; the value is ignored");
  }
  return false;
}

// Needs exactly count items, not at most count; returns count on success and -1 otherwise, with
// values unchanged.
template <class T>
int NUVSettingRepository::ReadArray(const char* key, T* values, int count) const {
  std::vector<T> v;
  if (!values || count <= 0 || !ReadItems(key, v, count)) return -1;
  for (int i = 0; i < count; ++i) values[i] = v[size_t(i)];
  return count;
}

// Returns the new size, so 0 stands for a key with an empty array and -1 for no usable value. The
// list is cleared only once the read has succeeded.
template <class T, class L>
int NUVSettingRepository::ReadList(const char* key, L& values) const {
  std::vector<T> v;
  if (!ReadItems(key, v, 0)) return -1;
  values.RemoveAll();
  for (const T& x : v) values.Append(x);
  return values.Size();
}

int NUVSettingRepository::ReadSetting(const char* key, int* values, int count) const {
  return ReadArray(key, values, count);
}
int NUVSettingRepository::ReadSetting(const char* key, unsigned int* values, int count) const {
  return ReadArray(key, values, count);
}
int NUVSettingRepository::ReadSetting(const char* key, double* values, int count) const {
  return ReadArray(key, values, count);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVString* values, int count) const {
  return ReadArray(key, values, count);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVUnicodeString* values, int count) const {
  return ReadArray(key, values, count);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVListVal<int>& values) const {
  return ReadList<int>(key, values);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVListVal<unsigned int>& values) const {
  return ReadList<unsigned int>(key, values);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVListVal<double>& values) const {
  return ReadList<double>(key, values);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVListValNUVString& values) const {
  return ReadList<NUVString>(key, values);
}
int NUVSettingRepository::ReadSetting(const char* key, NUVListValNUVUnicodeString& values) const {
  return ReadList<NUVUnicodeString>(key, values);
}

template <class T>
HRESULT NUVSettingRepository::WriteItems(const char* key, const T* values, int count,
                                         int deferSave) {
  // A null pointer is allowed only with count 0, which is how an empty list can arrive.
  if (!key || !nuv_keyfile::IsValidKey(key) || count < 0 || (count > 0 && !values))
    return E_INVALIDARG;
  if (readOnly_) {
    nuv_keyfile::ReportOnce("settings \"" + name_ + "\" were opened read-only; \"" + key +
                            "\" is not written");
    return E_FAIL;
  }
  std::vector<Item> items;
  items.reserve(size_t(count));
  for (int i = 0; i < count; ++i) items.push_back(MakeItem(values[i]));
  // Checked before the store is touched, so a text that is not UTF-8 leaves the old value in
  // force, both in memory and on disk.
  for (const Item& it : items)
    if (it.quoted && !nuv_keyfile::IsUtf8(it.text)) {
      nuv_keyfile::Report("settings \"" + name_ + "\": \"" + key +
                          "\" not saved: a settings file holds UTF-8 text only");
      return E_INVALIDARG;
    }
  std::string error;
  // Only the user store is written. With deferSave 0 the file is rewritten within this call;
  // otherwise the change stays pending in the store, where reads already see it.
  if (!user_->Set(key, &items, deferSave == 0, error)) {
    nuv_keyfile::Report("settings \"" + name_ + "\": \"" + key + "\" not saved: " + error);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT NUVSettingRepository::WriteSetting(const char* key, const int* values, int count,
                                           int deferSave) {
  return WriteItems(key, values, count, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const unsigned int* values, int count,
                                           int deferSave) {
  return WriteItems(key, values, count, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const double* values, int count,
                                           int deferSave) {
  return WriteItems(key, values, count, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVString* values, int count,
                                           int deferSave) {
  return WriteItems(key, values, count, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVUnicodeString* values,
                                           int count, int deferSave) {
  return WriteItems(key, values, count, deferSave);
}
// A single value is written as an array of one item, so the checks in WriteItems apply to it as
// well.
HRESULT NUVSettingRepository::WriteSetting(const char* key, int value, int deferSave) {
  return WriteItems(key, &value, 1, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, unsigned int value, int deferSave) {
  return WriteItems(key, &value, 1, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, double value, int deferSave) {
  return WriteItems(key, &value, 1, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVString& value, int deferSave) {
  return WriteItems(key, &value, 1, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const char* value, int deferSave) {
  NUVString s(value);
  return WriteItems(key, &s, 1, deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVListVal<int>& values,
                                           int deferSave) {
  return WriteItems(key, values.Values().data(), values.Size(), deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVListVal<unsigned int>& values,
                                           int deferSave) {
  return WriteItems(key, values.Values().data(), values.Size(), deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVListVal<double>& values,
                                           int deferSave) {
  return WriteItems(key, values.Values().data(), values.Size(), deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key, const NUVListValNUVString& values,
                                           int deferSave) {
  return WriteItems(key, values.Values().data(), values.Size(), deferSave);
}
HRESULT NUVSettingRepository::WriteSetting(const char* key,
                                           const NUVListValNUVUnicodeString& values,
                                           int deferSave) {
  return WriteItems(key, values.Values().data(), values.Size(), deferSave);
}

// Removes the key from the user layer only. With a system layer that has the key, the next read
// returns the system value, so removing acts as a return to the default.
HRESULT NUVSettingRepository::RemoveSetting(const char* key, int deferSave) {
  if (!key || !nuv_keyfile::IsValidKey(key)) return E_INVALIDARG;
  if (readOnly_) {
    nuv_keyfile::ReportOnce("settings \"" + name_ + "\" were opened read-only; \"" + key +
                            "\" is not removed");
    return E_FAIL;
  }
  std::string error;
  if (!user_->Set(key, nullptr, deferSave == 0, error)) {
    nuv_keyfile::Report("settings \"" + name_ + "\": \"" + key + "\" not removed: " + error);
    return E_FAIL;
  }
  return S_OK;
}

// Saves the store, not just this handle's changes: deferred writes made through another handle on
// the same path go to disk too.
HRESULT NUVSettingRepository::SaveRepository() {
  if (readOnly_) return E_FAIL;
  std::string error;
  if (!user_->Save(error)) {
    nuv_keyfile::Report("settings \"" + name_ + "\" not saved: " + error);
    return E_FAIL;
  }
  return S_OK;
}

// Forces both layers to be read again even if the files look unchanged.
void NUVSettingRepository::Reload() {
  user_->Refresh(true);
  if (system_) system_->Refresh(true);
}
