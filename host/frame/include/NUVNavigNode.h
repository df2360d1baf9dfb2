// Nodes of the feature tree. A node shows one instance of a reference object; its late type is
// the reference's late type followed by "_node", so that a module fits the nodes of its own types
// with a NUVINavigModify row for "<type>_node" (usually a NUVNodeExtension).
#pragma once

#include <string>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

// One appearance of a reference object in the tree; holds a reference to the object.
class NUVNavigInstance : public NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVNavigInstance(NUVBaseUnknown* reference = nullptr) : reference_(reference) {}
  // The reference (no reference added), null when none.
  NUVBaseUnknown* GetReference() const { return reference_.get(); }

 protected:
  ~NUVNavigInstance() override = default;

 private:
  NUVBaseUnknown_var reference_;
};

// What a node shows besides its text: its states and its icon.
NUVDeclareIID(NUVIGraphNode, "8d41f2a7-5c0e-4b93-a6d1-e27b3f9c5a10");
class NUVIGraphNode : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIGraphNode)
  // clang-format on
 public:
  // Clears the node's states (selection, highlight) and its icon.
  virtual void ResetStates() = 0;
  virtual void SetHighlight(int on) = 0;
  virtual int GetHighlight() = 0;
  // The icon's name in the resources (empty: no icon).
  virtual void SetIconName(const NUVString& name) = 0;
  virtual NUVString GetIconName() = 0;
};
NUVDeclareVar(NUVIGraphNode);

// Fits a node to its instance; called by the tree whenever the node is shown again.
NUVDeclareIID(NUVINavigModify, "8d41f2a7-5c0e-4b93-a6d1-e27b3f9c5a11");
class NUVINavigModify : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINavigModify)
  // clang-format on
 public:
  virtual void UpdateGraphNode(NUVNavigInstance* instance) = 0;
};
NUVDeclareVar(NUVINavigModify);

// Base of the node extensions: resets the node and leaves it at that.
class NUVNodeExtension : public NUVINavigModify {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVNodeExtension() = default;
  void UpdateGraphNode(NUVNavigInstance* instance) override;

 protected:
  ~NUVNodeExtension() override = default;
};

// The host's tree node.
class NUVGraphNode : public NUVIGraphNode {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVGraphNode(NUVNavigInstance* instance);
  const char* IsA() const override { return lateType_.c_str(); }
  NUVNavigInstance* GetInstance() const { return instance_.get(); }
  // Fits the node to its instance through its NUVINavigModify, when it answers it.
  void Refresh();

  void ResetStates() override;
  void SetHighlight(int on) override { highlight_ = on; }
  int GetHighlight() override { return highlight_; }
  void SetIconName(const NUVString& name) override { icon_ = name; }
  NUVString GetIconName() override { return icon_; }

 protected:
  ~NUVGraphNode() override = default;

 private:
  NUVVar<NUVNavigInstance> instance_;
  std::string lateType_;
  int highlight_ = 0;
  NUVString icon_;
};
