// Scenes of a review. An editor that has scenes offers NUVINewSceneController; its work scene is
// the scene the user works in, and a scene that keeps data per product (NUVINewScene) holds the
// products the user put in it. A new section's default plane cuts only the products of the
// work scene.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVFrmLayout.h"
#include "NUVString.h"

NUVDeclareIID(NUVIWorkScene, "6c1f2b8e-3d47-4a95-b0e2-7f18c4d95a31");
class NUVIWorkScene : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIWorkScene)
  // clang-format on
 public:
  virtual NUVUnicodeString GetSceneName() = 0;
};
NUVDeclareVar(NUVIWorkScene);

NUVDeclareIID(NUVINewScene, "6c1f2b8e-3d47-4a95-b0e2-7f18c4d95a32");
class NUVINewScene : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINewScene)
  // clang-format on
 public:
  // S_OK with the scene's data for product in data when the scene holds product; E_FAIL (data
  // emptied) otherwise. own 1 asks for the product's own data (the only data these scenes keep:
  // other values ask the same).
  virtual HRESULT GetSceneData(NUVBaseUnknown* product, int own, NUVBaseUnknown_var& data) = 0;
};
NUVDeclareVar(NUVINewScene);

NUVDeclareIID(NUVINewSceneController, "6c1f2b8e-3d47-4a95-b0e2-7f18c4d95a33");
class NUVINewSceneController : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINewSceneController)
  // clang-format on
 public:
  // The scene the user works in; null when none.
  virtual NUVIWorkScene_var GetWorkScene() = 0;
};
NUVDeclareVar(NUVINewSceneController);

// A scene of products: its data for a product is the product itself, held while it is in the
// scene.
class NUVNewScene : public NUVIWorkScene, public NUVINewScene {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVNewScene(const NUVUnicodeString& name = NUVUnicodeString()) : name_(name) {}
  // Puts product in the scene (once).
  void AddProduct(NUVBaseUnknown* product);
  NUVUnicodeString GetSceneName() override { return name_; }
  HRESULT GetSceneData(NUVBaseUnknown* product, int own, NUVBaseUnknown_var& data) override;

 protected:
  ~NUVNewScene() override = default;

 private:
  NUVUnicodeString name_;
  std::vector<NUVBaseUnknown_var> products_;
};

// A document editor with scenes: it offers the scene controller of its work scene.
class NUVFrmSceneEditor : public NUVFrmEditor, public NUVINewSceneController {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVFrmSceneEditor(NUVDocument* document = nullptr) : NUVFrmEditor(document) {}
  // The scene the user works in (held; null: none).
  void SetWorkScene(NUVIWorkScene* scene) { scene_ = scene; }
  NUVIWorkScene_var GetWorkScene() override { return scene_; }

 protected:
  ~NUVFrmSceneEditor() override = default;

 private:
  NUVIWorkScene_var scene_;
};
