/*
 * Keeps, per document, the list of declared objects with their links, and calls the right ones
 * when a product changes or a transaction is reported. Objects are held through handles that can
 * tell whether their object still lives, and Purge removes dead entries before lookups and
 * notifications. A notification first collects the serials of the declarations concerned, then
 * CallListeners finds each again just before its call, because a listener may change the list
 * while it runs.
 */
#include <algorithm>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVIZEBController.h"

NUVImplementInterface(NUVIZEBController, NUVBaseUnknown);
NUVImplementInterface(NUVIZEBListener, NUVBaseUnknown);

namespace {
// The controller of one document: an extension of the document, made on its first query.
class NUVZEBController : public NUVIZEBController, public NUVEventSubscriber {
  NUVDeclareClass
 public:
  HRESULT DeclareObject(NUVBaseUnknown* object, NUVBaseUnknown* related, int flags) override;
  int IsDeclared(NUVBaseUnknown* object) override { return Find(object) ? 1 : 0; }
  int GetDeclarationFlags(NUVBaseUnknown* object) override;
  int GetDeclaredCount() override;
  int GetLinkCount(NUVBaseUnknown* object) override;
  int GetLinkFlags(NUVBaseUnknown* object, NUVBaseUnknown* related) override;
  int NotifyChange(NUVBaseUnknown* changed, int flags) override;
  int NotifyTransaction(const NUVListValNUVString& names) override;

 protected:
  ~NUVZEBController() override;

 private:
  // A reference that does not keep its object alive when the object can tell its death (it is an
  // event publisher: the watch subscription dies with it); other objects are held counted.
  struct Handle {
    // The object's GetImpl pointer, so that different interface pointers to one object compare
    // equal. Null marks an entry that Purge will erase.
    NUVBaseUnknown* impl = nullptr;
    NUVCallback watch = 0;
    NUVBaseUnknown_var strong;
    // The watch is tested before impl is used, since impl may point to an object that is gone.
    bool Alive() const { return impl && (strong || (watch && NUVIsCallbackAlive(watch))); }
  };
  struct Link {
    Handle related;
    int flags;
  };
  struct Declaration {
    // Names the declaration while the vector grows or shrinks, when pointers and indexes into it
    // may stop being valid. Serials are not reused.
    long long serial;
    Handle object;
    int flags;
    std::vector<Link> links;
  };

  Handle MakeHandle(NUVBaseUnknown* object);
  // The subscription is removed before the handle is reset, as its id would otherwise be lost and
  // the watch would stay on the object.
  static void Drop(Handle& h) {
    if (h.watch) ::RemoveCallback(h.watch);
    h = Handle();
  }
  void Purge();
  Declaration* Find(NUVBaseUnknown* object);
  Declaration* FindSerial(long long serial);
  void Withdraw(Declaration* d);
  template <class Call>
  int CallListeners(const std::vector<long long>& serials, Call call);

  // In declaration order, which is also the calling order: new entries go to the end and erasing
  // keeps the order of the rest.
  std::vector<Declaration> declarations_;
  long long nextSerial_ = 1;
};

NUVImplementExtensionClass(NUVZEBController, DataExtension, NUVIZEBController, "NUVDocument")

    IUnknown* CreateNUVZEBController(NUVBaseUnknown* object, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(object, NUVZEBController::MetaObject(), IID_NUVIZEBController,
                             &NUVZEBController::CreateItself);
}
const bool nuv_controller_row = [] {
  NUVFillDictionary(NUVZEBController::MetaObject(), NUVIZEBController::MetaObject(),
                    &CreateNUVZEBController, nullptr, 1);
  return true;
}();

NUVZEBController::~NUVZEBController() {
  // Takes the watch subscriptions off objects that may outlive the controller.
  for (auto& d : declarations_) Withdraw(&d);
}

NUVZEBController::Handle NUVZEBController::MakeHandle(NUVBaseUnknown* object) {
  Handle h;
  h.impl = object->GetImpl();
  // The callback does nothing; what matters is that the subscription ends with its publisher. An
  // object that gives no subscription is held by a counted reference instead, and then stays alive
  // until its declaration or link is dropped.
  h.watch = AddCallback(
      h.impl, "NUVZEBControllerWatch",
      [](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback) {});
  if (!h.watch) h.strong = h.impl;
  return h;
}

// Empties the entry but leaves it in the vector, so the loops in Purge and the destructor can call
// it while iterating. Purge does the erasing.
void NUVZEBController::Withdraw(Declaration* d) {
  for (auto& l : d->links) Drop(l.related);
  d->links.clear();
  Drop(d->object);
}

// Marks dead entries first and erases them afterwards. Erasing moves elements, so a Declaration
// pointer obtained earlier must not be used after this call.
void NUVZEBController::Purge() {
  for (auto& d : declarations_) {
    if (!d.object.Alive()) {
      Withdraw(&d);
      continue;
    }
    for (auto& l : d.links)
      if (!l.related.Alive()) Drop(l.related);
    d.links.erase(std::remove_if(d.links.begin(), d.links.end(),
                                 [](const Link& l) { return !l.related.impl; }),
                  d.links.end());
  }
  declarations_.erase(std::remove_if(declarations_.begin(), declarations_.end(),
                                     [](const Declaration& d) { return !d.object.impl; }),
                      declarations_.end());
}

NUVZEBController::Declaration* NUVZEBController::Find(NUVBaseUnknown* object) {
  if (!object) return nullptr;
  // Dead entries must go before the comparison, because a new object may have been given the
  // address of a dead one and would pass for declared. The pointer returned holds until the next
  // purge or new declaration.
  Purge();
  NUVBaseUnknown* impl = object->GetImpl();
  for (auto& d : declarations_)
    if (d.object.impl == impl) return &d;
  return nullptr;
}

// Does not purge, so an entry may still be present though its object has died; hence the test of
// Alive.
NUVZEBController::Declaration* NUVZEBController::FindSerial(long long serial) {
  for (auto& d : declarations_)
    if (d.serial == serial && d.object.Alive()) return &d;
  return nullptr;
}

HRESULT NUVZEBController::DeclareObject(NUVBaseUnknown* object, NUVBaseUnknown* related,
                                        int flags) {
  if (!object || (related && related->GetImpl() == object->GetImpl())) return E_INVALIDARG;
  Declaration* d = Find(object);
  // One bit is enough, whatever the others are: 0x18000 withdraws too. The related object is then
  // ignored, the whole declaration ends, and withdrawing an undeclared object still gives S_OK.
  if (flags & NUVZEBWithdraw) {
    if (d) {
      Withdraw(d);
      Purge();
    }
    return S_OK;
  }
  if (!d) {
    // When the first call already names a related object, flags belong to the link and the
    // declaration's own word starts at 0. With flags 0x8000, GetDeclarationFlags then gives 0 and
    // GetLinkFlags 0x8000.
    declarations_.push_back({nextSerial_++, MakeHandle(object), related ? 0 : flags, {}});
    d = &declarations_.back();
  }
  if (!related) {
    d->flags = flags;
    return S_OK;
  }
  NUVBaseUnknown* impl = related->GetImpl();
  for (auto& l : d->links)
    if (l.related.impl == impl) {
      l.flags = flags;
      return S_OK;
    }
  d->links.push_back({MakeHandle(related), flags});
  return S_OK;
}

int NUVZEBController::GetDeclarationFlags(NUVBaseUnknown* object) {
  Declaration* d = Find(object);
  return d ? d->flags : -1;
}

int NUVZEBController::GetDeclaredCount() {
  Purge();
  return static_cast<int>(declarations_.size());
}

int NUVZEBController::GetLinkCount(NUVBaseUnknown* object) {
  Declaration* d = Find(object);
  return d ? static_cast<int>(d->links.size()) : 0;
}

int NUVZEBController::GetLinkFlags(NUVBaseUnknown* object, NUVBaseUnknown* related) {
  Declaration* d = Find(object);
  if (!d || !related) return -1;
  for (const auto& l : d->links)
    if (l.related.impl == related->GetImpl()) return l.flags;
  return -1;
}

template <class Call>
int NUVZEBController::CallListeners(const std::vector<long long>& serials, Call call) {
  // The document (this extension's owner) stays alive while its listeners run.
  NUVBaseUnknown_var self(static_cast<NUVIZEBController*>(this));
  int called = 0;
  for (long long serial : serials) {
    // With serials 1, 2, 3, if the first listener withdraws 2 and declares a new object as 4, then
    // 1 and 3 are called and the result is 2. An object withdrawn and declared again gets a new
    // serial, so it is not called in this pass either.
    Declaration* d = FindSerial(serial);
    if (!d) continue;
    // The query result holds a reference during the call, so a listener may withdraw itself. After
    // the call d may be invalid and is not used again.
    NUVIZEBListener_var listener(d->object.impl);
    if (!listener) continue;
    call(listener.get());
    ++called;
  }
  return called;
}

int NUVZEBController::NotifyChange(NUVBaseUnknown* changed, int flags) {
  Purge();
  NUVBaseUnknown* impl = changed ? changed->GetImpl() : nullptr;
  std::vector<long long> serials;
  for (const auto& d : declarations_) {
    // If A is linked to P, B to Q and C to nothing, a change of P selects A and C, and a null
    // changed selects all three. Links to dead objects were purged above, so an object whose last
    // related object died counts as having none.
    bool hit = !impl || d.links.empty();
    for (const auto& l : d.links) hit = hit || l.related.impl == impl;
    if (hit) serials.push_back(d.serial);
  }
  return CallListeners(serials, [flags](NUVIZEBListener* l) { l->OnModification(flags); });
}

int NUVZEBController::NotifyTransaction(const NUVListValNUVString& names) {
  Purge();
  std::vector<long long> serials;
  for (const auto& d : declarations_) serials.push_back(d.serial);
  // Listeners take a pointer they can write through, so they get a copy and the caller's list
  // stays unchanged. The copy is shared: what one listener alters, the later ones see.
  NUVListValNUVString copy = names;
  return CallListeners(serials, [&copy](NUVIZEBListener* l) { l->OnTransaction(&copy); });
}

}  // namespace
