// The journal's clash line: the clash of two products computed and its result shown in its own
// review window, as a user's clash computation ends.
#pragma once

#include <string>

#include "NUVISpecObject.h"

class NUVBaseUnknown;
class NUVDocument;
class NUVFrmEditor;

// Computes the clash of first with second (their distance when they do not meet), keeps what it
// found as an interference of its result and opens a review window, named after the result,
// that shows the interference. result: the clash (or distance) result. 0 done; 1 the
// computation failed (why says so).
int NUVRunJournalClash(NUVDocument* doc, NUVFrmEditor* editor, NUVBaseUnknown* first,
                       NUVBaseUnknown* second, NUVISpecObject_var& result, std::string& why);
