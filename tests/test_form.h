// A window that a test fills with controls of its own, placed where a person would see them.
#pragma once

#include <memory>

#include "host/controls/Forms.h"

namespace kel {

struct TestForm {
  std::unique_ptr<TForm> form{new TForm(nullptr)};

  // A control owned by the window (freed with it) and shown on `parent`.
  template <class T>
  T* Add(TWinControl* parent, const char* name, int left, int top, int width, int height) {
    auto* c = new T(form.get());
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
  }
  template <class T>
  T* Add(const char* name, int left, int top, int width, int height) {
    return Add<T>(form.get(), name, left, top, width, height);
  }
};

}  // namespace kel
