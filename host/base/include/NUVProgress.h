// Progress of long work, reported to one process-wide sink that the runtime shows.
//
// Phases, in the order a section job meets them: "read", "weld" (or "transfer" and "mesh" for
// B-rep files), "structure", "cut", "fill", "pictures", "save". Fractions run from 0 to 1 within
// a phase. Reports may come from any thread; the sink is called under a lock, one report at a
// time. Without a sink a report costs one atomic load.
#pragma once

#include <functional>

// phase: one of the names above; detail: what the phase works on (a file name), may be null.
using NUVProgressSink = std::function<void(const char* phase, double fraction, const char* detail)>;

// Installs sink (an empty function removes it) and returns the one it replaces.
NUVProgressSink NUVSetProgressSink(NUVProgressSink sink);
void NUVReportProgress(const char* phase, double fraction, const char* detail = nullptr);
