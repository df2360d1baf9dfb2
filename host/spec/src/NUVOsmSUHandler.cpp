/*
 * Builds a feature from its start-up declaration: the constructor stores three names, and
 * Instanciate looks the declaration up on each call, copies its attributes into a new object and
 * hands that to the container.
 */
#include "NUVOsmSUHandler.h"

#include "NUVDocument.h"
#include "NUVSpecCatalog.h"
#include "NUVSpecObjectImpl.h"

NUVOsmSUHandler::NUVOsmSUHandler(const char* startUp, const char* clientId, const char* catalog)
    : startUp_(startUp), clientId_(clientId), catalog_(catalog) {}

HRESULT NUVOsmSUHandler::Instanciate(NUVISpecObject_var& out, NUVBaseUnknown* container,
                                     const NUVUnicodeString& name) {
  out = nullptr;
  NUVSpecObjectImpl* owner = NUVSpecObjectImpl::From(container);
  NUVSpecContainerImpl* c = owner ? owner->AsContainer() : nullptr;
  if (!c || !c->GetDocument()) return E_FAIL;
  const NUVSpecCatalog* catalog = NUVSpecCatalog::Find(catalog_);
  const NUVSpecStartUpDecl* s = catalog ? catalog->FindStartUp(startUp_) : nullptr;
  if (!s) return E_FAIL;
  NUVVar<NUVSpecObjectImpl> f = NUVVar<NUVSpecObjectImpl>::Adopt(
      new NUVSpecObjectImpl(s->lateType, s->name, catalog->GetName()));
  for (const NUVSpecAttrDecl& d : s->attributes) {
    NUVSpecAttribute* a = f->AddAttribute(d.key);
    if (!a) return E_FAIL;
    a->ints = d.ints;
    a->doubles = d.doubles;
    a->strings = d.strings;
    // A scalar without a declared default starts unset.
    a->valuated = d.hasDefault;
  }
  f->SetClientId(clientId_);
  f->Rename(name);
  // Queried before adoption, so a feature that does not answer NUVISpecObject stays out of the
  // container and out stays null.
  NUVISpecObject_var spec(static_cast<NUVBaseUnknown*>(f.get()));
  if (!spec) return E_FAIL;
  c->Adopt(f.get());
  out = spec;
  return S_OK;
}
