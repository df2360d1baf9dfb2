// Objects that the host moves in 3D (its compass, its manipulation controller). A move is
// BeginMove, any number of MoveFromCurrent or MoveFromReference, usually a final MoveAndUpdate,
// then EndMove; an object must behave for any order of calls.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathTransformation.h"

// The five operations of a select-and-move object, shared by the host's two select-and-move
// interfaces (NUVISelectMove3D here and the review's NUVIZEBSelectMove3D).
#define NUVSelectMove3DOperations                                                            \
  /* caller: points to the object that drives the move (a manipulation controller or other); \
     may be null, and may point to null. */                                                  \
  virtual HRESULT BeginMove(NUVBaseUnknown** caller) = 0;                                    \
  virtual HRESULT EndMove() = 0;                                                             \
  /* Moves by t from where the object is (null: stays); that place becomes the reference. */ \
  virtual HRESULT MoveFromCurrent(const NUVMathTransformation* t) = 0;                       \
  /* Moves to t applied to the reference (null: back to the reference). */                   \
  virtual HRESULT MoveFromReference(const NUVMathTransformation* t) = 0;                     \
  /* As MoveFromReference, and the object brings itself up to date at the end of a move. */  \
  virtual HRESULT MoveAndUpdate(const NUVMathTransformation* t) = 0;

NUVDeclareIID(NUVISelectMove3D, "e8aa6ba0-d669-4443-882d-a88bb94b3d0b");
class NUVISelectMove3D : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISelectMove3D)
  // clang-format on
 public:
  NUVSelectMove3DOperations
};
NUVDeclareVar(NUVISelectMove3D);
