#include "host/controls/ServerWait.h"

#include <algorithm>
#include <vector>

#include "host/base/ScopeGuard.h"
#include "host/controls/Forms.h"
#include "host/controls/StdCtrls.h"

namespace kel {

namespace {
using Clock = std::chrono::steady_clock;
// A server that answers within this is waited for without a change to the window (most do);
// after it the window shows that it waits.
constexpr std::chrono::milliseconds kQuietWait{100};
// How often the window is looked after while it waits.
constexpr std::chrono::milliseconds kTick{50};
}  // namespace

bool IsWayOut(const TControl& control) {
  auto* button = dynamic_cast<const TButton*>(&control);
  return button && (button->IsCancel() || button->ModalResult() == mrCancel);
}

TDBWait WaitKeepingWindowsUsable(int socket, bool forWriting, Clock::time_point deadline) {
  // Rounded up: the wait ends at the deadline, not a little before it.
  auto left = [&] { return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()); };
  if (SocketReady(socket, forWriting, std::min(left(), kQuietWait))) return TDBWait::Ready;
  TForm* modal = Application->ActiveModalForm();
  if (!modal) {
    for (;;) {
      if (left().count() <= 0) return TDBWait::TimedOut;
      if (SocketReady(socket, forWriting, left())) return TDBWait::Ready;
    }
  }
  // Only the way out stays usable: another click of OK would start a second attempt inside
  // this one.
  std::vector<TControl*> disabled;
  for (TControl* c : AllControls(*modal))
    if (c->Enabled() && !IsWayOut(*c)) c->SetEnabled(false), disabled.push_back(c);
  TScopeGuard restore([&] {
    for (TControl* c : disabled) c->SetEnabled(true);
  });
  for (;;) {
    if (left().count() <= 0) return TDBWait::TimedOut;
    if (SocketReady(socket, forWriting, std::min(left(), kTick))) return TDBWait::Ready;
    if (TInputSource* input = Application->InputSource()) input->NextInputWhileBusy(*modal);
    CurrentPlatform().Settle();
    if (modal->ModalResult() == mrCancel) return TDBWait::Cancelled;
  }
}

}  // namespace kel
