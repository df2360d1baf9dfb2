// Helpers shared by the section model's classes (private to the module).
#pragma once

#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVMathAxis.h"
#include "NUVString.h"

class NUVDocument;
class NUVISiSectionPlane;
class NUVViewer;
class NUVVisPropertiesValues;

namespace nuv_orv {

// The attribute access of the feature behind an extension, fetched for one operation.
inline NUVISpecAttrAccess_var AttrOf(NUVBaseUnknown* extension) {
  return NUVISpecAttrAccess_var(extension ? extension->GetImpl() : nullptr);
}

// True when the feature carries the attribute of key (a key the catalog lacks counts as missing).
inline bool HasKey(NUVISpecAttrAccess* a, const NUVSpecAttrKey* key) {
  return a && key && a->HasAttribute(key->GetName());
}

// The twelve values of a stored placement as an axis, each direction normalised: squared length
// exactly 1 keeps it, exactly 0 (or not finite) gives (1, 0, 0), any other is divided by its
// length.
NUVMathAxis AxisFromStoredValues(const double* values);

// The document of an object (through NUVILinkableObject), null when none.
NUVDocument* DocumentOf(NUVBaseUnknown* object);

// Name of the current workbench: the current workbench of the workshop of the global list whose
// name is the frame's current workshop; empty when any is missing.
NUVString CurrentWorkbenchName();

// The alternative look and the snapping mode of moved planes: "NUV_LOOK_W6" defined and not
// empty, or the immersive workbench current (tested afresh at every call).
bool AlternativeLookOn();

// Low byte of the unsigned setting "VolumeCutMode" of "SectioningRepository"; 0 when missing.
unsigned char ReadVolumeCutMode();

// The viewer a plane's 3D cut clips: the current 3D window's, else that of the first 3D window of
// the current editor, else the current window's whatever its kind; null without layout.
NUVViewer* CutViewer();

// When plane's 3D cut is on: its clipping leaves the cut viewer (the planes that still cut clip
// it again) and the plane keeps its 3D-cut setting.
void TakeCutOutOfView(NUVISiSectionPlane* plane);

// Removes document's container of containerType when it holds no section plane and no section
// result any more. True when it was removed.
bool RemoveContainerIfEmpty(NUVDocument* document, const char* containerType);

// Stores property type of values for geometry kind of object's visual properties and announces
// it (NUVModifyVisProperties) through the object's model events; nothing without them.
void SetAnnouncedLook(NUVBaseUnknown* object, NUVVisPropertiesValues values, int type,
                      int geometry);

}  // namespace nuv_orv
