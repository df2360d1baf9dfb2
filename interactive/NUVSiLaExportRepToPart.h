// A 3D representation of a section result into a part: one set; per line representation one
// wire feature whose wires lie on curves fitted through its polylines; per point
// representation one 3D point.
#pragma once

#include "NUVTypes.h"

class NUVDocument;
class NUV3DBagRep;

// Creates "SectionResult<counter>.NUVPart" when document is null (handed back). E_FAIL without
// a part or when nothing could be exported (a document made here is then removed, document
// null again).
HRESULT ExportResultToPart(NUV3DBagRep* representation, int counter, NUVDocument*& document);
