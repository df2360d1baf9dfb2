// The 3D picture of a document's sections as the 3D view shows them: a 3D window of the
// document, whose viewer the document's cutting planes clip (each plane of the section-plane
// container with its 3D cut on), the bodies capped where the clipping opens them.
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"
#include "NUVMathVector.h"

class NUVDocument;

// Draws the objects (products, planes, results) in a 3D window of doc and writes the PNG. The
// planes are drawn as they are; then every plane of doc cuts the window (its 3D cut switched on
// for the picture, then back as it was).
// sight and up: the view direction; the first framed objects are framed (all when framed is 0
// or more than there are); a compass, when given, is drawn laid there. False with the reason.
bool NUVWriteCutPicture(NUVDocument* doc, const std::vector<NUVBaseUnknown*>& objects,
                        const NUVMathVector& sight, const NUVMathVector& up, int framed,
                        const std::string& path, std::string& error,
                        const NUVMathAxis* compass = nullptr);
