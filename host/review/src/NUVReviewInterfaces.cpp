/*
 * Implements the review's small interfaces and sends a global warning to the listeners of a
 * document. The send gathers listeners from the document's containers, then calls them in a second
 * pass with one shared warning object.
 */
#include "NUVIPLVCopyData.h"
#include "NUVIZEBSnap.h"
#include "NUVIZEBViewModel.h"

NUVImplementInterface(NUVIZEBViewModel, NUVBaseUnknown);
NUVImplementInterface(NUVIPLVCopyData, NUVBaseUnknown);
NUVImplementInterface(NUVIZEBSnap, NUVBaseUnknown);

#include "NUVIZEBSelectMove3D.h"
NUVImplementInterface(NUVIZEBSelectMove3D, NUVBaseUnknown);

#include "NUVDocument.h"
#include "NUVIMmiGlobalListener.h"
NUVImplementInterface(NUVIMmiGlobalListener, NUVBaseUnknown);
NUVImplementHostClass(NUVMmrWarning, NUVBaseUnknown);
NUVImplementHostClass(NUVMmiGlobalListenerAdapter, NUVBaseUnknown);

int NUVMmiSendGlobalEvent(NUVDocument* document, int warningType) {
  if (!document) return 0;
  // Held here until the last listener has run; a listener that wants the warning for longer must
  // take its own reference.
  NUVVar<NUVMmrWarning> warning = NUVVar<NUVMmrWarning>::Adopt(new NUVMmrWarning(warningType));
  // Listeners are collected first: one may change the document while it hears the warning.
  NUVListValNUVBaseUnknown_var containers, listeners;
  document->ListContainers(containers);
  for (const auto& c : containers)
    if (NUVIContainer_var container{c.get()}) {
      NUVListValNUVBaseUnknown_var members;
      container->ListMembers(members, "NUVIMmiGlobalListener");
      for (const auto& m : members) listeners.Append(m);
    }
  int heard = 0;
  for (const auto& m : listeners)
    if (NUVIMmiGlobalListener_var listener{m.get()}) {
      // The result is not looked at: a listener that returns an error still counts as having heard
      // the warning, and the next ones are still called.
      listener->OnGlobalEvent(warning.get());
      ++heard;
    }
  return heard;
}
