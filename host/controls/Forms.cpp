/*
 * Forms track their active control, menu, shortcuts and shown and modal state. Show places,
 * realizes and focuses the form. ShowModal pushes the form onto Application's modal list and waits
 * on Application->WaitForInput until ModalResult is set and closing is allowed, and a scope guard
 * pops and hides the form on leaving. KeyDown passes a key through key preview, the focused
 * control, menu and form shortcuts, Alt+F4, dialog keys and finally typing. The application object
 * holds the modal list, the input source and exception reporting, and helpers draw or choose
 * icons.
 */
#include "host/controls/Forms.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/base/ScopeGuard.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/controls/Menus.h"
#include "host/controls/ServerWait.h"
#include "host/controls/StdCtrls.h"

namespace kel {

KEL_DEFINE_CLASS(TForm, TWinControl,
                 Property("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons)
                     .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}),
                 Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(bsSizeable),
                 Property("FormStyle", &TForm::FormStyle, &TForm::SetFormStyle).Default(fsNormal),
                 Property("HelpContext", &TForm::HelpContext, &TForm::SetHelpContext).Default(0),
                 Property("Icon", &TForm::Icon, &TForm::SetIcon),
                 Property("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(false),
                 Property("Menu", &TForm::Menu, &TForm::SetMenu),
                 Property("Position", &TForm::Position, &TForm::SetPosition).Default(poDesigned),
                 Property("WindowState", &TForm::WindowState, &TForm::SetWindowState).Default(wsNormal),
                 Property("OnShow", &TForm::OnShow, &TForm::SetOnShow),
                 Property("OnHide", &TForm::OnHide, &TForm::SetOnHide))

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), FIcon(new TIcon) {
  // A new form starts hidden; only Show makes it visible and sets FShown.
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
}

TForm::~TForm() {
  // A form destroyed while still on Application's modal list removes itself, so that list keeps no
  // pointer to it.
  if (FModal) Application->EndModal(this);
  Unrealize();
  DestroyComponents();
}

void TForm::SetBorderStyle(TFormBorderStyle v) {
  FBorderStyle = v;
  Changed(TAspect::Style);
  AlignControls();
}

void TForm::SetMenu(TMainMenu* v) {
  // The free notification lets Notification clear FMenu when the menu is destroyed. The old menu's
  // notification is removed so it stops reporting here.
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = v;
  if (FMenu) FMenu->FreeNotification(this);
  // Frame depends on whether a menu exists, so the client area is realigned.
  Changed(TAspect::Items);
  AlignControls();
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMenu) FMenu = nullptr, Changed(TAspect::Items);
  if (AComponent == FActiveControl) FActiveControl = nullptr;
}

TFrameInsets TForm::Frame() const { return CurrentPlatform().FrameInsets(FBorderStyle, FMenu != nullptr); }

// For example, a 320-wide form with 4-pixel left and right insets has a client width of 312.
// SetClientWidth adds the same insets back.
int TForm::ClientWidth() const {
  auto f = Frame();
  return Width() - f.Left - f.Right;
}

int TForm::ClientHeight() const {
  auto f = Frame();
  return Height() - f.Top - f.Bottom;
}

void TForm::SetClientWidth(int v) {
  auto f = Frame();
  SetWidth(v + f.Left + f.Right);
}

void TForm::SetClientHeight(int v) {
  auto f = Frame();
  SetHeight(v + f.Top + f.Bottom);
}

void TForm::SetActiveControl(TWinControl* v) {
  if (v == FActiveControl) return;
  TWinControl* old = FActiveControl;
  FActiveControl = v;
  if (old) {
    old->Changed(TAspect::Focus);
    // Events fire only while the form is shown, so a focus chosen before Show runs no handlers.
    // The old control exits before the new one enters.
    if (FShown && old->OnExit()) old->OnExit()(old);
  }
  if (v) {
    v->Changed(TAspect::Focus);
    if (FShown && v->OnEnter()) v->OnEnter()(v);
  }
}

void TForm::ControlRemoved(TControl* control) {
  if (control == FActiveControl) FActiveControl = nullptr;
  // Removing a container that holds the focus at any depth also drops it. The loop walks from the
  // focus up through its parents.
  if (auto* w = dynamic_cast<TWinControl*>(control))
    if (FActiveControl)
      for (TControl* c = FActiveControl; c; c = c->Parent())
        if (c == w) FActiveControl = nullptr;
}

namespace {
// Returns the first control in AllControls order that is visible, enabled and flagged default (or
// cancel) by the dialog-button interface.
TControl* FindButton(const TForm& form, bool wantDefault) {
  for (TControl* c : AllControls(form)) {
    auto* b = dynamic_cast<IDialogButton*>(c);
    if (b && (wantDefault ? b->IsDefault() : b->IsCancel()) && c->Visible() && c->EffectivelyEnabled()) return c;
  }
  return nullptr;
}
}  // namespace

TControl* TForm::DefaultButton() const { return FindButton(*this, true); }

std::vector<TWinControl*> TForm::TabStops() const {
  auto list = TabList();
  // Radio buttons other than their group's tab stop are dropped, so Tab reaches a group once.
  std::erase_if(list, [](TWinControl* w) {
    auto* radio = dynamic_cast<TRadioButton*>(w);
    return !w->CanFocus() || (radio && !radio->IsGroupTabStop());
  });
  return list;
}
TControl* TForm::CancelButton() const { return FindButton(*this, false); }

void TForm::PlaceOnScreen() {
  TSize screen = CurrentPlatform().ScreenSize();
  // The four centring positions all centre on the screen, so a 320x240 form on a 1920x1080 screen
  // lands at 800,420. The default positions use 40,40, and the others keep the bounds.
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter:
      SetBounds((screen.cx - Width()) / 2, (screen.cy - Height()) / 2, Width(), Height());
      break;
    case poDefault:
    case poDefaultPosOnly:
      SetBounds(40, 40, Width(), Height());
      break;
    case poDesigned:
    case poDefaultSizeOnly:
      break;
  }
}

void TForm::Show() {
  // A second Show does nothing, so OnShow runs once per showing.
  if (FShown) return;
  PlaceOnScreen();
  SetVisible(true);
  // This is set before the focus is chosen below, so SetActiveControl runs the chosen control's
  // OnEnter.
  FShown = true;
  Realize();
  // The first control in tab order takes the focus unless one was chosen.
  if (!FActiveControl || !FActiveControl->CanFocus()) {
    FActiveControl = nullptr;
    for (TWinControl* w : TabList())
      if (w->CanFocus()) {
        SetActiveControl(w);
        break;
      }
  } else {
    // A focus chosen before Show keeps its place and is only marked changed; its OnEnter does not
    // run.
    FActiveControl->Changed(TAspect::Focus);
  }
  if (FOnShow) FOnShow(this);
}

void TForm::Hide() {
  if (!FShown) return;
  FShown = false;
  SetVisible(false);
  Unrealize();
  if (FOnHide) FOnHide(this);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (FOnCloseQuery) FOnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  // Inside ShowModal, Close only sets mrCancel, and the loop then runs CloseQuery and OnClose
  // itself.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (FOnClose) FOnClose(this, action);
  // caNone and caMinimize leave the form shown; caFree hides it just as caHide does.
  if (action == caHide || action == caFree) Hide();
}

TModalResult TForm::ShowModal() {
  // Precondition: the form is neither modal already nor shown.
  if (FModal || FShown) throw EInvalidOperation("cannot make a visible window modal");
  FModalResult = mrNone;
  FModal = true;
  Application->BeginModal(this);
  // The guard runs on any exit, an exception included: it pops the modal list and hides the form.
  TScopeGuard endModal([this] {
    FModal = false;
    Application->EndModal(this);
    Hide();
  });
  Show();
  for (;;) {
    while (FModalResult == mrNone) {
      // This takes one input (a key, a click or a script step), which may set ModalResult through
      // a button or Close.
      Application->WaitForInput(*this);
      if (FOnInputTaken) FOnInputTaken(this);
    }
    // Closing may be refused: OnCloseQuery, or OnClose with caNone.
    TCloseAction action = caHide;
    if (CloseQuery()) {
      if (FOnClose) FOnClose(this, action);
    } else {
      action = caNone;
    }
    if (action != caNone) break;
    // When closing is refused, the result is reset and the loop waits again. For example,
    // OnCloseQuery clearing CanClose after a Cancel click keeps the form open.
    FModalResult = mrNone;
  }
  return FModalResult;
}

// Both Alt+F4 and the title-bar button depend on this: there is no close box without a border or
// the system menu icon.
bool TForm::HasCloseBox() const { return FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu); }

void TForm::CloseBoxClicked() {
  if (HasCloseBox()) Close();
}

void TForm::SetShortCut(TKeyStroke stroke, std::function<void()> handler) {
  // Each stroke keeps at most one handler: a new one replaces the old, and an empty handler only
  // removes it.
  std::erase_if(FShortCuts, [&](const auto& s) { return s.first == stroke; });
  if (handler) FShortCuts.emplace_back(stroke, std::move(handler));
}

bool TForm::HasShortCut(TKeyStroke stroke) const {
  return std::any_of(FShortCuts.begin(), FShortCuts.end(), [&](const auto& s) { return s.first == stroke; });
}

bool TForm::KeyDown(TKey key, TShiftState shift) {
  const bool command = shift.Contains(ssCtrl) || shift.Contains(ssAlt);
  char ch = 0;
  switch (key) {
    case TKey::Enter:
      ch = '\r';
      break;
    case TKey::Escape:
      ch = 27;
      break;
    case TKey::Space:
      ch = ' ';
      break;
    case TKey::Backspace:
      ch = 8;
      break;
    case TKey::Tab:
      ch = '\t';
      break;
    default:
      // A letter key alone types its letter (Shift: the capital).
      if (IsLetterKey(key) && !command)
        ch = static_cast<char>((shift.Contains(ssShift) ? 'A' : 'a') +
                               (static_cast<int>(key) - static_cast<int>(TKey::A)));
      break;
  }
  if (command) ch = 0;  // Ctrl+Space, Alt+Backspace...: commands, never characters
  // KeyPress may change ch. If it clears ch, the key is consumed there.
  if (FKeyPreview && ch) {
    KeyPress(ch);
    if (ch == 0) return true;
  }
  TWinControl* focus = FActiveControl;
  // The focused control gets the key before any shortcut, so an edit's Ctrl+A wins over the
  // form's.
  if (focus && focus->HandleKey(key, shift)) return true;
  // A menu item's shortcut chooses it, as the menu bar does on screen.
  if (FMenu)
    if (TMenuItem* item = FMenu->FindShortCut(ShortCutText({key, shift}))) return item->Click(), true;
  // The handler may free the window's controls: it runs on a copy and nothing follows it.
  for (const auto& [stroke, handler] : FShortCuts)
    if (stroke == TKeyStroke{key, shift}) {
      const auto run = handler;
      run();
      return true;
    }
  if (key == TKey::F4 && shift == TShiftState{ssAlt} && HasCloseBox()) {
    CloseBoxClicked();  // the system menu's Close
    return true;
  }
  // An unclaimed Ctrl or Alt key returns false so the platform's own widget may act on it.
  if (command) return false;
  auto* focusedButton = focus ? dynamic_cast<IDialogButton*>(focus) : nullptr;
  auto* focusedCheck = focus ? dynamic_cast<TCheckBox*>(focus) : nullptr;
  auto* focusedRadio = focus ? dynamic_cast<TRadioButton*>(focus) : nullptr;
  switch (key) {
    case TKey::Enter:
      // Enter clicks a focused button, otherwise the default button. With neither, its '\r' is
      // typed below.
      if (focusedButton) return focus->Click(), true;
      if (TControl* b = DefaultButton()) return b->Click(), true;
      break;
    case TKey::Escape:
      if (TControl* b = CancelButton()) return b->Click(), true;
      break;
    case TKey::Space:
      if (focusedButton || focusedCheck || focusedRadio) return focus->Click(), true;
      break;
    case TKey::Backspace:
      break;  // the focused edit deletes a character
    case TKey::Tab: {
      const auto list = TabStops();
      // Tab with no tab stops is still consumed.
      if (list.empty()) return true;
      auto it = std::find(list.begin(), list.end(), focus);
      // Tab steps forward and Shift+Tab back, wrapping at both ends. With stops A, B, C and focus
      // on C, Tab gives A. A focus outside the list goes to the first stop, or to the last with
      // Shift.
      if (shift.Contains(ssShift))
        SetActiveControl(it == list.end() || it == list.begin() ? list.back() : *(it - 1));
      else
        SetActiveControl(it == list.end() || ++it == list.end() ? list.front() : *it);
      return true;
    }
    default:
      // Letters fall through to typing, and any other key is consumed with no effect.
      if (ch) break;  // a letter
      return true;
  }
  if (ch == 0) return true;
  // Unclaimed characters are typed into the focus, such as Backspace's 8 or an unbuttoned Enter's
  // '\r'. Without a focus, the form's KeyPress gets them.
  if (focus)
    focus->TypeChar(ch);
  else
    KeyPress(ch);
  return true;
}

KEL_DEFINE_CLASS(TApplication, TComponent)

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FIcon(new TIcon) {
  std::error_code ec;
  // On Linux this link names the running executable. If it cannot be read, ExeName stays empty and
  // the title becomes "Application".
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  FExeName = ec ? std::string() : exe.string();
  FTitle = ec ? std::string("Application") : exe.stem().string();
  MakeDefaultIcon(*FIcon);
  SetDatabaseWaiter(&WaitKeepingWindowsUsable);
}

TApplication::~TApplication() { DestroyComponents(); }

// Removes every entry for the form, wherever it sits in the list.
void TApplication::EndModal(TForm* form) { std::erase(FModal, form); }

namespace {
TExceptionDisplay ExceptionDisplay = nullptr;
}

void SetExceptionDisplay(TExceptionDisplay display) { ExceptionDisplay = display; }

void TApplication::HandleException(const std::exception& E) {
  // An assigned OnException replaces the display and standard-error output entirely.
  if (FOnException) return FOnException(this, E);
  if (ExceptionDisplay)
    ExceptionDisplay(E.what());
  else
    std::fprintf(stderr, "%s\n", E.what());
}

void TApplication::WaitForInput(TForm& modal) {
  // An installed input source supplies the input instead of the platform.
  if (FInput)
    FInput->NextInput(modal);
  else
    CurrentPlatform().WaitForInput(modal);
}

TApplication* Application = new TApplication(nullptr);  // lives as long as the process

int TScreen::Width() const { return CurrentPlatform().ScreenSize().cx; }
int TScreen::Height() const { return CurrentPlatform().ScreenSize().cy; }

TScreen* Screen = new TScreen;

void MakeDefaultIcon(TIcon& icon) {
  // A blue window with a white title bar and a grey body: the generic program icon.
  icon.SetSize(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t px = 0xFFFFFF;
      if (x >= 2 && x < 30 && y >= 4 && y < 28) px = (y < 10) ? 0x1E50B4 : 0xE6E6E6;
      if ((x == 2 || x == 29 || y == 4 || y == 27) && x >= 2 && x < 30 && y >= 4 && y < 28) px = 0x202020;
      icon.SetPixel(x, y, px);
    }
}

void LoadThemeIcon(TIcon& icon, const std::string& name, int size) {
  if (!PlatformInstalled() || !CurrentPlatform().ThemeIcon(name, size, icon)) MakeDefaultIcon(icon);
  icon.SetThemeName(name);
}

void LoadApplicationIcon(TPicture& picture, const std::string& name) {
  TIcon generic;
  MakeDefaultIcon(generic);
  const TIcon* own = Application->Icon();
  // The application's icon is compared with a freshly drawn generic one by size and pixels. Any
  // difference means the application set its own icon, which is shown as it is.
  if (own->Width() != generic.Width() || own->Height() != generic.Height() || own->Pixels() != generic.Pixels())
    return picture.SetGraphic(own);
  TIcon themed;
  // The theme icon is used only while the application still has the generic icon.
  LoadThemeIcon(themed, name);
  picture.SetGraphic(&themed);
}

}  // namespace kel
