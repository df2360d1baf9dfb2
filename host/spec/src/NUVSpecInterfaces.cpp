// Meta classes of the feature modeler's interfaces, entered in the dictionary at load.
#include "LifeCycleObject.h"
#include "NUVIContainer.h"
#include "NUVICreateInstance.h"
#include "NUVIDocRoots.h"
#include "NUVILinkableObject.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecEvents.h"
#include "NUVISpecObject.h"
#include "NUVInit.h"
#include "NUVSiMuSpecServices.h"

// Ten separate entries; the growing indentation is no nesting. Each interface has NUVBaseUnknown
// as its parent, so none is declared as derived from another. Lookups by name, as in
// NUVSiMuFindContainers and ListMembersHere, go through NUVFindInterface and give up when it
// returns no meta class for the name.
NUVImplementInterface(NUVISpecAttrAccess, NUVBaseUnknown)
    NUVImplementInterface(NUVISpecObject, NUVBaseUnknown)
        NUVImplementInterface(NUVIContainer, NUVBaseUnknown)
            NUVImplementInterface(NUVILinkableObject, NUVBaseUnknown)
                NUVImplementInterface(NUVIDocRoots, NUVBaseUnknown)
                    NUVImplementInterface(NUVISpecEvents, NUVBaseUnknown)
                        NUVImplementInterface(NUVInit, NUVBaseUnknown)
                            NUVImplementInterface(LifeCycleObject, NUVBaseUnknown)
                                NUVImplementInterface(NUVICreateInstance, NUVBaseUnknown)
                                    NUVImplementInterface(NUVISpecLinkTarget, NUVBaseUnknown)
