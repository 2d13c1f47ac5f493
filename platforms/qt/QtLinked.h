// The widget class of a control that takes keys and the focus.
#pragma once
#include <QFocusEvent>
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

}  // namespace kel::qt
