/*
 * Keeps a table of subscriptions, one for each pair of kind and command, and calls those of one
 * kind on request. Subscribe takes a reference on the command, which RemoveSubscribe or the
 * application's destructor gives back. RunSubscriptions goes by serial number rather than by
 * position, so callbacks may change the table while it runs. The first application made is the
 * main one until it dies.
 */
#include "NUVApplication.h"

#include <algorithm>

#include "NUVCommand.h"

NUVImplementHostClass(NUVApplication, NUVBaseUnknown);

namespace {
NUVApplication* g_main = nullptr;
}

NUVApplication::NUVApplication(const NUVString& name) : name_(name) {
  if (!g_main) g_main = this;
}

NUVApplication::~NUVApplication() {
  if (g_main == this) g_main = nullptr;
  std::vector<Subscription> subs;
  // Empties the table before any release, since releasing a command can destroy it and run code
  // that looks here.
  subs.swap(subscriptions_);
  for (auto& s : subs) s.command->Release();
}

NUVApplication* NUVApplication::MainApplication() {
  return g_main;
}

const NUVApplication::Subscription* NUVApplication::Find(int kind,
                                                         const NUVCommand* command) const {
  for (const auto& s : subscriptions_)
    if (s.kind == kind && s.command == command) return &s;
  return nullptr;
}

HRESULT NUVApplication::Subscribe(int kind, NUVCommand* command, void* data,
                                  NUVApplicationCallback callback) {
  if (!command || !callback) return E_INVALIDARG;
  // A known pair is updated in place: it keeps its serial, its position and its single reference.
  for (auto& s : subscriptions_)
    if (s.kind == kind && s.command == command) {
      s.data = data;
      s.callback = std::move(callback);
      return S_OK;
    }
  command->AddRef();
  subscriptions_.push_back({nextSerial_++, kind, command, data, std::move(callback)});
  return S_OK;
}

HRESULT NUVApplication::RemoveSubscribe(int kind, NUVCommand* command) {
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
    return s.kind == kind && s.command == command;
  });
  if (it == subscriptions_.end()) return S_FALSE;
  // The pointer is saved because erase destroys the entry; the release comes last, when the table
  // is consistent again.
  NUVCommand* c = it->command;
  subscriptions_.erase(it);
  c->Release();
  return S_OK;
}

int NUVApplication::IsSubscribed(int kind, const NUVCommand* command) const {
  return Find(kind, command) ? 1 : 0;
}

int NUVApplication::GetSubscriptionCount(int kind) const {
  return static_cast<int>(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                        [&](const Subscription& s) { return s.kind == kind; }));
}

int NUVApplication::RunSubscriptions(int kind) {
  // Serial numbers tell a subscription that is still there from one removed (or removed and made
  // again) by an earlier callback of this run.
  std::vector<long long> serials;
  for (const auto& s : subscriptions_)
    if (s.kind == kind) serials.push_back(s.serial);
  NUVVar<NUVApplication> self(this);
  int called = 0;
  // With serials 4, 5 and 6, if the callback of 4 removes 5 and subscribes a new command as 7,
  // then 4 and 6 run and the result is 2.
  for (long long serial : serials) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [&](const Subscription& s) { return s.serial == serial; });
    if (it == subscriptions_.end()) continue;
    // Copies are taken because the callback may add or remove entries, which invalidates the
    // iterator.
    NUVVar<NUVCommand> command(it->command);
    NUVApplicationCallback callback = it->callback;
    void* data = it->data;
    callback(command.get(), kind, data);
    ++called;
  }
  return called;
}
