/*
 * Fits tree nodes to what they show: Refresh asks the node for its NUVINavigModify and passes it
 * the instance, and the base extension answers by resetting that same node through its
 * NUVIGraphNode. A node without such an extension stays as it is.
 */
#include "NUVNavigNode.h"

NUVImplementInterface(NUVIGraphNode, NUVBaseUnknown);
NUVImplementInterface(NUVINavigModify, NUVBaseUnknown);
NUVImplementHostClass(NUVNavigInstance, NUVBaseUnknown);
NUVImplementHostClass(NUVNodeExtension, NUVINavigModify);
NUVImplementHostClass(NUVGraphNode, NUVIGraphNode);

void NUVNodeExtension::UpdateGraphNode(NUVNavigInstance*) {
  NUVIGraphNode_var node(GetImpl());
  if (!node) return;
  node->ResetStates();
  node->SetHighlight(0);
}

NUVGraphNode::NUVGraphNode(NUVNavigInstance* instance) : instance_(instance) {
  NUVBaseUnknown* reference = instance ? instance->GetReference() : nullptr;
  // A reference of type "Part" gives "Part_node"; no reference gives "_node".
  lateType_ = std::string(reference ? reference->IsA() : "") + "_node";
}

void NUVGraphNode::Refresh() {
  if (NUVINavigModify_var modify{static_cast<NUVIGraphNode*>(this)})
    modify->UpdateGraphNode(instance_.get());
}

void NUVGraphNode::ResetStates() {
  highlight_ = 0;
  icon_ = NUVString();
}
