/*
 * Connects a section-plane container and its members to the events they depend on when the
 * container is initialised. Init links the container to its document's compound container, binds
 * the native formats, then passes planes to InitPlane and results to InitResult, which both rely
 * on ConnectEvents. It ends by starting an idle command shared by all containers through g_idle.
 * That command works once per subscription: OnIdle raises NUVOrvFirstIdleFlag and unsubscribes,
 * and a later Init can subscribe it again.
 */
#include "NUVSiLaSectionCont_Init.h"

#include <string_view>

#include "NUVApplication.h"
#include "NUVCommand.h"
#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVIModelEvents.h"
#include "NUVISiList.h"
#include "NUVISiMeasure.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuSpecServices.h"

using Keys = NUVKeySetNUVSiMuStUpDocument;

NUVOrvImplementClass(NUVSiLaSectionCont_Init, DataExtension, NUVBaseUnknown, "contsectionplane");
NUVOrvTIERow(NUVInit, NUVSiLaSectionCont_Init);

int NUVOrvFirstIdleFlag = 0;

namespace {

// The class only supplies a name; the work at idle time is in OnIdle, which is passed to
// Subscribe.
class NUVSiLaIdleCommand : public NUVCommand {
 public:
  NUVSiLaIdleCommand() : NUVCommand("NUVOrvPipoIsThereACstIdleCmd_section") {}

 protected:
  ~NUVSiLaIdleCommand() override = default;
};

// The one idle command of the process and the application it is subscribed to (compared with
// the main application before use: that application may have gone).
struct IdleState {
  NUVVar<NUVCommand> command;
  // Not owned and only compared, never dereferenced, because the application it points to may no
  // longer exist.
  NUVApplication* subscribedTo = nullptr;

  // The application is asked as well, so a subscription it has dropped itself doesn't count and
  // StartIdleCommand can renew it.
  bool Subscribed() const {
    NUVApplication* app = NUVApplication::MainApplication();
    return command && app && app == subscribedTo &&
           app->IsSubscribed(NUVApplication::IdleKind, command.get());
  }
  void Unsubscribe() {
    NUVApplication* app = NUVApplication::MainApplication();
    if (command && app && app == subscribedTo)
      app->RemoveSubscribe(NUVApplication::IdleKind, command.get());
    // Cleared even when the main application is another one or gone, since nothing is left to
    // remove there.
    subscribedTo = nullptr;
  }
  // The application holds the command while it is subscribed; the subscription must not outlive
  // the module that holds the callback.
  ~IdleState() {
    // This must come before the command is released: Unsubscribe needs the pointer and does
    // nothing once it is null.
    Unsubscribe();
    command = nullptr;
  }
};
IdleState g_idle;

void OnIdle(NUVCommand*, int, void*) {
  if (!g_idle.command) return;
  NUVOrvFirstIdleFlag = 1;
  g_idle.Unsubscribe();
}

void StartIdleCommand(NUVBaseUnknown* data) {
  NUVApplication* app = NUVApplication::MainApplication();
  // While a subscription is pending, further containers leave it and the flag as they are.
  if (!app || g_idle.Subscribed()) return;
  if (!g_idle.command) g_idle.command = NUVVar<NUVCommand>::Adopt(new NUVSiLaIdleCommand());
  // The flag is reset before subscribing, so a callback that follows can't have its 1 overwritten.
  // If Subscribe fails, the flag stays 0.
  NUVOrvFirstIdleFlag = 0;
  if (SUCCEEDED(app->Subscribe(NUVApplication::IdleKind, g_idle.command.get(), data, &OnIdle)))
    g_idle.subscribedTo = app;
}

// Connects the model events of parent (of object's father feature when parent is null) to object.
void ConnectEvents(NUVBaseUnknown* object, NUVBaseUnknown* parent) {
  if (!object) return;
  NUVIModelEvents_var events;
  if (!parent) {
    NUVISpecObject_var spec(object);
    if (!spec) return;
    NUVISpecObject_var father = spec->GetFather();
    // A feature without father yields null events and is left unconnected.
    events = NUVIModelEvents_var(father.get());
  } else {
    events = NUVIModelEvents_var(parent);
  }
  if (!events) return;
  NUVBaseUnknown_var base(object);
  TraceDBGConnect(events->GetImpl(), base.get());
  events->ConnectTo(base.get());
}

void InitPlane(NUVBaseUnknown* member) {
  ConnectEvents(member, nullptr);
  NUVISiSectionPlane_var plane(member);
  if (!plane) return;
  // A list of type 4 is left as it is; another type is made explicit and handed back to the plane,
  // provided it has the explicit interface.
  if (NUVISiList_var list = plane->GetList(); list && list->GetType() != 4) {
    NUVListValNUVBaseUnknown_var objects;
    list->GetListOfObjects(objects);
    if (NUVISiListExplicit_var explicitList{list.get()}) {
      explicitList->SetExplicit(1);
      plane->SetList(list, 0);
    }
  }
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
  // Products are subscribed after the list has been handed back, so the plane already holds its
  // explicit list. A plane without list gets here too.
  plane->SubscribeToProducts();
}

// Events are chained downwards: father to result, result to each linked object, and measure to
// each of its elements.
void InitResult(NUVBaseUnknown* member) {
  ConnectEvents(member, nullptr);
  NUVISpecAttrAccess_var a(member);
  if (!a) return;
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultList();
  const int n = a->GetListSize(key);
  // Links count from 1 while the measure elements below count from 0; three elements are visited
  // as 2, 1, 0. A link that fails or is empty is skipped without ending the loop.
  for (int k = 1; k <= n; ++k) {
    NUVBaseUnknown_var linked;
    if (FAILED(a->GetLink(key, linked, k)) || !linked) continue;
    ConnectEvents(linked.get(), member);
    if (std::string_view(linked->IsA()) != "MEASURE") continue;
    NUVISiMeasure_var measure(linked.get());
    if (!measure) continue;
    for (int i = measure->GetNbElements() - 1; i >= 0; --i)
      ConnectEvents(measure->GetElement(i).get(), linked.get());
  }
}

}  // namespace

NUVBaseUnknown* NUVSiLaSectionCont_Init::GetIdleCommand() {
  return g_idle.command.get();
}

void NUVSiLaSectionCont_Init::Init(int) {
  NUVBaseUnknown* container = GetImpl();
  // Keeps a reference on the container for as long as Init runs.
  NUVBaseUnknown_var hold(container);
  if (NUVDocument* document = nuv_orv::DocumentOf(container)) {
    NUVIModelEvents_var compound(document->GetCompoundContainer());
    if (compound) {
      TraceDBGConnect(compound->GetImpl(), container);
      compound->ConnectTo(container);
    }
  }
  for (const char* format :
       {"contsectionplane", "ZEBViewContainer", "marker2DContainer", "marker3DContainer"})
    SpecBindNativeFormat(format);

  if (NUVIContainer_var members{container}) {
    NUVListValNUVBaseUnknown_var list;
    members->ListMembers(list, "NUVISpecObject");
    for (const auto& m : list) {
      std::string_view type = m->IsA();
      if (type == "SECTIONPLANE")
        InitPlane(m.get());
      else if (type == "SECTION_RESULT")
        InitResult(m.get());
    }
  }
  // The pointer is handed over as callback data, but OnIdle ignores its parameters and works on
  // g_idle alone.
  StartIdleCommand(static_cast<NUVInit*>(this));
}
