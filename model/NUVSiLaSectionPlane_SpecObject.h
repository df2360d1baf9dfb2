// The build step of a section plane: computes the plane's section and fills its result.
//
// Ownership, one rule for every path and array: what an operation hands out through its
// arguments is new and belongs to the caller (each path deleted, each array delete[]); what the
// build keeps for itself (the cutting faces, the engine model, the engine's output) lives for
// one build and is released at its end, except the arrays the result's records take over.
// Host paths are never deleted here: a path the host keeps is copied.
#pragma once

#include <memory>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUVOrvRegistration.h"
#include "NUVSpecObjectExt.h"
#include "NUVSurfacicRep.h"

class NUVISiSectionPlane;
class NUVRepPath;
class NUVSiInInterfereModel;

class NUVSiLaSectionPlane_SpecObject : public NUVSpecObjectExt {
  NUVOrvDeclareClass
 public:
  NUVSiLaSectionPlane_SpecObject();
  ~NUVSiLaSectionPlane_SpecObject() override;

  // The build of the plane's section; always 1.
  int Build() override;
  // 10 or 20 is handed to the result at the next build; any other value counts as 0.
  void SetBuildMode(int mode) { buildMode_ = mode; }
  int GetBuildMode() const { return buildMode_; }

  // The plane's cutting faces (1 for a plane, 2 for a slice, 6 for a box), each path the face
  // bag (the plane's placement) then the face's rep. faces: a new[] array of faceCount new paths
  // (the caller's). The extension keeps its own faces (until the end of a build).
  void BuildCuttingFaces(int& faceCount, NUVRepPath**& faces);
  // One path per object of the plane's product list, in list order, an assembly given as the
  // part instances below it (null for an object without representation path). S_OK with count 0 and no array without a list or objects; E_FAIL when
  // the feature is no plane. paths: a new[] array of count paths, all the caller's.
  HRESULT GetProductRepPaths(int& count, NUVRepPath**& paths);

 private:
  void MakeFaces(NUVISiSectionPlane& plane);
  void ReleaseBuild();

  NUVVar<NUV3DBagRep> faceBag_;
  NUVVar<NUVSurfacicRep> faceReps_[6];
  std::vector<std::unique_ptr<NUVRepPath>> faces_;
  std::unique_ptr<NUVSiInInterfereModel> model_;
  int specId_ = 0;
  int buildMode_ = 0;
};
