/*
 * Walks a rep tree depth first and calls a visitor for each non-null primitive it reaches, with
 * its world matrix and resolved attributes. Each level gets its own matrix and attribute copy, so
 * one branch cannot affect its siblings, while the path is a single vector shared by the whole
 * walk. NUVCollectWorldGeometry runs on top of NUVTraverseScene; NUVPathPlacement rebuilds a
 * placement from a path without walking.
 */
#include "NUVSceneTraversal.h"

namespace {

struct Walker {
  const std::function<void(const NUVSceneItem&)>& visit;
  const NUVTraversalOptions& options;
  std::vector<NUVRep*> path;

  void Walk(NUVRep* rep, const NUV4x4Matrix& world, NUVGraphicAttributeSet inherited) {
    if (!rep) return;
    if (!options.includeHidden && rep->IsHidden()) return;
    // A non-zero pick mode drops the rep together with its whole subtree.
    if (options.pickableOnly && rep->GetPickMode()) return;
    path.push_back(rep);
    const NUVGraphicAttributeSet& own = rep->GetGraphicAttributeSet();
    Inherit(inherited, own);
    NUVSceneItem item;
    // Points at the live vector, which changes as the walk goes on; a visitor that keeps the path
    // must copy it.
    item.path = &path;
    item.rep = rep;
    item.world = world;
    item.in2D = !rep->IsA3DRep();
    for (int i = 0, n = rep->GetPrimitiveCount(); i < n; ++i) {
      NUVGraphicPrimitive* gp = rep->GetPrimitive(i);
      if (!gp) continue;
      const NUVGraphicAttributeSet* a = rep->GetPrimitiveAttribute(i);
      // A copy, so Resolve can fill gaps without touching the rep. inherited already includes own,
      // so a primitive without a colour takes the rep's before an ancestor's.
      item.attributes = a ? *a : own;
      Resolve(item.attributes, inherited);
      item.primitive = gp;
      item.primitiveIndex = i;
      visit(item);
    }
    if (const int n = rep->GetSubRepCount(); n > 0) {
      const NUV4x4Matrix* p = rep->GetSubRepPlacement();
      // The placement moves the children, not this rep's own primitives.
      const NUV4x4Matrix childWorld = p ? world * *p : world;
      for (int i = 0; i < n; ++i) Walk(rep->GetSubRep(i), childWorld, inherited);
    }
    path.pop_back();
  }

  // inherited keeps the colour (marker and word 1) and thickness that primitives below take.
  static void Inherit(NUVGraphicAttributeSet& inherited, const NUVGraphicAttributeSet& own) {
    if (own.GetColor() != NUVGraphicAttributeSet::kNoColor) {
      inherited.SetColor(own.GetColor());
      inherited.SetWord(1, own.GetWord(1));
    }
    if (own.GetThickness() != 0) inherited.SetThickness(own.GetThickness());
  }

  static void Resolve(NUVGraphicAttributeSet& a, const NUVGraphicAttributeSet& inherited) {
    if (a.GetColor() == NUVGraphicAttributeSet::kNoColor) {
      a.SetColor(inherited.GetColor());
      a.SetWord(1, inherited.GetWord(1));
    }
    if (a.GetThickness() == 0) a.SetThickness(inherited.GetThickness());
  }
};

}  // namespace

void NUVTraverseScene(NUVRep* root, const std::function<void(const NUVSceneItem&)>& visit,
                      const NUVTraversalOptions& options, const NUV4x4Matrix& top) {
  Walker w{visit, options, {}};
  NUVGraphicAttributeSet inherited;
  // Zero means no thickness given, so Resolve has nothing to pass on until some rep sets one.
  inherited.SetThickness(0);
  w.Walk(root, top, inherited);
}

NUV4x4Matrix NUVPathPlacement(const std::vector<NUVRep*>& path) {
  NUV4x4Matrix m;
  // Stops before the last rep because its placement applies to its children: {A, B, C} gives A *
  // B.
  for (size_t i = 0; i + 1 < path.size(); ++i)
    if (path[i])
      if (const NUV4x4Matrix* p = path[i]->GetSubRepPlacement()) m = m * *p;
  return m;
}

NUVWorldGeometry NUVCollectWorldGeometry(NUVRep* root, const NUVTraversalOptions& options,
                                         const NUV4x4Matrix& top) {
  NUVWorldGeometry out;
  NUVPrimitiveGeometry local;
  NUVTraverseScene(
      root,
      [&](const NUVSceneItem& item) {
        local.Clear();
        item.primitive->GetGeometry(local);
        const NUV4x4Matrix& m = item.world;
        for (const NUVMathPoint& p : local.points) out.points.push_back(m * p);
        for (const auto& s : local.segments) out.segments.push_back({m * s[0], m * s[1]});
        for (const auto& t : local.triangles)
          out.triangles.push_back({m * t[0], m * t[1], m * t[2]});
      },
      options, top);
  return out;
}
