// Message catalogs: the user-visible texts of a class, selected by key.
//
// Catalog "Name" is the file <resources>/msg/Name.msg (resources folder: NUVGetResourcesFolder),
// in the settings file format (see NUVSettingRepository.h) with one quoted text per key:
//     ErreurPointSame = "The second point is the same as the first point."
//     SaveBoxTitle = "Save Section As"
// A line in error is reported once on stderr and skipped; the other messages stay usable. Dialogs
// take their controls' texts from the catalog named after the dialog's class under the keys
// "Title" (the window title) and "<ControlName>.Title" ("<ControlName>.ShortHelp" for a tooltip),
// nested controls with their parents' names joined by dots where the class uses that form
// ("ToolBar.Lock2DView.ShortHelp").
//
// Parameters: "/p1", "/p2", ... in a text stand for the first, second, ... parameter given when
// the message is built ("/p" followed by all the digits that come after it). A "/pN" whose
// parameter was not given stays as it is, so that a missing parameter shows.
//
// Fallback: a missing catalog or key never fails the caller: the message is "[Name.Key]", followed,
// when parameters were given, by "(p1, p2, ...)"; the first miss of each catalog and each key is
// reported on stderr. A file edited on disk is read again at the next message.
#pragma once

#include <memory>
#include <string>

#include "NUVList.h"
#include "NUVString.h"

namespace nuv_keyfile {
class Store;
}

class NUVMsgCatalog {
 public:
  NUVMsgCatalog();
  explicit NUVMsgCatalog(const char* name);
  ~NUVMsgCatalog();
  NUVMsgCatalog(const NUVMsgCatalog&);
  NUVMsgCatalog& operator=(const NUVMsgCatalog&);

  // Selects the catalog called name. 1 when its file exists, 0 otherwise (messages then give the
  // fallback).
  int LoadMsgCatalog(const char* name);
  const char* GetName() const { return name_.c_str(); }
  int IsLoaded() const;
  int HasMsg(const char* key) const;

  // The message of key with its parameters substituted (see above).
  NUVUnicodeString GetCatalogMsg(const char* key) const;
  NUVUnicodeString GetCatalogMsg(const char* key, const NUVListValNUVUnicodeString& params) const;
  NUVUnicodeString GetCatalogMsg(const char* key, int paramCount,
                                 const NUVUnicodeString* params) const;

  // The catalog's file (it may not exist); empty without a resources folder.
  static NUVString GetCatalogPath(const char* name);

 private:
  std::string name_;
  std::shared_ptr<nuv_keyfile::Store> store_;
};

class NUVMsg {
 public:
  // Loads the catalog and builds the message of key, as NUVMsgCatalog::GetCatalogMsg.
  static NUVUnicodeString BuildMessage(const char* catalog, const char* key);
  static NUVUnicodeString BuildMessage(const char* catalog, const char* key,
                                       const NUVListValNUVUnicodeString& params);
  static NUVUnicodeString BuildMessage(const char* catalog, const char* key, int paramCount,
                                       const NUVUnicodeString* params);
  // Replaces "/p1" ... "/pN" in text by params[0] ... params[N-1] (paramCount values).
  static NUVUnicodeString Substitute(const NUVUnicodeString& text, int paramCount,
                                     const NUVUnicodeString* params);
};
