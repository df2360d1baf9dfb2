/*
 * Runs interactive commands as state machines. Entering a state makes its agents listen; an agent
 * that gets a value calls AgentValued, which runs the first transition whose condition holds and
 * enters the next state or ends the command. Running commands form a stack: starting one
 * deactivates the one below, and ending the top one activates it again. An ending command may
 * leave an undo entry on the shared undo stack. Destruction is delayed to the end of the event,
 * because the request often comes from inside a command's own action.
 */
#include "NUVStateCommand.h"

#include "NUVCommandHeader.h"

#include <algorithm>
#include <cstring>

#include "NUVCallbackManager.h"
#include "NUVDlgDialog.h"
#include "NUVMsgCatalog.h"
#include "NUVNotification.h"

NUVImplementHostClass(NUVDialogAgent, NUVCommand);
NUVImplementHostClass(NUVPathElementAgent, NUVDialogAgent);
NUVImplementHostClass(NUVIndicationAgent, NUVDialogAgent);
NUVImplementHostClass(NUVStateCommand, NUVCommand);

// ---- Agents ------------------------------------------------------------------------------------

NUVDialogAgent::NUVDialogAgent(const NUVString& name) : NUVCommand(name) {}

NUVDialogAgent::~NUVDialogAgent() {
  // The subscribed callbacks capture this, so they must be removed before the agent is gone.
  StopListening();
}

// An entry with a sender is heard through a callback. One without a sender is matched only when a
// notification comes through Deliver.
void NUVDialogAgent::AcceptOnNotify(NUVBaseUnknown* sender, const char* notificationKind) {
  if (!notificationKind || !*notificationKind) return;
  accepted_.push_back({sender, notificationKind});
  if (owner_ && sender) {
    // An agent that is already listening subscribes afresh, since Listen covers all entries and
    // would double the old ones. StopListening clears owner_, hence the copy.
    NUVStateCommand* owner = owner_;
    StopListening();
    Listen(owner);
  }
}

void NUVDialogAgent::AcceptOnNotify(NUVBaseUnknown* sender, NUVNotification* notification) {
  if (notification) AcceptOnNotify(sender, notification->IsA());
}

// Makes the agent ready for another value: Valuate refuses one that is already valued, and
// entering a state does not reset it.
void NUVDialogAgent::InitializeAcquisition() {
  valued_ = false;
  value_ = nullptr;
  valueKind_.clear();
  if (auto* path = dynamic_cast<NUVPathElementAgent*>(this)) path->values_.clear();
}

NUVString NUVDialogAgent::GetResourceFilename(int level) const {
  // lastOwner_ stays set after the agent stops listening, so its resources are still found under
  // the command's name between states.
  if (level <= 0 && lastOwner_) return lastOwner_->GetResourceFilename(0);
  return GetName();
}

bool NUVDialogAgent::AcceptsObject(NUVBaseUnknown*) {
  return true;
}

bool NUVDialogAgent::AcceptsDelivered(NUVNotification* n) const {
  for (const auto& a : accepted_)
    if (!a.sender && n->IsAKindOf(a.kind.c_str())) return true;
  return false;
}

// Gives the agent its value and lets the command react. It fails if the agent is not listening or
// already has a value. An empty kind marks a selected object, which must pass AcceptsObject; a
// nonempty kind is the notification that brought the value, and the object is not tested. True
// means the value was taken, not that a transition ran.
bool NUVDialogAgent::Valuate(NUVBaseUnknown* value, const char* kind) {
  if (!owner_ || valued_) return false;
  if (!kind || !*kind) {
    if (!AcceptsObject(value)) return false;
    if (auto* path = dynamic_cast<NUVPathElementAgent*>(this))
      path->values_.push_back(NUVBaseUnknown_var(value));
  }
  // The value must be complete before AgentValued, because the transition conditions read
  // IsOutputSet.
  valued_ = true;
  value_ = value;
  valueKind_ = kind ? kind : "";
  // The transition may drop the agent or the command, so both are held until the call is over.
  NUVVar<NUVDialogAgent> keep(this);
  NUVVar<NUVStateCommand> owner(owner_);
  owner_->AgentValued(this);
  return true;
}

void NUVDialogAgent::Listen(NUVStateCommand* owner) {
  owner_ = owner;
  lastOwner_ = owner;
  for (const auto& a : accepted_) {
    if (!a.sender) continue;
    NUVCallback id = AddAnalyseNotificationCB(
        a.sender, a.kind.c_str(),
        [this](NUVBaseUnknown* s, NUVNotification* n, void*) { Valuate(s, n ? n->IsA() : ""); });
    if (id) subscriptions_.push_back(id);
  }
}

void NUVDialogAgent::StopListening() {
  for (NUVCallback id : subscriptions_) ::RemoveCallback(id);
  subscriptions_.clear();
  // Without an owner the agent refuses values, even if Valuate is called directly.
  owner_ = nullptr;
}

static bool MatchesType(NUVBaseUnknown* object, const std::string& type) {
  // The name may be a class or an interface. The class test comes first, and only if it fails is
  // the object asked for the interface.
  if (object->IsAKindOf(type.c_str())) return true;
  NUVMetaClass* iface = NUVFindInterface(type.c_str());
  if (!iface) return false;
  void* out = nullptr;
  if (FAILED(object->QueryInterface(iface->GetClassId(), &out)) || !out) return false;
  // The answer is a pointer to that interface, released through it.
  if (!iface->ReleaseInterface(out)) return false;
  return true;
}

// Null or an empty type removes the restriction, so objects of any type pass.
void NUVPathElementAgent::SetElementType(const char* type) {
  types_.clear();
  if (type && *type) types_.push_back(type);
}

void NUVPathElementAgent::SetOrderedTypeList(const std::vector<std::string>& types) {
  types_ = types;
}

// One matching type out of the list is enough, but a filter, if set, must accept the object as
// well. Null is refused.
bool NUVPathElementAgent::AcceptsObject(NUVBaseUnknown* object) {
  if (!object) return false;
  if (!types_.empty() && std::none_of(types_.begin(), types_.end(), [object](const std::string& t) {
        return MatchesType(object, t);
      }))
    return false;
  return !filter_ || filter_->Test(this, object);
}

bool NUVIndicationAgent::Indicate(double u, double v) {
  const NUVMathPoint& o = plane_.GetOrigin();
  const NUVMathVector& a = plane_.GetFirstDirection();
  const NUVMathVector& b = plane_.GetSecondDirection();
  // Plane coordinates become a point in space: with origin (1,0,0) and directions (1,0,0) and
  // (0,1,0), u=2 and v=3 give (3,3,0).
  NUVMathPoint p(o.x + u * a.x + v * b.x, o.y + u * a.y + v * b.y, o.z + u * a.z + v * b.z);
  if (!GetListeningCommand() || IsOutputSet()) return false;
  // Stored before Valuate, because a transition action run from there may already read the point.
  point_ = p;
  return Valuate(nullptr, "Indication");  // the point is the value; no self-reference
}

void NUVDialogState::AddDialogAgent(NUVDialogAgent* agent) {
  if (agent) agents_.emplace_back(agent);
}

// ---- Undo --------------------------------------------------------------------------------------

void NUVCommandGlobalUndo::Redo() const {
  // A redo object goes before a redo function. With neither, nothing happens.
  if (redoObject_)
    redoObject_->Redo();
  else if (redo_)
    redo_();
}

namespace {
struct UndoEntry {
  std::unique_ptr<NUVCommandGlobalUndo> undo;
  std::string name;
};
// The last element of each vector is the next entry to undo or redo.
struct UndoStacks {
  std::vector<UndoEntry> undo, redo;
};
UndoStacks& Stacks() {
  static UndoStacks s;
  return s;
}
}  // namespace

void NUVUndoStack::Push(std::unique_ptr<NUVCommandGlobalUndo> undo, const std::string& name) {
  if (!undo) return;
  Stacks().undo.push_back({std::move(undo), name});
  // A new action makes the undone ones obsolete: they can no longer be redone on top of it.
  Stacks().redo.clear();
}

bool NUVUndoStack::Undo() {
  auto& s = Stacks();
  if (s.undo.empty()) return false;
  // Moved off the stack before it runs, so code it calls can change the stacks without
  // invalidating the entry.
  UndoEntry e = std::move(s.undo.back());
  s.undo.pop_back();
  e.undo->Undo();
  s.redo.push_back(std::move(e));
  return true;
}

bool NUVUndoStack::Redo() {
  auto& s = Stacks();
  if (s.redo.empty()) return false;
  UndoEntry e = std::move(s.redo.back());
  s.redo.pop_back();
  e.undo->Redo();
  // Put back directly and not through Push, which would clear the entries still waiting to be
  // redone.
  s.undo.push_back(std::move(e));
  return true;
}

int NUVUndoStack::GetUndoCount() {
  return static_cast<int>(Stacks().undo.size());
}
int NUVUndoStack::GetRedoCount() {
  return static_cast<int>(Stacks().redo.size());
}
void NUVUndoStack::Clear() {
  Stacks() = UndoStacks{};
}

// One selection shared by the whole process: OfferSelection reads it, and whoever uses it up has
// to empty it.
NUVCSO& NUVGetCSO() {
  static NUVCSO cso;
  return cso;
}

// ---- State command -----------------------------------------------------------------------------

namespace {
// The stack of running commands, with the active one at the back. The pointers hold no reference,
// so a command must leave the stack before it is gone.
std::vector<NUVStateCommand*>& Running() {
  static std::vector<NUVStateCommand*> running;
  return running;
}
}  // namespace

// Holds the creator's reference handed over by RequestDelayedDestruction; its release at the end
// of the event ends the command, then releases it.
class NUVStateCommandEnder : public NUVBaseUnknown {
 public:
  explicit NUVStateCommandEnder(NUVStateCommand* command) : command_(command) {}

 protected:
  ~NUVStateCommandEnder() override {
    {
      NUVEventScope scope;
      command_->End();
    }
    command_->Release();
  }

 private:
  NUVStateCommand* command_;
};

NUVStateCommand::NUVStateCommand(const NUVString& name, int behavior, int mode)
    : NUVCommand(name), behavior_(behavior), mode_(mode) {}

NUVStateCommand::~NUVStateCommand() {
  auto& r = Running();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // Agents can outlive the command if others hold them, and would keep a pointer to it as their
  // owner.
  for (auto& s : states_)
    for (auto& a : s->agents_) a->StopListening();
}

// Starts the command once; a second call fails. The graph is built first, then the command goes on
// top of the stack and enters its initial state.
HRESULT NUVStateCommand::Start() {
  if (destructionRequested_) {
    if (!started_) {
      started_ = true;  // a refused command starts no second time
      ended_ = true;
      // The end was requested before the start, so no NUVStateCommandEnder exists. The creator's
      // reference is released from here instead.
      NUVRequestDelayedDestruction(this);
    }
    return E_FAIL;
  }
  if (started_) return E_FAIL;
  started_ = true;
  NUVVar<NUVStateCommand> keep(this);
  NUVEventScope scope;
  if (!built_) {
    built_ = true;
    BuildGraph();
  }
  if (destructionRequested_) return S_OK;  // the graph's building ended the command
  auto& r = Running();
  // The old top is told before the new command is pushed, so during Desactivate it still counts as
  // the active one.
  if (!r.empty()) r.back()->Desactivate(this, nullptr);
  r.push_back(this);
  if (initial_) Enter(initial_);
  return S_OK;
}

// Safe to repeat: only the first request counts. The command goes on existing until the end of the
// event, but AgentValued ignores values from now on.
void NUVStateCommand::RequestDelayedDestruction() {
  if (destructionRequested_) return;
  destructionRequested_ = true;
  if (!started_) return;  // refused before its start: Start releases it
  NUVRequestDelayedDestruction(new NUVStateCommandEnder(this));
}

// Ends the command once: agents stop first, then Cancel runs, then the undo is handled, and last
// the command leaves the stack.
void NUVStateCommand::End() {
  if (ended_) return;
  ended_ = true;
  NUVVar<NUVStateCommand> keep(this);
  LeaveState();
  if (!cancelled_) {
    cancelled_ = true;
    Cancel(nullptr, nullptr);
  }
  // With undoAtEnd_ the command's effect is taken back at once and leaves no entry. Otherwise the
  // undo goes on the stack under the command's name.
  std::unique_ptr<NUVCommandGlobalUndo> undo(GetGlobalUndo());
  if (undo) {
    if (undoAtEnd_)
      undo->Undo();
    else
      NUVUndoStack::Push(std::move(undo), GetName().str());
  }
  auto& r = Running();
  // Read before the erase. With A below B, ending B activates A, but ending A leaves B active and
  // must not call Activate again.
  bool wasTop = !r.empty() && r.back() == this;
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  if (wasTop && !r.empty()) r.back()->Activate(this, nullptr);
}

int NUVStateCommand::Activate(NUVCommand*, NUVNotification*) {
  return 0;
}
int NUVStateCommand::Desactivate(NUVCommand*, NUVNotification*) {
  return 0;
}
int NUVStateCommand::Cancel(NUVCommand*, NUVNotification*) {
  return 0;
}

NUVString NUVStateCommand::GetResourceFilename(int) const {
  return GetName();
}

// The first call creates the state. Later calls return the same one and ignore the name.
NUVDialogState* NUVStateCommand::GetInitialState(const NUVString& name) {
  if (!initial_) initial_ = AddDialogState(name);
  return initial_;
}

NUVDialogState* NUVStateCommand::AddDialogState(const NUVString& name) {
  // States are held through unique_ptr, so the pointers handed out stay valid as the vector grows.
  // Transitions, conditions and actions are kept in the same way.
  states_.push_back(std::make_unique<NUVDialogState>(name));
  return states_.back().get();
}

// A null target means that the transition ends the command, and a null action means that it goes
// ahead at once. The order of adding matters: AgentValued takes the first one that fits.
NUVStateTransition* NUVStateCommand::AddTransition(NUVDialogState* from, NUVDialogState* to,
                                                   NUVStateCondition* condition,
                                                   NUVStateAction* action) {
  if (!from || !condition) return nullptr;
  transitions_.push_back(
      std::make_unique<NUVStateTransition>(NUVStateTransition{from, to, condition, action}));
  return transitions_.back().get();
}

void NUVStateCommand::AddCSOClient(NUVDialogAgent* agent) {
  if (agent) csoClients_.push_back(agent);
}

NUVStateCondition* NUVStateCommand::IsOutputSetCondition(NUVDialogAgent* agent) {
  // The test keeps its own reference, so the agent lives as long as the condition. A null agent
  // makes the condition false.
  NUVVar<NUVDialogAgent> held(agent);
  return Condition([held] { return held && held->IsOutputSet(); });
}

NUVStateCondition* NUVStateCommand::Condition(std::function<bool()> test) {
  conditions_.push_back(std::make_unique<NUVStateCondition>(std::move(test)));
  return conditions_.back().get();
}

NUVStateCondition* NUVStateCommand::AndCondition(NUVStateCondition* a, NUVStateCondition* b) {
  return Condition([a, b] { return a && b && a->Holds() && b->Holds(); });
}

// The function must return 1 for the transition to go on; another result keeps the command in its
// state.
NUVStateAction* NUVStateCommand::Action(std::function<int()> run) {
  actions_.push_back(std::make_unique<NUVStateAction>(std::move(run)));
  return actions_.back().get();
}

void NUVStateCommand::AgentValued(NUVDialogAgent*) {
  if (ended_ || destructionRequested_ || !current_) return;
  NUVDialogState* from = current_;
  for (const auto& t : transitions_) {
    // The first transition from the current state whose condition holds is the one used. If its
    // action stops it, later ones are not tried.
    if (t->from != from || !t->condition->Holds()) continue;
    int go = t->action ? t->action->Run() : 1;
    // The action itself may have ended the command, in which case no new state may be entered.
    if (destructionRequested_ || ended_ || go != 1) return;
    if (t->to)
      Enter(t->to);
    else
      RequestDelayedDestruction();
    return;
  }
}

void NUVStateCommand::LeaveState() {
  if (!current_) return;
  for (auto& a : current_->agents_) a->StopListening();
  current_ = nullptr;
}

void NUVStateCommand::Enter(NUVDialogState* state) {
  LeaveState();
  // Set before the agents listen and the selection is offered, since a value arriving then is
  // judged against current_.
  current_ = state;
  for (auto& a : state->agents_) a->Listen(this);
  OfferSelection();
}

// Offers objects selected beforehand to the agents added with AddCSOClient, so a state can be
// passed without a new pick. Clients that do not belong to the current state are skipped.
void NUVStateCommand::OfferSelection() {
  if (!current_ || csoClients_.empty()) return;
  NUVDialogState* state = current_;
  NUVCSO& cso = NUVGetCSO();
  for (NUVDialogAgent* client : csoClients_) {
    bool inState = std::any_of(state->agents_.begin(), state->agents_.end(),
                               [client](const auto& a) { return a.get() == client; });
    if (!inState) continue;
    // Elements count from 1. The size, the state and the client are checked again on every round,
    // because a taken element may run an action that empties the selection or changes the state.
    for (int i = 1; i <= cso.GetSize() && current_ == state && !client->IsOutputSet(); ++i)
      client->Valuate(cso.GetElement(i));
    if (current_ != state) return;
  }
}

bool NUVStateCommand::OfferPick(NUVBaseUnknown* object, int modifier) {
  if (!current_ || !object) return false;
  // A copy with references: a pick can change the state or release agents while the loop is
  // running.
  std::vector<NUVVar<NUVDialogAgent>> agents = current_->agents_;
  for (auto& a : agents) {
    auto* path = dynamic_cast<NUVPathElementAgent*>(a.get());
    // Selection clients take their objects from OfferSelection, so a direct pick passes them by.
    // Agents that have a value or no longer listen are skipped too.
    if (!path || a->owner_ != this || a->IsOutputSet() ||
        std::find(csoClients_.begin(), csoClients_.end(), a.get()) != csoClients_.end())
      continue;
    if (path->Pick(object, modifier)) return true;
  }
  return false;
}

// Passes a notification to the first listening agent that accepts its kind without naming a
// sender. Later agents do not get it, even if that one refuses the value.
bool NUVStateCommand::Deliver(NUVBaseUnknown* sender, NUVNotification* notification) {
  if (!current_ || !notification) return false;
  NUVDialogState* state = current_;
  std::vector<NUVVar<NUVDialogAgent>> agents = state->agents_;
  for (auto& a : agents)
    if (a->owner_ == this && !a->IsOutputSet() && a->AcceptsDelivered(notification))
      return a->Valuate(sender, notification->IsA());
  return false;
}

NUVStateCommand* NUVStateCommand::GetActiveCommand() {
  auto& r = Running();
  return r.empty() ? nullptr : r.back();
}

int NUVStateCommand::GetRunningCount() {
  return static_cast<int>(Running().size());
}

void NUVShowNotify(NUVDialog* parent, const char* kind, const char* catalog, const char* key,
                   int style) {
  auto* box = new NUVDlgNotify(parent, kind ? kind : "Information", style);
  NUVMsgCatalog c;
  NUVUnicodeString text;
  // If the catalog cannot be loaded or lacks the key, the key itself becomes the text, so the
  // message is not lost.
  if (catalog && key && c.LoadMsgCatalog(catalog) && c.HasMsg(key))
    text = c.GetCatalogMsg(key);
  else
    text = NUVString(key ? key : "");
  box->SetText(text);
  box->SetVisibility(NUVDlgShow);  // answered at once; the box ends itself
}

HRESULT NUVStartHeaderCommand(NUVCommandHeader* header, const char* commandClass) {
  if (!header || !header->IsAvailable()) return E_FAIL;
  // Without an explicit class name, the header's ID serves as the name of the command class.
  NUVBaseUnknown* made = NUVCreateCommandByName(
      commandClass ? commandClass : header->GetID().CastToCharPtr(), header->GetArgument());
  auto* command = dynamic_cast<NUVStateCommand*>(made);
  if (!command) {
    if (made) made->Release();
    return E_FAIL;
  }
  // The creator's reference is not released here. It goes when the command ends, or from Start if
  // the end was requested before the start.
  return command->Start();
}
