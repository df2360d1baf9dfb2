// Conversions between representation paths, object paths and index paths of products.
//
// Products are the features of the product structure (NUVIProduct): each has at most one father
// product, and its children in order. An index path relative to a product lists, from that
// product down, the 0-based position of each next product among its father's children.
#pragma once

#include "NUVIProduct.h"
#include "NUVPathElement.h"
#include "NUVRepPath.h"

// The objects that the representations of path stand for (their controller objects), top
// first, each once; when the first of them is a product, its father products are put in front,
// so that a product path always starts at its root product. A new path element (delete); empty
// for an empty path or one whose representations stand for nothing.
NUVPathElement* GetPathElemFromPathRep(const NUVRepPath& path);

// The path element of a product: its father products from the root, then the product. Empty
// when product is not a product.
NUVPathElement* GetPathElemFromProduct(NUVBaseUnknown* product);

// Index path of path's products relative to product. On input product may name the base (it
// must be a product of the path); when null, the path's first product is the base and is
// returned. count and indices (a new[] array, null when count is 0, the caller deletes it)
// receive the positions of the products below the base, down to the last product of the path.
// E_FAIL (count 0, indices null) when the path holds no product or not the base.
HRESULT TransformRepPathIntoArray(const NUVRepPath& path, NUVIProduct_var& product, int& count,
                                  int*& indices);

// The path element of product (from its root) followed by the products that count indices
// designate below it. Null when product is not a product, count is negative, indices are
// missing for count > 0, or an index designates no child (a damaged index path).
NUVPathElement* TransformArrayIntoPathElem(NUVBaseUnknown* product, int count, const int* indices);

// Root product of product (itself when it has no father); null when product is not a product.
NUVIProduct_var GetRootProduct(NUVBaseUnknown* product);
// 0-based position of product among its father's children; -1 for a root or a non-product.
int GetIndexInFather(NUVBaseUnknown* product);
