// Making and running clash and distance computations on the products of a document.
#pragma once

#include <vector>

#include "NUVClashGeometry.h"
#include "NUVISiITFClashResult.h"
#include "NUVList.h"

class NUVDocument;
class NUVRep;

// What one pair of products gives: for a clash the contact segments (6 doubles each, for
// NUVCheckContact in segment mode), for a distance the 7 distance values.
struct NUVClashPairResult {
  NUVBaseUnknown_var product1, product2;
  std::vector<double> contactSegments;
  double distance[7] = {0, 0, 0, 0, 0, 0, 0};
};

class NUVClashServices {
 public:
  static constexpr int kClash = 0;
  static constexpr int kDistance = 1;

  // A new computation of type (kClash or kDistance) between the products of the two groups, in
  // the document's container "NUVClashCont", with its result ("ITFCLASH_RESULT" or
  // "DISTANCE_RESULT") in the same container. Null for another type, a null document or when a
  // feature cannot be made (nothing is left behind then).
  static NUVISpecObject_var CreateComputation(NUVDocument* document, int type,
                                              const NUVListValNUVBaseUnknown_var& group1,
                                              const NUVListValNUVBaseUnknown_var& group2);
  static int GetType(NUVBaseUnknown* computation);
  // The computation's result feature, null when none.
  static NUVISpecObject_var GetResult(NUVBaseUnknown* computation);
  // Runs the computation on the products' world meshes. A clash gives one entry per pair whose
  // surfaces meet; a distance gives the closest pair only (and stores its values in the
  // result). Pairs of one product with itself are skipped.
  static std::vector<NUVClashPairResult> Run(NUVBaseUnknown* computation);

  // The product's triangles in world coordinates (its shape placed by its fathers), with
  // coincident vertices merged. Empty for a product without shape.
  static NUVClashMesh GetWorldMesh(NUVBaseUnknown* product);
  // A new surfacic representation of mesh (one face; the caller owns the reference).
  static NUVRep* MakeMeshRep(const NUVClashMesh& mesh);
};
