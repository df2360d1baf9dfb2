#pragma once
// Loading products from files into the neutral model of nuv/import/Model.h.
//
// Formats, chosen by extension (case-insensitive):
//   .stp .step  STEP  }  B-rep through an XDE document: product names, colours (part, body, face
//   .igs .iges  IGES  }  and instance), instance placements; meshed at LoadOptions' deflection.
//   .brep       Open CASCADE BREP: one part named after the file stem, no colours.
//   .stl        binary or ASCII STL: one part named after the file stem.
//   .obj        Wavefront OBJ (with its .mtl colours).
//   .gltf .glb  glTF 2.0; converted from metres to millimetres and from Y-up to Z-up.
// Mesh sources (STL, OBJ, glTF) give MeshData representations, B-rep sources give ShapeData.
//
// Load never throws and never returns a partly filled assembly: on any failure the assembly is
// empty and status/message say why. Loads that go through Open CASCADE (all but STL) run in a
// reader process of their own (the program nuv-import-worker next to the library), within
// LoadOptions' time and memory budget: a reader that crashes, hangs or allocates without bound
// gives a Malformed failure naming the file, and this process goes on. Load may be called from
// several threads; inside the reader process Open CASCADE's default messenger is diverted into
// the result.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "nuv/import/Model.h"

namespace nuv::import {

enum class LoadStatus {
  Ok,
  NotFound,     // the file does not exist
  Unreadable,   // it exists but cannot be opened or read
  Unsupported,  // unknown extension
  Malformed,    // the content is broken (syntax, truncation, inconsistent sizes)
  Empty,        // readable, but holds no geometry
  Cancelled,    // the progress callback asked to stop
};

const char* StatusName(LoadStatus status);

// Called with the overall fraction done (0..1, never decreasing) and the current phase ("read",
// "transfer", "mesh", "weld"). Return false to cancel. It may be called from a worker thread, but
// never from two threads at once.
using ProgressFn = std::function<bool(double fraction, const std::string& phase)>;

struct LoadOptions {
  // Linear deflection of the B-rep mesher in millimetres; 0 means relativeDeflection times the
  // diagonal of each part's bounding box.
  double linearDeflection = 0;
  double relativeDeflection = 0.001;
  double angularDeflection = 0.35;  // radians
  unsigned threads = 0;             // 0: one per hardware thread
  ProgressFn progress;
  // Budget of the reader process: wall-clock seconds (0: 60 s + 30 s per MB of file) and
  // bytes of memory (0: three quarters of the physical memory): an allocation beyond it fails at
  // once (not under the address sanitizer) and the resident size is watched.
  double timeLimit = 0;
  std::size_t memoryLimit = 0;
  // False reads Open CASCADE formats in this process (the reader process itself does).
  bool isolate = true;
};

struct LoadResult {
  LoadStatus status = LoadStatus::Ok;
  std::string message;                // why it failed; empty when Ok
  std::vector<std::string> warnings;  // data that was skipped or repaired (e.g. dropped triangles)
  Assembly assembly;

  bool Ok() const { return status == LoadStatus::Ok; }
};

LoadResult Load(const std::string& path, const LoadOptions& options = {});

// Starts reading path in its reader process now, so that the reader works while this process
// goes on; the next Load of the same unchanged file with the same options (progress aside) takes
// that reader's result, and its budget counts from now. Nothing for files read in this process.
// A reader no load takes is stopped at exit.
void Prefetch(const std::string& path, const LoadOptions& options = {});

// Starts the reader host: a copy of this process, made now while it runs a single thread, that
// forks a reader for each isolated load. Forking a process that has already loaded and started
// Open CASCADE saves starting the reader program each time (most of an isolated load's extra
// cost). Call it first thing in main(), before any thread starts; false (and loads start the
// reader program, as without it) when this process already runs several threads or the host
// cannot be made. The host ends with this process. With spareAhead it keeps a reader forked
// ahead for the next load; without, it forks each reader when asked (for a process that starts
// its loads ahead itself, Prefetch, and would leave the spare unused).
bool StartReaderHost(bool spareAhead = true);

}  // namespace nuv::import
