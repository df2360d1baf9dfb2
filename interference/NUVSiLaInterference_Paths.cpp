// NUVSiLaInterference: the products and per-entry paths of the two sides ("InterfPathElem1",
// "InterfPathElem2", "InterfSizePath"), in the layout of each data version:
//   version 0: L1, e1 .. en, L2, f1 .. fn (running element counts of each side);
//   versions 1 to 702: L1 only (the first product; no per-entry paths);
//   version 703 and above: L1, L2, then per entry a, a indices, b, b indices (index paths
//   relative to the side's product).
#include <algorithm>
#include <memory>

#include "NUVIProduct.h"
#include "NUVPathElement.h"
#include "NUVProductPaths.h"
#include "NUVRepPath.h"
#include "NUVSiLaInterfLayout.h"
#include "NUVSiLaInterference.h"

using namespace nuv_interf;

namespace {

const NUVSpecAttrKey* ElementsKey(int side) {
  return side == 1 ? Keys::GetKeyINTERFERENCEInterfPathElem1()
                   : Keys::GetKeyINTERFERENCEInterfPathElem2();
}

// Side's path length L: position 1 for side 1; for side 2 position 2 (703 and above) or the
// first position of the second half (version 0); -1 for the versions without a layout.
int64_t SideLength(const std::vector<int>& size, int version, int side) {
  if (side == 1) return At(size, 1, -1);
  if (version == 0) return At(size, int64_t(size.size()) / 2 + 1, -1);
  if (version >= 703) return At(size, 2, -1);
  return -1;
}

// Per-entry index arrays of version 703 and above: entry k's array of side (1 or 2), as its
// first position and length; false when the walk leaves the list.
bool IndexArray(const std::vector<int>& size, int k, int side, int64_t& first, int64_t& length) {
  int64_t pos = 3;
  for (int e = 0; e <= k; ++e)
    for (int s = 1; s <= 2; ++s) {
      const int64_t a = At(size, pos, -1);
      if (a < 0 || pos + a > int64_t(size.size())) return false;
      if (e == k && s == side) {
        first = pos + 1, length = a;
        return true;
      }
      pos += 1 + a;
    }
  return false;
}

}  // namespace

NUVILinkableObject_var NUVSiLaInterference::SideProduct(int side) {
  NUVISpecAttrAccess_var a = Access();
  std::vector<int> size;
  NUVListValNUVBaseUnknown_var elements;
  if (!ReadInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), size) ||
      !ReadLinks(a, ElementsKey(side), elements))
    return nullptr;
  const int64_t l = SideLength(size, GetVersion(), side);
  if (l <= 0 || l > elements.Size()) return nullptr;
  for (int64_t i = l; i >= 1; --i)
    if (NUVIProduct_var p{elements[int(i)].get()}) return NUVILinkableObject_var(p.get());
  return NUVILinkableObject_var(elements[int(l)].get());
}

NUVILinkableObject_var NUVSiLaInterference::GetFirstProduct() {
  return SideProduct(1);
}
NUVILinkableObject_var NUVSiLaInterference::GetSecondProduct() {
  return SideProduct(2);
}

NUVPathElement* NUVSiLaInterference::SidePathElement(int side, int k) {
  NUVISpecAttrAccess_var a = Access();
  std::vector<int> size;
  if (!ReadInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), size)) return nullptr;
  NUVListValNUVBaseUnknown_var elements;
  ReadLinks(a, ElementsKey(side), elements);
  const int version = GetVersion();
  if (k == -1) {
    const int64_t l = SideLength(size, version, side);
    if (l <= 0 || l > elements.Size()) return nullptr;
    auto path = std::make_unique<NUVPathElement>();
    for (int64_t i = l; i >= 1; --i) path->AddFatherElement(elements[int(i)].get());
    if (NUVIProduct_var top{path->GetTopElement()})
      for (NUVIProduct_var f = top->GetFatherProduct(); f; f = f->GetFatherProduct()) {
        if (path->GetSize() > 100000) break;  // a father loop in damaged data
        path->AddFatherElement(f->GetImpl());
      }
    return path.release();
  }
  if (k < 0 || k >= GetNbEntries()) return nullptr;
  if (version == 0) {
    const int64_t base = side == 1 ? 0 : int64_t(size.size()) / 2;
    const int64_t start = At(size, base + k + 1, -1), end = At(size, base + k + 2, -1);
    if (start < 0 || end <= start || end > elements.Size()) return nullptr;
    auto path = std::make_unique<NUVPathElement>();
    for (int64_t i = start + 1; i <= end; ++i) path->AddChildElement(elements[int(i)].get());
    return path.release();
  }
  if (version >= 703) {
    int64_t first = 0, length = 0;
    if (!IndexArray(size, k, side, first, length) || length <= 0) return nullptr;
    NUVILinkableObject_var product = SideProduct(side);
    std::vector<int> indices(size.begin() + (first - 1), size.begin() + (first - 1 + length));
    return TransformArrayIntoPathElem(product.get(), int(length), indices.data());
  }
  return nullptr;
}

NUVPathElement* NUVSiLaInterference::GetFirstPathElement(int k) {
  return SidePathElement(1, k);
}
NUVPathElement* NUVSiLaInterference::GetSecondPathElement(int k) {
  return SidePathElement(2, k);
}

HRESULT NUVSiLaInterference::StorePaths(int n, NUVRepPath** paths1, NUVRepPath** paths2) {
  NUVISpecAttrAccess_var a = Access();
  std::vector<int> old;
  if (!ReadInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), old)) return E_FAIL;
  if (n < 0) return E_FAIL;
  const int version = GetVersion();
  std::vector<int> out;
  out.reserve(std::max<size_t>(1000, size_t(2) * size_t(n) + 2));
  NUVRepPath** sides[2] = {paths1, paths2};
  if (version == 0) {
    out.assign(size_t(2) * size_t(n) + 2, 0);
    for (int s = 0; s < 2; ++s) {
      const int64_t head = s == 0 ? 1 : int64_t(old.size()) / 2 + 1;
      // Only the side product's own path stays: the old entries' elements would otherwise be
      // read in place of the new ones.
      NUVListValNUVBaseUnknown_var elements;
      ReadLinks(a, ElementsKey(s + 1), elements);
      const int64_t kept = std::clamp<int64_t>(At(old, head), 0, elements.Size());
      if (kept < elements.Size()) {
        NUVListValNUVBaseUnknown_var headElements;
        for (int64_t e = 1; e <= kept; ++e) headElements.Append(elements[int(e)]);
        if (HRESULT hr = a->SetLinkList(ElementsKey(s + 1), headElements); FAILED(hr)) return hr;
      }
      int64_t total = kept;
      out[size_t(s) * size_t(n + 1)] = int(total);
      for (int i = 0; i < n; ++i) {
        if (sides[s] && sides[s][i]) {
          std::unique_ptr<NUVPathElement> element(GetPathElemFromPathRep(*sides[s][i]));
          element->InitToTopElement();
          for (NUVBaseUnknown* o = element->NextChildElement(); o; o = element->NextChildElement())
            if (NUVILinkableObject_var l{o}; l && SUCCEEDED(a->AppendLink(ElementsKey(s + 1), o)))
              ++total;
        }
        out[size_t(s) * size_t(n + 1) + size_t(i) + 1] = int(total);
      }
    }
  } else if (version >= 703) {
    out = {std::max(0, At(old, 1)), std::max(0, At(old, 2))};
    NUVIProduct_var sideProducts[2] = {NUVIProduct_var(SideProduct(1).get()),
                                       NUVIProduct_var(SideProduct(2).get())};
    for (int i = 0; i < n; ++i)
      for (int s = 0; s < 2; ++s) {
        int count = 0;
        int* indices = nullptr;
        NUVIProduct_var base = sideProducts[s];
        // A missing path, a side without product or a path outside it is an empty path: the
        // next entries stay where readers look for them.
        if (base && sides[s] && sides[s][i] &&
            SUCCEEDED(TransformRepPathIntoArray(*sides[s][i], base, count, indices))) {
          out.push_back(count);
          out.insert(out.end(), indices, indices + count);
        } else {
          out.push_back(0);
        }
        delete[] indices;
      }
  } else {
    // No per-entry paths in these versions, but the first product is still read from L1.
    out = {std::max(0, At(old, 1))};
  }
  return WriteInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), out);
}
