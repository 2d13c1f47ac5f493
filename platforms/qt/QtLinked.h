// The widget class of a control that takes keys and the focus.
#pragma once
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platforms/qt/QtInternal.h"

namespace kel::qt {

// Keys that mean something to the form go to the model, and the focus a person moves is told
// to it.
template <class Base>
class Linked : public Base, public ModelLink {
 public:
  using Base::Base;

 protected:
  bool focusNextPrevChild(bool) override { return false; }  // Tab is the model's business
  void keyPressEvent(QKeyEvent* e) override {
    if (RouteKey(Control, e))
      e->accept();
    else
      Base::keyPressEvent(e);
  }
  // The model acted on the press; the release must not act again (a button clicks on it).
  void keyReleaseEvent(QKeyEvent* e) override {
    if (IsRoutedKey(e))
      e->accept();
    else
      Base::keyReleaseEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    FocusFromQt(Control, e->reason());
  }
};

// A text widget whose typing goes through the model: what an input method commits is typed into
// the control a character at a time, as keys are.
template <class Base>
class LinkedText : public Linked<Base> {
 public:
  using Linked<Base>::Linked;

 protected:
  void inputMethodEvent(QInputMethodEvent* e) override {
    const std::string text = FromQ(e->commitString());
    e->accept();
    if (auto* w = dynamic_cast<TWinControl*>(this->Control))
      for (char c : text) Guarded([&] { w->TypeChar(c); });
  }
};

}  // namespace kel::qt
