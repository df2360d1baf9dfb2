/*
 * Implements the scene interfaces and a scene that keeps a list of products and answers for those
 * alone.
 */
#include "NUVINewScene.h"

NUVImplementInterface(NUVIWorkScene, NUVBaseUnknown);
NUVImplementInterface(NUVINewScene, NUVBaseUnknown);
NUVImplementInterface(NUVINewSceneController, NUVBaseUnknown);
NUVImplementHostClass(NUVNewScene, NUVBaseUnknown);
NUVImplementHostClass(NUVFrmSceneEditor, NUVFrmEditor);

void NUVNewScene::AddProduct(NUVBaseUnknown* product) {
  if (!product) return;
  for (const auto& p : products_)
    if (p->GetImpl() == product->GetImpl()) return;
  products_.emplace_back(product->GetImpl());
}

HRESULT NUVNewScene::GetSceneData(NUVBaseUnknown* product, int, NUVBaseUnknown_var& data) {
  data = nullptr;
  if (!product) return E_FAIL;
  for (const auto& p : products_)
    if (p.get() == product->GetImpl()) {
      // The product's own implementation serves as its scene data; on failure data stays null.
      data = p;
      return S_OK;
    }
  return E_FAIL;
}
