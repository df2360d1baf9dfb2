// A document with products and one section plane over them, for the build step's tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "NUVDocument.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVRepPath.h"
#include "nuv/import/Model.h"

class NUVSiLaSectionPlane_SpecObject;

namespace compute_test {

// Settings of this test program live in a folder of their own.
void UseSettings(const std::string& sectioningRepositoryText);

// Sets an environment variable for the scope (unset when value is null).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();

 private:
  std::string name_, old_;
  bool had_ = false;
};

struct Mesh {
  std::vector<double> pos;
  std::vector<std::uint32_t> tri;
  std::uint32_t Add(double x, double y, double z);
  void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { tri.insert(tri.end(), {a, b, c}); }
};
Mesh Sphere(double r, int slices, int stacks, bool openTop = false);
Mesh Box(const std::array<double, 3>& lo, const std::array<double, 3>& hi);

// One record of a result, copied out.
struct Record {
  int identifier = 0, red = 0, green = 0, blue = 0, kind = 0;
  NUVRepPath* path = nullptr;  // the record's, not owned
  std::vector<std::vector<NUVMathPoint>> polylines;
  std::vector<NUVMathPoint> points;
};
std::vector<Record> Records(NUVISiSectionResult& result);
bool Closed(const std::vector<NUVMathPoint>& polyline);
// Area vector of a closed polyline (its last point repeats the first).
NUVMathVector AreaVector(const std::vector<NUVMathPoint>& polyline);

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  NUVDocument* doc() const { return doc_; }
  // Adds the products of a file or an assembly; their leaves go into the plane's list.
  void Load(const std::string& path);
  void Add(const nuv::import::Assembly& assembly);
  // One shape as one product: mesh, optional instance colour, face colours, bodies.
  void AddMesh(const std::string& name, const Mesh& mesh, const nuv::import::Colour& instance = {},
               const std::vector<nuv::import::Colour>& faceColours = {},
               const std::vector<std::uint32_t>& faceIds = {},
               const std::vector<std::vector<std::uint32_t>>& bodies = {});

  // A plane over the products: style, 3D cut, origin and normal, height, width, thickness.
  NUVISiSectionPlane_var MakePlane(int style, const NUVMathAxis& position, double height,
                                   double width, double thickness, int cut3D = 0);
  // The host update of the plane's feature (its build step).
  void Build(NUVISiSectionPlane* plane);
  NUVSiLaSectionPlane_SpecObject* SpecObject(NUVISiSectionPlane* plane);

  const NUVListValNUVBaseUnknown_var& Leaves() const { return leaves_; }

 private:
  NUVDocument* doc_ = nullptr;
  NUVListValNUVBaseUnknown_var leaves_;
  NUVISiList_var list_;
};

NUVMathAxis Horizontal(double z);

}  // namespace compute_test
