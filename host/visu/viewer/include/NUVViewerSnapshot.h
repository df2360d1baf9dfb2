// Pictures of model objects without a window: a throw-away viewer shows the objects (each
// through its visualisation interface), looks at them and writes a PNG. For the runtime's jobs
// and for tests; a person can look at what the system would show.
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVMathVector.h"

struct NUVSnapshotView {
  const IID* visuInterface = nullptr;  // NUVI3DGeoVisu (default) or NUVIZEBGeoVisu
  NUVMathVector sight{-1.0, -1.0, -1.0};
  NUVMathVector up{0.0, 0.0, 1.0};
  int projection = 0;  // NUV3DViewpoint::kParallel or kConic
  int width = 800;
  int height = 600;
  float background[3] = {1.0f, 1.0f, 1.0f};
  float lines[3] = {0.0f, 0.0f, 0.0f};  // colour of lines without a colour of their own
  int supersample = 2;
  // Clipping planes of the view, 3 floats per point and normal; the normals point into what
  // stays (see NUV3DViewer::AddClippingPlane).
  std::vector<float> clipPoints;
  std::vector<float> clipNormals;
};

// Draws the objects that build a representation through the view's interface, framed so that
// all of them show, and writes the PNG atomically. E_FAIL with a reason when no object builds a
// representation or the image cannot be drawn or written.
HRESULT NUVWriteSnapshot(const std::vector<NUVBaseUnknown*>& objects, const NUVSnapshotView& view,
                         const std::string& path, std::string* reason = nullptr);
