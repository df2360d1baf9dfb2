// The visualisation manager: builds the representations of model objects through their
// visualisation interfaces (NUVI3DGeoVisu for the 3D scene, NUVIZEBGeoVisu for review viewers),
// keeps the objects attached to viewpoints in step with their model events, and decodes picks
// into paths of model objects.
#pragma once

#include <vector>

#include "NUVCallbackManager.h"
#include "NUVIVisu.h"
#include "NUVNotification.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVRep.h"
#include "NUVViewpoint.h"

// Identity of a model object for the manager: the object (held).
class NUVModelIdentificator {
 public:
  NUVModelIdentificator() = default;
  explicit NUVModelIdentificator(NUVBaseUnknown* object) : object_(object) {}
  // What a representation stands for: its controller object; empty when none.
  static NUVModelIdentificator Of(const NUVRep* rep) {
    return NUVModelIdentificator(rep ? rep->GetControllerId() : nullptr);
  }
  // The object (no reference added), or null.
  NUVBaseUnknown* GetId() const { return object_.get(); }
  bool IsValid() const { return object_ != nullptr; }

 private:
  NUVBaseUnknown_var object_;
};

// A model object that stands for a bare representation: what a pick designates when the picked
// representation belongs to no model object.
class NUVModelForRep : public NUVBaseUnknown {
  NUVDeclareClass
 public:
  NUVModelForRep() = default;
  // Holds rep (null clears).
  void SetRep(NUVRep* rep) { rep_ = rep; }
  // The held representation (no reference added), or null.
  NUVRep* GiveRep() const { return rep_.get(); }

 protected:
  ~NUVModelForRep() override = default;

 private:
  NUVVar<NUVRep> rep_;
};

class NUVModelForRep3D : public NUVModelForRep {
  NUVDeclareClass
 public:
  NUVModelForRep3D() = default;

 protected:
  ~NUVModelForRep3D() override = default;
};

// Lays a manipulator on the path of a model object: dispatched through the object's model
// events (NUVIModelEvents), it is heard by the visualisation manager wherever the object is
// attached (AttachTo), and from then on the pointer over what the object shows reaches the
// manipulator (NUVPointerEvents.h). The path's leaf is the object; iid names the visualisation
// (NUVI3DGeoVisu). The notification holds the object and the manipulator.
class NUVAddManipulatorOnPath : public NUVNotification {
  NUVDeclareClass
 public:
  NUVAddManipulatorOnPath(const NUVPathElement& path, NUVBaseUnknown* manipulator, const IID& iid)
      : path_(path), manipulator_(manipulator), iid_(iid) {}
  const NUVPathElement& GetPath() const { return path_; }
  NUVBaseUnknown* GetManipulator() const { return manipulator_.get(); }
  const IID& GetVisuInterface() const { return iid_; }

 protected:
  ~NUVAddManipulatorOnPath() override = default;

 private:
  NUVPathElement path_;
  NUVBaseUnknown_var manipulator_;
  IID iid_;
};

// Takes the manipulator off the object's path again.
class NUVRemoveManipulatorOnPath : public NUVAddManipulatorOnPath {
  NUVDeclareClass
 public:
  using NUVAddManipulatorOnPath::NUVAddManipulatorOnPath;

 protected:
  ~NUVRemoveManipulatorOnPath() override = default;
};

class NUVVisManager {
 public:
  // The process-wide manager (made on first use, lives as long as the process).
  static NUVVisManager* GetVisManager();

  // The object's current representation through its visualisation interface iid (built on
  // first need and kept by the object's extension, whose controller it then carries). No
  // reference added. Null when the object does not answer iid or builds nothing.
  NUVRep* BuildRep(const NUVModelIdentificator& id, const IID& iid = IID_NUVI3DGeoVisu);

  // Builds the representation of the element's leaf object through iid and adds it to the
  // viewpoint's scene; from then on a model event about the object (3D representation,
  // modification) rebuilds it there, and its deletion takes it out. A placement event
  // (NUVModifyMatrix) places the object's current 3D representation, when it is a bag, by the
  // event's matrix, in place, whether attached or not. S_FALSE when the object is
  // attached to the viewpoint already; E_FAIL without leaf, viewpoint or representation.
  HRESULT AttachTo(const NUVPathElement& element, NUVViewpoint* viewpoint,
                   const IID& iid = IID_NUVI3DGeoVisu);
  // Takes the object's representation out of the viewpoint's scene; E_FAIL when not attached.
  HRESULT DetachFrom(NUVBaseUnknown* object, NUVViewpoint* viewpoint);
  // Every attachment to viewpoint (called by viewpoints when they die).
  void ForgetViewpoint(NUVViewpoint* viewpoint);
  // Takes every object attached to viewpoint out of its scene; returns how many.
  int DetachAllFrom(NUVViewpoint* viewpoint);
  // Whether object (compared as the same object, any of its interfaces) is attached to
  // viewpoint.
  bool IsAttached(NUVBaseUnknown* object, const NUVViewpoint* viewpoint) const;
  int GetAttachmentCount() const { return static_cast<int>(attached_.size()); }

  // Decodes the rest of a pick, from the representation after the pick's cursor down to the
  // leaf: a representation standing for a model object (its controller, when that is no
  // representation itself) hands the decoding to the object's visualisation interface of the
  // pick's viewer (NUVIVisu::DecodeGraphic, which appends what it stands for to element and
  // calls this again for the rest); an object whose interface does not decode is appended as it
  // is; representations standing for nothing are passed over. The pick's cursor moves (the pick
  // is taken as const for the callers' signatures). S_OK at the end of the path.
  HRESULT DecodeNextGraphicElement(const NUVPickPath& pick, NUVPathElement& element);
  // The whole pick from its top: InitToTopRep, then DecodeNextGraphicElement.
  HRESULT DecodePick(NUVPickPath& pick, NUVPathElement& element);

  // Manipulators laid on paths (NUVAddManipulatorOnPath): those whose object's representation
  // lies on the pick's path, the one nearest the leaf first, each once. No reference added.
  std::vector<NUVBaseUnknown*> GetManipulatorsOnPick(const NUVRepPath& pick) const;
  // Laid (object, manipulator) pairs; a pair laid twice counts once.
  int GetManipulatorOnPathCount() const { return static_cast<int>(laid_.size()); }
  // Whether manipulator is laid on some path (compared by address, never dereferenced).
  bool IsManipulatorLaid(const void* manipulator) const;

 private:
  NUVVisManager();
  struct Attachment {
    NUVBaseUnknown_var object;  // the extended object
    NUVViewpoint* viewpoint;    // not held: viewpoints forget themselves when they die
    IID iid;
    NUVVar<NUVRep> rep;
    NUVCallback laidCB = 0, unlaidCB = 0;  // the object's manipulator-on-path events
  };
  void OnModelEvent(NUVNotification* notification);
  void Place(NUVBaseUnknown* object, const double* matrix);
  void OnManipulatorOnPath(NUVNotification* notification);
  std::vector<Attachment> attached_;
  struct Laid {
    NUVBaseUnknown_var object;  // the extended object
    NUVBaseUnknown_var manipulator;
    IID iid;
  };
  std::vector<Laid> laid_;
};

// The visualisation interface iid of object (NUVI3DGeoVisu or NUVIZEBGeoVisu), null when it
// does not answer it. The caller releases it.
NUVIVisu* NUVQueryVisu(NUVBaseUnknown* object, const IID& iid);
