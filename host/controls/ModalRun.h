// One modal run of a dialog's window: owns the form for the run, and undoes what the run set for
// its duration (module-level references to the window such as Passform, a dialog's own field)
// on every way out, exceptions included. The undoing comes first, newest change first, so no
// reference names the window while it is freed; a nested run (from an event handler of an outer
// one) gives the outer window back.
//   TModalRun<TPasswordForm> run(new TPasswordForm(Application));
//   run.Set(Passform, run.get());
//   run->ShowModal();
#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kel {

template <class Form>
class [[nodiscard]] TModalRun {
 public:
  // Takes the form, made by the caller (whose constructor may need more than an owner).
  explicit TModalRun(Form* form) : FForm(form) {}
  ~TModalRun() {
    for (auto undo = FUndo.rbegin(); undo != FUndo.rend(); ++undo) (*undo)();
  }
  TModalRun(const TModalRun&) = delete;
  TModalRun& operator=(const TModalRun&) = delete;

  // Sets `variable` to `value` until the run ends, then gives it back the value it had.
  template <class T, class V>
  void Set(T& variable, V&& value) {
    FUndo.emplace_back([&variable, previous = variable] { variable = previous; });
    variable = std::forward<V>(value);
  }

  Form* get() const { return FForm.get(); }
  Form* operator->() const { return FForm.get(); }
  Form& operator*() const { return *FForm; }

 private:
  std::unique_ptr<Form> FForm;  // declared first: freed after every undo has run
  std::vector<std::function<void()>> FUndo;
};

}  // namespace kel
