/*
 * Carries out the journal's move and workbench lines. NUVParseJournalMove turns the words of a
 * line into a NUVJournalMove, and NUVRunJournalMove turns that into a list of equal small
 * transformations which a manipulator controller drives onto the object. The compass frame is
 * settled before the steps are built, because a turn rotates about a line through its origin.
 * Workbench switching is separate and keeps its workshop in one static Review shared by later
 * calls.
 */
#include "NUVReviewMove.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "NUVApplicationFrame.h"
#include "NUVI3DCompassSnap.h"
#include "NUVISelectMove3D.h"
#include "NUVIZEBSnap.h"
#include "NUVMathLine.h"
#include "NUVMathTransformation.h"
#include "NUVPathElement.h"
#include "NUVSiMuSimulation.h"

namespace {

// The whole text must be one finite number: "12mm" stops strtod early and is refused, and "1e999"
// overflows to infinity and is refused too.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && std::isfinite(value);
}

bool Triple(const std::string& text, double* out) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  for (std::string p; std::getline(ss, p, ',');) parts.push_back(p);
  // getline yields no empty item after a trailing comma, so "1,2,3," would pass as three parts;
  // the added empty part makes it four and the count check refuses it.
  if (!text.empty() && text.back() == ',') parts.push_back("");
  if (parts.size() != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (!Number(parts[i], out[i])) return false;
  return true;
}

// The review workshop of the runtime, made on the first workbench line.
struct Review {
  NUVVar<NUVApplicationFrame> frame;
  NUVVar<NUVCmdWorkshop> workshop;
};
Review& TheReview() {
  static Review r;
  return r;
}

}  // namespace

bool NUVParseJournalMove(const std::vector<std::string>& w, NUVJournalMove& move,
                         std::string& why) {
  const char* usage = "move takes OBJECT DX,DY,DZ [STEPS] or OBJECT turn AX,AY,AZ DEG [STEPS]";
  move = NUVJournalMove{};
  if (w.size() < 3) {
    why = usage;
    return false;
  }
  move.object = w[1];
  // Index of the optional step count: 3 after a displacement, 5 after a turn with its axis and
  // degrees.
  size_t next = 3;
  if (w[2] == "turn") {
    move.turn = true;
    if (w.size() < 5 || w.size() > 6 || !Triple(w[3], move.move) || !Number(w[4], move.degrees) ||
        std::hypot(move.move[0], move.move[1], move.move[2]) == 0) {
      why = "move OBJECT turn takes an axis AX,AY,AZ (not zero) and degrees";
      return false;
    }
    next = 5;
  } else if (w.size() > 4 || !Triple(w[2], move.move)) {
    why = usage;
    return false;
  }
  if (w.size() > next) {
    char* end = nullptr;
    const long steps = std::strtol(w[next].c_str(), &end, 10);
    // An overflowing number saturates in strtol and fails the upper bound, which also keeps the
    // cast to int exact.
    if (w[next].empty() || *end || steps < 1 || steps > 10000) {
      why = "move steps must be a whole number from 1 to 10000, not \"" + w[next] + "\"";
      return false;
    }
    move.steps = int(steps);
  }
  return true;
}

int NUVRunJournalMove(const NUVJournalMove& move, NUVBaseUnknown* object, std::string& why,
                      const NUVMathAxis* reference) {
  NUVISelectMove3D_var target(object);
  if (!target) {
    why = "\"" + move.object + "\" cannot be moved";
    return 1;
  }
  if (NUVIZEBSnap_var snap{object}; snap && reference) snap->SetReferenceAxis(*reference);
  // The compass takes the object's axis when it snaps onto it, else stays at the origin.
  NUVMathAxis compass;
  if (NUVI3DCompassSnap_var snap{object}) {
    NUVPathElement path(object);
    snap->GetSnapAxis(&path, 0, &compass);
  }
  std::vector<NUVMathTransformation> steps;
  const double n = move.steps;
  for (int k = 0; k < move.steps; ++k) {
    if (!move.turn) {
      steps.emplace_back(NUVMathVector(move.move[0] / n, move.move[1] / n, move.move[2] / n));
    } else {
      const NUVMathLine line(compass.GetOrigin(),
                             NUVMathVector(move.move[0], move.move[1], move.move[2]));
      // The angle is split evenly and turned into radians: 90 degrees in 10 steps gives ten turns
      // of 9 degrees, about 0.157 each. A displacement of 30,0,0 in 10 steps likewise gives ten of
      // 3,0,0.
      steps.emplace_back(move.degrees / n * std::numbers::pi / 180.0, line);
    }
  }
  auto controller = NUVVar<NUVSiMuManipController>::Adopt(new NUVSiMuManipController(compass));
  if (FAILED(controller->Drive(target.get(), steps))) {
    why = "\"" + move.object + "\" refused the move";
    return 1;
  }
  return 0;
}

int NUVRunJournalWorkbench(const std::string& name, std::string& why) {
  // The name is checked first, so a wrong one creates neither frame nor workshop.
  if (name != "NUVZEBReview" && name != "NUVZEBImmersiveReview") {
    why = "no workbench " + name + " (NUVZEBReview, NUVZEBImmersiveReview)";
    return 2;
  }
  Review& r = TheReview();
  if (!r.workshop) {
    // A frame that already exists is used as it is, and r.frame then stays empty.
    if (!NUVApplicationFrame::GetFrame())
      r.frame = NUVVar<NUVApplicationFrame>::Adopt(new NUVApplicationFrame("nuvreview"));
    r.workshop = NUVVar<NUVCmdWorkshop>::Adopt(new NUVCmdWorkshop("Review"));
    for (const char* bench : {"NUVZEBReview", "NUVZEBImmersiveReview"}) {
      auto b = NUVVar<NUVCmdWorkbench>::Adopt(new NUVCmdWorkbench(bench));
      r.workshop->AddWorkbench(b.get());
    }
  }
  NUVApplicationFrame::GetFrame()->SetCurrentWorkshop("Review");
  r.workshop->SetCurrentWorkbench(r.workshop->FindWorkbench(name.c_str()));
  return 0;
}
