// The simulation framework's actors, recorded tracks, degree-of-freedom values and manipulation
// controller, and the interfaces by which an object takes part in a simulation.
//
// Actors send messages to the receivers made sensitive to them (MakeReceiverSensitive on the
// sender); the callback of each wiring runs on the receiver, synchronously. EndOfUse undoes every
// wiring of an actor and gives up the reference that its getter handed out.
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVMathAxis.h"
#include "NUVMathTransformation.h"
#include "NUVString.h"

class NUVSiMuActor;
// Callback of a wiring: (receiver, sender, message).
using NUVSiMuActorCallback = void (*)(NUVSiMuActor* receiver, NUVSiMuActor* sender,
                                      const char* message);

class NUVSiMuActor : public virtual NUVBaseUnknown {
  NUVDeclareClass
 public:
  explicit NUVSiMuActor(const char* name = "") : name_(name ? name : "") {}
  const std::string& GetName() const { return name_; }
  // message sent by this actor reaches receiver's callback. A wiring made twice stays one.
  void MakeReceiverSensitive(const char* message, NUVSiMuActor* receiver,
                             NUVSiMuActorCallback callback);
  // Sends message to its receivers; returns how many callbacks ran.
  int Send(const char* message);
  // Wirings this actor sends (message null: all).
  int GetWiringCount(const char* message = nullptr) const;
  // Undoes every wiring from and to this actor, then releases one reference.
  void EndOfUse();

 protected:
  ~NUVSiMuActor() override;

 private:
  struct Wiring {
    std::string message;
    NUVSiMuActor* receiver;
    NUVSiMuActorCallback callback;
  };
  void DropReceiver(NUVSiMuActor* receiver);
  std::string name_;
  std::vector<Wiring> wirings_;
  std::vector<NUVSiMuActor*> senders_;  // actors that wired to this one
};

// The animation actor: keeps the buffer of played frames until it is flushed.
class NUVSiMuAnimation98 : public NUVSiMuActor {
  NUVDeclareClass
 public:
  NUVSiMuAnimation98() : NUVSiMuActor("Animation") {}
  static void cb_FlushBuffer(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  int buffered = 0;
  int flushes = 0;

 protected:
  ~NUVSiMuAnimation98() override = default;
};

// The manipulation C-actor: the state of a manipulation under analysis.
class NUVSiMuManipCActor : public NUVSiMuActor {
  NUVDeclareClass
 public:
  // A new C-actor with one reference for the caller (who ends it with EndOfUse).
  static NUVSiMuManipCActor* GetManipCActor();
  // Live C-actors handed out and not ended.
  static int GetLiveCount();
  static void cb_Undo(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  static void cb_AnalysisKO(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  static void cb_AnalysisOK(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  static void cb_Activate(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  int active = 0;
  int analysis = -1;  // -1 none, 0 KO, 1 OK
  int undos = 0;

 protected:
  NUVSiMuManipCActor();
  ~NUVSiMuManipCActor() override;
};

class NUVSiMuStoryBoardRecorder : public NUVSiMuActor {
  NUVDeclareClass
 public:
  NUVSiMuStoryBoardRecorder() : NUVSiMuActor("Recorder") {}
  static void cb_SetDiscont(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  int discontinuities = 0;

 protected:
  ~NUVSiMuStoryBoardRecorder() override = default;
};

class NUVSiMuJogPanel98 : public NUVSiMuActor {
  NUVDeclareClass
 public:
  NUVSiMuJogPanel98() : NUVSiMuActor("Jog") {}
  static void cb_Insert(NUVSiMuActor* receiver, NUVSiMuActor* sender, const char* message);
  int inserted = 0;

 protected:
  ~NUVSiMuJogPanel98() override = default;
};

// Values of one degree of freedom handed between the framework and a drivable object: a type,
// a size and size doubles (1-based).
class NUVSiMuDOFValues {
 public:
  void SetTypeAndSize(int type, int size);
  int GetType() const { return type_; }
  int GetSize() const { return int(values_.size()); }
  // False out of range (nothing written).
  bool SetValue(int k, double value);
  bool GetValue(int k, double& value) const;

 private:
  int type_ = 0;
  std::vector<double> values_;
};

// An object driven through its degrees of freedom (indices 1-based; every operation S_OK;
// outputs of unknown indices and names are left unchanged).
NUVDeclareIID(NUVIASiSiDrivableObject, "0d4a7c21-96e3-4f5b-8a1c-3e9b27f6d514");
class NUVIASiSiDrivableObject : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIASiSiDrivableObject)
 public:
  virtual HRESULT GetNbDOF(short& count) = 0;
  virtual HRESULT GetDOFName(short index, NUVString& name) = 0;
  virtual HRESULT IsDOF(const NUVString& name, short& answer) = 0;
  virtual HRESULT GetDOFType(short index, int& type) = 0;
  virtual HRESULT GetDOFSize(short index, short& size) = 0;
  virtual HRESULT SetDOFValues(short index, NUVSiMuDOFValues* values) = 0;
  virtual HRESULT GetDOFValues(short index, NUVSiMuDOFValues* values) = 0;
  virtual HRESULT Reserved() = 0;
};
NUVDeclareVar(NUVIASiSiDrivableObject);
using NUVListValNUVIASiSiDrivableObject_var = NUVListVal<NUVIASiSiDrivableObject_var>;

// A recorded motion: times T0 (the track's origin), start and end, a current time that can be
// set and applied, and at the current time the 24 drivable values of the object it moves.
class NUVSiMuTrack : public virtual NUVBaseUnknown {
  NUVDeclareClass
 public:
  struct Sample {
    double time;
    double values[24];
  };
  // Samples in time order (later equal times are dropped).
  explicit NUVSiMuTrack(std::vector<Sample> samples = {}, double t0 = 0.0);
  double GetT0() const { return t0_; }
  virtual double GetStartTime() const;
  virtual double GetEndTime() const;
  double GetCurrentTime() const { return current_; }
  void SetCurrentTime(double t) { current_ = t; }
  // Takes the values of the sample at or before the current time.
  virtual void Apply();
  // Second update after a step (keeps the applied values).
  virtual void Update() {}
  // The first sample time after t; the end time when there is none.
  virtual double NextTime(double t) const;
  // The values applied last (24).
  const double* GetValues() const { return applied_; }

 protected:
  ~NUVSiMuTrack() override = default;
  std::vector<Sample> samples_;

 private:
  double t0_;
  double current_ = 0.0;
  double applied_[24] = {};
};

class NUV3DBagRep;
class NUVISelectMove3D;
// The manipulation controller.
//
// Process-wide, it keeps the objects under manipulation, registered by the simulation extensions
// while their actors are connected. Registrations count (Add twice, Remove once).
//
// As an object, it drives one manipulation of a select-and-move object the way the host's compass
// does: it stands at an axis (where the compass is), moves with each increment of the drag and
// hands itself to the object as the caller of BeginMove, so that the object can follow it.
class NUVSiMuManipController : public virtual NUVBaseUnknown {
  NUVDeclareClass
 public:
  static void Add(NUVBaseUnknown* object, int mask, int flag);
  static void Remove(NUVBaseUnknown* object, int flag);
  static int GetRegistrationCount(NUVBaseUnknown* object);
  // Registrations of all objects.
  static int GetTotalRegistrations();
  // Places a manipulated object (the last placement given is kept per object).
  static void SetPosition(NUVBaseUnknown* object, const NUVMathAxis& axis);
  static bool GetPosition(NUVBaseUnknown* object, NUVMathAxis& axis);
  // A command that steps aside freezes the controller and releases it when it comes back: while
  // any freeze holds, the controller drives nothing (Drive refuses). Freezes count; UnFreeze
  // takes one back (none left: nothing).
  static void Freeze();
  static void UnFreeze();
  static int IsFrozen();

  explicit NUVSiMuManipController(const NUVMathAxis& position = NUVMathAxis());
  // Where the controller stands.
  NUVMathAxis GetPosition() const { return position_; }
  // The driven object was placed at axis (by other means than the drag): the controller stands
  // there, and the placement is kept for the object as above.
  void SetPosition(NUVISelectMove3D* object, const NUVMathAxis& axis);
  // Times the driven object placed the controller since it was made.
  int GetPlacementCount() const { return placements_; }
  // One manipulation of object by a drag of increments: BeginMove with this controller as its
  // caller; MoveFromCurrent with the first increment, then MoveFromReference with the whole drag
  // so far at each further one (the controller moving along); MoveAndUpdate with the whole drag;
  // EndMove. Without increments only BeginMove and EndMove. The first failure's code, else S_OK
  // (EndMove runs in every case once BeginMove has). E_ACCESSDENIED, nothing called, while
  // frozen.
  HRESULT Drive(NUVISelectMove3D* object, const std::vector<NUVMathTransformation>& increments);

 protected:
  ~NUVSiMuManipController() override = default;

 private:
  NUVMathAxis position_;
  int placements_ = 0;
};

// Taking part in a simulation.
NUVDeclareIID(NUVISiMuSimulate, "5e2b9d04-7c18-4a63-b0f5-c4a81e3d9f27");
class NUVISiMuSimulate : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISiMuSimulate)
 public:
  virtual void ConnectActors(NUVSiMuActor* animation, NUVSiMuActor* play, NUVSiMuActor* recorder,
                             NUVSiMuActor* jog) = 0;
  virtual void Nothing1() = 0;
  virtual void DisconnectActors() = 0;
  virtual void SetHeldObject(NUVBaseUnknown* object) = 0;
  virtual void GetDrivableObjects(NUVListValNUVIASiSiDrivableObject_var& out) = 0;
  virtual void GetDrivableObjects2(NUVListValNUVIASiSiDrivableObject_var& out) = 0;
  virtual void Nothing2() = 0;
  // A new representation of the track's motion (the caller's reference).
  virtual NUV3DBagRep* BuildTrajectoryRep(NUVSiMuTrack* track, NUVBaseUnknown* other) = 0;
};
NUVDeclareVar(NUVISiMuSimulate);
