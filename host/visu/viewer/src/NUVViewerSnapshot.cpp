/*
 * Draws a set of objects in a temporary viewer and writes the picture to a PNG file. Interface,
 * colours and clipping planes are set first, then the objects are attached to the main 3D
 * viewpoint, and the camera is turned and reframed last, when there is something to frame.
 */
#include "NUVViewerSnapshot.h"

#include "NUVIVisu.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

HRESULT NUVWriteSnapshot(const std::vector<NUVBaseUnknown*>& objects, const NUVSnapshotView& view,
                         const std::string& path, std::string* reason) {
  const IID& iid = view.visuInterface ? *view.visuInterface : IID_NUVI3DGeoVisu;
  NUVVar<NUV3DViewer> viewer =
      NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("snapshot", view.width, view.height));
  viewer->SetVisuInterface(iid);
  viewer->SetBackgroundColor(view.background[0], view.background[1], view.background[2]);
  viewer->SetDefaultLineColor(view.lines[0], view.lines[1], view.lines[2]);
  if (!view.clipPoints.empty()) {
    const int count = static_cast<int>(view.clipPoints.size() / 3);
    // Both arrays are flat x, y, z triples of equal length: six values in each make two planes.
    if (view.clipNormals.size() != view.clipPoints.size() ||
        FAILED(
            viewer->AddClippingPlane(count, view.clipPoints.data(), view.clipNormals.data(), 1))) {
      if (reason) *reason = "bad clipping planes";
      return E_FAIL;
    }
  }
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  int shown = 0;
  for (NUVBaseUnknown* object : objects)
    if (object &&
        SUCCEEDED(NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(object), vp, iid)))
      ++shown;
  if (shown == 0) {
    if (reason) *reason = "nothing to draw: no object builds a representation";
    return E_FAIL;
  }
  // The sight goes before the up, because SetUpDirection projects its argument against the current
  // sight.
  vp->BeginModification();
  vp->SetProjectionType(view.projection);
  vp->SetSightDirection(view.sight);
  vp->SetUpDirection(view.up);
  vp->EndModification(0);
  viewer->Reframe();
  return viewer->WritePNG(path, reason, view.supersample);
}
