// The section computation behind the interference engine: products (representation graphs
// placed in the world) cut by finite planar faces.
//
// A product is the chain of representations from the top of its path to its leaf; everything
// below the leaf is cut: each surfacic representation is one body, placed by the composition of
// the placements along the chain and below the leaf. A cutting face is a chain too; its leaf's
// faces must be parallelograms (four vertices c0, c1, c2, c3 with c3 = c1 + c2 - c0, as a strip
// of two triangles gives them); each cuts the half-open rectangle c0 + s (c1 - c0) + t (c2 - c0),
// 0 <= s, t <= 1. The cutting normal is the face's own normal when it has one, else
// (c1 - c0) x (c2 - c0); closed loops of closed bodies turn counter-clockwise about it.
//
// Output per product that is cut (products that are not cut give nothing), in product order:
// polylines in world coordinates, millimetres. A closed polyline repeats its first point at the
// end. Pieces that different faces cut from one body are joined end to end when their ends meet
// (within the chain tolerance); pieces of different bodies are never joined. Separate points are
// the isolated points where a face touches a body at one point and, on request, the points where
// the product's line primitives cross a face; sorted by x, y, z without duplicates.
//
// Deterministic: the output depends on the input only, bit for bit, whatever the thread count.
// Acceleration structures are built once per surfacic representation and kept (NUVRepCache) until
// the representation's faces change. Degenerate or non-finite triangles are skipped; malformed
// input gives messages in the report, never a crash or an exception.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "NUVMathPoint.h"
#include "NUVRep.h"

struct NUVCutSettings {
  // Also return separate points (isolated touch points, line primitives crossing the faces).
  bool points = false;
  // Also return the points where line primitives cross a face (with points only).
  bool wirePoints = false;
  // Join the pieces of different faces end to end.
  bool chain = true;
  // Vertex weld tolerance of the acceleration structures, as a fraction of each representation's
  // box diagonal (0: bit-identical positions only).
  double weldTolerance = 0.0;
  // Open polylines shorter than this (mm) are dropped; 0 keeps all.
  double minimumLength = 0.0;
  // The bounding-sphere pre-test grows each face's sphere by this fraction of its radius.
  double sphereMargin = 0.05;
  // Distance (mm) under which the ends of two pieces are the same point; 0: 1e-7 of the size of
  // the face and body concerned.
  double chainTolerance = 0.0;
  // Worker threads; 0 uses every core.
  int threads = 0;
  // Cut the representations that have no structure yet by a scan and build none (as the
  // kNUVStructureScan policy does for every call).
  bool scan = false;
};

struct NUVCutPolyline {
  std::vector<NUVMathPoint> points;
  bool closed = false;  // the last point repeats the first
};

// How a product meets the faces.
enum NUVCutMode {
  kNUVCutClosed = 1,      // closed loops only
  kNUVCutOpen = 2,        // some open polyline (an open body, or a face ending inside the body)
  kNUVCutPointsOnly = 3,  // separate points and no polyline
};

struct NUVCutProduct {
  int product = 0;  // index into the products given
  std::vector<NUVCutPolyline> polylines;
  std::vector<NUVMathPoint> points;
  unsigned faceMask = 0;  // bit k: face k cut the product (faces beyond 31 set bit 31)
  int mode = kNUVCutClosed;
};

struct NUVCutReport {
  std::vector<std::string> messages;  // what was skipped and why
  std::size_t bodies = 0;             // surfacic representations met below the products
  std::size_t structuresBuilt = 0;    // acceleration structures built by this call
  std::size_t jobs = 0;               // body and face pairs cut
  std::size_t culled = 0;             // pairs left out by the bounding-sphere pre-test
};

using NUVRepChain = std::vector<NUVRep*>;

// Null entries in a chain, empty chains and chains with a null leaf are skipped (with a message).
std::vector<NUVCutProduct> NUVCutSection(const std::vector<NUVRepChain>& products,
                                         const std::vector<NUVRepChain>& faces,
                                         const NUVCutSettings& settings,
                                         NUVCutReport* report = nullptr);

// What a cut does with a representation that has no acceleration structure yet, for the whole
// process. kNUVStructureBuild (the default) builds it and keeps it for the cuts that follow (a
// drag cuts the same meshes again and again). kNUVStructureScan suits a process that cuts once
// (a batch job): each face scans the mesh in parallel and nothing is built or kept. Both give the
// same polylines, bit for bit.
enum NUVCutStructurePolicy { kNUVStructureBuild = 0, kNUVStructureScan = 1 };
void NUVCutSetStructurePolicy(NUVCutStructurePolicy policy);
NUVCutStructurePolicy NUVCutGetStructurePolicy();

// Acceleration structures kept by the cutter (for tests and benchmarks): their number, and a way
// to drop them all.
std::size_t NUVCutCachedStructures();
void NUVCutClearCache();
