/*
 * Copies the drawn geometry of a section into a part document. ListeLineRep flattens the
 * representation into a list; point representations become points, and the polylines of the others
 * go through FitContourWire and are gathered into one coloured wire feature per representation.
 * The count of points and wires made decides between success and failure.
 */
#include "NUVSiLaExportRepToPart.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVList.h"
#include "NUVPartModeler.h"
#include "NUVSiLaContourSplineFit.h"
#include "NUVSiLaSectionVisuServices.h"

// A null document makes the function create one, named with counter; otherwise the geometry is
// added to the document passed in. The variable created remembers which case applies, for the
// cleanup at the end.
HRESULT ExportResultToPart(NUV3DBagRep* representation, int counter, NUVDocument*& document) {
  NUVDocument* created = nullptr;
  if (!document) {
    const std::string name = "SectionResult" + std::to_string(counter) + ".NUVPart";
    created = document = NUVDocument::Create("NUVPart", NUVUnicodeString(name.c_str()));
  }
  NUVPrtPart* part = NUVPartModeler::GetPart(document);
  int made = 0;
  if (part && representation) {
    NUVPrtSet& set = part->CreateSet();
    NUVListPtr<NUVRep> reps;
    NUVSiLaSectionVisuServices::ListeLineRep(representation, &reps);
    for (int i = 1; i <= reps.Size(); ++i) {
      NUVRep* rep = reps[i];
      if (!rep) continue;
      if (auto* point = dynamic_cast<NUV3DPointRep*>(rep)) {
        const NUVMathPointf& p = point->GetPoint();
        set.points.push_back({double(p.x), double(p.y), double(p.z)});
        ++made;
        continue;
      }
      int count = 0;
      NUVSiLaSectionVisuServices::GetNbGP(rep, count);
      NUVPrtWireFeature feature;
      for (int j = 0; j < count; ++j) {
        int kind = -1;
        auto* poly = dynamic_cast<NUV3DPolylineGP*>(
            NUVSiLaSectionVisuServices::GetFaceFromLineRep(rep, j, kind));
        // Primitives that are not polylines fail the cast and are skipped, as are polylines too
        // short to form a segment.
        if (!poly || poly->GetNbPoints() < 2) continue;
        const float* v = poly->GetPoints();
        std::vector<double> set3;
        for (int k = 0; k < poly->GetNbPoints(); ++k) {
          const float* q = v + 3 * k;
          if (k > 0) {
            const float* p = q - 3;
            const double d = std::sqrt(double(q[0] - p[0]) * (q[0] - p[0]) +
                                       double(q[1] - p[1]) * (q[1] - p[1]) +
                                       double(q[2] - p[2]) * (q[2] - p[2]));
            // FitContourWire gives an empty wire when neighbouring points coincide, so near
            // repeats are left out. The negated test also drops a point whose distance is NaN.
            if (!(d > 0.01)) continue;
          }
          set3.insert(set3.end(), {double(q[0]), double(q[1]), double(q[2])});
        }
        // Six values are two points, the least that makes an edge.
        if (set3.size() < 6) continue;
        NUVPrtWire wire = FitContourWire(set3);
        if (!wire.edges.empty()) feature.wires.push_back(std::move(wire));
      }
      // Keeps features without wires out of the set when no polyline could be fitted.
      if (feature.wires.empty()) continue;
      if (auto* custom = dynamic_cast<NUV3DCustomRep*>(rep)) {
        int r = 255, g = 255, b = 255, a = 0;
        // The first primitive's attribute carries the colour the section was drawn in.
        const NUVGraphicAttributeSet* first = custom->GetAttribut(0);
        (first ? *first : custom->GetGraphicAttributeSet()).GetColorRGBA(r, g, b, a);
        // Black lines would vanish on the part's dark background: white instead.
        if (r == 0 && g == 0 && b == 0) r = g = b = 255;
        feature.rgb = {r, g, b};
      }
      // Counted before the move on the next line, which takes the wires out of feature.
      made += int(feature.wires.size());
      set.wireFeatures.push_back(std::move(feature));
    }
    part->Update();
  }
  if (made > 0) return S_OK;
  // Only a document created here is removed and its pointer cleared; one supplied by the caller
  // stays open even when nothing was made.
  if (created) {
    NUVDocumentServices::Remove(created);
    document = nullptr;
  }
  return E_FAIL;
}
