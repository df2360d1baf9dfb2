/*
 * Checks that a graph node takes its type name from the object behind its navigation instance, and
 * that its icon and highlight survive a refresh but not a reset.
 */
#include <gtest/gtest.h>

#include "NUVNavigNode.h"

namespace {

class Reference : public NUVBaseUnknown {
 public:
  const char* IsA() const override { return "PART"; }
};

template <class T>
NUVVar<T> Make(T* p) {
  return NUVVar<T>::Adopt(p);
}

TEST(NavigNode, LateTypeFollowsTheReferenceAndRefreshWithoutExtensionKeepsTheNode) {
  auto reference = Make(new Reference());
  auto instance = Make(new NUVNavigInstance(reference.get()));
  EXPECT_EQ(instance->GetReference(), reference.get());
  auto node = Make(new NUVGraphNode(instance.get()));
  EXPECT_STREQ(node->IsA(), "PART_node");
  node->SetIconName("I_Part");
  node->SetHighlight(1);
  node->Refresh();  // no NUVINavigModify row for "PART_node"
  EXPECT_EQ(node->GetIconName(), NUVString("I_Part"));
  node->ResetStates();
  EXPECT_TRUE(node->GetIconName().IsEmpty());
  EXPECT_EQ(node->GetHighlight(), 0);

  // Without an instance the type's prefix is empty, leaving "_node", and Refresh must still cope.
  auto empty = Make(new NUVGraphNode(nullptr));
  EXPECT_STREQ(empty->IsA(), "_node");
  empty->Refresh();
}

}  // namespace
