/*
 * Runs state commands against a real dialog and checks what happened, in order, as one
 * comma-joined string. A test gives GraphCmd a builder that lays out states, agents and
 * transitions; Start runs the builder, then button presses, picks or delivered notifications value
 * the agents, whose conditions let transitions fire and write to the log. Running commands, the
 * undo stack, the selection and the shown messages are shared by the whole process. Tests
 * therefore end the commands they start and clear the shared lists they check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVStateCommand.h"

namespace {

struct Log {
  std::vector<std::string> v;
  void Add(const std::string& s) { v.push_back(s); }
  std::string Str() const {
    std::string out;
    // The comma goes in only once there is text before it, so "a" and "b" give "a,b" with no comma
    // at either end.
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
  }
};

// A state command whose graph a test gives; it logs its life.
class GraphCmd : public NUVStateCommand {
 public:
  using Builder = std::function<void(GraphCmd&)>;
  // The builder is only stored here and runs later from BuildGraph, so whatever it captures by
  // reference must still exist at Start. The log is borrowed and must outlive the command.
  GraphCmd(const char* name, Builder b, Log* log, bool withUndo = false)
      : NUVStateCommand(name), build_(std::move(b)), log_(log), withUndo_(withUndo) {}
  using NUVStateCommand::Action;
  using NUVStateCommand::AddCSOClient;
  using NUVStateCommand::AddDialogState;
  using NUVStateCommand::AddTransition;
  using NUVStateCommand::AndCondition;
  using NUVStateCommand::Condition;
  using NUVStateCommand::GetInitialState;
  using NUVStateCommand::IsOutputSetCondition;
  // Logged at every kind of end, including a graph that finishes normally through a transition to
  // a null state, which is why expected strings close with "Cmd.cancel".
  int Cancel(NUVCommand*, NUVNotification*) override {
    log_->Add(GetName().str() + ".cancel");
    return 0;
  }
  // A plain Start logs no activate; this entry appears when a command stacked above has ended.
  int Activate(NUVCommand*, NUVNotification*) override {
    log_->Add(GetName().str() + ".activate");
    return 0;
  }
  int Desactivate(NUVCommand*, NUVNotification*) override {
    log_->Add(GetName().str() + ".desactivate");
    return 0;
  }
  // Gives a new undo object, or null when the command was made without undo. The functions capture
  // the log pointer and a copy of the name instead of this, because the undo object can stay on
  // the undo stack after the command is gone.
  NUVCommandGlobalUndo* GetGlobalUndo() override {
    if (!withUndo_) return nullptr;
    Log* l = log_;
    std::string n = GetName().str();
    auto* u = new NUVCommandGlobalUndo([l, n] { l->Add(n + ".undo"); });
    // The redo is itself an undo object with an empty undo function and its work in the second
    // one.
    u->SetRedoObject(new NUVCommandGlobalUndo({}, [l, n] { l->Add(n + ".redo"); }));
    return u;
  }
  // Number of BuildGraph runs: 1 after a successful Start, however many transitions follow, and 0
  // for a refused command.
  int built = 0;

 protected:
  void BuildGraph() override {
    ++built;
    build_(*this);
  }

 private:
  Builder build_;
  Log* log_;
  bool withUndo_;
};

// A dialog with three push buttons A, B, C.
struct Buttons {
  // The dialog must stay the first member: members are initialised in declaration order, and the
  // buttons take dlg as their parent.
  NUVDlgDialog* dlg = new NUVDlgDialog(nullptr, "G", NUVDlgBtnOK | NUVDlgBtnCancel);
  NUVDlgPushButton* a = new NUVDlgPushButton(dlg, "A");
  NUVDlgPushButton* b = new NUVDlgPushButton(dlg, "B");
  NUVDlgPushButton* c = new NUVDlgPushButton(dlg, "C");
  ~Buttons() { dlg->RequestDelayedDestruction(); }
};

// An agent of state listening to button; the state holds the only reference.
NUVDialogAgent* ButtonAgent(NUVDialogState* state, NUVDlgPushButton* button) {
  auto* agent = new NUVDialogAgent(button->GetName());
  agent->AcceptOnNotify(button, button->GetPushBActivateNotification());
  state->AddDialogAgent(agent);
  // Gives back the reference from new, which is possible only after the state has taken its own.
  // The returned pointer is borrowed and stays good as long as the state keeps the agent.
  agent->Release();
  return agent;
}

// The name doubles as the gtest name, so it may hold only letters, digits and underscores.
struct GraphCase {
  const char* name;
  // Builds the graph on the dialog's buttons, logging into log.
  std::function<void(GraphCmd&, Buttons&, Log&)> build;
  // Names are one letter each, separated by one comma, because the test reads every second
  // character.
  const char* presses;  // button names pressed in turn
  const char* expected;
  // True when the presses reach a transition whose target is null.
  bool ended;
};

const GraphCase kGraphs[] = {
    {"ActionThenTargetThenEnd",
     [](GraphCmd& c, Buttons& b, Log& log) {
       // The first A logs "a" and enters S2. The second A falls on the state already left and does
       // nothing. B then takes the transition to null, which ends the command and adds the cancel.
       auto* s1 = c.GetInitialState("S1");
       auto* s2 = c.AddDialogState("S2");
       auto* a = ButtonAgent(s1, b.a);
       auto* e = ButtonAgent(s2, b.b);
       c.AddTransition(s1, s2, c.IsOutputSetCondition(a), c.Action([&log] {
         log.Add("a");
         return 1;
       }));
       c.AddTransition(s2, nullptr, c.IsOutputSetCondition(e), c.Action([&log] {
         log.Add("b");
         return 1;
       }));
     },
     "A,A,B", "a,b,Cmd.cancel", true},
    {"ReArmedAgentFiresEachTime",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       auto* a = ButtonAgent(s1, b.a);
       c.AddTransition(s1, s1, c.IsOutputSetCondition(a), c.Action([&log, a] {
         // Clears the agent's output so that the next press counts as a new one; with it three
         // presses log three times.
         a->InitializeAcquisition();
         log.Add("a");
         return 1;
       }));
     },
     "A,A,A", "a,a,a", false},
    {"AgentNotReArmedIsDeaf",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       auto* a = ButtonAgent(s1, b.a);
       // Same graph without the re-arming: returning to S1 does not clear the agent, so the second
       // and third A are lost.
       c.AddTransition(s1, s1, c.IsOutputSetCondition(a), c.Action([&log] {
         log.Add("a");
         return 1;
       }));
     },
     "A,A,A", "a", false},
    {"FalseConditionSkipsToNextTransition",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       auto* a = ButtonAgent(s1, b.a);
       // Transitions are tried in the order they were added. The first one fails on this condition
       // although its agent is valued, and the second, on the same agent, must still get its turn.
       auto* never = c.Condition([] { return false; });
       c.AddTransition(s1, nullptr, c.AndCondition(c.IsOutputSetCondition(a), never),
                       c.Action([&log] {
                         log.Add("never");
                         return 1;
                       }));
       c.AddTransition(s1, s1, c.IsOutputSetCondition(a), c.Action([&log, a] {
         a->InitializeAcquisition();
         log.Add("second");
         return 1;
       }));
     },
     "A,A", "second,second", false},
    {"OtherAgentsConditionDoesNotFire",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       // This agent is valued by A, yet no transition reads it. C has no agent at all, so B alone
       // ends the command.
       ButtonAgent(s1, b.a);
       auto* bb = ButtonAgent(s1, b.b);
       c.AddTransition(s1, nullptr, c.IsOutputSetCondition(bb), c.Action([&log] {
         log.Add("b");
         return 1;
       }));
     },
     "A,C,B", "b,Cmd.cancel", true},
    {"ActionAnsweringZeroStays",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       auto* s2 = c.AddDialogState("S2");
       auto* a = ButtonAgent(s1, b.a);
       auto* e = ButtonAgent(s2, b.b);
       c.AddTransition(s1, s2, c.IsOutputSetCondition(a), c.Action([&log, a] {
         a->InitializeAcquisition();
         log.Add("refuse");
         // Zero refuses the move: the command stays in S1, B finds S2 not entered, and the second
         // A is refused again because the action re-armed its agent first.
         return 0;
       }));
       c.AddTransition(s2, nullptr, c.IsOutputSetCondition(e), nullptr);
     },
     "A,B,A", "refuse,refuse", false},
    {"AgentsOfALeftStateAreDeaf",
     [](GraphCmd& c, Buttons& b, Log& log) {
       auto* s1 = c.GetInitialState("S1");
       auto* s2 = c.AddDialogState("S2");
       auto* a = ButtonAgent(s1, b.a);
       auto* bb = ButtonAgent(s2, b.b);
       // The first B comes before S2 is entered and is not remembered. The first A moves on, the
       // second is ignored even though its agent was re-armed, and the last B is heard.
       c.AddTransition(s1, s2, c.IsOutputSetCondition(a), c.Action([&log, a] {
         a->InitializeAcquisition();
         log.Add("a");
         return 1;
       }));
       c.AddTransition(s2, s2, c.IsOutputSetCondition(bb), c.Action([&log, bb] {
         bb->InitializeAcquisition();
         log.Add("b");
         return 1;
       }));
     },
     "B,A,A,B", "a,b", false},
};

class StateGraph : public testing::TestWithParam<GraphCase> {};

TEST_P(StateGraph, RunsAsTheGraphSays) {
  const GraphCase& g = GetParam();
  Log log;
  Buttons b;
  auto* cmd = new GraphCmd(
      "Cmd", [&](GraphCmd& c) { g.build(c, b, log); }, &log);
  // Holds a reference so that the command can still be questioned after it has ended.
  NUVVar<GraphCmd> watch(cmd);
  ASSERT_EQ(cmd->Start(), S_OK);
  std::string presses = g.presses;
  // Steps over the commas: "A,A,B" is read at 0, 2 and 4 and presses G/A, G/A and G/B.
  for (size_t i = 0; i < presses.size(); i += 2) {
    std::string path = std::string("G/") + presses[i];
    NUVDlgDriver::Press(path.c_str());
  }
  EXPECT_EQ(log.Str(), g.expected);
  EXPECT_EQ(cmd->IsEnded(), g.ended);
  EXPECT_EQ(cmd->built, 1);
  // A graph that never reaches a null target is still running and would be left for the next case.
  // Outside an event the request takes effect at once, as the count below requires.
  if (!cmd->IsEnded()) cmd->RequestDelayedDestruction();
  EXPECT_EQ(NUVStateCommand::GetRunningCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Graphs, StateGraph, testing::ValuesIn(kGraphs),
                         [](const auto& p) { return std::string(p.param.name); });

// A one-state command ended by button A whose action may ask for the undo at the end.
GraphCmd* EndOnA(const char* name, Buttons& b, Log& log, bool undoAtEnd, bool withUndo) {
  // The captured buttons and log belong to the caller, since the builder runs only at Start, after
  // this function has returned.
  return new GraphCmd(
      name,
      [&b, &log, undoAtEnd](GraphCmd& c) {
        auto* s1 = c.GetInitialState("S1");
        auto* a = ButtonAgent(s1, b.a);
        GraphCmd* self = &c;
        c.AddTransition(s1, nullptr, c.IsOutputSetCondition(a), c.Action([self, undoAtEnd] {
          if (undoAtEnd) self->ExecuteUndoAtEnd();
          return 1;
        }));
      },
      &log, withUndo);
}

TEST(StateCommand, DelayedDestructionEndsAfterTheEventAndCancelsOnce) {
  Log log;
  Buttons b;
  // Declared before it is assigned because the action refers to it; the action runs on the press,
  // when the pointer is set.
  GraphCmd* cmd = nullptr;
  cmd = new GraphCmd(
      "Cmd",
      [&](GraphCmd& c) {
        auto* s1 = c.GetInitialState("S1");
        auto* a = ButtonAgent(s1, b.a);
        c.AddTransition(s1, s1, c.IsOutputSetCondition(a), c.Action([&] {
          cmd->RequestDelayedDestruction();
          // The second request must add nothing: the log shows a single cancel.
          cmd->RequestDelayedDestruction();
          // Inside the action the command must still be alive; ending it here would pull the graph
          // away from under the transition being run.
          log.Add(cmd->IsEnded() ? "ended-inside" : "alive-inside");
          return 1;
        }));
      },
      &log);
  NUVVar<GraphCmd> watch(cmd);
  cmd->Start();
  NUVDlgDriver::Press("G/A");
  EXPECT_EQ(log.Str(), "alive-inside,Cmd.cancel");
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(cmd->GetCurrentState(), nullptr);
  NUVDlgDriver::Press("G/A");  // its agents no longer listen
  EXPECT_EQ(log.Str(), "alive-inside,Cmd.cancel");
}

TEST(StateCommand, UndoAtEndRunsAtOnceElseGoesToTheUndoStack) {
  // The stack is shared by the process, and the counts below assume that it starts empty.
  NUVUndoStack::Clear();
  Log log;
  Buttons b;
  {
    // The action asks for the undo at the end, so it runs right after the cancel and nothing
    // reaches the stack. No reference is kept here, so cmd is not read after the press.
    auto* cmd = EndOnA("Cancelled", b, log, true, true);
    cmd->Start();
    NUVDlgDriver::Press("G/A");
  }
  EXPECT_EQ(log.Str(), "Cancelled.cancel,Cancelled.undo");
  EXPECT_EQ(NUVUndoStack::GetUndoCount(), 0);
  log.v.clear();
  {
    auto* cmd = EndOnA("Done", b, log, false, true);
    cmd->Start();
    NUVDlgDriver::Press("G/A");
  }
  EXPECT_EQ(log.Str(), "Done.cancel");
  ASSERT_EQ(NUVUndoStack::GetUndoCount(), 1);
  // Walks the single entry back and forth. The second Redo and the last Undo find nothing left,
  // answer false and log nothing.
  EXPECT_TRUE(NUVUndoStack::Undo());
  EXPECT_TRUE(NUVUndoStack::Redo());
  EXPECT_FALSE(NUVUndoStack::Redo());
  EXPECT_TRUE(NUVUndoStack::Undo());
  EXPECT_FALSE(NUVUndoStack::Undo());
  EXPECT_EQ(log.Str(), "Done.cancel,Done.undo,Done.redo,Done.undo");
  // The undo object points to this test's log, so the stack is emptied before the log goes out of
  // scope.
  NUVUndoStack::Clear();
}

TEST(StateCommand, StackedCommandDeactivatesAndReactivatesTheOneUnder) {
  Log log;
  Buttons b;
  auto* under = new GraphCmd(
      "Under", [](GraphCmd& c) { c.GetInitialState("S"); }, &log);
  NUVVar<GraphCmd> watch(under);
  under->Start();
  auto* top = EndOnA("Top", b, log, false, false);
  top->Start();
  EXPECT_EQ(NUVStateCommand::GetActiveCommand(), top);
  NUVDlgDriver::Press("G/A");
  // Top is cancelled before Under is activated again, so the two are not active together.
  EXPECT_EQ(log.Str(), "Under.desactivate,Top.cancel,Under.activate");
  EXPECT_EQ(NUVStateCommand::GetActiveCommand(), under);
  under->RequestDelayedDestruction();
  EXPECT_EQ(NUVStateCommand::GetActiveCommand(), nullptr);
}

// Refuses in its constructor, as a command does where it may not run.
class RefusedCmd : public GraphCmd {
 public:
  explicit RefusedCmd(Log* log)
      : GraphCmd(
            "Refused", [](GraphCmd& c) { c.GetInitialState("S"); }, log) {
    // The request comes before Start. It does not delete the object, which the test goes on to
    // hold and start.
    RequestDelayedDestruction();
  }
};

TEST(StateCommand, RefusedCommandTouchesNothing) {
  Log log;
  auto* running = new GraphCmd(
      "Running", [](GraphCmd& c) { c.GetInitialState("S"); }, &log);
  NUVVar<GraphCmd> watch(running);
  running->Start();
  auto* refused = new RefusedCmd(&log);
  NUVVar<GraphCmd> watchRefused(refused);
  // Start has to fail before it builds the graph or deactivates the running command; the empty log
  // shows that neither command was called back.
  EXPECT_EQ(refused->Start(), E_FAIL);
  EXPECT_EQ(refused->built, 0);
  EXPECT_EQ(log.Str(), "");
  EXPECT_EQ(NUVStateCommand::GetActiveCommand(), running);
  EXPECT_EQ(NUVStateCommand::GetRunningCount(), 1);
  running->RequestDelayedDestruction();
}

// A selectable object of a named class.
class Thing : public NUVBaseUnknown {
 public:
  explicit Thing(const char* kind) : kind_(kind) {}
  // Falls back to the base class, so an object answers to its own kind and to the names the base
  // knows.
  int IsAKindOf(const char* name) const override {
    return kind_ == name || NUVBaseUnknown::IsAKindOf(name);
  }

 private:
  std::string kind_;
};

// Refuses the objects whose kind is "Rejected".
class RejectFilter : public NUVAcquisitionFilter {
 public:
  // True lets the object through. The agent asks this in addition to its type list, so an object
  // of a listed type can still be refused.
  bool Test(NUVPathElementAgent*, NUVBaseUnknown* object) override {
    return !object->IsAKindOf("Rejected");
  }
};

TEST(StateCommand, CSOClientTakesTheFirstMatchingSelectedElementOnEntry) {
  Log log;
  NUVCSO& cso = NUVGetCSO();
  // The selection is shared by the process; elements left in it could be taken before the ones
  // added here.
  cso.Empty();
  NUVVar<Thing> wrong(new Thing("Other"));
  NUVVar<Thing> rejected(new Thing("Rejected"));
  NUVVar<Thing> right(new Thing("Wanted"));
  // The NUVVar holders took references of their own, so these give back the ones from new.
  wrong->Release(), rejected->Release(), right->Release();
  // The unsuitable element goes in first, so the agent has to pass over it instead of taking the
  // head of the selection.
  cso.AddElement(wrong.get());
  cso.AddElement(right.get());
  NUVPathElementAgent* agent = nullptr;
  auto* cmd = new GraphCmd(
      "Cmd",
      [&](GraphCmd& c) {
        auto* s = c.GetInitialState("S");
        agent = new NUVPathElementAgent("Pick");
        agent->SetOrderedTypeList({"Wanted", "Rejected"});
        auto* f = new RejectFilter();
        agent->SetFilter(f);
        f->Release();
        s->AddDialogAgent(agent);
        agent->Release();
        // Makes the agent take its value from the selection when the state is entered, so the
        // transition fires during Start without any pick.
        c.AddCSOClient(agent);
        c.AddTransition(s, s, c.IsOutputSetCondition(agent), c.Action([&] {
          log.Add("took:" + std::to_string(agent->GetListOfValues().size()));
          return 1;
        }));
      },
      &log);
  NUVVar<GraphCmd> watch(cmd);
  cmd->Start();
  ASSERT_TRUE(agent->IsOutputSet());
  EXPECT_EQ(agent->GetValue(), right.get());
  EXPECT_EQ(log.Str(), "took:1");
  // The action does not re-arm the agent, so this is needed before picks can count.
  agent->InitializeAcquisition();
  EXPECT_FALSE(agent->Pick(rejected.get()));  // of a listed type, but filtered out
  EXPECT_FALSE(agent->Pick(wrong.get()));
  EXPECT_TRUE(agent->Pick(right.get()));
  EXPECT_EQ(log.Str(), "took:1,took:1");
  cso.Empty();
  cmd->RequestDelayedDestruction();
}

TEST(StateCommand, DeliveredNotificationValuesAnAgentWithoutSender) {
  Log log;
  NUVDialogAgent* agent = nullptr;
  auto* cmd = new GraphCmd(
      "Cmd",
      [&](GraphCmd& c) {
        auto* s = c.GetInitialState("S");
        agent = new NUVDialogAgent("Any");
        // A null sender accepts the notification from anyone; it is recognised by its class name.
        agent->AcceptOnNotify(nullptr, "NUVDlgWindCloseNotification");
        s->AddDialogAgent(agent);
        agent->Release();
        c.AddTransition(s, nullptr, c.IsOutputSetCondition(agent), nullptr);
      },
      &log);
  NUVVar<GraphCmd> watch(cmd);
  cmd->Start();
  NUVVar<NUVDlgPushBActivateNotification> other(new NUVDlgPushBActivateNotification());
  other->Release();
  // A notification of another class is not taken and leaves the command running, so the second
  // delivery can still end it.
  EXPECT_FALSE(cmd->Deliver(nullptr, other.get()));
  NUVVar<NUVDlgWindCloseNotification> close(new NUVDlgWindCloseNotification());
  close->Release();
  EXPECT_TRUE(cmd->Deliver(nullptr, close.get()));
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(log.Str(), "Cmd.cancel");
}

TEST(StateCommand, IndicationAgentTakesThePointOfItsPlane) {
  Log log;
  NUVIndicationAgent* agent = nullptr;
  auto* cmd = new GraphCmd(
      "Cmd",
      [&](GraphCmd& c) {
        auto* s = c.GetInitialState("S");
        agent = new NUVIndicationAgent("Indication");
        // The plane starts at (1, 2, 3) with its first axis along y and its second along z.
        // Indicating (2, -1) gives (1, 2 + 2, 3 - 1), which is (1, 4, 2).
        agent->SetMathPlane(
            NUVMathPlane(NUVMathPoint(1, 2, 3), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)));
        s->AddDialogAgent(agent);
        agent->Release();
        c.AddTransition(s, s, c.IsOutputSetCondition(agent), c.Action([&] {
          log.Add("point");
          return 1;
        }));
      },
      &log);
  NUVVar<GraphCmd> watch(cmd);
  cmd->Start();
  EXPECT_TRUE(agent->Indicate(2, -1));
  EXPECT_EQ(log.Str(), "point");
  EXPECT_DOUBLE_EQ(agent->GetPoint().x, 1);
  EXPECT_DOUBLE_EQ(agent->GetPoint().y, 4);
  EXPECT_DOUBLE_EQ(agent->GetPoint().z, 2);
  cmd->RequestDelayedDestruction();
}

TEST(StateCommand, NotifyShowsTheCatalogTextOrTheKeyAndEndsItself) {
  NUVDlgNotify::ClearShownMessages();
  // Compared again at the end: the message must not leave a dialog open, though nobody answers it.
  int before = NUVDlgDriver::GetTopDialogCount();
  // The catalog does not exist, so the key itself has to appear as the text.
  NUVShowNotify(nullptr, "Information", "NoSuchCatalogHere", "SomeKey", 0x4000000);
  const auto& shown = NUVDlgNotify::GetShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "Information");
  EXPECT_EQ(shown[0].text, "SomeKey");
  EXPECT_EQ(shown[0].style, 0x4000000);
  EXPECT_EQ(NUVDlgDriver::GetTopDialogCount(), before);
}

}  // namespace

// An interface reached through a virtual base, so that its pointer is not the object's
// NUVBaseUnknown pointer; its own methods count any call that lands on them by mistake.
NUVDeclareIID(ITestTyped, "5d0c3e8a-2f41-4b7e-9a63-c1e8f07b2d94");
class ITestTyped : public virtual NUVBaseUnknown {
  NUVDeclareInterface(ITestTyped)
 public:
  virtual int First() = 0;
  virtual int Second() = 0;
  virtual int Third() = 0;
  virtual int Fourth() = 0;
};
NUVImplementInterface(ITestTyped, NUVBaseUnknown)

    namespace {
  class Typed : public ITestTyped {
   public:
    int First() override { return ++stray; }
    int Second() override { return ++stray; }
    int Third() override { return ++stray; }
    int Fourth() override { return ++stray; }
    // Stays 0 unless a call meant for NUVBaseUnknown is sent through an unconverted pointer and
    // lands on one of the four methods.
    int stray = 0;
  };
}  // namespace

TEST(StateCommand, TypeMatchReleasesItsQueryThroughTheInterface) {
  Log log;
  NUVPathElementAgent* agent = nullptr;
  auto* cmd = new GraphCmd(
      "Cmd",
      [&](GraphCmd& c) {
        auto* s = c.GetInitialState("S");
        agent = new NUVPathElementAgent("Pick");
        agent->SetElementType("ITestTyped");
        s->AddDialogAgent(agent);
        agent->Release();
        c.AddTransition(s, s, c.IsOutputSetCondition(agent), c.Action([&] {
          // Re-arms the agent so that each of the three picks runs a full type query.
          agent->InitializeAcquisition();
          return 1;
        }));
      },
      &log);
  NUVVar<GraphCmd> watch(cmd);
  cmd->Start();
  auto* typed = new Typed();
  const uint32_t before = typed->RefCount();
  // Repeated so that a leak adds up: one lost reference per pick would leave the count at before +
  // 3.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(agent->Pick(typed));
  EXPECT_EQ(typed->RefCount(), before);  // every query's reference went back
  EXPECT_EQ(typed->stray, 0);            // and none of the interface's own methods ran
  NUVVar<Thing> other(new Thing("Other"));
  other->Release();
  EXPECT_FALSE(agent->Pick(other.get()));
  cmd->RequestDelayedDestruction();
  typed->Release();
}
