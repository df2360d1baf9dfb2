// Features of the simulation framework and their start-up catalog "NUVSiMuStUpSim.feat"
// (registered when the library loads): lists ("NUVSiList", in the document's container
// "NUVSiListCont"), axis objects ("NUVSiAxis") and measures ("MEASURE"), both in "NUVSiSimCont".
#pragma once

#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISiMeasure.h"

class NUVDocument;

inline constexpr const char* NUVSiSimCatalogName = "NUVSiMuStUpSim.feat";

class NUVSiSimServices {
 public:
  // A new list of the document (as NUVISiListFactory::CreateList).
  static NUVISiList_var CreateList(NUVDocument* document, const NUVUnicodeString& name, int type,
                                   int rebuildNow = 1);
  // A new axis object of the document at axis; null when it cannot be made.
  static NUVISiAxis_var CreateAxis(NUVDocument* document, const NUVMathAxis& axis,
                                   const NUVUnicodeString& name = NUVUnicodeString());
  // A new measure of the document; null when it cannot be made.
  static NUVISiMeasure_var CreateMeasure(NUVDocument* document,
                                         const NUVUnicodeString& name = NUVUnicodeString());
};
