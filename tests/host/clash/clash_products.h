// Products of a document whose shape is a clash test mesh, placed by their bag.
#pragma once

#include "NUV3DBagRep.h"
#include "NUVClashServices.h"
#include "NUVIProduct.h"
#include "NUVMathTransformation.h"

namespace clash_shapes {

// A product under father shaped by mesh, moved dx along x by its bag.
inline NUVIProduct_var PlacedProduct(NUVDocument* doc, const char* name, NUVIProduct* father,
                                     const NUVClashMesh& mesh, double dx) {
  NUVIProduct_var p = NUVProductServices::CreateProduct(doc, name, father);
  auto* bag = new NUV3DBagRep();
  NUVRep* rep = NUVClashServices::MakeMeshRep(mesh);
  bag->AddChild(rep);
  rep->Release();
  bag->SetMatrix(NUV4x4Matrix(NUVMathTransformation(NUVMathVector(dx, 0, 0))));
  NUVProductServices::SetShape(p.get(), bag);
  bag->Release();
  return p;
}

// A group of one product, as computations take them.
inline NUVListValNUVBaseUnknown_var Group(NUVIProduct* p) {
  NUVListValNUVBaseUnknown_var g;
  g.Append(NUVBaseUnknown_var(p));
  return g;
}

}  // namespace clash_shapes
