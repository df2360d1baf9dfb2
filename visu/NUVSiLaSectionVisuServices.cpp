/*
 * Declares a section result to the review controller of its plane's document, then links it to the
 * listed products and the fathers above them. Only a null plane gives E_FAIL, so S_OK does not
 * tell the caller that anything was declared.
 */
#include "NUVSiLaSectionVisuServices.h"

#include "NUVDocument.h"
#include "NUVIProduct.h"
#include "NUVISiList.h"
#include "NUVISiSectionResult.h"
#include "NUVIZEBController.h"
#include "NUVSiLaModelTools.h"
#include "NUVZEBNQuorletSettingCtrl.h"

namespace {
constexpr int kResultFlags = 0x4FD;
constexpr int kProductLinkBit = 0x8000;
// Already holds kProductLinkBit, so the father walk passes it as is, while listed products get
// 0x4FD | 0x8000 = 0x84FD.
constexpr int kFatherProductFlags = 0x84B1;
}  // namespace

HRESULT NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(NUVISiSectionPlane_var plane) {
  if (!plane) return E_FAIL;
  NUVDocument* document = nuv_orv::DocumentOf(plane.get());
  NUVIZEBController_var controller(document ? static_cast<NUVBaseUnknown*>(document) : nullptr);
  if (!controller) return S_OK;
  NUVISiSectionResult_var result = plane->GetSectionResult();
  if (!result) return S_OK;
  NUVBaseUnknown* declared = result->GetImpl();
  controller->DeclareObject(declared, nullptr, kResultFlags);
  // Tested after the declaration above: a frozen result is still declared, but without product
  // links.
  if (result->GetFreezeMode() != 0) return S_OK;

  NUVListValNUVBaseUnknown_var products;
  if (NUVISiList_var list = plane->GetList()) list->GetListOfObjects(products);
  // Stays 0 without a setting controller, so no links are made.
  int linksOn = 0;
  if (NUVIZEBNQuorletSettingAtt_var settings{NUVZEBNQuorletSettingCtrl::GetSettingCtrl()})
    settings->GetProductLinksDeclaration(linksOn);
  if (!linksOn) return S_OK;
  const int flags = kResultFlags | kProductLinkBit;
  for (int i = 1; i <= products.Size(); ++i) {
    NUVBaseUnknown* product = products[i].get();
    if (!product) continue;
    controller->DeclareObject(declared, product, flags);
    NUVIProduct_var p(product);
    // A product structure is a tree; the walk is bounded in case a stored one is not.
    for (int depth = 0; p && depth < 1024; ++depth) {
      // Listed products with a common father declare it once each, which relies on repeated
      // declarations adding no second link.
      NUVIProduct_var father = p->GetFatherProduct();
      if (!father) break;
      controller->DeclareObject(declared, father->GetImpl(), kFatherProductFlags);
      p = father;
    }
  }
  return S_OK;
}
