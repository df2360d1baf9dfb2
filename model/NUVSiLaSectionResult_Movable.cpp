/*
 * Gives a section result a fixed place for code that moves objects. Reading the position, plain or
 * relative, gives a default transformation, while the setters and the absolute position fail.
 */
#include "NUVSiLaSectionResult_Movable.h"

NUVOrvImplementClass(NUVSiLaSectionResult_Movable, TransientExtension, NUVIMovable,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVIMovable, NUVSiLaSectionResult_Movable);

NUVMathTransformation NUVSiLaSectionResult_Movable::GetPositionRelativeTo(NUVMathTransformation&,
                                                                          NUVIMovable*) {
  // The answer is the return value only; the reference parameter stays as it was.
  return NUVMathTransformation();
}

HRESULT NUVSiLaSectionResult_Movable::GetPosition(NUVMathTransformation& out) {
  out = NUVMathTransformation();
  return S_OK;
}

HRESULT NUVSiLaSectionResult_Movable::SetPosition(const NUVMathTransformation&) {
  return E_FAIL;
}

HRESULT NUVSiLaSectionResult_Movable::SetPositionRelativeTo(const NUVMathTransformation&,
                                                            NUVIMovable*) {
  return E_FAIL;
}

HRESULT NUVSiLaSectionResult_Movable::GetAbsolutePosition(NUVMathTransformation&) {
  // The output is not written, so callers must test the result before they use it.
  return E_FAIL;
}
