/*
 * Builds a temporary viewer, editor, window and layout for the document, makes them current,
 * attaches the objects to the viewer's 3D viewpoint and writes the picture from there. The cut
 * modes of the document's planes and the current editor and layout are noted before they are
 * changed. A failed drawing or write only clears ok, so control still reaches the end, where the
 * objects are detached and the noted modes are set again.
 */
#include "NUVReviewSectionCut.h"

#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVIVisu.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

bool NUVWriteCutPicture(NUVDocument* doc, const std::vector<NUVBaseUnknown*>& objects,
                        const NUVMathVector& sight, const NUVMathVector& up, int framed,
                        const std::string& path, std::string& error, const NUVMathAxis* compass) {
  if (!doc) {
    error = "no document";
    return false;
  }
  // The planes cut while they are drawn: their representations apply the cut to the window.
  std::vector<std::pair<NUVISiSectionPlane_var, int>> planes;
  if (NUVISiSectionPlaneFactory_var factory{static_cast<NUVBaseUnknown*>(doc)}) {
    NUVListValNUVBaseUnknown_var list;
    factory->ListSectionPlanes(list);
    for (const auto& p : list)
      if (NUVISiSectionPlane_var plane{p.get()}) planes.emplace_back(plane, plane->Get3DCutMode());
  }
  NUVVar<NUV3DViewer> viewer = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("3D", 1024, 768));
  viewer->SetVisuInterface(IID_NUVI3DGeoVisu);
  viewer->SetBackgroundColor(1, 1, 1);
  viewer->SetDefaultLineColor(0, 0, 0);
  if (compass) viewer->SetCompass(*compass);
  NUVVar<NUVFrmEditor> editor = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc));
  NUVVar<NUVFrmNavigGraphicWindow> window =
      NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("3D", editor));
  window->SetViewer(viewer);
  NUVVar<NUVFrmLayout> layout = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
  layout->AddWindow(window);
  NUVFrmLayout* previousLayout = NUVFrmLayout::GetCurrentLayout();
  NUVFrmEditor* previousEditor = NUVFrmEditor::GetCurrentEditor();
  layout->SetCurrent();
  NUVFrmEditor::SetCurrentEditor(editor);

  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  int shown = 0;
  NUV3DBoundingSphere frame;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Null entries and objects that cannot be attached are skipped without an error; the picture
    // fails only when none was attached.
    if (objects[i] && SUCCEEDED(NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(objects[i]),
                                                                         vp, IID_NUVI3DGeoVisu)))
      ++shown;
    // Takes the sphere once the first framed entries were handled: with framed 2, after i is 1.
    // With 0 or a number above the size this never matches, and the empty sphere selects the full
    // reframe below.
    if (i + 1 == std::size_t(framed)) frame = vp->GetSceneBoundingSphere();
  }
  // The planes keep their own look; once they are drawn, every one of them cuts and a fresh build
  // of the last one applies the cut of the whole container to the window.
  for (auto& [plane, cut] : planes) plane->Set3DCutMode(1);
  // The representation is built for its effect on the window, so the returned reference is
  // released at once.
  if (!planes.empty())
    if (NUVI3DGeoVisu_var visu{planes.back().first.get()})
      if (NUVRep* rep = visu->BuildRep()) rep->Release();
  bool ok = shown > 0;
  if (!ok) error = "nothing to draw: no object builds a representation";
  if (ok) {
    vp->BeginModification();
    vp->SetProjectionType(NUV3DViewpoint::kConic);
    vp->SetSightDirection(sight);
    vp->SetUpDirection(up);
    vp->EndModification(0);
    if (frame.IsEmpty())
      viewer->Reframe();
    else
      vp->Reframe(frame);
    ok = SUCCEEDED(viewer->WritePNG(path, &error, 2));
  }
  for (NUVBaseUnknown* object : objects)
    if (object) NUVVisManager::GetVisManager()->DetachFrom(object, vp);
  // The mode goes back to the value read at the start, which need not be 0.
  for (auto& [plane, cut] : planes) plane->Set3DCutMode(cut);
  NUVFrmEditor::SetCurrentEditor(previousEditor);
  if (previousLayout) previousLayout->SetCurrent();
  layout->RemoveWindow(window);
  window->SetViewer(nullptr);
  return ok;
}
