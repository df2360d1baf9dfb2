// Host types that the module's shared interfaces name. They are declared here so that the
// interfaces do not pull in the host layers behind them; whoever calls through them includes the
// host header of the type it uses.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

class NUVISpecObject;
class NUVISiList;
class NUVISiAxis;
class NUVISiInterference;
class NUVISiSectionPlane;
class NUVISiSectionResult;

using NUVISpecObject_var = NUVVar<NUVISpecObject>;
using NUVISiList_var = NUVVar<NUVISiList>;
using NUVISiAxis_var = NUVVar<NUVISiAxis>;
using NUVISiInterference_var = NUVVar<NUVISiInterference>;
using NUVISiSectionPlane_var = NUVVar<NUVISiSectionPlane>;
using NUVISiSectionResult_var = NUVVar<NUVISiSectionResult>;
using NUVListValNUVISpecObject_var = NUVListVal<NUVISpecObject_var>;

class NUVRep;
class NUVRepPath;
class NUVViewer;
class NUVDocument;
class NUVCommand;
class NUVSiLaSectionEditor;
class NUVSiLaSectionViewer;
