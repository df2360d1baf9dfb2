// The product list view of a review document: its compound (the object that stands for the
// document's product structure in the review) and the manager that announces changes of it.
//
// Every document answers NUVIPLVManager. Its compound is a NUVPLVCompound (IsAKindOf
// "NUVPLVCompound"), a container of the document's containers; the compound publishes the
// manager's notification whenever NUVPLVServices::NotifyCompoundChanged is called for the
// document (products loaded, shown or hidden, the structure changed).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVIContainer.h"

class NUVDocument;

NUVDeclareIID(NUVIPLVManager, "a3e91c5d-0f27-4b68-9d14-7c5b2e8f0a63");
class NUVIPLVManager : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIPLVManager)
  // clang-format on
 public:
  // The object that publishes the notification (the compound; no reference added).
  virtual NUVBaseUnknown* GetNotificationPublisher() = 0;
  virtual const char* GetNotificationName() = 0;
  // The compound as a container.
  virtual NUVIContainer_var GetContainer() = 0;
};
NUVDeclareVar(NUVIPLVManager);

class NUVPLVServices {
 public:
  // The compound of the document of object (through NUVILinkableObject): S_OK, or E_FAIL
  // (out null) without document or manager.
  static HRESULT GetPLV(NUVBaseUnknown* object, NUVIContainer_var& out);
  // Announces a change of the document's compound to its subscribers.
  static void NotifyCompoundChanged(NUVDocument* document);
};
