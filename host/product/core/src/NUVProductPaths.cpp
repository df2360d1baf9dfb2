/*
 * Translates between product paths, representation paths and child positions by walking father
 * links upward and child lists downward. Chain supplies the ancestors for both path builders, and
 * TransformRepPathIntoArray first builds an object path and then reads positions from it. Path
 * elements are stored through GetImpl, so they hold the objects themselves and not a product
 * interface. Builders keep the new path in a unique_ptr until they return it, so early exits free
 * it.
 */
#include "NUVProductPaths.h"

#include <memory>
#include <vector>

#include "NUVRep.h"

namespace {

// The product's father chain, root first, the product last; empty for a non-product. A chain
// longer than any real tree (a father loop in damaged data) is cut.
std::vector<NUVIProduct_var> Chain(NUVBaseUnknown* object) {
  std::vector<NUVIProduct_var> chain;
  NUVIProduct_var p(object);
  constexpr size_t kMaxDepth = 100000;
  while (p && chain.size() < kMaxDepth) {
    chain.push_back(p);
    p = p->GetFatherProduct();
  }
  // Collected from the product upward, so it is reversed here.
  return {chain.rbegin(), chain.rend()};
}

}  // namespace

NUVIProduct_var GetRootProduct(NUVBaseUnknown* product) {
  std::vector<NUVIProduct_var> chain = Chain(product);
  return chain.empty() ? NUVIProduct_var() : chain.front();
}

int GetIndexInFather(NUVBaseUnknown* product) {
  NUVIProduct_var p(product);
  if (!p) return -1;
  NUVIProduct_var father = p->GetFatherProduct();
  if (!father) return -1;
  const int n = father->GetChildrenCount();
  // Compared by object identity, since two handles to one product may differ as pointers. A father
  // that does not list the product also gives -1.
  for (int i = 0; i < n; ++i)
    if (NUVIsSameObject(father->GetChild(i).get(), p.get())) return i;
  return -1;
}

NUVPathElement* GetPathElemFromProduct(NUVBaseUnknown* product) {
  auto element = std::make_unique<NUVPathElement>();
  for (const NUVIProduct_var& p : Chain(product)) element->AddChildElement(p->GetImpl());
  return element.release();
}

NUVPathElement* GetPathElemFromPathRep(const NUVRepPath& path) {
  auto element = std::make_unique<NUVPathElement>();
  for (int i = 0; i < path.GetSize(); ++i) {
    NUVBaseUnknown* object = path.GetRep(i)->GetControllerId();
    if (!object) continue;
    // Neighbouring representations with the same controller become one element: controllers A, A,
    // B give A, B.
    if (element->GetSize() > 0 && NUVIsSameObject(element->GetLeafElement(), object)) continue;
    element->AddChildElement(object->GetImpl());
  }
  if (NUVIProduct_var top{element->GetTopElement()}) {
    std::vector<NUVIProduct_var> chain = Chain(top.get());
    // Goes from the nearest father up to the root, each placed on top of the last. For the chain
    // root, mid, top it adds mid, then root; the top product is already in the path.
    for (size_t i = chain.size(); i-- > 1;) element->AddFatherElement(chain[i - 1]->GetImpl());
  }
  return element.release();
}

HRESULT TransformRepPathIntoArray(const NUVRepPath& path, NUVIProduct_var& product, int& count,
                                  int*& indices) {
  count = 0;
  indices = nullptr;
  std::unique_ptr<NUVPathElement> element(GetPathElemFromPathRep(path));
  int base = -1;
  for (int i = 0; i < element->GetSize() && base < 0; ++i) {
    NUVIProduct_var p(element->GetElement(i));
    if (!p) continue;
    // Without a given base, the first product found is taken.
    if (!product || NUVIsSameObject(p.get(), product.get())) base = i;
  }
  if (base < 0) return E_FAIL;
  std::vector<int> out;
  for (int i = base + 1; i < element->GetSize(); ++i) {
    NUVIProduct_var p(element->GetElement(i));
    const int index = GetIndexInFather(p.get());
    // Stops at the first element that is not a direct child product of the one before it, such as
    // a feature at the end. For root, its second child and that child's first child, the result is
    // {1, 0}.
    if (!p || index < 0 ||
        !NUVIsSameObject(p->GetFatherProduct().get(), element->GetElement(i - 1)))
      break;
    out.push_back(index);
  }
  // Set only on success, so a failed call leaves the caller's handle unchanged.
  if (!product) product = NUVIProduct_var(element->GetElement(base));
  count = static_cast<int>(out.size());
  if (count > 0) {
    indices = new int[out.size()];
    std::copy(out.begin(), out.end(), indices);
  }
  return S_OK;
}

NUVPathElement* TransformArrayIntoPathElem(NUVBaseUnknown* product, int count, const int* indices) {
  NUVIProduct_var p(product);
  if (!p || count < 0 || (count > 0 && !indices)) return nullptr;
  std::unique_ptr<NUVPathElement> element(GetPathElemFromProduct(p.get()));
  for (int i = 0; i < count; ++i) {
    // p moves down one level per step, so each index is checked against the children of the
    // product just reached. {1, 0} means the second child, then its first child.
    if (indices[i] < 0 || indices[i] >= p->GetChildrenCount()) return nullptr;
    p = p->GetChild(indices[i]);
    if (!p) return nullptr;
    element->AddChildElement(p->GetImpl());
  }
  return element.release();
}
