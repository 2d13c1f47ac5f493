/*
 * Holds the constant-time text comparison, the login window built in code, and the password dialog
 * that drives it. Execute makes a TPasswordForm, publishes it in Passform, attaches this
 * component's handlers and shows it modally; the handlers find the window only through Passform.
 * DoFormShow resets the attempt count, DoBitBtn1Click compares the typed text with FPassword and
 * counts attempts, and Accepted carries the result back to Execute. Password and Scramble change
 * only together, and both are wiped when replaced or destroyed.
 */
#include "login/KELTPasswordDlg.h"

#include <algorithm>

#include "core/KELDialogConst.h"
#include "host/controls/ModalRun.h"

namespace kel {

TPasswordForm* Passform = nullptr;

bool SecretEquals(std::string_view a, std::string_view b) {
  // No early exit: every byte of the longer text is looked at, the shorter reads as zeros
  // past its end, and a length difference alone already makes them differ.
  const size_t n = std::max(a.size(), b.size());
  // A length difference sets a bit before the loop, so "ab" against "ab\0" fails even though the
  // missing byte reads as zero and XORs to nothing.
  unsigned acc = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    // Any differing bit stays set in acc for good, so one mismatch anywhere makes the result
    // false.
    acc |= static_cast<unsigned>(x ^ y);
#if defined(__GNUC__) || defined(__clang__)
    // Keeps the optimiser from ending the loop once a difference is known.
    asm volatile("" : "+r"(acc));
#endif
  }
  return acc == 0;
}

// ---------------------------------------------------------------------------------------------
// The window.

KEL_DEFINE_CLASS(TPasswordForm, TForm)

TPasswordForm::TPasswordForm(TComponent* AOwner) : TForm(AOwner) {}

void TPasswordForm::SetupForm() {
  // These replace FormLeft and FormTop; a centring Position still wins when the window shows.
  SetLeft(100);
  SetTop(100);
  SetBorderIcons({biSystemMenu});
  SetColor(clBtnFace);
  // Read once, so every control is placed against this size; with a client 300 wide, the bevel
  // spans x 10 to 290 and the image sits at x 245.
  const int W = ClientWidth();
  const int H = ClientHeight();

  auto* bevel = new TBevel(this);
  Place(bevel, this, "Bevel1", 10, 10, W - 20, H - 20);
  bevel->SetShape(bsFrame);

  // Captions go first: an auto-sizing label would otherwise lose the size given here.
  FPasswordLabel = new TLabel(this);
  FPasswordLabel->SetCaption(LoadResString(SPassword));
  Place(FPasswordLabel, this, "FPasswordLabel", 16, 60, 55, 13);
  FPasswordLabel->SetTransparent(true);

  FUserLabel = new TLabel(this);
  FUserLabel->SetCaption(LoadResString(SUsername));
  Place(FUserLabel, this, "FUserLabel", 16, 20, 57, 13);
  FUserLabel->SetTransparent(true);

  Image1 = new TImage(this);
  Place(Image1, this, "Image1", W - 55, 20, 32, 32);
  Image1->SetCenter(true);

  auto change = [this](TObject* Sender) { PASSChange(Sender); };
  auto keyPress = [this](TObject* Sender, char& Key) { PASSKeyPress(Sender, Key); };

  PassEdit = new TEdit(this);
  Place(PassEdit, this, "PassEdit", 16, 76, 201, 24);
  PassEdit->SetSecret(true);
  // Tab order puts the password first and the user edit last; the database dialog moves UserEdit
  // to 0.
  PassEdit->SetTabOrder(0);
  PassEdit->SetOnChange(change);
  PassEdit->SetOnKeyPress(keyPress);

  BitBtn1 = new TBitBtn(this);
  Place(BitBtn1, this, "BitBtn1", 15, 104, 75, 25);
  BitBtn1->SetCaption(LoadResString(SOk));
  BitBtn1->SetDefault(true);
  BitBtn1->SetTabOrder(1);

  BitBtn2 = new TBitBtn(this);
  Place(BitBtn2, this, "BitBtn2", 94, 104, 75, 25);
  BitBtn2->SetCaption(LoadResString(SCancel));
  BitBtn2->SetTabOrder(2);
  // Only Cancel has a modal result; OK closes the window only through its click handler.
  BitBtn2->SetModalResult(mrCancel);

  UserEdit = new TEdit(this);
  Place(UserEdit, this, "UserEdit", 16, 36, 201, 24);
  UserEdit->SetTabOrder(3);
  UserEdit->SetOnChange(change);
  UserEdit->SetOnKeyPress(keyPress);

  // Screen readers name each edit by the label above it.
  FPasswordLabel->SetFocusControl(PassEdit);
  FUserLabel->SetFocusControl(UserEdit);

  // The password edit gets focus at first, which suits the password dialog, where the user edit is
  // hidden.
  SetActiveControl(PassEdit);
}

// Only the password edit's text counts, even when the change came from the user edit.
void TPasswordForm::PASSChange(TObject*) { BitBtn1->SetEnabled(!PassEdit->Text().empty()); }

void TPasswordForm::PASSKeyPress(TObject*, char& Key) {
  if (Key != '\r' || !BitBtn1->OnClick()) return;
  // A copy: the handler may replace OnClick while it runs.
  TNotifyEvent handler = BitBtn1->OnClick();
  // The form, not the button, is passed as Sender.
  handler(this);
}

// ---------------------------------------------------------------------------------------------
// The component.

using D = TKELPasswordDlg;
KEL_DEFINE_CLASS(TKELPasswordDlg, TKELAdvDialogComponent, Property("Fonts", &D::Fonts, &D::SetFonts),
                 Property("Passwordchar", &D::Passwordchar, &D::SetPasswordchar),
                 Property("GlyphCancel", &D::GlyphCancel, &D::SetGlyphCancel),
                 Property("GlyphOk", &D::GlyphOk, &D::SetGlyphOk),
                 Property("OnRightPassword", &D::OnRightPassword, &D::SetOnRightPassword),
                 Property("OnWrongPassword", &D::OnWrongPassword, &D::SetOnWrongPassword),
                 Property("OnOk", &D::OnOk, &D::SetOnOk), Property("OnCancel", &D::OnCancel, &D::SetOnCancel),
                 Property("OnRetry", &D::OnRetry, &D::SetOnRetry).Type("TKELOnRetry").Args({"Sender", "RetriesLeft"}),
                 Property("AfterRetries", &D::AfterRetries, &D::SetAfterRetries),
                 Property("Scramble", &D::Scramble, &D::SetScramble).Secret(),
                 Property("Password", &D::Password, &D::SetPassword).Secret(),
                 Property("NoOfRetries", &D::NoOfRetries, &D::SetNoOfRetries).Default(3))

TKELPasswordDlg::TKELPasswordDlg(TComponent* AOwner)
    : TKELAdvDialogComponent(AOwner),
      FFonts(std::make_unique<TFont>()),
      FGlyphCancel(std::make_unique<TBitmap>()),
      FGlyphOk(std::make_unique<TBitmap>()) {
  // The 100, 100 set by SetupForm is overridden here, because screen centring wins when the window
  // shows.
  SetFormCaption(LoadResString(SEnterPassword));
  SetFormWidth(320);
  SetFormHeight(200);
  SetPosition(poScreenCenter);
}

TKELPasswordDlg::~TKELPasswordDlg() {
  WipeSecret(FPassword);
  WipeSecret(FScramble);
}

std::string TKELPasswordDlg::ScrambleText(std::string_view password) {
  std::string out(password.size(), '\0');
  for (size_t i = 0; i < password.size(); ++i)
    out[i] = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(password[i]) + 75));
  return out;
}

std::string TKELPasswordDlg::UnscrambleText(std::string_view scramble) {
  std::string out(scramble.size(), '\0');
  for (size_t i = 0; i < scramble.size(); ++i)
    out[i] = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(scramble[i]) + 181));
  return out;
}

void TKELPasswordDlg::SetPassword(const std::string& v) {
  // Computed before the wipes, because if v is FPassword itself, wiping would blank it first.
  std::string scramble = ScrambleText(v);
  std::string password = v;  // v may be our own field
  WipeSecret(FPassword);
  WipeSecret(FScramble);
  FPassword = std::move(password);
  FScramble = std::move(scramble);
}

void TKELPasswordDlg::SetScramble(const std::string& v) {
  // Same order as SetPassword: derive and copy first, then wipe and replace both fields.
  std::string password = UnscrambleText(v);
  std::string scramble = v;
  WipeSecret(FPassword);
  WipeSecret(FScramble);
  FPassword = std::move(password);
  FScramble = std::move(scramble);
}

bool TKELPasswordDlg::Execute() {
  // The base Execute runs first and its result is ignored.
  TKELDialogComponent::Execute();
  // Each call keeps its own window: a nested call from one of our handlers gets a window of its
  // own, and the outer one is back in Passform before the outer handler goes on.
  TModalRun<TPasswordForm> form(new TPasswordForm(Application));
  form.Set(Passform, form.get());

  SetFormProperties(form.get());
  form->SetupForm();
  form->SetFont(FFonts.get());
  LoadApplicationIcon(*form->Image1->Picture(), "dialog-password");
  form->SetOnShow([this](TObject* Sender) { DoFormShow(Sender); });
  form->PassEdit->SetPasswordChar(FPasswordchar);
  form->FUserLabel->SetVisible(false);
  form->UserEdit->SetVisible(false);
  form->BitBtn1->SetOnClick([this](TObject* Sender) { DoBitBtn1Click(Sender); });
  form->BitBtn2->SetOnClick([this](TObject* Sender) { DoBitBtn2Click(Sender); });
  form->BitBtn1->SetGlyph(FGlyphOk.get());
  form->BitBtn2->SetGlyph(FGlyphCancel.get());
  // Reset before showing, because only a right password in DoBitBtn1Click sets it; Cancel, closing
  // the window or running out of retries leaves it false.
  form->SetAccepted(false);
  form->ShowModal();  // how it ended is in Accepted, not in the modal result
  return form->Accepted();
}

void TKELPasswordDlg::DoFormShow(TObject*) {
  TPasswordForm* form = Passform;
  // Each show starts counting from the first attempt again.
  form->SetAttempt(1);
  form->PassEdit->SetText("");
  form->BitBtn1->SetEnabled(false);
}

void TKELPasswordDlg::DoBitBtn1Click(TObject*) {
  TPasswordForm* form = Passform;
  if (FOnOk) FOnOk(this);
  if (SecretEquals(form->PassEdit->Text(), FPassword)) {
    // The window is hidden before OnRightPassword runs, and Accepted is set before Close so
    // Execute sees it.
    form->Hide();
    if (FOnRightPassword) FOnRightPassword(this);
    form->SetAccepted(true);
    form->Close();
    return;
  }
  if (FOnWrongPassword) FOnWrongPassword(this);
  // With NoOfRetries 3, wrong attempts 1 and 2 call OnRetry with 2 and then 1 left, and attempt 3
  // closes the window and calls AfterRetries; with 0, the first wrong attempt closes it.
  if (form->Attempt() < FNoOfRetries) {
    if (FOnRetry) FOnRetry(this, FNoOfRetries - form->Attempt());
    form->PassEdit->SetText("");
    form->PassEdit->SetFocus();
  } else {
    form->Close();
    if (FAfterRetries) FAfterRetries(this);
  }
  // Reached only after a wrong password; the right-password path returns above.
  form->SetAttempt(static_cast<uint8_t>(form->Attempt() + 1));
}

void TKELPasswordDlg::DoBitBtn2Click(TObject*) {
  if (FOnCancel) FOnCancel(this);
  // OnCancel runs while the window is still open, and Accepted stays false.
  Passform->Close();
}

}  // namespace kel
