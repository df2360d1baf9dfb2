// The section result's representation in the 3D scene (NUVI3DGeoVisu) and in the section
// viewer (NUVIZEBGeoVisu), with the decoding of picks on its curves.
//
// A result whose section is kept as section interferences shows them as its children (each
// interference builds its own representation); an interference that builds none is drawn from
// the records made from it, so that a kept section always shows.
#pragma once

#include <vector>

#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_3DGeoVisu : public NUVExtIVisu {
  NUVOrvDeclareClass
 public:
  NUVSiLaSectionResult_3DGeoVisu() = default;

  // Filled (3D cut 1, style plane, volume cut 0) or polylines, in the result's visual
  // properties (its own colour when its opacity is 20), then the interferences' representations.
  NUVRep* BuildRep() override;
  HRESULT BuildRepPath(const NUVPathElement& element, NUVRepPath& path) override;
  // Adds the representation built last; while a measure command runs and the result has
  // records, the picked curve's representation too. S_OK.
  HRESULT BuildHighlightLook(const NUVPathElement& element, NUVRepPath& path) override;
  // Appends the result; while a measure command runs, a bare picked curve becomes a
  // NUVModelForRep3D; then the host decodes the rest.
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override;

 protected:
  ~NUVSiLaSectionResult_3DGeoVisu() override = default;
};

class NUVSiLaSectionResult_ZEBGeoVisu : public NUVExtIVisu {
  NUVOrvDeclareClass
 public:
  NUVSiLaSectionResult_ZEBGeoVisu() = default;

  // Every record in its own colour, filled and oriented as the result's fill mode and style
  // say, then the representations of every member of "SectionResultList".
  NUVRep* BuildRep() override;
  HRESULT BuildRepPath(const NUVPathElement& element, NUVRepPath& path) override;
  // Appends the result; a picked section curve becomes a NUVModelForSection holding the cut
  // product of its record; then the host decodes the rest. E_FAIL when the picked record has
  // no product.
  HRESULT DecodeGraphic(const NUVPickPath& pick, NUVPathElement& element) override;

 protected:
  ~NUVSiLaSectionResult_ZEBGeoVisu() override = default;

 private:
  // The representation of each record in the representation built last, in record order.
  std::vector<NUVVar<NUVRep>> records_;
};
