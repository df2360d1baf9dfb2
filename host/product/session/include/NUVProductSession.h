// Services of the product session: representation paths of products and their placements.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVBaseUnknown.h"

class NUVRepPath;

// The representation path of a product (object may be any interface of it): the representations
// of its father products from the root, then its own (the bag that places it), then, for a
// product that instantiates a part, the part's representation. madeForCall is 1: the path is new
// and belongs to the caller (delete). a is set to the path's size. Null (a 0) for an object that
// is no product or whose products have no representation.
NUVRepPath* GetRepPathFromSpecObject(NUVBaseUnknown* object, int& a, int& madeForCall);

// Placement of a product's father in the world (M_root * ... * M_father): where the product's own
// representation, which carries the product's placement in its father, is placed. The identity
// for a root product or an object that is no product.
NUV4x4Matrix NUVSiMuGetAbsoluteFatherMatrix(NUVBaseUnknown* object);
