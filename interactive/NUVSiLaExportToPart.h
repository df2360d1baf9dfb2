// Section results into a part document: per result a set; per contour record a sketch on the
// cutting face that produced it, with the record's chained contours as 2D polylines and its
// point array as 3D points.
#pragma once

#include <vector>

#include "NUVOrvSectionLists.h"
#include "NUVTypes.h"

class NUVDocument;
class NUV3DBagRep;

// Creates "SectionResult<counter>.NUVPart" when document is null (handed back). E_FAIL when the
// document holds no part or nothing at all could be exported (a document made here is then
// removed and document is null again); S_OK otherwise.
HRESULT ExportResultsToOnePart(NUVListValNUVISiSectionResult_var results, int counter,
                               NUVDocument*& document);

// The points whose distance to their predecessor in the input exceeds 0.001 (the first always);
// empty with fewer than two points.
std::vector<double> RemoveConsecutiveDuplicates(const double* points, int n);
