// The journal's compass line: the user lays the host's compass on the scene or takes it off.
#pragma once

#include <string>
#include <vector>

class NUVViewer;
class NUVBaseUnknown;

// "compass VIEWER X,Y,Z | px PX,PY | PRODUCT face|vertex|edge N" lays the compass where a click
// there lands (on a face: origin the point hit, z along the face's normal towards the eye; at a
// model point or on a vertex or an edge: the world's directions there); "compass VIEWER off"
// takes it off. products are the session's, for the product's name. 0 done, 1 nothing there
// or not seen, 2 a bad line or a name that is not there.
int NUVRunJournalCompass(const std::vector<std::string>& words, NUVViewer* viewer,
                         const std::vector<NUVBaseUnknown*>& products,
                         std::string (*productName)(NUVBaseUnknown*), std::string& why);
