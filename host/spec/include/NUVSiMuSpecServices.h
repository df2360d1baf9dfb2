// Container look-up, naming, clipboard test, native formats and link persistence.
#pragma once

#include "NUVIContainer.h"
#include "NUVString.h"

class NUVDocument;

// The first container of late type containerType in document that answers the interface called
// interfaceName (null or "" for no such condition). When there is none and create is non-zero,
// a container of that type is created (named after its type, its NUVInit run); when it does not
// answer the interface either, it is removed again. Null when there is none to be had; an
// interface name that no library registered is never answered.
NUVIContainer_var NUVSiMuFindContainers(NUVDocument* document, const char* interfaceName,
                                        const char* containerType, int create);
// The document's start-up container ("NUVStartUpCont"), created when create is non-zero.
NUVIContainer_var NUVSiMuFindStartUpCont(NUVDocument* document, int create, int flag = 0);
// out := the container of late type containerType of the document of applicativeContainer (any
// object of a document), created when missing and create is non-zero. S_OK; E_FAIL with out
// null when there is no document or no container.
HRESULT NUVSiMuFindElseCreateContainer(NUVIContainer_var& out, NUVBaseUnknown* applicativeContainer,
                                       const char* containerType, int create);
// Names feature automatically when it has no name: "<base>.<n>", base being the automatic-name
// base of its start-up (its late type otherwise) and n the smallest number from 1 that no other
// member of its container uses. father is the object the naming is relative to (may be null).
HRESULT NUVSiMuManageAutoNaming(NUVBaseUnknown* feature, NUVBaseUnknown* father);
// 1 when container lives in a clipboard document (NUVDocument::SetClipSource), else 0.
int NUVSpecIsClipSource(NUVBaseUnknown* container);
// Binds a native format name to the document whose objects are being initialised (outside an
// initialisation: to every document opened later). No creation function is used.
HRESULT SpecBindNativeFormat(const char* format, void* creationFunction = nullptr);
// Every link of every open document that holds object loses it (for objects that are no
// features and leave their document).
void NUVSpecRemoveFromLinks(NUVBaseUnknown* object);

// Objects that are no features keep their links across save and load when they answer this
// interface and a resolver is registered for their domain.
NUVDeclareIID(NUVISpecLinkTarget, "3ab60e9b-8ec2-45e6-a9f5-7abdaed15c2a");
class NUVISpecLinkTarget : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISpecLinkTarget) public : virtual NUVString GetLinkDomain() = 0;
  virtual NUVString GetLinkIdentifier() = 0;
};
NUVDeclareVar(NUVISpecLinkTarget);
// Finds the object of identifier in document (a new reference, or null).
using NUVSpecLinkResolver = NUVBaseUnknown* (*)(NUVDocument* document, const char* identifier);
void NUVSpecRegisterLinkResolver(const char* domain, NUVSpecLinkResolver resolver);
