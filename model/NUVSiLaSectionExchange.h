// What the exchange-format writers and readers of planes share (private to the module): names,
// the limits of values read from files, the update-and-freeze code, the plane definition
// ("sec:Section") writer and reader, and the products a read plane cuts.
#pragma once

#include <string>

#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVLightXml.h"
#include "NUVString.h"

namespace nuv_orv {

// Lengths read from files (heights, widths, thicknesses, grid steps) lie in (0, kMaxLength] mm.
inline constexpr double kMaxLength = 1e9;
// Section-window sizes lie in [0, kMaxWindow] pixels, positions in [-kMaxWindow, kMaxWindow].
inline constexpr int kMaxWindow = 100000;

// A feature's name: its NUVIAlias when it answers one, else its feature name; empty for null.
NUVString ExchangeNameOf(NUVBaseUnknown* feature);
void SetExchangeName(NUVBaseUnknown* feature, const NUVString& name);

// "SS_UpdateAndFreezeMode": 0 manual, 1 automatic, 2 manual and frozen, 3 automatic and frozen.
int UpdateAndFreezeCode(int updateMode, int freezeMode);

// The half turn about the second direction that the writer applies to a plane whose 3D cut is on
// and whose first and second directions are exactly perpendicular; its own inverse.
bool NeedsHalfTurn(const NUVMathAxis& axis, int cutMode);
NUVMathAxis HalfTurn(const NUVMathAxis& axis);

// A positive finite length of at most kMaxLength; false with a message naming what.
bool CheckLength(double value, const char* what, std::string& error);

// The plane's list of every product of its document (type 4), marked for rebuild; null when the
// document has no list factory.
NUVISiList_var NewProductList(NUVISiSectionPlane* plane);

// Writes plane's definition into root ("sec:Section" with identifier). A plane without result is
// written with an empty name, its result's values taken as the defaults.
HRESULT WritePlaneDefinition(NUVISiSectionPlane_var plane, const NUVString& identifier,
                             NUVLightXmlElement& root);

// Reads a definition into container: everything is checked first; a refusal (E_FAIL, with error)
// creates nothing. checkOnly: check and create nothing. plane and identifier receive the new plane
// and the definition's "id" text.
HRESULT ReadPlaneDefinition(const NUVLightXmlElementItf* root, NUVIContainer_var container,
                            NUVISpecObject_var& plane, NUVString& identifier, std::string& error,
                            bool checkOnly);

}  // namespace nuv_orv
