// Global listeners: objects of a document that hear the host's warnings about product changes
// (the warning type 2 says that a product of the document changed, as when it moved).
#pragma once

#include "NUVBaseUnknown.h"

class NUVDocument;

class NUVMmrWarning : public NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVMmrWarning(int type) : type_(type) {}
  int GetWarningType() const { return type_; }

 protected:
  ~NUVMmrWarning() override = default;

 private:
  int type_;
};

NUVDeclareIID(NUVIMmiGlobalListener, "23a0bbad-7d16-4505-8a8b-ef72ca0bd546");
class NUVIMmiGlobalListener : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIMmiGlobalListener)
  // clang-format on
 public:
  // event may be null.
  virtual HRESULT OnGlobalEvent(NUVMmrWarning* event) = 0;
};
NUVDeclareVar(NUVIMmiGlobalListener);

// Base of the listener extensions: hears and does nothing.
class NUVMmiGlobalListenerAdapter : public NUVIMmiGlobalListener {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  HRESULT OnGlobalEvent(NUVMmrWarning*) override { return S_OK; }

 protected:
  ~NUVMmiGlobalListenerAdapter() override = default;
};

// Sends a warning of that type to every feature of document (in its containers) that answers
// NUVIMmiGlobalListener; returns how many heard it. Nothing for a null document.
int NUVMmiSendGlobalEvent(NUVDocument* document, int warningType);
