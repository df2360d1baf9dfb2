/*
 * Runs the message wiring between actors, the playback of recorded tracks and the drag of a
 * select-and-move object. A wiring is noted on both sides, in the sender's wirings_ and the
 * receiver's senders_, so that either actor can undo it when it ends. A track applies the sample
 * chosen by its current time, which the caller sets before Apply. The controller's registrations
 * and freeze count are shared by the whole process, while position and placement count belong to
 * each controller; Drive checks the freezes once, before it calls the object.
 */
#include "NUVSiMuSimulation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "NUVISelectMove3D.h"
#include "NUVISiManipulable.h"

NUVImplementHostClass(NUVSiMuActor, NUVBaseUnknown);
NUVImplementHostClass(NUVSiMuAnimation98, NUVSiMuActor);
NUVImplementHostClass(NUVSiMuManipCActor, NUVSiMuActor);
NUVImplementHostClass(NUVSiMuManipController, NUVBaseUnknown);
NUVImplementHostClass(NUVSiMuStoryBoardRecorder, NUVSiMuActor);
NUVImplementHostClass(NUVSiMuJogPanel98, NUVSiMuActor);
NUVImplementHostClass(NUVSiMuTrack, NUVBaseUnknown);
NUVImplementInterface(NUVIASiSiDrivableObject, NUVBaseUnknown);
NUVImplementInterface(NUVISiMuSimulate, NUVBaseUnknown);
NUVImplementInterface(NUVISiManipulable, NUVBaseUnknown);

// ---- Actors -------------------------------------------------------------------------------

void NUVSiMuActor::MakeReceiverSensitive(const char* message, NUVSiMuActor* receiver,
                                         NUVSiMuActorCallback callback) {
  if (!message || !receiver || !callback) return;
  for (const Wiring& w : wirings_)
    if (w.message == message && w.receiver == receiver && w.callback == callback) return;
  wirings_.push_back({message, receiver, callback});
  // The sender is noted once however many messages it wires: two messages to one receiver make two
  // wirings but one entry in senders_.
  if (std::find(receiver->senders_.begin(), receiver->senders_.end(), this) ==
      receiver->senders_.end())
    receiver->senders_.push_back(this);
}

int NUVSiMuActor::Send(const char* message) {
  if (!message) return 0;
  // A callback may end a wiring: run over a copy.
  const std::vector<Wiring> now = wirings_;
  // A wiring added by a callback is not in the copy, so it first runs at the next Send.
  int n = 0;
  for (const Wiring& w : now)
    if (w.message == message) {
      w.callback(w.receiver, this, message);
      ++n;
    }
  return n;
}

int NUVSiMuActor::GetWiringCount(const char* message) const {
  return int(std::count_if(wirings_.begin(), wirings_.end(), [message](const Wiring& w) {
    return !message || w.message == message;
  }));
}

void NUVSiMuActor::DropReceiver(NUVSiMuActor* receiver) {
  wirings_.erase(std::remove_if(wirings_.begin(), wirings_.end(),
                                [receiver](const Wiring& w) { return w.receiver == receiver; }),
                 wirings_.end());
}

// Incoming wirings go first, then outgoing ones. Release comes last because it may destroy this
// actor; the destructor then finds both lists empty.
void NUVSiMuActor::EndOfUse() {
  for (NUVSiMuActor* s : senders_) s->DropReceiver(this);
  senders_.clear();
  for (const Wiring& w : wirings_) {
    auto& back = w.receiver->senders_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
  wirings_.clear();
  Release();
}

// Does the same unwiring for an actor that is released without EndOfUse.
NUVSiMuActor::~NUVSiMuActor() {
  // An actor that dies leaves no wiring that names it.
  for (NUVSiMuActor* s : senders_) s->DropReceiver(this);
  for (const Wiring& w : wirings_) {
    auto& back = w.receiver->senders_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
}

void NUVSiMuAnimation98::cb_FlushBuffer(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  // A receiver of another class is ignored, here and in the other callbacks.
  if (auto* a = dynamic_cast<NUVSiMuAnimation98*>(receiver)) a->buffered = 0, ++a->flushes;
}

namespace {
// Counts from constructor to destructor, so a C-actor still referenced elsewhere after EndOfUse
// stays in the count.
int g_liveCActors = 0;
}

NUVSiMuManipCActor::NUVSiMuManipCActor() : NUVSiMuActor("ManipCActor") {
  ++g_liveCActors;
}
NUVSiMuManipCActor::~NUVSiMuManipCActor() {
  --g_liveCActors;
}
NUVSiMuManipCActor* NUVSiMuManipCActor::GetManipCActor() {
  return new NUVSiMuManipCActor();
}
int NUVSiMuManipCActor::GetLiveCount() {
  return g_liveCActors;
}
void NUVSiMuManipCActor::cb_Undo(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  // An undo also deactivates the C-actor but keeps its last analysis result.
  if (auto* c = dynamic_cast<NUVSiMuManipCActor*>(receiver)) ++c->undos, c->active = 0;
}
void NUVSiMuManipCActor::cb_AnalysisKO(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  if (auto* c = dynamic_cast<NUVSiMuManipCActor*>(receiver)) c->analysis = 0;
}
void NUVSiMuManipCActor::cb_AnalysisOK(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  if (auto* c = dynamic_cast<NUVSiMuManipCActor*>(receiver)) c->analysis = 1;
}
void NUVSiMuManipCActor::cb_Activate(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  if (auto* c = dynamic_cast<NUVSiMuManipCActor*>(receiver)) c->active = 1;
}
void NUVSiMuStoryBoardRecorder::cb_SetDiscont(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  if (auto* r = dynamic_cast<NUVSiMuStoryBoardRecorder*>(receiver)) ++r->discontinuities;
}
void NUVSiMuJogPanel98::cb_Insert(NUVSiMuActor* receiver, NUVSiMuActor*, const char*) {
  if (auto* j = dynamic_cast<NUVSiMuJogPanel98*>(receiver)) ++j->inserted;
}

// ---- Values and tracks --------------------------------------------------------------------

void NUVSiMuDOFValues::SetTypeAndSize(int type, int size) {
  type_ = type;
  // Old values are not kept: each one restarts at 0.0, and a negative size gives an empty set.
  values_.assign(std::size_t(std::max(size, 0)), 0.0);
}

bool NUVSiMuDOFValues::SetValue(int k, double value) {
  if (k < 1 || k > GetSize()) return false;
  values_[std::size_t(k - 1)] = value;
  return true;
}

bool NUVSiMuDOFValues::GetValue(int k, double& value) const {
  if (k < 1 || k > GetSize()) return false;
  value = values_[std::size_t(k - 1)];
  return true;
}

NUVSiMuTrack::NUVSiMuTrack(std::vector<Sample> samples, double t0) : t0_(t0) {
  // Keeps times strictly increasing, which the searches below rely on: times 0, 2, 1, 2, 3 leave
  // 0, 2, 3.
  for (const Sample& s : samples)
    if (samples_.empty() || s.time > samples_.back().time) samples_.push_back(s);
  // Inside the constructor this virtual call reaches this class's version, so a derived class with
  // its own start time must set the current time itself.
  current_ = GetStartTime();
}

double NUVSiMuTrack::GetStartTime() const {
  return samples_.empty() ? t0_ : samples_.front().time;
}

double NUVSiMuTrack::GetEndTime() const {
  return samples_.empty() ? t0_ : samples_.back().time;
}

// Steps from sample to sample without interpolating: with samples at 0, 1 and 2, time 1.5 applies
// the one at 1. A time before the first sample applies the first, and an empty track leaves the
// applied values unchanged.
void NUVSiMuTrack::Apply() {
  const Sample* at = nullptr;
  for (const Sample& s : samples_)
    if (s.time <= current_) at = &s;
  if (!at && !samples_.empty()) at = &samples_.front();
  if (at) std::copy(at->values, at->values + 24, applied_);
}

// With samples at 0, 1 and 2, NextTime(1) is 2 and NextTime(2) is 2 again, so a stepping loop must
// stop at the end time by itself.
double NUVSiMuTrack::NextTime(double t) const {
  for (const Sample& s : samples_)
    if (s.time > t) return s.time;
  return GetEndTime();
}

// ---- Manipulation controller ----------------------------------------------------------------

namespace {
struct Registration {
  int count = 0;
  bool placed = false;
  NUVMathAxis axis;
};
// Built at first use, so a call made during another unit's static initialisation finds the map
// ready.
std::map<const NUVBaseUnknown*, Registration>& Registrations() {
  static std::map<const NUVBaseUnknown*, Registration> r;
  return r;
}
// Keys on the implementation, so that an object registered through one interface is found through
// another. The map takes no reference: each Add needs its Remove while the object is alive.
const NUVBaseUnknown* Key(NUVBaseUnknown* object) {
  return object ? object->GetImpl() : nullptr;
}
}  // namespace

void NUVSiMuManipController::Add(NUVBaseUnknown* object, int, int) {
  if (object) ++Registrations()[Key(object)].count;
}

void NUVSiMuManipController::Remove(NUVBaseUnknown* object, int) {
  auto it = Registrations().find(Key(object));
  if (it == Registrations().end()) return;
  // The last Remove also forgets the kept placement; a later Add starts without one.
  if (--it->second.count <= 0) Registrations().erase(it);
}

int NUVSiMuManipController::GetRegistrationCount(NUVBaseUnknown* object) {
  auto it = Registrations().find(Key(object));
  return it == Registrations().end() ? 0 : it->second.count;
}

int NUVSiMuManipController::GetTotalRegistrations() {
  int n = 0;
  for (const auto& [object, r] : Registrations()) n += r.count;
  return n;
}

void NUVSiMuManipController::SetPosition(NUVBaseUnknown* object, const NUVMathAxis& axis) {
  auto it = Registrations().find(Key(object));
  // Only registered objects keep a placement; for others the call does nothing.
  if (it == Registrations().end()) return;
  it->second.placed = true;
  it->second.axis = axis;
}

bool NUVSiMuManipController::GetPosition(NUVBaseUnknown* object, NUVMathAxis& axis) {
  auto it = Registrations().find(Key(object));
  if (it == Registrations().end() || !it->second.placed) return false;
  axis = it->second.axis;
  return true;
}

namespace {
int& Freezes() {
  static int freezes = 0;
  return freezes;
}
}  // namespace

void NUVSiMuManipController::Freeze() {
  ++Freezes();
}

void NUVSiMuManipController::UnFreeze() {
  // A surplus UnFreeze must not push the count below zero, or the next Freeze would not hold.
  if (Freezes() > 0) --Freezes();
}

int NUVSiMuManipController::IsFrozen() {
  return Freezes() > 0 ? 1 : 0;
}

NUVSiMuManipController::NUVSiMuManipController(const NUVMathAxis& position) : position_(position) {}

void NUVSiMuManipController::SetPosition(NUVISelectMove3D* object, const NUVMathAxis& axis) {
  position_ = axis;
  ++placements_;
  // The cast selects the static overload; without it the call would resolve to this same method
  // and recurse without end.
  if (object) SetPosition(static_cast<NUVBaseUnknown*>(object), axis);
}

HRESULT NUVSiMuManipController::Drive(NUVISelectMove3D* object,
                                      const std::vector<NUVMathTransformation>& increments) {
  if (!object) return E_INVALIDARG;
  if (IsFrozen()) return E_ACCESSDENIED;
  // The object receives a pointer to this controller, so a reference is held until the drive is
  // over.
  NUVVar<NUVSiMuManipController> self(this);
  NUVBaseUnknown* caller = this;
  HRESULT hr = object->BeginMove(&caller);
  if (FAILED(hr)) return hr;
  // Read after BeginMove, so that a placement the object makes there becomes the start of the
  // drag.
  const NUVMathAxis start = position_;
  NUVMathTransformation total;
  for (std::size_t k = 0; k < increments.size() && SUCCEEDED(hr); ++k) {
    // The newest increment goes on the left and so acts after the earlier ones: translations by 10
    // and then 5 along one direction give a whole drag of 15. Position is recomputed from the
    // start, not from the previous step.
    total = increments[k] * total;
    position_ = total * start;
    // The first step fixes the reference; later ones go from it by the whole drag so far, so
    // that an object that snaps does not drift by its snaps.
    hr = k == 0 ? object->MoveFromCurrent(&increments[0]) : object->MoveFromReference(&total);
  }
  if (SUCCEEDED(hr) && !increments.empty()) hr = object->MoveAndUpdate(&total);
  // Closes the move even after a failed step; the step's code then takes precedence over the one
  // from EndMove.
  const HRESULT ended = object->EndMove();
  return FAILED(hr) ? hr : ended;
}
