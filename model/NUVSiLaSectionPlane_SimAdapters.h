// The section plane in the simulation framework: a drivable object with one degree of freedom
// "Position" (24 values), its information for the framework's tree, and its simulation
// extension (manipulation controller, actors, held object, trajectory of a recorded motion).
#pragma once

#include <vector>

#include "NUVISiInfos.h"
#include "NUVOrvRegistration.h"
#include "NUVSiMuSimulation.h"

class NUVSiLaSectionPlane_SiDrivableObject : public NUVIASiSiDrivableObject {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_SiDrivableObject() = default;
  HRESULT GetNbDOF(short& count) override;
  HRESULT GetDOFName(short index, NUVString& name) override;
  HRESULT IsDOF(const NUVString& name, short& answer) override;
  HRESULT GetDOFType(short index, int& type) override;
  HRESULT GetDOFSize(short index, short& size) override;
  // Values 1-12: the placement's coefficients (from the default axis); 13-24 those of the
  // manipulation axis of the plane's select-and-move (the placement's again without one). A
  // plane without a placement reads as the default axis. A null container only computes.
  HRESULT GetDOFValues(short index, NUVSiMuDOFValues* values) override;
  // Places the plane (with notification) from values 13-24, and there its select-and-move's
  // manipulation axis and the controller of a move under way; a container of fewer values or
  // with a value that is not finite changes nothing.
  HRESULT SetDOFValues(short index, NUVSiMuDOFValues* values) override;
  HRESULT Reserved() override { return S_OK; }

 protected:
  ~NUVSiLaSectionPlane_SiDrivableObject() override = default;
};

// Starts the section command on plane through its command header (ORV_GetHeader of
// "NUVSiLaSectionCommand", the immersive review's own one while that workbench is current, else
// "OrvanSection"; an unavailable one is made available): what the start answers; 0 without plane
// or header.
class NUVISiSectionPlane;
HRESULT NUVSiLaStartSectionCommandOn(NUVISiSectionPlane* plane);

class NUVSiLaSectionPlane_SiInfos : public NUVISiInfos {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_SiInfos() = default;
  void GetName(NUVUnicodeString& name) override;
  // Starts the section command on the plane of path through its command header: what the start
  // answers; 0 when nothing is started.
  HRESULT Edit(NUVPathElement* path) override;
  NUVListValNUVBaseUnknown_var* GetParents() override;
  NUVListValNUVBaseUnknown_var* GetChildren() override;

 protected:
  ~NUVSiLaSectionPlane_SiInfos() override = default;
};

class NUVSiLaSectionPlane_SiMuSimulate : public NUVISiMuSimulate {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_SiMuSimulate() = default;
  // The plane is registered with the manipulation controller once, however often the actors
  // are connected; the C-actor is obtained once.
  void ConnectActors(NUVSiMuActor* animation, NUVSiMuActor* play, NUVSiMuActor* recorder,
                     NUVSiMuActor* jog) override;
  void Nothing1() override {}
  void DisconnectActors() override;
  void SetHeldObject(NUVBaseUnknown* object) override;
  void GetDrivableObjects(NUVListValNUVIASiSiDrivableObject_var& out) override;
  void GetDrivableObjects2(NUVListValNUVIASiSiDrivableObject_var& out) override {
    GetDrivableObjects(out);
  }
  void Nothing2() override {}
  // Samples the track from its start to its end (stopping at a time that does not advance or is
  // not finite): a point per sample at the plane origin and the step drawings between samples.
  NUV3DBagRep* BuildTrajectoryRep(NUVSiMuTrack* track, NUVBaseUnknown* other) override;

  NUVSiMuManipCActor* GetCActor() const { return cActor_; }
  int GetActorCount() const { return int(actors_.size()); }
  NUVBaseUnknown* GetHeldObject() const { return held_; }

 protected:
  // Ends the controller registration and the C-actor with the extension.
  ~NUVSiLaSectionPlane_SiMuSimulate() override;

 private:
  struct OwnedActor {
    NUVSiMuActor* actor;
    int kind;
  };
  NUVSiMuManipCActor* cActor_ = nullptr;
  NUVSiMuActor* slots_[4] = {};  // animation, play, recorder, jog (not owned)
  bool cActorOwned_ = false;
  bool registered_ = false;
  NUVBaseUnknown* registeredAs_ = nullptr;  // identity only
  std::vector<OwnedActor> actors_;
  NUVBaseUnknown* held_ = nullptr;
};
