// Section results into a new drawing: one view per result on the active sheet, the result's
// contours as coloured 2D polylines in its plane's frame, scaled down by a whole factor to fit
// the sheet and centred on it.
#pragma once

#include "NUVOrvSectionLists.h"

class NUVDocument;

// The new "Section<counter>.NUVDrawing", or null when no result drew anything (no empty
// drawing is handed on as if it were the section).
NUVDocument* ExportResultsToDrawing(NUVListValNUVISiSectionResult_var results, int counter);
