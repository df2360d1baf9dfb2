/*
 * Defines the notification classes, each model notification carrying an object and an optional
 * second one. The class macros tie each class to its base, with NUVModelNotification between the
 * concrete kinds and NUVNotification.
 */
#include "NUVNotification.h"

#include <algorithm>

NUVImplementHostClass(NUVNotification, NUVBaseUnknown) NUVImplementHostClass(NUVModelNotification,
                                                                             NUVNotification)
    NUVImplementHostClass(NUVCreate, NUVModelNotification)
        NUVImplementHostClass(NUVDelete, NUVModelNotification)
            NUVImplementHostClass(NUVModify, NUVModelNotification)
                NUVImplementHostClass(NUVModifyRep, NUVModelNotification) NUVImplementHostClass(NUVRedraw, NUVModelNotification)
                    NUVImplementHostClass(NUVModifySpec, NUVModelNotification)
                        NUVImplementHostClass(NUVModifyMatrix, NUVModelNotification)
                            NUVImplementHostClass(NUVModifyShowAttribut, NUVModelNotification)

                                NUVModelNotification::NUVModelNotification(NUVBaseUnknown* object,
                                                                           NUVBaseUnknown* second)
    : object_(object), second_(second) {}

// Copies the 12 values, so the caller's array need not outlive the call. With a null matrix
// nothing is copied and matrix_ keeps its initial content.
NUVModifyMatrix::NUVModifyMatrix(NUVBaseUnknown* object, const double* matrix)
    : NUVModelNotification(object, nullptr) {
  if (matrix) std::copy(matrix, matrix + 12, matrix_);
}
