/*
 * Opens, saves, creates and closes documents, and keeps the process-wide tables of save and remove
 * hooks, format writers and load checks. Calls return an HRESULT; a failure, or a success with a
 * remark (S_FALSE), leaves its text in the shared last error. SaveAs hands a foreign format to its
 * writer, otherwise it runs the save hooks, lets NUVDocumentStore produce the text and replaces
 * the file. Open takes the reverse path: the store builds the document, it joins the open list,
 * its content is checked, and only then are its objects initialised.
 */
#include "NUVDocumentServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVDocumentStore.h"
#include "NUVSpecCatalog.h"
#include "NUVSpecModel.h"
#include "NUVSpecObjectImpl.h"

namespace {

// Allocated once and not deleted, so the text can still be used while other static objects are
// being destroyed; the tables below follow the same pattern.
std::string& lastError() {
  static auto* e = new std::string();
  return *e;
}

std::vector<NUVDocumentSaveHook>& saveHooks() {
  static auto* h = new std::vector<NUVDocumentSaveHook>();
  return *h;
}

std::vector<NUVDocumentRemoveHook>& removeHooks() {
  static auto* h = new std::vector<NUVDocumentRemoveHook>();
  return *h;
}

std::map<std::string, NUVDocumentFormatWriter>& writers() {
  static auto* w = new std::map<std::string, NUVDocumentFormatWriter>();
  return *w;
}

// Returns E_FAIL so that a caller can leave with one expression. Success does not clear the text,
// so it means something only after a failure or S_FALSE.
HRESULT Fail(const std::string& message) {
  lastError() = message;
  return E_FAIL;
}

// Compares addresses only and does not dereference d, so null or a pointer that has left the list
// is refused without being touched.
bool IsOpen(NUVDocument* d) {
  auto& docs = NUVSpecOpenDocuments();
  return d && std::find(docs.begin(), docs.end(), d) != docs.end();
}

// 1 GiB, 1073741824 bytes. Open tests the size on disk against it before it reads the whole file
// into memory.
constexpr size_t kMaxDocumentBytes = size_t(1) << 30;

std::map<std::string, NUVDocumentLoadCheck>& loadChecks() {
  static auto* c = new std::map<std::string, NUVDocumentLoadCheck>();
  return *c;
}

std::string Describe(NUVSpecObjectImpl* o) {
  return "object " + std::to_string(o->Id()) + " (" + o->IsA() + " \"" + o->Name().str() + "\")";
}

// Runs the type and content checks over d's features; false with why when d is refused.
bool CheckContent(NUVDocument* d, std::string& why, std::vector<std::string>& warnings) {
  std::vector<NUVSpecObjectImpl*> features;
  NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) {
    if (!o->AsContainer()) features.push_back(o);
  });
  // Every feature must have a known type before the first load check runs: the start-up must exist
  // in the catalog and declare the same late type as the object.
  for (NUVSpecObjectImpl* o : features) {
    const NUVSpecCatalog* catalog = NUVSpecCatalog::Find(o->Catalog().c_str());
    const NUVSpecStartUpDecl* startUp =
        catalog ? catalog->FindStartUp(o->StartUp().c_str()) : nullptr;
    if (!startUp || startUp->lateType.str() != o->IsA()) {
      why = Describe(o) + ": unknown feature type (no start-up \"" + o->StartUp() +
            "\" of type \"" + o->IsA() + "\" in \"" + o->Catalog() + "\")";
      return false;
    }
  }
  for (NUVSpecObjectImpl* o : features) {
    auto it = loadChecks().find(o->IsA());
    if (it == loadChecks().end()) continue;
    NUVString message;
    // 0 or less accepts silently, 1 keeps the document with a warning, 2 or more refuses it and
    // ends the loop.
    const int verdict = it->second(static_cast<NUVBaseUnknown*>(o), message);
    if (verdict >= 2) {
      why = Describe(o) + ": " + message.str();
      return false;
    }
    if (verdict == 1) warnings.push_back(Describe(o) + ": " + message.str());
  }
  return true;
}

}  // namespace

HRESULT NUVDocumentServices::SaveAs(NUVDocument* document, const char* path, const char* format,
                                    int) {
  if (!IsOpen(document)) return Fail("no open document to save");
  if (!path || !*path) return Fail("no file name to save to");
  // A modeler that writes its own type (a part as "NUVPart") owns that format.
  const bool ownWriter =
      format && *format && std::strcmp(format, "nuvdoc") != 0 && writers().count(format) != 0;
  // Without a writer registered for it, the document's own type means the native format too. The
  // name "nuvdoc" stays native even if a writer is registered under it.
  const bool native = !ownWriter && (!format || !*format || std::strcmp(format, "nuvdoc") == 0 ||
                                     std::strcmp(format, document->GetType()) == 0);
  if (!native) {
    auto it = writers().find(format);
    if (it == writers().end())
      return Fail(std::string(path) + ": documents cannot be written as \"" + format + "\"");
    NUVString error;
    // This branch returns before the save hooks run and leaves the document's storage path as it
    // was.
    HRESULT hr = it->second(document, path, error);
    if (FAILED(hr))
      return Fail(error.IsEmpty() ? std::string(path) + ": not written" : error.str());
    return hr;
  }
  // The loop runs over a copy, so a hook may add or remove hooks. Hooks come before Write, so what
  // they change in the document reaches the file.
  for (NUVDocumentSaveHook hook : std::vector<NUVDocumentSaveHook>(saveHooks())) hook(document);
  int skipped = 0;
  std::string text = NUVDocumentStore::Write(document, skipped);
  std::string error;
  if (!NUVWriteFileAtomically(path, text, error)) return Fail(error);
  // Set only after the file is in place; a failed save keeps the former path.
  document->path_ = path;
  if (skipped) {
    lastError() = std::string(path) + ": " + std::to_string(skipped) +
                  " link(s) to objects without a persistent identity were not saved";
    return S_FALSE;
  }
  return S_OK;
}

HRESULT NUVDocumentServices::Save(NUVDocument* document) {
  if (!IsOpen(document)) return Fail("no open document to save");
  if (!*document->GetStoragePath()) return Fail("the document has never been saved");
  // Copied because SaveAs assigns the document's path while it still uses its argument.
  std::string path = document->GetStoragePath();
  return SaveAs(document, path.c_str());
}

HRESULT NUVDocumentServices::Open(const char* path, NUVDocument*& document) {
  document = nullptr;
  if (!path || !*path) return Fail("no file name to open");
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return Fail(std::string(path) + ": no such document file");
  if (size_t(st.st_size) > kMaxDocumentBytes)
    return Fail(std::string(path) + ": too large to be a document");
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  if (!in) return Fail(std::string(path) + ": cannot be read");
  std::string error;
  NUVDocument* d = NUVDocumentStore::Read(buf.str(), path, error);
  if (!d) return Fail(error);
  // The document must be in the open list before the checks, because Remove, used when they fail,
  // refuses one that is not listed.
  d->open_ = true;
  NUVSpecOpenDocuments().push_back(d);
  std::string why;
  std::vector<std::string> warnings;
  if (!CheckContent(d, why, warnings)) {
    // Closes first and reports second, so the text left behind is the reason for the refusal,
    // whatever the remove hooks did to it.
    Remove(d);
    return Fail(std::string(path) + ": damaged document (" + why + ")");
  }
  // Initialisation sees the whole document: containers first, each followed by its members.
  std::vector<NUVSpecObjectImpl*> all;
  NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) { all.push_back(o); });
  // Keeps the objects alive through the loop. An initialisation may take others out of the
  // document, and the GetDocument test then skips those.
  std::vector<NUVVar<NUVSpecObjectImpl>> hold(all.begin(), all.end());
  for (NUVSpecObjectImpl* o : all)
    if (o->GetDocument() == d) d->RunInit(o);
  document = d;
  if (warnings.empty()) return S_OK;
  std::string text = std::string(path) + ": repaired on load:";
  for (const auto& w : warnings) text += " " + w + ";";
  // Drops the last semicolon: two warnings a and b end as "repaired on load: a; b".
  text.pop_back();
  lastError() = text;
  return S_FALSE;
}

// One check per late type: a later one replaces the earlier, and null removes it.
void NUVDocumentServices::RegisterLoadCheck(const char* lateType, NUVDocumentLoadCheck check) {
  if (!lateType || !*lateType) return;
  if (check)
    loadChecks()[lateType] = check;
  else
    loadChecks().erase(lateType);
}

HRESULT NUVDocumentServices::New(const char* type, NUVDocument*& document) {
  document = NUVDocument::Create(type);
  return document ? S_OK : Fail("a document needs a type");
}

// Hooks see the document before it is closed. Afterwards the pointer is usable only by a caller
// that holds its own reference.
HRESULT NUVDocumentServices::Remove(NUVDocument* document, int) {
  if (!IsOpen(document)) return Fail("no open document to close");
  for (NUVDocumentRemoveHook hook : std::vector<NUVDocumentRemoveHook>(removeHooks()))
    hook(document);
  document->Close();
  document->Release();  // the reference of the open list
  return S_OK;
}

void NUVDocumentServices::ListOpenDocuments(NUVListPtr<NUVDocument>& out) {
  out.RemoveAll();
  for (NUVDocument* d : NUVSpecOpenDocuments()) out.Append(d);
}

void NUVDocumentServices::AddRemoveHook(NUVDocumentRemoveHook hook) {
  if (hook) removeHooks().push_back(hook);
}

// Erases every entry equal to hook. One that was added twice is called twice until then.
void NUVDocumentServices::RemoveRemoveHook(NUVDocumentRemoveHook hook) {
  auto& hooks = removeHooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

void NUVDocumentServices::AddSaveHook(NUVDocumentSaveHook hook) {
  if (hook) saveHooks().push_back(hook);
}

void NUVDocumentServices::RemoveSaveHook(NUVDocumentSaveHook hook) {
  auto& hooks = saveHooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

// A null writer unregisters the format. A writer registered under a document's own type takes
// precedence over the native format in SaveAs.
void NUVDocumentServices::RegisterFormat(const char* format, NUVDocumentFormatWriter writer) {
  if (!format || !*format) return;
  if (writer)
    writers()[format] = writer;
  else
    writers().erase(format);
}

NUVString NUVDocumentServices::GetLastError() {
  return NUVString(lastError());
}

void NUVDocumentServices::ClearLastError() {
  lastError().clear();
}

// Goes through the objects of a document before the document itself; the documents stay open.
void NUVDocumentServices::DropAllExtensions() {
  for (NUVDocument* d : NUVSpecOpenDocuments()) {
    NUVSpecForEachObject(d, [](NUVSpecObjectImpl* o) { o->DropExtensions(); });
    d->DropExtensions();
  }
}
