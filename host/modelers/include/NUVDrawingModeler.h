// Drawing modeler: a drawing document ("NUVDrawing") holds sheets; a sheet has a format (name,
// width, height in millimetres) and views; a view has a position and a scale on its sheet and
// holds coloured 2D polylines in its own frame.
#pragma once

#include <array>
#include <string>
#include <vector>

class NUVDocument;

struct NUVDrwPolyline {
  std::vector<double> xy;
  int closed = 0;
  std::array<int, 3> rgb{0, 0, 0};
  double thickness = 1.0;
};

struct NUVDrwView {
  double x = 0.0, y = 0.0, scale = 1.0;
  std::vector<NUVDrwPolyline> polylines;
};

struct NUVDrwSheet {
  std::string format = "A0";
  double width = 1189.0, height = 841.0;
  std::vector<NUVDrwView> views;
  int activeView = -1;  // index into views, -1 none
};

struct NUVDrwDrawing {
  std::vector<NUVDrwSheet> sheets{NUVDrwSheet{}};
  int activeSheet = 0;
  NUVDrwSheet* ActiveSheet() {
    return activeSheet >= 0 && activeSheet < int(sheets.size()) ? &sheets[activeSheet] : nullptr;
  }
};

class NUVDrawingModeler {
 public:
  // The drawing of a "NUVDrawing" document (made on first ask); null for any other document.
  static NUVDrwDrawing* GetDrawing(NUVDocument* document);
  static std::string ToXml(const NUVDrwDrawing& drawing);
  // Gives the active view of the active sheet the scale and, when position is not null, the
  // position (x, y). false when the document has no drawing or the sheet no active view.
  static bool PlaceActiveView(NUVDocument* document, double scale, const double* position);
};
