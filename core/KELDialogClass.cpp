/*
 * Registers the published properties of the two dialog base classes, turns a Sound choice into a
 * MessageBeep code and copies the stored window settings onto a form. A derived dialog reaches its
 * sound through the base Execute, which beeps and returns false, so the dialog supplies its own
 * result. SetFormProperties expects the derived dialog to have created its window first. The
 * defaults given here match the field initializers in the header, so a freshly constructed
 * component already holds the values the designer lists as default.
 */
#include "core/KELDialogClass.h"

#include "host/system/SysCalls.h"

namespace kel {

// About is marked not stored, so its text is never written out with the component.
KEL_DEFINE_CLASS(TKELDialogComponent, TComponent,
                 Property("About", &TKELDialogComponent::About, &TKELDialogComponent::SetAbout)
                     .Type("TKELAboutDlgsStr")
                     .Stored(false),
                 Property("Sound", &TKELDialogComponent::Sound, &TKELDialogComponent::SetSound).Default(bNone))

int BeepCode(TKELBeeptype sound) {
  // Every enumerator has a case; an ordinal outside the enum falls through to the -1 below.
  switch (sound) {
    case bDefault:
      return MB_OK;
    case bAsterix:
      return MB_ICONASTERISK;
    case bExclamation:
      return MB_ICONEXCLAMATION;
    case bQuestion:
      return MB_ICONQUESTION;
    case bCriticalStop:
      return MB_ICONHAND;
    case bNone:
      break;
  }
  // For example, bQuestion gives MB_ICONQUESTION and beeps, while bNone gives -1 and stays silent.
  return -1;
}

bool TKELDialogComponent::Execute() {
  // The false is returned whether or not a sound played.
  if (int code = BeepCode(FSound); code >= 0) MessageBeep(static_cast<UINT>(code));
  return false;
}

using Adv = TKELAdvDialogComponent;
KEL_DEFINE_CLASS(TKELAdvDialogComponent, TKELDialogComponent,
                 Property("FormCaption", &Adv::FormCaption, &Adv::SetFormCaption),
                 Property("FormWidth", &Adv::FormWidth, &Adv::SetFormWidth).Default(500),
                 Property("FormHeight", &Adv::FormHeight, &Adv::SetFormHeight).Default(350),
                 Property("Position", &Adv::Position, &Adv::SetPosition).Default(poScreenCenter),
                 Property("FormTop", &Adv::FormTop, &Adv::SetFormTop).Default(0),
                 Property("FormLeft", &Adv::FormLeft, &Adv::SetFormLeft).Default(0),
                 Property("HelpContext", &Adv::HelpContext, &Adv::SetHelpContext).Default(0),
                 Property("Helpfile", &Adv::Helpfile, &Adv::SetHelpfile),
                 Property("BorderStyle", &Adv::BorderStyle, &Adv::SetBorderStyle).Default(bsDialog))

TKELAdvDialogComponent::TKELAdvDialogComponent(TComponent* AOwner) : TKELDialogComponent(AOwner) {}

// Form is dereferenced without a null check, so the caller passes a window that already exists.
void TKELAdvDialogComponent::SetFormProperties(TForm* Form) const {
  Form->SetCaption(FFormCaption);
  Form->SetWidth(FFormWidth);
  Form->SetHeight(FFormHeight);
  Form->SetPosition(FPosition);
  Form->SetTop(FFormTop);
  Form->SetLeft(FFormLeft);
  Form->SetHelpContext(FHelpContext);
  Form->SetBorderStyle(FBorderStyle);
  // Helpfile is kept for the application; the window has no use for it.
}

}  // namespace kel
