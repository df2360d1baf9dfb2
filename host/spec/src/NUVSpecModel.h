// Process-wide state of the feature modeler (private).
#pragma once

#include <functional>
#include <string>
#include <vector>

class NUVDocument;
class NUVSpecObjectImpl;

// The open documents, in opening order (each holds one reference of the list).
std::vector<NUVDocument*>& NUVSpecOpenDocuments();
// Every object of document below its compound container (the compound itself included),
// containers before their members.
void NUVSpecForEachObject(NUVDocument* document, const std::function<void(NUVSpecObjectImpl*)>& fn);
// The document whose objects are being initialised now, null when none.
NUVDocument*& NUVSpecInitialisingDocument();
// The object of identifier in document through the resolver of domain (a new reference), null
// when there is no resolver or no such object.
class NUVBaseUnknown;
NUVBaseUnknown* NUVSpecResolveLink(const char* domain, NUVDocument* document,
                                   const char* identifier);
// Native formats bound outside any document initialisation (given to later documents).
std::vector<std::string>& NUVSpecGlobalNativeFormats();
