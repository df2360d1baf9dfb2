/*
 * Replays a journal of user actions against a session built without a user: a document, an editor,
 * a 3D window and the headers the commands look for. The journal is read and checked as a whole
 * first, then a Session runs its lines in order and the first line that does not return 0 ends the
 * run with that code. Actions go through the same commands, dialogs, selection and viewers that
 * the application uses, so lines depend on what earlier ones opened or selected. Expect and
 * snapshot read the state back as flat paths and as JSON.
 */
#include "NUVReviewJournal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVEditProperties.h"
#include "NUVFrmLayout.h"
#include "NUVIContextualSubMenu.h"
#include "NUVIFmuDialogBox.h"
#include "NUVIProduct.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVProductLoader.h"
#include "NUVReviewCompass.h"
#include "NUVReviewDrag.h"
#include "NUVReviewJournalClash.h"
#include "NUVReviewKey.h"
#include "NUVReviewMove.h"
#include "NUVReviewPick.h"
#include "NUVReviewPickedGeometry.h"
#include "NUVReviewProperties.h"
#include "NUVReviewSection.h"
#include "NUVReviewSectionCut.h"
#include "NUVSession.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaFillList.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"
#include "NUVZEBWindow.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: nuvreview run JOURNAL [--out DIR]\n"
    "  Replays JOURNAL, one user action a line: setting REPOSITORY KEY VALUE, open FILE...,\n"
    "  select NAME...|none, command CLASS,\n"
    "  set CONTROL VALUE, press CONTROL, close DIALOG, drag MANIP DX,DY,DZ|DEG [STEPS],\n"
    "  key KEY, undo, redo, save PATH, snapshot NAME,\n"
    "  pick [shift|ctrl] VIEWER X,Y,Z|px PX,PY|PRODUCT face|vertex|edge N,\n"
    "  compass VIEWER X,Y,Z|px PX,PY|PRODUCT face|vertex|edge N|off, properties OBJECT,\n"
    "  expect PATH OP VALUE [tol T]. Snapshots go to DIR (default: the journal's folder).\n"
    "  Exit 0: every line ran and every expect held; 1: an expect failed or an action failed;\n"
    "  2: a line the language does not know or a name that is not there.\n";

// words[0] is the verb and the rest are its arguments. number is the line's place in the journal,
// counted from 1, for the messages.
struct Line {
  int number;
  std::vector<std::string> words;
};

// Splits a line into words; "..." quotes a word with blanks. False on an open quote.
bool Split(const std::string& text, std::vector<std::string>& words) {
  // Carriage returns count as blanks, so journals with Windows line ends split the same way.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    // A # opens a comment where a word would start; inside a word, as in "a#b", it is an ordinary
    // character.
    if (i >= text.size() || text[i] == '#') break;
    std::string w;
    if (text[i] == '"') {
      // A quoted word runs to the next quote and has no escapes, so it cannot hold a quote itself.
      // Two quotes in a row give an empty word, which is still counted as an argument.
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) return false;
      w = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        w += text[i++];
    }
    words.push_back(w);
  }
  return true;
}

// Words the language has and this runtime runs, with their argument counts (-1: one or more).
const std::map<std::string, std::pair<int, int>> kWords = {
    {"open", {1, 1000}},   {"select", {1, 1000}}, {"command", {1, 1}}, {"set", {2, 2}},
    {"press", {1, 1}},     {"close", {1, 1}},     {"undo", {0, 0}},    {"redo", {0, 0}},
    {"save", {1, 1}},      {"snapshot", {1, 1}},  {"expect", {3, 5}},  {"setting", {3, 3}},
    {"menu", {2, 2}},      {"drag", {2, 3}},      {"pick", {2, 6}},    {"move", {2, 5}},
    {"workbench", {1, 1}}, {"key", {1, 2}},       {"compass", {2, 4}}, {"properties", {1, 1}},
    {"clash", {2, 2}},
};

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else
      out += c;
  }
  return out + "\"";
}

// Six significant digits are kept, and values under 1e-12 in size become plain 0, which also
// removes a "-0". Expect compares with this text: 1234.5678 is stored as 1234.57, so expecting the
// longer number needs a tolerance.
std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return b;
}

// The commas are what Numbers splits on, so a vector can be compared part by part in an expect.
std::string Vec(const double* v) {
  return Num(v[0]) + "," + Num(v[1]) + "," + Num(v[2]);
}

// Holds everything the lines of one journal share: the document, its windows, the products loaded
// so far and the clash results. The constructor also sets process-wide state, such as the current
// editor and the start folder of the file dialogs, and the destructor takes things down in an
// order that matters.
class Session {
 public:
  explicit Session(fs::path base, fs::path out) : base_(std::move(base)), out_(std::move(out)) {
    doc_ = NUVDocument::Create("NUVProduct", "Journal");
    // File dialogs need the application's main window; names typed in them go to DIR.
    frame_ = NUVVar<NUVApplicationFrame>::Adopt(new NUVApplicationFrame("nuvreview"));
    NUVFileMenuMethods::SetStartFolder(NUVUnicodeString(out_.string().c_str()));
    std::error_code ec;
    fs::create_directories(out_, ec);
    // The headers of the result's contextual menu, as the workbench defines them.
    for (const auto& [name, command] : MenuHeaders())
      headers_.push_back(NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader(name)));
    // The section command's header as the workbench defines it: its undo drops the emptied
    // section container.
    headers_.push_back(
        NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand")));
    headers_.back()->SetCmdState(1);
    // The order of the following steps is fixed by what each one takes: the editor needs the
    // document, the window needs the editor, and the layout becomes current once the window and
    // its viewer are in it.
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    // The 3D window of the session, current in its layout, as the section windows expect.
    main_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main", 1024, 768));
    main_->SetBackgroundColor(1, 1, 1);
    window_ =
        NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("Main", editor_));
    window_->SetViewer(main_.get());
    layout_->AddWindow(window_.get());
    layout_->SetCurrent();
  }
  ~Session() {
    // The active command is asked to go, which may bring another one to the front, until none is
    // left. A command that has already been asked stays active for a while, and without the break
    // the loop would never end on it.
    while (NUVStateCommand* c = NUVStateCommand::GetActiveCommand()) {
      if (c->IsDestructionRequested()) break;
      c->RequestDelayedDestruction();
    }
    // The undo entries hold the session's document: they go before it.
    NUVUndoStack::Clear();
    // The loop runs over a copy of the list, so that deleting windows cannot disturb the
    // iteration.
    for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
      w->DeleteWindow();
    layout_->RemoveWindow(window_.get());
    window_->SetViewer(nullptr);
    // The current editor is cleared before the editor is released, so nothing can reach it through
    // the global. The document goes last, since the windows and the editor were built on it.
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    if (doc_) NUVDocumentServices::Remove(doc_);
  }

  // Runs one line: 0, 1 (failed action or expect) or 2 (unknown name); why says what went wrong.
  int Run(const Line& line, std::string& why) {
    // The word counts were checked against kWords before the session started, so the indexes below
    // need no tests. Lines from another source would have to be checked the same way.
    const auto& w = line.words;
    const std::string& verb = w[0];
    if (verb == "setting") return Setting(w[1], w[2], w[3], why);
    if (verb == "open") return Open(w, why);
    if (verb == "select") return Select(w, why);
    if (verb == "command") return Command(w[1], why);
    if (verb == "menu") return Menu(w[1], w[2], why);
    if (verb == "set")
      return Driven(NUVDlgDriver::SetValue(Resolve(w[1]).c_str(), w[2].c_str(), 1), w[1], why);
    if (verb == "press") return Driven(NUVDlgDriver::Press(Resolve(w[1]).c_str()), w[1], why);
    // The dialog's name goes to the driver as written, whereas set and press look their control up
    // through Resolve.
    if (verb == "close") return Driven(NUVDlgDriver::CloseWindow(w[1].c_str()), w[1], why);
    if (verb == "undo" || verb == "redo") {
      bool done = verb == "undo" ? NUVUndoStack::Undo() : NUVUndoStack::Redo();
      if (!done) why = "nothing to " + verb;
      return done ? 0 : 1;
    }
    if (verb == "save") return Save(w[1], why);
    if (verb == "drag") return Drag(w, why);
    if (verb == "pick") return Pick(w, why);
    if (verb == "move") return Move(w, why);
    if (verb == "compass") return Compass(w, why);
    if (verb == "properties") return Properties(w[1], why);
    if (verb == "key") return Key(w, why);
    if (verb == "workbench") return NUVRunJournalWorkbench(w[1], why);
    if (verb == "snapshot") return Snapshot(w[1], why);
    if (verb == "clash") return Clash(w[1], w[2], why);
    // Expect is what remains when no verb matched. A word added to kWords without a branch above
    // would end up here and be read as an expectation.
    return Expect(w, why);
  }

 private:
  // A control path: as given when it names something, else the control in one of the open
  // dialog boxes ("OK" is the standard button of the open dialog).
  std::string Resolve(const std::string& path) {
    if (NUVDlgDriver::Find(path.c_str())) return path;
    // The dialogs are tried from the last to the first and hidden ones are passed over, so with
    // two open dialogs holding the same control the later one in the list gets it.
    for (int i = NUVDlgDriver::GetTopDialogCount(); i >= 1; --i) {
      NUVDialog* top = NUVDlgDriver::GetTopDialog(i);
      if (!top || !top->IsShown()) continue;
      std::string candidate = top->GetName().str() + "/" + path;
      // The standard buttons are accepted on a NUVDlgDialog even when Find does not know them as
      // controls. With a dialog "Section" open, "OK" becomes "Section/OK".
      const bool standard = path == "OK" || path == "Cancel" || path == "Apply" || path == "Close";
      if (NUVDlgDriver::Find(candidate.c_str()) || (standard && dynamic_cast<NUVDlgDialog*>(top)))
        return candidate;
    }
    // The path goes back unchanged, so that the driver reports the name the journal used.
    return path;
  }

  static int Driven(HRESULT hr, const std::string& name, std::string& why) {
    if (SUCCEEDED(hr)) return 0;
    why = name + ": " + NUVDlgDriver::GetLastError();
    // An invalid argument is taken as a name or value that is not there and gives 2; other
    // failures are failed actions and give 1.
    return hr == E_INVALIDARG ? 2 : 1;
  }

  // A user's preference: an integer, a number or a text, as the settings dialog writes it.
  static int Setting(const std::string& repository, const std::string& key,
                     const std::string& value, std::string& why) {
    // A repository is one plain name: separators or ".." in it are refused with 2, before anything
    // is opened.
    const bool plain = !repository.empty() &&
                       repository.find_first_of("/\\") == std::string::npos &&
                       repository.find("..") == std::string::npos;
    if (!plain || key.empty()) {
      why = "bad setting name \"" + repository + "\"";
      return 2;
    }
    NUVSettingRepository* repo = NUVSettingRepository::GetRepository(repository.c_str(), 0, 1);
    if (!repo) {
      why = "no settings repository " + repository;
      return 1;
    }
    char* end = nullptr;
    // The value's form decides the type it is stored with, tried from the narrowest. "5" is
    // written as an integer, "5.0" and "5000000000" (too big for 32 bits) as numbers, and "abc",
    // "nan" or an empty value as text.
    const long asInt = std::strtol(value.c_str(), &end, 10);
    HRESULT hr;
    if (!value.empty() && !*end && asInt >= INT32_MIN && asInt <= INT32_MAX) {
      hr = repo->WriteSetting(key.c_str(), static_cast<int>(asInt));
    } else {
      const double asNumber = std::strtod(value.c_str(), &end);
      if (!value.empty() && !*end && std::isfinite(asNumber)) {
        hr = repo->WriteSetting(key.c_str(), asNumber);
      } else {
        const NUVString text(value.c_str());
        hr = repo->WriteSetting(key.c_str(), &text, 1);
      }
    }
    if (FAILED(hr)) {
      why = "cannot write the setting " + repository + " " + key;
      return 1;
    }
    return 0;
  }

  int Open(const std::vector<std::string>& w, std::string& why) {
    for (size_t i = 1; i < w.size(); ++i) {
      // Input files are found relative to the journal's folder, unlike saved files, which go to
      // the output folder.
      fs::path file = fs::path(w[i]).is_absolute() ? fs::path(w[i]) : base_ / w[i];
      if (!fs::exists(file)) {
        why = "no file " + file.string();
        return 2;
      }
      // Files are loaded one after the other. When one fails, the products of those before it stay
      // in the session, but the failing line ends the journal anyway.
      NUVProductLoadResult r = NUVLoadProducts(doc_, file.string());
      if (FAILED(r.status)) {
        why = file.string() + ": " + r.message;
        return 1;
      }
      // Later lines find products by name in products_, so the leaves of each opened file are
      // added to those of earlier ones.
      for (const auto& l : r.leaves) products_.push_back(l);
      Show(r.roots);
    }
    return 0;
  }

  // The session's 3D window shows the products, seen from a corner, where picks land.
  void Show(const NUVListValNUVBaseUnknown_var& roots) {
    NUV3DViewpoint* vp = main_->GetMain3DViewpoint();
    for (const auto& root : roots)
      NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(root.get()), vp);
    // The camera changes are grouped between Begin and End. Reframe follows because it has to fit
    // the products to the new direction, and it runs again for each opened file so that they all
    // stay in view.
    vp->BeginModification();
    vp->SetProjectionType(NUV3DViewpoint::kConic);
    vp->SetSightDirection(NUVMathVector(-1, -1, -1));
    vp->SetUpDirection(NUVMathVector(0, 0, 1));
    vp->EndModification(0);
    main_->Reframe();
  }

  // "3D", or a section window by its result's name; null for another name.
  NUVViewer* ViewerNamed(const std::string& name) {
    if (name == "3D") return main_.get();
    for (const SectionWindow& s : SectionWindows())
      if (s.result == name) return s.window->GetViewer();
    return nullptr;
  }

  // "key KEY" in the open dialog box; "key VIEWER KEY" or "key LIST KEY" in a viewer or a
  // product list control.
  int Key(const std::vector<std::string>& w, std::string& why) {
    if (w.size() == 2) return NUVRunJournalKey(w[1], why);
    // A viewer's name is tried first, so a section window hides a product list control of the same
    // name.
    if (NUVViewer* viewer = ViewerNamed(w[1]))
      return NUVRunJournalKeyInViewer(viewer, w[1], w[2], why);
    if (auto* list = dynamic_cast<NUVSiLaFillList*>(NUVDlgDriver::Find(w[1].c_str())))
      return NUVRunJournalKeyInList(list, w[2], why);
    why = "no viewer or product list " + w[1];
    return 2;
  }

  int Pick(const std::vector<std::string>& w, std::string& why) {
    NUVJournalPick pick;
    if (!NUVParseJournalPick(w, pick, why)) return 2;
    NUVViewer* viewer = ViewerNamed(pick.viewer);
    NUVBaseUnknown* product = nullptr;
    // The loop does not stop at a match: when several products share the name, the last one loaded
    // is taken.
    for (const auto& p : products_)
      if (pick.OnProduct() && ProductName(p.get()) == pick.product) product = p.get();
    if (pick.OnProduct() && !product) {
      why = "no product named \"" + pick.product + "\" (products:";
      for (const auto& p : products_) why += " \"" + ProductName(p.get()) + "\"";
      why += ")";
      return 2;
    }
    // The click is offered in turn. A manipulator under it takes it first and sets handled, then a
    // command waiting for geometry may take it, and what is left acts as an ordinary selection.
    bool handled = false;
    if (int rc = NUVRunJournalPick(pick, viewer, product, handled, why)) return rc;
    if (handled) return 0;
    if (NUVOfferPickedGeometry(viewer, pick.modifiers)) return 0;
    // A click no manipulator took selects the product it hit (nothing: the selection empties).
    NUVCSO& cso = NUVGetCSO();
    cso.Empty();
    NUVPathElement picked;
    if (NUVPickPath* hit = viewer->GetCurrentPath()) {
      // Decoding works on a copy, which leaves the viewer's current path as the pick set it.
      NUVPickPath copy(*hit);
      NUVVisManager::GetVisManager()->DecodePick(copy, picked);
    }
    // The path is searched from the deepest element up, so a click on a face selects the part that
    // carries it and not the assembly above. A running command is offered the selection just when
    // a product was found.
    for (int i = picked.GetSize() - 1; i >= 0; --i)
      if (NUVIProduct_var(picked.GetElement(i))) {
        cso.AddElement(picked.GetElement(i));
        if (NUVStateCommand* c = NUVStateCommand::GetActiveCommand()) c->OfferSelection();
        break;
      }
    return 0;
  }

  // The name by which journal lines find an object, and the one State reports. A product answers
  // with its part number; other objects give their name, or the display name when that is empty.
  // An object with neither interface gives "", as does a product with an empty part number.
  static std::string ProductName(NUVBaseUnknown* object) {
    if (NUVIProduct_var p{object}) return p->GetPartNumber().str();
    if (NUVISpecObject_var s{object}) {
      std::string name = s->GetName().str();
      return name.empty() ? s->GetDisplayName().str() : name;
    }
    return "";
  }

  int Select(const std::vector<std::string>& w, std::string& why) {
    NUVCSO& cso = NUVGetCSO();
    // A select line replaces the selection and never adds to it.
    cso.Empty();
    // "none" has this meaning when it stands alone; next to other names it is looked up like any
    // object. The running command is not offered the emptied selection.
    if (w.size() == 2 && w[1] == "none") return 0;
    for (size_t i = 1; i < w.size(); ++i) {
      NUVBaseUnknown* found = nullptr;
      // The lists are searched in a fixed order: products, planes, section results, clash results.
      // A product therefore hides a plane of the same name.
      for (const auto& p : products_)
        if (ProductName(p.get()) == w[i]) found = p.get();
      if (!found)
        for (const auto& p : Planes())
          if (ProductName(p.get()) == w[i]) found = p.get();
      if (!found)
        for (const auto& r : Results())
          if (ProductName(r.get()) == w[i]) found = r.get();
      for (const auto& r : clashResults_)
        if (!found && ProductName(r.get()) == w[i]) found = r.get();
      if (!found) {
        why = "no object named \"" + w[i] + "\"";
        // An unknown name undoes the whole line: names already found are dropped again, and the
        // running command sees nothing of them.
        cso.Empty();
        return 2;
      }
      cso.AddElement(found);
    }
    // The command gets the selection once, when it is complete, and not object by object.
    if (NUVStateCommand* c = NUVStateCommand::GetActiveCommand()) c->OfferSelection();
    return 0;
  }

  // The clash of two products of the session, its result shown in its own review window.
  int Clash(const std::string& first, const std::string& second, std::string& why) {
    NUVBaseUnknown* pair[2] = {nullptr, nullptr};
    // The first name fills pair[0] and the second pair[1]. Nothing stops both from naming the same
    // product here.
    for (int k = 0; k < 2; ++k) {
      for (const auto& p : products_)
        if (ProductName(p.get()) == (k ? second : first)) pair[k] = p.get();
      if (!pair[k]) {
        why = "no product named \"" + (k ? second : first) + "\"";
        return 2;
      }
    }
    NUVISpecObject_var result;
    if (int rc = NUVRunJournalClash(doc_, editor_, pair[0], pair[1], result, why)) return rc;
    // The result is kept so that later select lines can name it; Results() lists the section
    // results of the document.
    clashResults_.push_back(result);
    return 0;
  }

  int Command(const std::string& name, std::string& why) {
    NUVBaseUnknown* made = NUVCreateCommandByName(name.c_str(), nullptr);
    if (!made) {
      why = "no command " + name;
      return 2;
    }
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    if (!cmd) {
      // What was made is no state command and will not be started, so it is released here.
      made->Release();
      why = name + " is not a command this runtime can start";
      return 2;
    }
    cmd->Start();  // a refusal is the command's own answer, not an error of the journal
    return 0;
  }

  // Menu item (header name) -> command class and argument.
  static const std::map<std::string, std::pair<std::string, std::string>>& MenuHeaders() {
    // One table serves two ends. The constructor makes a header for each name in it, and Menu maps
    // the same name to a class and argument, so a new menu item needs just one entry here.
    static const std::map<std::string, std::pair<std::string, std::string>> table = {
        {"OpenSectionResult", {"NUVSiLaSectionResult_OpenCmd", ""}},
        {"SectionUpdateMode", {"NUVSiLaSectionPlane_UpdateCmd", ""}},
        {"ManualUpdateCheck", {"NUVSiLaSectionResult_SectionBehaviorCmd", "Manual"}},
        {"AutoUpdateCheck", {"NUVSiLaSectionResult_SectionBehaviorCmd", "Automatic"}},
        {"FreezeUpdateCheck", {"NUVSiLaSectionResult_SectionBehaviorCmd", "Freeze"}},
        {"ActDesactSectionCut", {"NUVSiLaSectionPlane_ADSectionCutCmd", ""}},
        {"ActDesactSectionFill", {"NUVSiLaSectionResult_ADSectionFillCmd", ""}},
        {"HideShowPlaneVisu", {"NUVSiLaSectionResult_HideShowPlaneVisu", ""}},
        {"SectionResultToPart", {"NUVSiLaSectionResult_ExportToPartCmd", ""}},
        {"ProductSelectFromSection", {"NUVSiLaSectionResult_ProdSelectionCmd", ""}},
    };
    return table;
  }

  // The object of a menu: results[N], or a result or plane by name (a plane stands for its
  // result).
  NUVBaseUnknown_var MenuObject(const std::string& name) {
    auto results = Results();
    // N counts from 1. For "results[2]", ten characters long, substr(8, 1) leaves "2", which is
    // element 1 of the list. An N that is no number or is out of range gives null and is not tried
    // as a name.
    if (name.rfind("results[", 0) == 0 && name.back() == ']') {
      const std::string n = name.substr(8, name.size() - 9);
      char* end = nullptr;
      const long i = std::strtol(n.c_str(), &end, 10);
      if (end && *end == 0 && i >= 1 && i <= long(results.size())) return results[size_t(i - 1)];
      return nullptr;
    }
    for (const auto& r : results)
      if (NUVISiSectionResult_var res{r.get()}; res && res->GetName().str() == name) return r;
    // Results are searched by name before planes. A plane that has no result yet leads to null, so
    // the line reports that there is no such object.
    for (const auto& p : Planes())
      if (ProductName(p.get()) == name)
        if (NUVISiSectionPlane_var plane{p.get()})
          if (NUVISiSectionResult_var res = plane->GetSectionResult())
            return NUVBaseUnknown_var(res->GetImpl());
    return nullptr;
  }

  // Goes through the siblings in menu order and into each submenu as it meets it, and returns the
  // first starter with that name, or null.
  static NUVCmdStarter* FindItem(NUVCmdAccess* first, const std::string& name) {
    for (NUVCmdAccess* a = first; a; a = a->GetNext()) {
      if (auto* s = dynamic_cast<NUVCmdStarter*>(a); s && s->GetName().str() == name) return s;
      if (auto* c = dynamic_cast<NUVCmdContainer*>(a))
        if (NUVCmdStarter* s = FindItem(c->GetFirstChild(), name)) return s;
    }
    return nullptr;
  }

  int Menu(const std::string& object, const std::string& item, std::string& why) {
    NUVBaseUnknown_var target = MenuObject(object);
    if (!target) {
      why = "no object named \"" + object + "\"";
      return 2;
    }
    NUVIContextualSubMenu_var menu(target->GetImpl());
    // The item has to be in the object's real menu and also in the table: the first shows that a
    // user could reach it, the second tells which command to make.
    NUVCmdStarter* starter = menu ? FindItem(menu->GetContextualSubMenu(), item) : nullptr;
    auto known = MenuHeaders().find(item);
    if (!starter || known == MenuHeaders().end()) {
      why = "no menu item " + item + " on " + object;
      return 2;
    }
    NUVCommandHeader* header = starter->GetHeader();
    // A greyed item is a failed action and gives 1, as the item does exist; an unknown one gave 2
    // above. This test comes before the selection is changed.
    if (!header || !header->IsAvailable()) {
      why = "menu item " + item + " is greyed on " + object;
      return 1;
    }
    // The menu acts on the object it was opened on.
    NUVGetCSO().Empty();
    NUVGetCSO().AddElement(target.get());
    const std::string& argument = known->second.second;
    // The argument points into a static table, so the text outlives the command. The cast is there
    // because the call takes a plain pointer.
    NUVBaseUnknown* made =
        NUVCreateCommandByName(known->second.first.c_str(),
                               argument.empty() ? nullptr : const_cast<char*>(argument.c_str()));
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    if (!cmd) {
      if (made) made->Release();
      why = "no command " + known->second.first;
      return 2;
    }
    cmd->Start();
    return 0;
  }

  // The host's Properties on an object (a result, or a plane standing for its result): the
  // property dialog opens on it with the section plane's page; `set` and `press` drive it.
  int Properties(const std::string& object, std::string& why) {
    NUVBaseUnknown_var target = MenuObject(object);
    if (!target) {
      why = "no object named \"" + object + "\"";
      return 2;
    }
    // The dialog is held in a member because it must stay open after this line, for the set and
    // press lines that follow. A second properties line puts its new dialog in the place of the
    // first.
    properties_ = NUVVar<NUVPropertyDialog>::Adopt(new NUVPropertyDialog());
    return NUVOpenJournalProperties(properties_.get(), target.get(), why);
  }

  int Compass(const std::vector<std::string>& w, std::string& why) {
    std::vector<NUVBaseUnknown*> products;
    for (const auto& p : products_) products.push_back(p.get());
    NUVViewer* viewer = w[1] == "3D" ? main_.get() : nullptr;
    // An unknown window leaves viewer null, and the compass code is the one to report it.
    for (const SectionWindow& s : SectionWindows())
      if (!viewer && s.result == w[1]) viewer = s.window->GetViewer();
    return NUVRunJournalCompass(w, viewer, products, &ProductName, why);
  }

  int Move(const std::vector<std::string>& w, std::string& why) {
    NUVJournalMove move;
    // The line was parsed once when the journal was checked; it is parsed again here because that
    // result was not kept.
    if (!NUVParseJournalMove(w, move, why)) return 2;
    // Planes are searched by name, and the first match is moved.
    for (const auto& p : Planes())
      if (ProductName(p.get()) == move.object) {
        // The compass laid on the scene is the snap's reference.
        NUVMathAxis compass;
        // Without a compass on the 3D window the move gets a null pointer and not an axis of
        // default values, so the two cases stay apart.
        return NUVRunJournalMove(move, p.get(), why,
                                 main_->GetCompass(compass) ? &compass : nullptr);
      }
    why = "no plane named \"" + move.object + "\"";
    return 2;
  }

  static int Drag(const std::vector<std::string>& w, std::string& why) {
    NUVJournalDrag drag;
    if (!NUVParseJournalDrag(w, drag, why)) return 2;
    return NUVRunJournalDrag(drag, why);
  }

  int Save(const std::string& path, std::string& why) {
    // A relative path is taken from the output folder. Folders missing on the way are made, and a
    // failure to make them shows up when the save itself fails.
    fs::path file = fs::path(path).is_absolute() ? fs::path(path) : out_ / path;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Written beside and renamed: the file is whole or untouched.
    fs::path part = file;
    part += ".part";
    if (FAILED(NUVDocumentServices::SaveAs(doc_, part.c_str(), nullptr))) {
      // A failed save removes the partial file, so an earlier file of that name is left alone and
      // nothing stays beside it.
      fs::remove(part, ec);
      why = "cannot save " + file.string() + ": " + NUVDocumentServices::GetLastError().str();
      return 1;
    }
    fs::rename(part, file, ec);
    if (ec) {
      fs::remove(part, ec);
      why = "cannot save " + file.string();
      return 1;
    }
    return 0;
  }

  std::vector<NUVBaseUnknown_var> Planes() {
    std::vector<NUVBaseUnknown_var> out;
    // The planes are asked of the document at each call, so a list taken after an undo or a
    // command is up to date. The lists count from 1, and a document without the factory gives
    // none.
    NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
    if (!f) return out;
    NUVListValNUVBaseUnknown_var list;
    f->ListSectionPlanes(list);
    for (int i = 1; i <= list.Size(); ++i) out.push_back(list[i]);
    return out;
  }
  std::vector<NUVBaseUnknown_var> Results() {
    std::vector<NUVBaseUnknown_var> out;
    NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
    if (!f) return out;
    NUVListValNUVBaseUnknown_var list;
    f->ListSectionResults(list);
    for (int i = 1; i <= list.Size(); ++i) out.push_back(list[i]);
    return out;
  }

  // Product lists of the document (the planes' lists among them).
  int DocumentLists() {
    NUVIContainer_var lists = doc_->FindContainer("NUVSiListCont");
    NUVListValNUVBaseUnknown_var out;
    if (lists) lists->ListMembers(out, "NUVISiList");
    return out.Size();
  }

  // One section window with the name of the result it shows. sight and up are the view's
  // directions, three numbers each, filled in by the module.
  struct SectionWindow {
    NUVZEBWindow* window;
    std::string result;
    int locked = 0, grid = 0;
    double sight[3] = {0, 0, 0}, up[3] = {0, 0, 0};
  };
  // The open section windows, as the module reports them.
  static std::vector<SectionWindow> SectionWindows() {
    using State = int (*)(NUVBaseUnknown*, NUVBaseUnknown**, int*, int*, double*, double*);
    // The function is looked up by name in the running session, so this code does not link to the
    // module. When it is not there the list is empty, and section windows cannot be named in a
    // line.
    auto state = reinterpret_cast<State>(NUVSession::Get().FindSymbol("NUVOrvSectionWindowState"));
    std::vector<SectionWindow> out;
    if (!state) return out;
    for (NUVZEBWindow* w : NUVZEBWindow::GetWindows()) {
      SectionWindow s{w, ""};
      NUVBaseUnknown* result = nullptr;
      // The module answers 0 for a window it does not report, and such windows are left out.
      if (!state(w, &result, &s.locked, &s.grid, s.sight, s.up)) continue;
      s.result = result ? ProductName(result) : "";
      out.push_back(s);
    }
    return out;
  }

  // The state as (path, value) pairs and as JSON.
  void State(std::map<std::string, std::string>& flat, std::string& json) {
    // Both forms are filled in one pass, so an expect and a snapshot see the same values. flat is
    // keyed by the paths an expect line uses; a caller that needs one form still pays for both.
    flat.clear();
    std::ostringstream j;
    auto planes = Planes();
    j << "{\n  \"planes\": [";
    for (size_t i = 0; i < planes.size(); ++i) {
      NUVISiSectionPlane_var p{planes[i].get()};
      std::string name = ProductName(planes[i].get());
      // A sorted map gives the fields a fixed order in the JSON, whatever order they are set in,
      // so two snapshots can be compared as text.
      std::map<std::string, std::string> f;
      f["name"] = name;
      if (p) {
        std::unique_ptr<NUVMathAxis> axis(p->GetPosition());
        if (axis) {
          // The axis comes as twelve numbers: three directions and then the origin, at offsets 0,
          // 3, 6 and 9.
          double v[12];
          axis->GetValues(v);
          f["u"] = Vec(v), f["v"] = Vec(v + 3), f["normal"] = Vec(v + 6), f["origin"] = Vec(v + 9);
        }
        f["height"] = Num(p->GetHeight()), f["width"] = Num(p->GetWidth());
        f["thickness"] = Num(p->GetThickness());
        int style = p->GetSectionStyle();
        f["style"] = style == 2 ? "slice" : style == 3 ? "box" : "plane";
        f["cut"] = std::to_string(p->Get3DCutMode());
        f["update"] = p->GetUpdateMode() == 1 ? "auto" : "manual";
      }
      j << (i ? "," : "") << "\n    {";
      bool first = true;
      for (const auto& [k, v] : f) {
        j << (first ? "" : ", ") << JsonText(k) << ": " << JsonText(v);
        first = false;
        // A value is reachable by position and by name, as in planes[1].width or
        // planes["Section.1"].width. Two planes of the same name share the second path and the
        // later one wins; the position tells them apart.
        flat["planes[" + std::to_string(i + 1) + "]." + k] = v;
        flat["planes[\"" + name + "\"]." + k] = v;
      }
      j << "}";
    }
    // Counts are entered even when they are 0, so that an expect can ask for an empty session
    // without hitting an unknown path.
    flat["planes.count"] = std::to_string(planes.size());
    j << "],\n  \"results\": [";
    auto results = Results();
    for (size_t i = 0; i < results.size(); ++i) {
      NUVISiSectionResult_var r{results[i].get()};
      std::string name = ProductName(results[i].get());
      std::map<std::string, std::string> f;
      f["name"] = name;
      if (r) {
        NUVISiSectionPlane_var father = r->GetFather();
        f["plane"] = father ? ProductName(father.get()) : "";
        f["freeze"] = std::to_string(r->GetFreezeMode());
        f["filled"] = std::to_string(r->GetFillMode());
        f["interferences"] = std::to_string(r->GetNbInterferences());
        // The section is measured in the plane's own frame. A result without a plane, or a plane
        // without a position, is measured in a default axis.
        std::unique_ptr<NUVMathAxis> frame(father ? father->GetPosition() : nullptr);
        const NUVSectionFigures cut = NUVMeasureSection(r.get(), frame ? *frame : NUVMathAxis());
        f["products"] = std::to_string(cut.products), f["loops"] = std::to_string(cut.loops);
        f["closed"] = std::to_string(cut.closed), f["area"] = Num(cut.area);
      }
      j << (i ? "," : "") << "\n    {";
      bool first = true;
      for (const auto& [k, v] : f) {
        j << (first ? "" : ", ") << JsonText(k) << ": " << JsonText(v);
        first = false;
        flat["results[" + std::to_string(i + 1) + "]." + k] = v;
        flat["results[\"" + name + "\"]." + k] = v;
      }
      j << "}";
    }
    flat["results.count"] = std::to_string(results.size());
    j << "],\n  \"dialogs\": {";
    // listed decides the commas in the JSON, which the index cannot do since empty entries are
    // skipped. shown is what dialogs.count reports.
    int listed = 0, shown = 0;
    for (int i = 1; i <= NUVDlgDriver::GetTopDialogCount(); ++i) {
      NUVDialog* d = NUVDlgDriver::GetTopDialog(i);
      if (!d) continue;
      ++listed;
      // A file dialog that is not open is listed, not counted: commands keep theirs hidden
      // until the user asks for it.
      if (d->IsShown() || std::string(d->GetKindName()) != "FileDialog") ++shown;
      const std::string prefix = "dialogs[\"" + d->GetName().str() + "\"]";
      j << (listed > 1 ? "," : "") << "\n    " << JsonText(d->GetName().str()) << ": {";
      j << "\"visible\": " << (d->IsShown() ? 1 : 0) << ", \"state\": " << JsonText(d->DumpState())
        << "}";
      flat[prefix + ".visible"] = d->IsShown() ? "1" : "0";
      flat[prefix + ".sensitive"] = d->IsUsable() ? "1" : "0";
      // The controls go into the flat paths; the JSON carries the dialog's own dump of its state
      // instead.
      Controls(d, prefix, flat);
    }
    flat["dialogs.count"] = std::to_string(shown);
    j << "},\n  \"windows\": {";
    const auto windows = SectionWindows();
    for (size_t i = 0; i < windows.size(); ++i) {
      const SectionWindow& w = windows[i];
      // Windows have a path by their result's name alone, without a numbered form.
      const std::string prefix = "windows[\"" + w.result + "\"]";
      flat[prefix + ".locked"] = std::to_string(w.locked);
      flat[prefix + ".grid"] = std::to_string(w.grid);
      flat[prefix + ".sight"] = Vec(w.sight);
      flat[prefix + ".up"] = Vec(w.up);
      j << (i ? "," : "") << "\n    " << JsonText(w.result) << ": {\"locked\": " << w.locked
        << ", \"grid\": " << w.grid << ", \"sight\": " << JsonText(Vec(w.sight))
        << ", \"up\": " << JsonText(Vec(w.up)) << "}";
    }
    flat["windows.count"] = std::to_string(windows.size());
    const int lists = DocumentLists(), containers = doc_->FindContainer("contsectionplane") ? 1 : 0;
    j << "},\n  \"document\": {\"planes\": " << planes.size() << ", \"results\": " << results.size()
      << ", \"lists\": " << lists << ", \"containers\": " << containers << "}\n}\n";
    flat["document.planes"] = std::to_string(planes.size());
    flat["document.results"] = std::to_string(results.size());
    flat["document.lists"] = std::to_string(lists);
    flat["document.containers"] = std::to_string(containers);
    json = j.str();
  }

  // Walks the tree of controls and adds each name to the path, so a button inside a frame becomes
  // dialogs["Section"].Frame.Button.visible. What else is reported depends on the kind: a state of
  // on or off for checkable controls, a value for spinners and editors.
  static void Controls(NUVDialog* d, const std::string& prefix,
                       std::map<std::string, std::string>& flat) {
    for (int i = 1; i <= d->GetDialogChildCount(); ++i) {
      NUVDialog* c = d->GetDialogChild(i);
      const std::string p = prefix + "." + c->GetName().str();
      flat[p + ".visible"] = c->IsShown() ? "1" : "0";
      flat[p + ".sensitive"] = c->IsUsable() ? "1" : "0";
      if (auto* s = dynamic_cast<NUVDlgStateControl*>(c))
        flat[p + ".state"] = s->IsChecked() ? "on" : "off";
      // Spinner values go through Num and so compare as numbers with a tolerance. An editor's text
      // is kept as typed.
      if (auto* s = dynamic_cast<NUVDlgSpinner*>(c)) flat[p + ".value"] = Num(s->GetValue());
      if (auto* e = dynamic_cast<NUVDlgEditor*>(c)) flat[p + ".value"] = e->GetText().str();
      Controls(c, prefix, flat);
    }
  }

  int Snapshot(const std::string& name, std::string& why) {
    std::map<std::string, std::string> flat;
    std::string json;
    // The state is read before the pictures are drawn, so the JSON shows the session as the line
    // found it.
    State(flat, json);
    std::error_code ec;
    fs::create_directories(out_, ec);
    // The pictures come first, and the JSON is written once they have succeeded. A failed snapshot
    // may leave some pictures behind but no new JSON.
    if (int rc = Pictures(name, why)) return rc;
    const fs::path file = out_ / (name + ".json");
    fs::path part = file;
    part += ".part";
    {
      std::ofstream o(part, std::ios::binary);
      o << json;
      if (!o) {
        why = "cannot write " + file.string();
        return 1;
      }
    }
    fs::rename(part, file, ec);
    if (ec) {
      why = "cannot write " + file.string();
      return 1;
    }
    return 0;
  }

  // The 3D view's picture and one picture per open section window.
  int Pictures(const std::string& name, std::string& why) {
    std::vector<NUVBaseUnknown*> scene;
    for (const auto& p : products_) scene.push_back(p.get());
    // Taken while the scene holds just the products; planes and results are added afterwards and
    // must not be part of this number.
    const int framed = static_cast<int>(scene.size());
    auto planes = Planes(), results = Results();
    for (const auto& p : planes)
      if (NUVISiSectionPlane_var plane{p.get()}) scene.push_back(plane->GetImpl());
    for (const auto& r : results) scene.push_back(r.get());
    if (scene.empty()) {
      why =
          "snapshot " + name + ": nothing to draw (no products and no sections; open a file first)";
      return 1;
    }
    // Looking from the side the first plane removes, else from a corner.
    NUVMathVector sight(-1, -1, -1), up(0, 0, 1);
    if (!planes.empty())
      if (NUVISiSectionPlane_var plane{planes.front().get()}) {
        std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
        if (axis) {
          const NUVMathVector u = axis->GetFirstDirection(), w = axis->GetThirdDirection();
          // Built from the plane's own axes, so the view turns with the plane. With u = (1,0,0)
          // and w = (0,0,1), w ^ u is (0,1,0) and the sight becomes (-0.6, -0.8, 1), mostly along
          // the normal but slanted enough to show depth.
          sight = w * 1.0 - u * 0.6 - (w ^ u) * 0.8;
          up = w;
        }
      }
    std::string error;
    const fs::path picture = out_ / (name + "_3d.png");
    NUVMathAxis compass;
    if (!NUVWriteCutPicture(doc_, scene, sight, up, framed, picture.string(), error,
                            main_->GetCompass(compass) ? &compass : nullptr)) {
      why = "cannot write " + picture.string() + ": " + error;
      return 1;
    }
    std::vector<std::pair<NUVZEBWindow*, std::string>> pictures;
    // Section windows are listed first, under their result's name; the loop below then skips them,
    // so no window is drawn twice.
    for (const SectionWindow& w : SectionWindows()) pictures.emplace_back(w.window, w.result);
    // The other shown review windows (a document a command opened) by their own names.
    for (NUVZEBWindow* w : NUVZEBWindow::GetWindows())
      if (w->GetVisibility() == NUVDlgShow &&
          std::none_of(pictures.begin(), pictures.end(),
                       [w](const auto& p) { return p.first == w; })) {
        std::string title = w->GetName().str();
        // The title becomes part of a file name, where a slash would point into another folder:
        // "A/B" is written as "A_B".
        std::replace(title.begin(), title.end(), '/', '_');
        pictures.emplace_back(w, title);
      }
    for (const auto& [window, title] : pictures) {
      NUVViewer* viewer = window->GetViewer();
      const fs::path file = out_ / (name + "_window_" + title + ".png");
      if (!viewer || FAILED(viewer->WritePNG(file.string(), &error))) {
        why = "cannot write " + file.string() + ": " + error;
        return 1;
      }
    }
    return 0;
  }

  // Splits a text such as "1,2.5,3" into numbers. A part that is empty or has leftover characters,
  // or a text with no parts, makes it false, and Expect then compares the two sides as text.
  static bool Numbers(const std::string& s, std::vector<double>& out) {
    out.clear();
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ',')) {
      char* end = nullptr;
      double v = std::strtod(item.c_str(), &end);
      if (item.empty() || *end) return false;
      out.push_back(v);
    }
    return !out.empty();
  }

  int Expect(const std::vector<std::string>& w, std::string& why) {
    const std::string &path = w[1], &op = w[2], &want = w[3];
    static const char* const ops[] = {"=", "!=", "<", "<=", ">", ">="};
    if (std::none_of(std::begin(ops), std::end(ops), [&](const char* o) { return op == o; })) {
      why = "unknown comparison '" + op + "'";
      return 2;
    }
    double tol = 0;
    // kWords allows five words after the verb, so six in all with a tolerance. Five in all means
    // "tol" without its number, or a stray word, and is refused.
    if (w.size() == 6 || w.size() == 5) {
      if (w.size() != 6 || w[4] != "tol" ||
          !std::isfinite(tol = std::strtod(w[5].c_str(), nullptr))) {
        why = "expect takes PATH OP VALUE [tol T]";
        return 2;
      }
    }
    std::map<std::string, std::string> flat;
    std::string json;
    // The state is built anew for each expect, so the line sees the effect of the actions just
    // before it.
    State(flat, json);
    auto it = flat.find(path);
    // A path that is not there gives 2, like an unknown name, and not 1, so a misspelt path cannot
    // be mistaken for a wrong value.
    if (it == flat.end()) {
      why = "no value " + path;
      return 2;
    }
    const std::string& got = it->second;
    std::vector<double> a, b;
    bool holds;
    // Numbers are compared when both sides hold the same count of them, which makes "1" equal to
    // "1.0". Otherwise the texts must match exactly, and the order comparisons are refused below.
    if (Numbers(got, a) && Numbers(want, b) && a.size() == b.size()) {
      holds = true;
      for (size_t i = 0; i < a.size(); ++i) {
        double d = a[i] - b[i];
        bool eq = std::fabs(d) <= tol;
        // The tolerance widens =, <= and >= and tightens the strict ones. For 5.05 against 5 with
        // tol 0.1, = holds and > does not, since the two count as equal.
        bool h = op == "="    ? eq
                 : op == "!=" ? !eq
                 : op == "<"  ? d < -tol
                 : op == "<=" ? d <= tol
                 : op == ">"  ? d > tol
                              : d >= -tol;
        // A vector differs as soon as one part does, so != stops at the first difference: 1,2,3 !=
        // 1,2,4 holds through its last part. The other comparisons must hold for each part.
        if (op == "!=") {
          if (h) {
            holds = true;
            break;
          }
          holds = false;
        } else if (!h)
          holds = false;
      }
    } else if (op == "=" || op == "!=") {
      // True when equality is what was asked for and found, or when neither is the case.
      holds = (got == want) == (op == "=");
    } else {
      why = path + " is \"" + got + "\", not a number";
      return 1;
    }
    if (holds) return 0;
    why = "expected " + path + " " + op + " " + want + ", found " + got;
    return 1;
  }

  // base_ is where relative input files are looked for, out_ where saves, snapshots and file
  // dialogs write.
  fs::path base_, out_;
  // The document and the editor are plain pointers, so the destructor has to give both back
  // itself.
  NUVDocument* doc_ = nullptr;
  NUVFrmEditor* editor_ = nullptr;
  // Made here and not in the constructor's body, which already uses it to hold the window.
  NUVVar<NUVFrmLayout> layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
  NUVVar<NUV3DViewer> main_;
  NUVVar<NUVFrmNavigGraphicWindow> window_;
  // The leaf products of the opened files in loading order; lines find them by name, and their
  // references are held until the session ends.
  std::vector<NUVBaseUnknown_var> products_;
  NUVVar<NUVPropertyDialog> properties_;  // the property dialog last opened
  std::vector<NUVISpecObject_var> clashResults_;
  // Never read again after the constructor; keeping them here holds the headers alive as long as
  // commands may look for them.
  std::vector<NUVVar<NUVCommandHeader>> headers_;
  NUVVar<NUVApplicationFrame> frame_;
};

}  // namespace

int NUVRunJournal(const std::vector<std::string>& args) {
  std::string journal, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (args[i] == "--out") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "nuvreview run: --out needs a folder\n");
        return 2;
      }
      out = args[++i];
    } else if (journal.empty()) {
      journal = args[i];
    } else {
      std::fprintf(stderr, "nuvreview run: one journal at a time (see nuvreview run --help)\n");
      return 2;
    }
  }
  if (journal.empty()) {
    // A missing journal is an error, so the usage goes to standard error with 2; --help prints it
    // on standard output with 0.
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(journal, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "nuvreview run: cannot read %s\n", journal.c_str());
    return 2;
  }
  // Every line is checked before the first runs: a journal with a bad line does nothing.
  std::vector<Line> lines;
  std::string text;
  // n counts blank and comment lines too, so that messages give the number an editor shows.
  for (int n = 1; std::getline(in, text); ++n) {
    Line l{n, {}};
    if (!Split(text, l.words)) {
      std::fprintf(stderr, "%s:%d: unterminated quote\n", journal.c_str(), n);
      return 2;
    }
    if (l.words.empty()) continue;
    const std::string& verb = l.words[0];
    auto it = kWords.find(verb);
    if (it == kWords.end()) {
      std::fprintf(stderr, "%s:%d: unknown word '%s'\n", journal.c_str(), n, verb.c_str());
      return 2;
    }
    // The verb itself is not counted: "undo" has 0 arguments, and "expect a = 1" has 3.
    const int count = static_cast<int>(l.words.size()) - 1;
    if (count < it->second.first || count > it->second.second) {
      std::fprintf(stderr, "%s:%d: wrong number of words for '%s'\n", journal.c_str(), n,
                   verb.c_str());
      return 2;
    }
    // These are filled just to check the form and then dropped; the session parses the line again
    // when it runs. For key the last word is tested, as the key comes last with or without a
    // viewer. What other verbs take beyond their word count is checked when they run.
    NUVJournalDrag drag;
    NUVJournalPick pick;
    NUVJournalMove move;
    std::string why;
    if ((verb == "drag" && !NUVParseJournalDrag(l.words, drag, why)) ||
        (verb == "pick" && !NUVParseJournalPick(l.words, pick, why)) ||
        (verb == "move" && !NUVParseJournalMove(l.words, move, why)) ||
        (verb == "key" && !NUVParseJournalKey(l.words.back(), why))) {
      std::fprintf(stderr, "%s:%d: %s\n", journal.c_str(), n, why.c_str());
      return 2;
    }
    lines.push_back(std::move(l));
  }
  const fs::path base = fs::absolute(journal).parent_path();
  // The session is made after the checks, so a refused journal creates neither a document nor the
  // output folder. Without --out the journal's own folder is used for both.
  Session session(base, out.empty() ? base : fs::path(out));
  for (const Line& l : lines) {
    std::string why;
    // The list of shown messages keeps growing over the run, so its length is noted before the
    // line. Only messages past that point belong to it; an old error would otherwise fail each
    // later line.
    const std::size_t shown = NUVDlgNotify::GetShownMessages().size();
    int rc = session.Run(l, why);
    // An error message the system shows is a failed action.
    const auto& messages = NUVDlgNotify::GetShownMessages();
    for (std::size_t i = shown; rc == 0 && i < messages.size(); ++i)
      if (messages[i].kind == "Error") {
        why = "error: " + messages[i].text;
        rc = 1;
      }
    // The first line that fails ends the run, because later lines rely on its effect. Its code
    // becomes the exit code, and the session is taken down on the way out.
    if (rc != 0) {
      std::fprintf(stderr, "%s:%d: %s\n", journal.c_str(), l.number, why.c_str());
      return rc;
    }
  }
  return 0;
}
