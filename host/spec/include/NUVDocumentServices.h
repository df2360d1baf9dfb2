// Opening, saving and closing documents.
//
// The native format is an XML file of the host's own, written atomically (a temporary file in
// the same folder, flushed and synced, then renamed over the target). Loading gives the same
// containers, features, attributes and links, every number bit for bit. A file that cannot be
// read, is damaged or truncated, gives E_FAIL with a message in GetLastError, and no document.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"
#include "NUVTypes.h"

class NUVDocument;

// Check of one feature of a document being opened, registered for its late type: 0 when it is
// sound; 1 when it repaired a value that has a safe default (message says what, as a warning);
// 2 when the document must be refused (message says why). A document is outside input even
// when its integrity sum matches.
using NUVDocumentLoadCheck = int (*)(NUVBaseUnknown* feature, NUVString& message);

// Writer of a foreign format: writes document to path; on failure E_FAIL and a message in error.
using NUVDocumentFormatWriter = HRESULT (*)(NUVDocument* document, const char* path,
                                            NUVString& error);

// Called with a document about to be closed by Remove (a modeler drops what it keeps for it).
using NUVDocumentRemoveHook = void (*)(NUVDocument* document);

// Called with a document about to be written in the native format, so that state kept only in
// memory can be put into the document first.
using NUVDocumentSaveHook = void (*)(NUVDocument* document);

class NUVDocumentServices {
 public:
  // format null, "", "nuvdoc" or the document's own type ("NUVPart") writes the native format
  // and makes path the document's storage; any other format goes to the writer registered for
  // it (E_FAIL when there is none). S_FALSE: saved, but some links to objects without a
  // persistent identity were left out (GetLastError names how many). The flag is accepted for
  // callers that pass one and has no effect.
  static HRESULT SaveAs(NUVDocument* document, const char* path, const char* format = nullptr,
                        int flag = 1);
  // Saves to the storage path (E_FAIL when the document has none).
  static HRESULT Save(NUVDocument* document);
  // Loads a native file as a new open document; document is null on failure. Every feature
  // must be of a start-up its catalog declares, and passes the checks registered for its late
  // type before any initialisation runs: a refusal gives E_FAIL and no document; repairs give
  // S_FALSE with the warnings in GetLastError.
  static HRESULT Open(const char* path, NUVDocument*& document);
  // Registers the load check of a late type (replacing any); null unregisters it.
  static void RegisterLoadCheck(const char* lateType, NUVDocumentLoadCheck check);
  // A new open document (as NUVDocument::Create).
  static HRESULT New(const char* type, NUVDocument*& document);
  // Closes document: its features leave every link that held them (in every open document), its
  // containers and features are released, and it leaves the list of open documents.
  static HRESULT Remove(NUVDocument* document, int flag = 1);
  static void ListOpenDocuments(NUVListPtr<NUVDocument>& out);
  static void AddRemoveHook(NUVDocumentRemoveHook hook);
  // Removing a remove hook that is not there does nothing.
  static void RemoveRemoveHook(NUVDocumentRemoveHook hook);
  // Save hooks run in the order added; removing one that is not there does nothing.
  static void AddSaveHook(NUVDocumentSaveHook hook);
  static void RemoveSaveHook(NUVDocumentSaveHook hook);
  // Registers the writer of a foreign format (or of a document type, which it then owns) ("stp",
  // "dxf"); a null writer unregisters it.
  static void RegisterFormat(const char* format, NUVDocumentFormatWriter writer);
  // Message of the last failed (or S_FALSE) call of this class, until ClearLastError.
  static NUVString GetLastError();
  static void ClearLastError();
  // Destroys the extensions of every object of every open document (before the code behind
  // them is unloaded).
  static void DropAllExtensions();
};
