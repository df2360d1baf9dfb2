// A render that records what primitives draw (lines, texts, markers), in the coordinates they
// are drawn in, with a fixed model length per screen millimetre.
#pragma once

#include <string>
#include <vector>

#include "NUV3DPrimitives.h"
#include "NUVGraphicPrimitive.h"

struct RecordingRender : NUVRender {
  struct Text {
    NUVMathPointf at;
    std::string text;
    int anchor;
  };
  float mmRatio = 1.0f;
  std::vector<std::array<NUVMathPointf, 2>> lines;
  std::vector<Text> texts;
  std::vector<NUVMathPointf> markers;

  float GetMMFromModelRatio(const NUVMathPointf&) override { return mmRatio; }
  int AcceptRep(const NUVRep&) override { return 1; }
  void DrawPrimitive(const NUVGraphicPrimitive& p) override {
    if (auto* l = dynamic_cast<const NUV3DPolylineGP*>(&p)) {
      for (int i = 0; i + 1 < l->GetNbPoints(); ++i) {
        const float* v = l->GetPoints() + 3 * i;
        lines.push_back({NUVMathPointf(v[0], v[1], v[2]), NUVMathPointf(v[3], v[4], v[5])});
      }
    } else if (auto* t = dynamic_cast<const NUV3DAnnotationTextGP*>(&p)) {
      texts.push_back({t->GetPosition(), t->GetText(), t->GetAnchor()});
    } else if (auto* m = dynamic_cast<const NUV3DMarkerGP*>(&p)) {
      for (int i = 0; i < m->GetNbPoints(); ++i) {
        const float* v = m->GetPoints() + 3 * i;
        markers.emplace_back(v[0], v[1], v[2]);
      }
    }
  }
};
