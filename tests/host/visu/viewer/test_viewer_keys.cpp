// Keys typed in a viewer's window reach the viewer's keyboard listeners, and only them.
#include <gtest/gtest.h>

#include <vector>

#include "NUVCallbackManager.h"
#include "NUVKeybdEvent.h"
#include "NUVViewer.h"

namespace {

TEST(ViewerKeys, TheViewersListenersHearEachKey) {
  // Adopt takes over the reference that new returns, so the viewers and the event need no Release
  // here.
  NUVVar<NUVViewer> viewer = NUVVar<NUVViewer>::Adopt(new NUV3DViewer("Keys", 100, 80));
  NUVVar<NUVViewer> other = NUVVar<NUVViewer>::Adopt(new NUV3DViewer("Other", 100, 80));
  NUVVar<NUVKeybdEvent> escape =
      NUVVar<NUVKeybdEvent>::Adopt(new NUVKeybdEvent(NUVKeybdEvent::kEscape));
  // The return value tells whether the key was heard: 0 without a listener, 1 once one is
  // subscribed.
  EXPECT_EQ(viewer->KeyboardEvent(escape.get()), 0) << "no one listens yet";
  std::vector<int> heard;
  const NUVCallback id = AddCallback(
      nullptr, viewer.get(), NUVViewer::KEYBD_EVENT(),
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData, NUVCallback) {
        auto* key = dynamic_cast<NUVKeybdEvent*>(n);
        // A notification of another type is recorded as -1, so it fails the comparison below
        // instead of passing unnoticed.
        heard.push_back(key ? key->GetKey() : -1);
      });
  ASSERT_NE(id, 0u);
  EXPECT_EQ(viewer->KeyboardEvent(escape.get()), 1);
  EXPECT_EQ(other->KeyboardEvent(escape.get()), 0) << "another viewer's key was heard";
  EXPECT_EQ(viewer->KeyboardEvent(nullptr), 0);
  // Exactly one entry: neither the other viewer's key nor the null event reached the listener.
  EXPECT_EQ(heard, std::vector<int>{NUVKeybdEvent::kEscape});
  RemoveCallback(id);
  EXPECT_EQ(viewer->KeyboardEvent(escape.get()), 0);
}

}  // namespace
