// Procedural plane sections with the statistics of slice loops through a large closed mesh: about
// 5 000 points per plane in a few long, thin, wavy loops with runs of nearly collinear points,
// holes and islands, plus gear sections with 30 round holes.
#pragma once

#include <string>
#include <vector>

#include "nuv/tess/rings.h"

namespace nuv::tess::bench {

struct SectionPlane {
  std::string family;
  std::vector<Point2> points;
  std::vector<int> sizes;
  std::vector<bool> holes;  // role of each ring, known by construction
  double area = 0;          // outers minus holes, from the ring areas
};

// The 64 planes of the benchmark, the same on every run.
std::vector<SectionPlane> MakeSectionPlanes();

}  // namespace nuv::tess::bench
