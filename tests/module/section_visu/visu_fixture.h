// A document with a section-plane container and results filled with contour records, for the
// chaining, builder, representation and pick tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"

namespace nuv_visu_test {

// One record as the build step stores it.
struct Record {
  int identifier = 1;
  std::vector<std::vector<double>> polylines;  // x, y, z per point
  int red = 10, green = 20, blue = 30;
  int kind = 0;
  std::vector<double> points;         // second point array, x, y, z per point
  bool asOneRun = false;              // polyline count -1: every point in one run
  NUVBaseUnknown* product = nullptr;  // the cut product: the record gets its path
};

// Closed square polyline in the plane z (first point repeated at the end), counter-clockwise
// unless cw.
std::vector<double> Square(double x0, double y0, double size, double z = 0, bool cw = false);
// The polyline split into n open pieces that share their end points, shuffled and some reversed.
std::vector<std::vector<double>> Pieces(const std::vector<double>& closed, int n, unsigned seed);

class VisuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  NUVIContainer_var Container() const;
  // A result in the container (no plane).
  NUVISiSectionResult_var NewResult();
  // A plane from the document's factory with a result linked both ways; mode: 3D cut, style.
  NUVISiSectionPlane_var NewPlane();
  NUVISiSectionResult_var ResultOf(NUVISiSectionPlane* plane);
  // A new plane with its result, placed at the origin with directions x and y.
  void NewPlacedPlane(NUVISiSectionPlane_var& plane, NUVISiSectionResult_var& result);
  // Replaces the result's records.
  static void SetRecords(NUVISiSectionResult* result, const std::vector<Record>& records);
  // A product of the document with a small shape (so that it has a representation).
  NUVBaseUnknown_var NewProduct(const char* partNumber);
  // Places the plane: origin and first two directions (the third is their cross product).
  static void Place(NUVISiSectionPlane* plane, const NUVMathPoint& origin, const NUVMathVector& u,
                    const NUVMathVector& v);

  std::filesystem::path root_;
  NUVDocument* doc_ = nullptr;
};

// Signed area of a closed xy polygon (x, y pairs; closing point optional).
double SignedArea(const float* xy, int n);
double SignedArea(const double* xyz, int n);

}  // namespace nuv_visu_test
