// Walks a representation graph for viewers, renderers and pickers.
//
// The walk is depth first: at each representation its own primitives in order, then the
// representations below it in order (bag children, the 2D rep of a 2D-to-3D rep, the first level
// of a level of detail). Placements compose as M_top * ... * M_rep (column vectors): a point p
// of a primitive lies at world * p. The same graph always gives the same sequence.
#pragma once

#include <functional>
#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVGraphicPrimitive.h"
#include "NUVRep.h"

struct NUVSceneItem {
  // Representations from the top to the one that holds the primitive.
  const std::vector<NUVRep*>* path = nullptr;
  NUVRep* rep = nullptr;
  NUVGraphicPrimitive* primitive = nullptr;
  int primitiveIndex = 0;
  // Placement of the primitive's coordinates in the world (the top's coordinates).
  NUV4x4Matrix world;
  // The primitive's attribute with what it inherits: when its colour marker is 253 the nearest
  // colour above it (the representation's own attribute, then the representations up the path,
  // else 253); when its thickness is 0 the nearest non-zero thickness above it (else 0).
  NUVGraphicAttributeSet attributes;
  // True when the primitive is drawn in the 2D plane of its representation (2D reps).
  bool in2D = false;
};

struct NUVTraversalOptions {
  // Visit hidden representations (no-show) and what lies below them too.
  bool includeHidden = false;
  // Skip representations excluded from picking (pick mode 1) and what lies below them.
  bool pickableOnly = false;
};

// Calls visit for every primitive below root (root included). top places root in the world.
void NUVTraverseScene(NUVRep* root, const std::function<void(const NUVSceneItem&)>& visit,
                      const NUVTraversalOptions& options = {},
                      const NUV4x4Matrix& top = NUV4x4Matrix());

// Placement of the last representation of path in the coordinates of the first one's parent:
// the product of the placements that each representation of the path gives to the next one.
NUV4x4Matrix NUVPathPlacement(const std::vector<NUVRep*>& path);

// Geometry of a scene in world coordinates, in traversal order.
struct NUVWorldGeometry {
  std::vector<NUVMathPoint> points;
  std::vector<std::array<NUVMathPoint, 2>> segments;
  std::vector<std::array<NUVMathPoint, 3>> triangles;
};
NUVWorldGeometry NUVCollectWorldGeometry(NUVRep* root, const NUVTraversalOptions& options = {},
                                         const NUV4x4Matrix& top = NUV4x4Matrix());
