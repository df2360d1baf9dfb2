// A click in a viewer offered to the running command as picked geometry (the measurable face
// under it), before it selects a product.
#pragma once

class NUVViewer;

// True when the active command's current state took the face under the viewer's current pick.
bool NUVOfferPickedGeometry(NUVViewer* viewer, int modifiers);
