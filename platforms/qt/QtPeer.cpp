// The base of every peer: one Qt widget per control, kept in step with the model both ways.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "host/controls/StdCtrls.h"
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

QtPeer* PeerOf(const TControl& control) { return dynamic_cast<QtPeer*>(control.Peer()); }

namespace {
// The label that describes `c` (its FocusControl), if any.
const TLabel* LabelOf(const TControl& c) {
  TForm* form = c.ParentForm();
  if (!form || form == &c) return nullptr;
  for (TControl* other : AllControls(*form))
    if (auto* l = dynamic_cast<TLabel*>(other); l && l->FocusControl() == &c) return l;
  return nullptr;
}
}  // namespace

void QtPeer::UpdateAccessibleName() {
  // What a screen reader calls the control: the label that describes it, else its own caption
  // (a button's, a window's), else its hint. A window without a caption is the application's.
  std::string name;
  if (dynamic_cast<TForm*>(&FControl)) {
    name = FControl.Caption().empty() ? Application->Title() : FControl.Caption();
  } else if (const TLabel* label = dynamic_cast<TWinControl*>(&FControl) ? LabelOf(FControl) : nullptr) {
    name = TControl::StripAccelerator(label->Caption());
    // Qt relates a label to the control it names through the label's buddy, both ways.
    if (QtPeer* lp = PeerOf(*label))
      if (auto* q = qobject_cast<QLabel*>(lp->Widget()); q && q->buddy() != FWidget) q->setBuddy(FWidget);
  } else if (!dynamic_cast<TEdit*>(&FControl) && !FControl.Caption().empty()) {
    name = TControl::StripAccelerator(FControl.Caption());
  } else {
    name = FControl.Hint();
  }
  // A control that takes the keys is never nameless: it is what its window is for (a text
  // viewer's editor, a folder tree with no title).
  if (name.empty() && dynamic_cast<TWinControl*>(&FControl) && !dynamic_cast<TForm*>(&FControl))
    if (TForm* form = FControl.ParentForm()) name = form->Caption().empty() ? Application->Title() : form->Caption();
  const QString q = ToQ(name);
  if (FWidget->accessibleName() != q) FWidget->setAccessibleName(q);
}

QtPeer::~QtPeer() {
  if (!FWidget) return;
  if (auto* link = dynamic_cast<ModelLink*>(FWidget.data())) link->Control = nullptr;
  // Deleted later: the widget may be the one whose event handler is running right now.
  FWidget->hide();
  FWidget->deleteLater();
}

void QtPeer::Attach(QWidget* w) {
  FWidget = w;
  if (auto* link = dynamic_cast<ModelLink*>(w)) link->Control = &FControl;
  QtPeer* parent = FControl.Parent() ? PeerOf(*FControl.Parent()) : nullptr;
  if (parent && parent->Container()) w->setParent(parent->Container());
  auto* win = dynamic_cast<TWinControl*>(&FControl);
  // A form's window keeps its own; a control without a window never takes the focus.
  if (!dynamic_cast<TForm*>(&FControl)) w->setFocusPolicy(win && win->TabStop() ? Qt::StrongFocus : Qt::NoFocus);
  // Font applies the colours too.
  for (TAspect a : {TAspect::Bounds, TAspect::Font, TAspect::Caption, TAspect::Text, TAspect::Style, TAspect::State,
                    TAspect::Image, TAspect::Hint, TAspect::Cursor, TAspect::Enabled, TAspect::Visible, TAspect::Focus})
    Changed(a);
}

void QtPeer::ApplyPalette() {
  QPalette p = FWidget->palette();
  const QColor back = ToQColor(FControl.Color()), text = ToQColor(FControl.Font()->Color());
  // One colour serves every role: a form's face, an edit's field, a button's face. A disabled
  // control keeps its face and greys its text, so that the style draws it disabled.
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, back);
  for (auto group : {QPalette::Active, QPalette::Inactive})
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(group, role, text);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, ToQColor(clGrayText));
  if (p != FWidget->palette()) FWidget->setPalette(p);  // an own palette costs a propagation
  FWidget->setAutoFillBackground(FillsBackground());
}

void QtPeer::Changed(TAspect aspect) {
  if (!FWidget) return;
  switch (aspect) {
    case TAspect::Bounds:
      if (!dynamic_cast<TForm*>(&FControl))
        FWidget->setGeometry(FControl.Left(), FControl.Top(), std::max(FControl.Width(), 0),
                             std::max(FControl.Height(), 0));
      break;
    case TAspect::Visible:
      if (!dynamic_cast<TForm*>(&FControl)) FWidget->setVisible(FControl.Visible());
      break;
    case TAspect::Enabled:
      FWidget->setEnabled(FControl.Enabled());
      break;
    case TAspect::Font: {
      const QFont f = ToQFont(*FControl.Font());
      if (f != FWidget->font()) FWidget->setFont(f);
      ApplyPalette();  // the font's colour
      break;
    }
    case TAspect::Color:
      ApplyPalette();
      break;
    case TAspect::Hint:
      FWidget->setToolTip(FControl.ShowHint() ? ToQ(FControl.Hint()) : QString());
      UpdateAccessibleName();
      break;
    case TAspect::Caption:
      UpdateAccessibleName();
      break;
    case TAspect::Cursor:
      if (FControl.Cursor() == crHandPoint)
        FWidget->setCursor(Qt::PointingHandCursor);
      else
        FWidget->unsetCursor();
      break;
    case TAspect::Focus:
      if (auto* w = dynamic_cast<TWinControl*>(&FControl); w && w->Focused() && !FWidget->hasFocus()) {
        FWidget->setFocus(Qt::OtherFocusReason);
        FWidget->window()->setAttribute(Qt::WA_KeyboardFocusChange);  // a click may have cleared it
      }
      break;
    default:
      break;
  }
  Update(aspect);
}

QRect QtPeer::ModelRect() const { return FWidget ? FWidget->geometry() : QRect(); }

std::unique_ptr<TControlPeer> CreatePeerFor(TControl& c) {
  EnsureApplication();
  if (auto* f = dynamic_cast<TForm*>(&c)) return std::make_unique<FormPeer>(*f);
  if (auto p = CreateRichEditPeer(c)) return p;
  if (auto p = CreateMemoPeer(c)) return p;
  if (auto p = CreateControlPeer(c)) return p;
  if (auto p = CreateTreePeer(c)) return p;
  if (auto p = CreateChoicePeer(c)) return p;
  if (auto p = CreateContainerPeer(c)) return p;
  return CreatePaintedPeer(c);
}

}  // namespace kel::qt

namespace kel {

TQtPixels GrabQtPeer(const TControl& control) {
  using namespace kel::qt;
  TQtPixels out;
  ShowPendingWindows();
  QtPeer* peer = PeerOf(control);
  if (!peer || !peer->Widget()) return out;
  peer->CatchUp();
  const QImage img = peer->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  out.Width = img.width(), out.Height = img.height();
  out.Colors.reserve(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      out.Colors.push_back(static_cast<uint32_t>(qRed(c)) | static_cast<uint32_t>(qGreen(c)) << 8 |
                           static_cast<uint32_t>(qBlue(c)) << 16);
    }
  return out;
}

bool ClickQtPeer(const TControl& control, int x, int y, int clicks, bool middle) {
  using namespace kel::qt;
  ShowPendingWindows();
  QtPeer* peer = PeerOf(control);
  if (!peer || !peer->Widget()) return false;
  peer->CatchUp();
  // A scroll area takes the mouse in its viewport.
  QWidget* w = peer->Widget();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  const QPointF at(x, y), global = w->mapToGlobal(at);
  const Qt::MouseButton button = middle ? Qt::MiddleButton : Qt::LeftButton;
  for (int i = 0; i < (middle ? 1 : clicks); ++i) {
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The second press of a pair is followed by a double-click, as Qt delivers it.
    if (i == 1) {
      QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, button, button, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &twice);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  }
  peer->CatchUp();
  return true;
}

}  // namespace kel
