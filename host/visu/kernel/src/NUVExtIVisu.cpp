/*
 * Keeps a graphic representation for an object and carries property changes over to it. GetRep
 * builds the representation on first use, and Keep is the one place where it is stored, replaced
 * or dropped, together with the controller id that marks who manages it. ModifyRep sorts
 * notifications into show, line and mesh changes and passes them to the three attribute setters.
 * The line and mesh setters walk everything below the representation, while showing or hiding
 * touches its top alone.
 */
#include "NUVIVisu.h"

#include <algorithm>

#include "NUV2DPrimitives.h"
#include "NUV2DReps.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DSimpleReps.h"
#include "NUVSurfacicRep.h"
#include "NUVVisuNotifications.h"

NUVImplementInterface(NUVI3DGeoVisu, NUVBaseUnknown)
    NUVImplementInterface(NUVIZEBGeoVisu, NUVBaseUnknown)
        NUVImplementHostClass(NUVExtIVisu, NUVBaseUnknown)
            NUVImplementHostClass(NUVVisuNotification, NUVModelNotification)
                    NUVImplementHostClass(NUVModifyVisProperties, NUVVisuNotification)

                        namespace {
  // Every representation at or below rep, each once, in traversal order.
  std::vector<NUVRep*> Below(NUVRep * rep) {
    // Depth-first walk with an explicit stack. Children are pushed last to first so that child 0
    // is popped first. A representation reached through several parents is pushed more than once,
    // and the search in out drops the repeats.
    std::vector<NUVRep*> out, todo{rep};
    while (!todo.empty()) {
      NUVRep* r = todo.back();
      todo.pop_back();
      if (std::find(out.begin(), out.end(), r) != out.end()) continue;
      out.push_back(r);
      for (int i = r->GetSubRepCount() - 1; i >= 0; --i)
        if (NUVRep* c = r->GetSubRep(i)) todo.push_back(c);
    }
    return out;
  }

  // Filled primitives take their look from surface properties, so the line setter passes over
  // them.
  bool IsFilled(const NUVGraphicPrimitive* gp) {
    return dynamic_cast<const NUV3DFaceGP*>(gp) || dynamic_cast<const NUV2DPolyPolygonGP*>(gp);
  }

  // Applies a line property to one attribute set (nothing when values do not carry it).
  void ApplyLine(NUVGraphicAttributeSet & a, NUVVisPropertyType type,
                 const NUVVisPropertiesValues& values) {
    int v = 0;
    switch (type) {
      case NUVPropertyColor: {
        int r, g, b;
        if (FAILED(values.GetColor(r, g, b))) return;
        // The own-colour marker goes with the RGB values, and alpha is set to 255, so a line
        // colour change also makes the line opaque.
        a.SetColor(NUVGraphicAttributeSet::kOwnColor);
        a.SetColorRGBA(unsigned(r), unsigned(g), unsigned(b), 255u);
        return;
      }
      case NUVPropertyWidth:
        if (SUCCEEDED(values.GetWidth(v))) a.SetThickness(NUVLimitThickness(v));
        return;
      case NUVPropertyLineType:
        if (SUCCEEDED(values.GetLineType(v))) a.SetLineType(NUVLimitLineType(v));
        return;
      default:
        return;
    }
  }

}  // namespace

NUVExtIVisu::~NUVExtIVisu() {
  Keep(nullptr);
}

// Takes over the reference to rep, and null just drops the current one. The old representation
// loses its controller id only if it still carries this one, since another controller may have
// claimed it meanwhile. That must happen before rep_ is reassigned, which can destroy the old
// representation.
void NUVExtIVisu::Keep(NUVRep* rep) {
  // The extended object is remembered: while an extension dies it is detached from it already.
  if (rep_ && rep_->GetControllerId() == controller_) rep_->SetControllerId(nullptr);
  rep_ = NUVVar<NUVRep>::Adopt(rep);
  controller_ = rep_ ? GetImpl() : nullptr;
  if (rep_) rep_->SetControllerId(controller_);
}

// Yields nothing by default, in which case GetRep returns null and tries again at the next call.
NUVRep* NUVExtIVisu::BuildRep() {
  return nullptr;
}

NUVRep* NUVExtIVisu::GetRep() {
  if (!rep_) Keep(BuildRep());
  return rep_.get();
}

NUVRep* NUVExtIVisu::RebuildRep() {
  // The new representation is built before the old one is let go. Pointers obtained earlier from
  // GetRep may be dead afterwards.
  Keep(BuildRep());
  return rep_.get();
}

// Drops the representation without building another; the next GetRep starts afresh.
void NUVExtIVisu::UnreferenceRep() {
  Keep(nullptr);
}

// Returns 1 when the notification is of a handled kind, even if its geometry type matches neither
// setter, and 0 for other kinds. A null notification fails both casts and also gives 0.
int NUVExtIVisu::ModifyRep(NUVBaseUnknown* notification) {
  if (auto* show = dynamic_cast<NUVModifyShowAttribut*>(notification)) {
    NUVVisPropertiesValues values;
    values.SetShow(show->GetShowAttribut());
    SetShowGraphicAttribute(GiveRep(), values);
    return 1;
  }
  if (auto* change = dynamic_cast<NUVModifyVisProperties*>(notification)) {
    NUVVisPropertiesValues values = change->GetValues();
    const NUVVisPropertyType type = change->GetPropertyType();
    // Visibility belongs to the whole representation, so it is settled before the geometry type is
    // looked at.
    if (type == NUVPropertyShow) {
      SetShowGraphicAttribute(GiveRep(), values);
      return 1;
    }
    const int geom = change->GetGeomType();
    // An object-wide change passes this test and the mesh test below, so both lines and faces
    // receive it.
    if (geom == NUVGeomLine || geom == NUVGeomObject)
      SetLineGraphicAttribute(GiveRep(), type, values);
    if (geom == NUVGeomMesh || geom == NUVGeomObject)
      SetMeshGraphicAttribute(GiveRep(), type, values);
    return 1;
  }
  return 0;
}

// The path, highlight and pick steps report "not implemented" by default and leave their output
// arguments untouched.
HRESULT NUVExtIVisu::BuildRepPath(const NUVPathElement&, NUVRepPath&) {
  return E_NOTIMPL;
}
HRESULT NUVExtIVisu::BuildHighlightLook(const NUVPathElement&, NUVRepPath&) {
  return E_NOTIMPL;
}
HRESULT NUVExtIVisu::DecodeGraphic(const NUVPickPath&, NUVPathElement&) {
  return E_NOTIMPL;
}

void NUVExtIVisu::SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                          NUVVisPropertiesValues& values) {
  if (!rep) return;
  // Custom representations have one attribute set per primitive, so filled ones can be left out
  // singly. Simple geometry has a single set for the whole representation; cylinders and curved
  // pipes are excluded there because they are drawn as faces.
  for (NUVRep* r : Below(rep)) {
    if (auto* cr = dynamic_cast<NUV3DCustomRep*>(r)) {
      for (int i = 0; i < cr->GetGPSize(); ++i)
        if (!IsFilled(cr->GetGP(i)) && cr->GetAttribut(i))
          ApplyLine(*cr->GetAttribut(i), type, values);
    } else if (auto* cr2 = dynamic_cast<NUV2DCustomRep*>(r)) {
      for (int i = 0; i < cr2->GetGPSize(); ++i)
        if (!IsFilled(cr2->GetGP(i)) && cr2->GetAttribut(i))
          ApplyLine(*cr2->GetAttribut(i), type, values);
    } else if (dynamic_cast<NUV3DGeometryRep*>(r) && !dynamic_cast<NUV3DCylinderRep*>(r) &&
               !dynamic_cast<NUV3DCurvedPipeRep*>(r)) {
      ApplyLine(r->GetGraphicAttributeSet(), type, values);
    }
  }
}

void NUVExtIVisu::SetMeshGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                          NUVVisPropertiesValues& values) {
  if (!rep) return;
  for (NUVRep* r : Below(rep)) {
    auto* s = dynamic_cast<NUVSurfacicRep*>(r);
    if (!s) continue;
    for (int i = 0; i < s->GeomNumberOfFaces(); ++i) {
      NUVGraphicAttributeSet* a = s->GeomFaceAttribut(i);
      unsigned cr, cg, cb, ca;
      // The current colour is read first because colour and alpha are written together: a colour
      // change must keep the old alpha, and an opacity change the old RGB.
      a->GetColorRGBA(cr, cg, cb, ca);
      if (type == NUVPropertyColor) {
        int red, green, blue;
        // The values are the same for every face, so a failure here ends the whole walk.
        if (FAILED(values.GetColor(red, green, blue))) return;
        a->SetColor(NUVGraphicAttributeSet::kOwnColor);
        a->SetColorRGBA(unsigned(red), unsigned(green), unsigned(blue), ca);
      } else if (type == NUVPropertyOpacity) {
        int opacity;
        if (FAILED(values.GetOpacity(opacity))) return;
        // Clamping keeps alpha within a byte: 300 becomes 255 and turns transparent mode off,
        // while 128 turns it on.
        const unsigned alpha = unsigned(std::clamp(opacity, 0, 255));
        a->SetColorRGBA(cr, cg, cb, alpha);
        a->SetTransparentMode(alpha < 255u);
      }
    }
  }
}

void NUVExtIVisu::SetShowGraphicAttribute(NUVRep* rep, NUVVisPropertiesValues& values) {
  int show;
  if (!rep || FAILED(values.GetShow(show))) return;
  // Mode 0 means visible, and any value other than NUVShow hides the representation. The
  // attributes of representations below are not changed.
  rep->SetShowMode(show == NUVShow ? 0 : 1);
}
