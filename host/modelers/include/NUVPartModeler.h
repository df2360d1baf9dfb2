// Part modeler: a part document ("NUVPart") holds sets; a set holds sketches (2D polylines on a
// placed plane), 3D points and wire features (each wire a chain of B-spline edges). Saved through
// NUVDocumentServices::SaveAs as "NUVPart" (our XML, FORMAT.md), "stp", "igs" or "wrl".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class NUVDocument;

// Clamped, non-rational B-spline curve: distinct knots with their multiplicities, poles as three
// doubles each. Sum of multiplicities = pole count + degree + 1.
struct NUVBSplineCurve {
  int degree = 1;
  std::vector<double> knots;
  std::vector<int> mults;
  std::vector<double> poles;
  int PoleCount() const { return int(poles.size() / 3); }
  // Point at parameter u (de Boor); u is clamped to the knot range.
  std::array<double, 3> Evaluate(double u) const;
  double First() const { return knots.empty() ? 0.0 : knots.front(); }
  double Last() const { return knots.empty() ? 0.0 : knots.back(); }
};

struct NUVPrtPolyline {
  std::vector<double> xy;  // two doubles per point, in the sketch's frame
  int closed = 0;
};

struct NUVPrtSketch {
  std::array<double, 3> origin{0, 0, 0}, horizontal{1, 0, 0}, vertical{0, 1, 0};
  std::array<int, 3> rgb{255, 255, 255};
  int editing = 0;
  std::vector<NUVPrtPolyline> polylines;
};

// One wire: its edges end to end, each ending where the next begins (a closed wire ends where
// it began); the joins are its vertices.
struct NUVPrtWire {
  std::vector<NUVBSplineCurve> edges;
};

struct NUVPrtWireFeature {
  std::vector<NUVPrtWire> wires;
  std::array<int, 3> rgb{255, 255, 255};
};

struct NUVPrtSet {
  std::vector<NUVPrtSketch> sketches;
  std::vector<std::array<double, 3>> points;
  std::vector<NUVPrtWireFeature> wireFeatures;
};

struct NUVPrtPart {
  std::vector<NUVPrtSet> sets;
  int updates = 0;
  // The set where new features go (the last one created); null before the first.
  NUVPrtSet* Current() { return sets.empty() ? nullptr : &sets.back(); }
  NUVPrtSet& CreateSet() { return sets.emplace_back(); }
  void Update() { ++updates; }
};

class NUVPartModeler {
 public:
  // The part of a "NUVPart" document (made on first ask); null for any other document or a
  // closed one. The part lives until the document is removed.
  static NUVPrtPart* GetPart(NUVDocument* document);
  // Our XML text of a part (FORMAT.md); every number round-trips.
  static std::string ToXml(const NUVPrtPart& part);
};
