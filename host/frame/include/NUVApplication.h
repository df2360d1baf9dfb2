// The host application: the process-wide main application and its subscriptions.
//
// Subscriptions tie a command to a kind of application moment and a callback. Kind 1 (idle) is
// called by RunIdle, which the runtime calls whenever it has nothing else to do and tests call to
// stand for that moment. A subscription holds a counted reference to its command, so a command
// is never called after it died; the reference is dropped by RemoveSubscribe or with the
// application. A callback may remove any subscription, its own included, while it runs.
#pragma once

#include <functional>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVCommand;

// (subscribed command, kind, data given at subscription).
using NUVApplicationCallback = std::function<void(NUVCommand* command, int kind, void* data)>;

class NUVApplication : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static constexpr int IdleKind = 1;

  // The first application made becomes the main application while it lives.
  explicit NUVApplication(const NUVString& name);
  static NUVApplication* MainApplication();

  const NUVString& GetApplicationName() const { return name_; }

  // One subscription of command for kind; subscribing the same command for the same kind again
  // replaces its callback and data. E_INVALIDARG for a null command or callback.
  HRESULT Subscribe(int kind, NUVCommand* command, void* data, NUVApplicationCallback callback);
  // Ends the subscription of command for kind. S_FALSE when there was none.
  HRESULT RemoveSubscribe(int kind, NUVCommand* command);
  int IsSubscribed(int kind, const NUVCommand* command) const;
  int GetSubscriptionCount(int kind) const;

  // Calls every subscription of kind (made before the call) once, in subscription order.
  // Returns the number of callbacks called.
  int RunSubscriptions(int kind);
  int RunIdle() { return RunSubscriptions(IdleKind); }

 protected:
  ~NUVApplication() override;

 private:
  struct Subscription {
    long long serial;
    int kind;
    NUVCommand* command;  // counted reference
    void* data;
    NUVApplicationCallback callback;
  };
  const Subscription* Find(int kind, const NUVCommand* command) const;
  NUVString name_;
  std::vector<Subscription> subscriptions_;
  long long nextSerial_ = 1;
};
