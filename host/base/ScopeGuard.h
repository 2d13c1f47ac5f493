// Runs an action when the enclosing scope ends, however it ends (return or exception). Undoes a
// temporary change next to the change itself:
//   const auto previous = Passform;
//   TScopeGuard restore([&] { Passform = previous; });
#pragma once
#include <utility>

namespace kel {

template <class Action>
class [[nodiscard]] TScopeGuard {
 public:
  explicit TScopeGuard(Action action) : FAction(std::move(action)) {}
  ~TScopeGuard() { FAction(); }
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;

 private:
  Action FAction;
};

}  // namespace kel
