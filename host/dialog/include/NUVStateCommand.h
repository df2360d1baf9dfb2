// The host's state-command engine, built on the headless dialog toolkit.
//
// A state command (NUVStateCommand) is a graph of dialog states. Each state holds agents; an agent
// takes a value when one of the notifications it accepts arrives (a control's notification, a
// pick, an element of the current selection). When an agent of the current state gets a value,
// the transitions leaving that state are tried in the order they were added: the first whose
// condition holds runs its action; an action answering 1 lets the command enter the transition's
// target, or end when it has none. An agent keeps its value until InitializeAcquisition re-arms
// it: an action that leaves its agent valued makes that agent deaf to further notifications.
//
// Life: the creator makes the command (one counted reference) and hands it to Start, which builds
// the graph once, stacks the command on the running one (that one's Desactivate runs) and enters
// the initial state. RequestDelayedDestruction ends the command after the current event: the
// current state is left, Cancel runs (exactly once), the undo runs when ExecuteUndoAtEnd asked for
// it or else the command's global undo (GetGlobalUndo) goes to the process's undo stack, the
// command under it is re-activated (Activate), and the creator's reference is released. A command
// that asks for its destruction before Start (a refusal) is never started: Start releases it and
// nothing else happens (no Cancel, no undo, no stacking).
//
// Mode and behaviour values are kept as given; the engine gives them no meaning of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NUVCSO.h"
#include "NUVCommand.h"
#include "NUVDialog.h"
#include "NUVMathPlane.h"
#include "NUVMathPoint.h"

class NUVStateCommand;
class NUVDialogState;

// An agent: acquires one value from the notifications it accepts while its state is current.
class NUVDialogAgent : public NUVCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVDialogAgent(const NUVString& name);

  // Accepts notifications of that kind (a class name, or the kind of notification) sent by
  // sender; a null sender accepts them from anyone who delivers them to the agent's command
  // (NUVStateCommand::Deliver).
  void AcceptOnNotify(NUVBaseUnknown* sender, const char* notificationKind);
  void AcceptOnNotify(NUVBaseUnknown* sender, NUVNotification* notification);
  void SetBehavior(int behavior) { behavior_ = behavior; }
  int GetBehavior() const { return behavior_; }

  // Re-arms the agent: its value is forgotten and it listens again.
  void InitializeAcquisition();
  bool IsOutputSet() const { return valued_; }
  // The object that gave the value (the sender of the notification, the picked object); the
  // kind of the notification ("" for picks and selections).
  NUVBaseUnknown* GetValue() const { return value_.get(); }
  const std::string& GetValueKind() const { return valueKind_; }

  // Resource file name of the agent's texts: its command's for levels below 1.
  NUVString GetResourceFilename(int level = 0) const;
  NUVStateCommand* GetStateCommand() const { return owner_; }

  // Gives the agent a value as a user's action would (only while armed and listening): true
  // when it took the value, and then the command's transitions have been tried.
  bool Valuate(NUVBaseUnknown* value, const char* kind = "");

 protected:
  ~NUVDialogAgent() override;
  // Whether the agent takes this object as its value (picks and selections). The base takes any.
  virtual bool AcceptsObject(NUVBaseUnknown* object);
  // The command whose current state holds the agent (null when it does not listen).
  NUVStateCommand* GetListeningCommand() const { return owner_; }

 private:
  friend class NUVStateCommand;
  friend class NUVPathElementAgent;
  void Listen(NUVStateCommand* owner);
  void StopListening();
  bool AcceptsDelivered(NUVNotification* n) const;
  struct Accepted {
    NUVBaseUnknown* sender;  // not owned
    std::string kind;
  };
  std::vector<Accepted> accepted_;
  std::vector<NUVCallback> subscriptions_;
  NUVStateCommand* owner_ = nullptr;  // while listening
  NUVStateCommand* lastOwner_ = nullptr;
  NUVBaseUnknown_var value_;
  std::string valueKind_;
  bool valued_ = false;
  int behavior_ = 0;
};

class NUVPathElementAgent;
// A filter of the objects a path agent may take.
class NUVAcquisitionFilter : public virtual NUVBaseUnknown {
 public:
  virtual bool Test(NUVPathElementAgent* agent, NUVBaseUnknown* object) = 0;

 protected:
  ~NUVAcquisitionFilter() override = default;
};

// An agent that takes picked objects (or elements of the current selection) of given types.
class NUVPathElementAgent : public NUVDialogAgent {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVPathElementAgent(const NUVString& name) : NUVDialogAgent(name) {}
  // An object matches a type when it is a kind of that class name or answers the interface of
  // that name. No type: any object.
  void SetElementType(const char* type);
  void SetOrderedTypeList(const std::vector<std::string>& types);
  const std::vector<std::string>& GetElementTypes() const { return types_; }
  void SetPreselectionCursor(const char* cursor) { cursor_ = cursor ? cursor : ""; }
  const std::string& GetPreselectionCursor() const { return cursor_; }
  // The filter is held by a counted reference; null removes it.
  void SetFilter(NUVAcquisitionFilter* filter) { filter_ = filter; }
  // Every object taken since the last re-arming (one for a pick).
  const std::vector<NUVBaseUnknown_var>& GetListOfValues() const { return values_; }
  // A pick: the object is offered to the agent; true when taken.
  bool Pick(NUVBaseUnknown* object) { return Pick(object, 0); }
  // A pick with the modifier keys held during it (host bits); filters read them while they test
  // the object (GetModifier), and they stay with the agent until the next pick.
  bool Pick(NUVBaseUnknown* object, int modifier) {
    modifier_ = modifier;
    return Valuate(object);
  }
  int GetModifier() const { return modifier_; }

 protected:
  ~NUVPathElementAgent() override = default;
  bool AcceptsObject(NUVBaseUnknown* object) override;

 private:
  friend class NUVDialogAgent;
  std::vector<std::string> types_;
  std::string cursor_;
  NUVVar<NUVAcquisitionFilter> filter_;
  std::vector<NUVBaseUnknown_var> values_;
  int modifier_ = 0;
};

// An agent that takes a point indicated on its plane.
class NUVIndicationAgent : public NUVDialogAgent {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVIndicationAgent(const NUVString& name) : NUVDialogAgent(name) {}
  void SetMathPlane(const NUVMathPlane& plane) { plane_ = plane; }
  const NUVMathPlane& GetMathPlane() const { return plane_; }
  // The user indicates the point of the plane at (u, v) of its frame.
  bool Indicate(double u, double v);
  const NUVMathPoint& GetPoint() const { return point_; }

 protected:
  ~NUVIndicationAgent() override = default;

 private:
  NUVMathPlane plane_;
  NUVMathPoint point_;
};

// A state of the graph: its agents (counted references) and its prompt.
class NUVDialogState {
 public:
  explicit NUVDialogState(const NUVString& name) : name_(name) {}
  const NUVString& GetName() const { return name_; }
  void AddDialogAgent(NUVDialogAgent* agent);
  int GetAgentCount() const { return static_cast<int>(agents_.size()); }
  void SetMessage(const NUVUnicodeString& prompt) { message_ = prompt; }
  const NUVUnicodeString& GetMessage() const { return message_; }

 private:
  friend class NUVStateCommand;
  NUVString name_;
  NUVUnicodeString message_;
  std::vector<NUVVar<NUVDialogAgent>> agents_;
};

class NUVStateCondition {
 public:
  explicit NUVStateCondition(std::function<bool()> test) : test_(std::move(test)) {}
  bool Holds() const { return test_ && test_(); }

 private:
  std::function<bool()> test_;
};

class NUVStateAction {
 public:
  explicit NUVStateAction(std::function<int()> run) : run_(std::move(run)) {}
  int Run() const { return run_ ? run_() : 1; }

 private:
  std::function<int()> run_;
};

struct NUVStateTransition {
  NUVDialogState* from;
  NUVDialogState* to;  // null: the command ends
  NUVStateCondition* condition;
  NUVStateAction* action;  // may be null
};

// The undo of a finished command: an undo method, and the object whose redo method redoes it.
class NUVCommandGlobalUndo {
 public:
  NUVCommandGlobalUndo(std::function<void()> undo = {}, std::function<void()> redo = {})
      : undo_(std::move(undo)), redo_(std::move(redo)) {}
  void SetRedoObject(NUVCommandGlobalUndo* redo) { redoObject_.reset(redo); }
  NUVCommandGlobalUndo* GetRedoObject() const { return redoObject_.get(); }
  void Undo() const {
    if (undo_) undo_();
  }
  // The redo object's redo method; this object's own when it has no redo object.
  void Redo() const;

 private:
  std::function<void()> undo_, redo_;
  std::unique_ptr<NUVCommandGlobalUndo> redoObject_;
};

// The process's undo stack of finished commands.
class NUVUndoStack {
 public:
  // Takes ownership; a new entry clears what could be redone.
  static void Push(std::unique_ptr<NUVCommandGlobalUndo> undo, const std::string& name);
  // False when there is nothing to undo (redo).
  static bool Undo();
  static bool Redo();
  static int GetUndoCount();
  static int GetRedoCount();
  static void Clear();
};

// The current selection of the process, fed to CSO clients.
NUVCSO& NUVGetCSO();

class NUVCommandHeader;

// Starts the command of commandClass (null: the header's name) on the header's argument, as the
// header's start does: what the command's Start answers; E_FAIL for an unavailable header or a
// class that makes no state command.
HRESULT NUVStartHeaderCommand(NUVCommandHeader* header, const char* commandClass = nullptr);

class NUVStateCommand : public NUVCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVStateCommand(const NUVString& name, int behavior = 0, int mode = 0);
  int GetBehavior() const { return behavior_; }
  int GetMode() const { return mode_; }

  // Builds the graph once, stacks the command and enters the initial state. A command whose
  // destruction was requested before (refused) is released instead: E_FAIL.
  HRESULT Start();
  bool IsStarted() const { return started_; }
  bool IsEnded() const { return ended_; }

  // Ends the command after the current event (see the header comment). Repeated requests do
  // nothing.
  void RequestDelayedDestruction() override;
  bool IsDestructionRequested() const { return destructionRequested_; }
  // Runs the command's undo when it ends, instead of keeping it for the user's undo.
  void ExecuteUndoAtEnd() { undoAtEnd_ = true; }

  // Run around a command stacked on this one, and when this one ends. The base does nothing.
  virtual int Activate(NUVCommand* from, NUVNotification* notification);
  virtual int Desactivate(NUVCommand* from, NUVNotification* notification);
  virtual int Cancel(NUVCommand* from, NUVNotification* notification);
  // The command's undo, asked once when the command ends (null: nothing to undo).
  virtual NUVCommandGlobalUndo* GetGlobalUndo() { return nullptr; }
  virtual NUVString GetResourceFilename(int level = 0) const;

  NUVDialogState* GetCurrentState() const { return current_; }
  // Offers a notification to the agents of the current state that accept it from anyone.
  // True when one took it.
  bool Deliver(NUVBaseUnknown* sender, NUVNotification* notification);
  // Offers the current selection to the CSO clients of the current state.
  void OfferSelection();
  // A pick in a viewer (object picked, modifier keys) offered to the path agents of the current
  // state that are not clients of the selection; true when one took it.
  bool OfferPick(NUVBaseUnknown* object, int modifier = 0);

  // The command on top of the stack of started commands (null when none runs).
  static NUVStateCommand* GetActiveCommand();
  static int GetRunningCount();

 protected:
  ~NUVStateCommand() override;
  // Makes the states and transitions; called once by Start.
  virtual void BuildGraph() {}

  NUVDialogState* GetInitialState(const NUVString& name);
  NUVDialogState* AddDialogState(const NUVString& name);
  NUVStateTransition* AddTransition(NUVDialogState* from, NUVDialogState* to,
                                    NUVStateCondition* condition, NUVStateAction* action = nullptr);
  void AddCSOClient(NUVDialogAgent* agent);

  NUVStateCondition* IsOutputSetCondition(NUVDialogAgent* agent);
  NUVStateCondition* Condition(std::function<bool()> test);
  template <class C>
  NUVStateCondition* Condition(bool (C::*method)(void*), void* data = nullptr) {
    C* self = static_cast<C*>(this);
    return Condition([self, method, data] { return (self->*method)(data); });
  }
  NUVStateCondition* AndCondition(NUVStateCondition* a, NUVStateCondition* b);
  NUVStateAction* Action(std::function<int()> run);
  template <class C>
  NUVStateAction* Action(int (C::*method)(void*), void* data = nullptr) {
    C* self = static_cast<C*>(this);
    return Action([self, method, data] { return (self->*method)(data); });
  }

 private:
  friend class NUVDialogAgent;
  friend class NUVStateCommandEnder;
  void AgentValued(NUVDialogAgent* agent);
  void Enter(NUVDialogState* state);
  void LeaveState();
  void End();
  NUVString nameCopy_;
  int behavior_, mode_;
  bool built_ = false, started_ = false, ended_ = false, destructionRequested_ = false;
  bool undoAtEnd_ = false, cancelled_ = false;
  NUVDialogState* initial_ = nullptr;
  NUVDialogState* current_ = nullptr;
  std::vector<std::unique_ptr<NUVDialogState>> states_;
  std::vector<std::unique_ptr<NUVStateCondition>> conditions_;
  std::vector<std::unique_ptr<NUVStateAction>> actions_;
  std::vector<std::unique_ptr<NUVStateTransition>> transitions_;
  std::vector<NUVDialogAgent*> csoClients_;
};

// Shows a message of the toolkit (NUVDlgNotify: "Warning", "Error" or "Information") with the
// text of key in catalog, or the key itself when the catalog has no such text. The creator
// keeps no reference.
void NUVShowNotify(NUVDialog* parent, const char* kind, const char* catalog, const char* key,
                   int style);
