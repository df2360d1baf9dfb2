#include <cmath>
#include <memory>

#include "NUVMathAxis.h"
#include "NUVSiLaSectionEditor.h"

int NUVSiLaSectionEditor::ComputeSectionGrid(NUVISiSectionResult* result, int autoResize,
                                             float& firstSize, float& secondSize,
                                             NUV4x4Matrix& matrix) {
  if (!result) return 0;
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return 0;
  const std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  if (!position) return 0;
  if (autoResize == 1) {
    NUVMathPoint minimum, maximum;
    result->GetBoundingBox(minimum, maximum);
    // An empty box (no contour point: +1e30 to -1e30) says nothing of the section's extent:
    // the grid takes the plane's own size then.
    const bool empty = minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z;
    if (!empty) {
      const NUVMathVector d = maximum - minimum;
      const NUVMathVector& u = position->GetFirstDirection();
      const NUVMathVector& v = position->GetSecondDirection();
      firstSize = float(1.2 * (std::fabs(d.x * u.x) + std::fabs(d.y * u.y) + std::fabs(d.z * u.z)));
      secondSize =
          float(1.2 * (std::fabs(d.x * v.x) + std::fabs(d.y * v.y) + std::fabs(d.z * v.z)));
      position->SetOrigin(NUVMathPoint((minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2,
                                       (minimum.z + maximum.z) / 2));
      matrix = NUV4x4Matrix(*position);
      return 1;
    }
  }
  firstSize = float(plane->GetHeight());
  secondSize = float(plane->GetWidth());
  matrix = NUV4x4Matrix(*position);
  return 1;
}
