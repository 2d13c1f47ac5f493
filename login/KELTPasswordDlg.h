// The password dialog: asks for a password in a small modal window and allows a fixed number
// of attempts. Its window class and layout are shared with the database login dialog.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/KELDialogClass.h"
#include "host/base/SysUtils.h"
#include "host/controls/Buttons.h"
#include "host/controls/ExtCtrls.h"
#include "host/controls/StdCtrls.h"

namespace kel {

using TKELOnRetry = std::function<void(TObject* Sender, int RetriesLeft)>;

// The window of the password and database login dialogs, built in code by SetupForm.
class TPasswordForm : public TForm {
  KEL_CLASS(TPasswordForm)
 public:
  explicit TPasswordForm(TComponent* AOwner);

  // Places the window at 100, 100 and builds every control against the current client size,
  // so the window's size and border style must be applied first. The frame bevel is named
  // Bevel1 but has no field.
  void SetupForm();
  // OnChange of both edits: OK is usable only while the password edit holds text.
  void PASSChange(TObject* Sender);
  // OnKeyPress of both edits: a carriage return runs the OK handler, even while OK is disabled.
  void PASSKeyPress(TObject* Sender, char& Key);

  // The attempt in progress, 1 for the first; 8 bits, as the retry arithmetic expects.
  uint8_t Attempt() const { return FAttempt; }
  void SetAttempt(uint8_t v) { FAttempt = v; }
  // True once the right password was entered (the password dialog only).
  bool Accepted() const { return FAccepted; }
  void SetAccepted(bool v) { FAccepted = v; }

  TEdit* PassEdit = nullptr;
  TBitBtn* BitBtn1 = nullptr;  // OK
  TBitBtn* BitBtn2 = nullptr;  // Cancel
  TLabel* FPasswordLabel = nullptr;
  TLabel* FUserLabel = nullptr;
  TEdit* UserEdit = nullptr;
  TImage* Image1 = nullptr;

 private:
  uint8_t FAttempt = 0;
  bool FAccepted = false;
};

// The window of the running password dialog; null outside Execute. A nested Execute (from an
// event handler of a running one) sets it to its own window and restores the outer one after.
extern TPasswordForm* Passform;

class TKELPasswordDlg : public TKELAdvDialogComponent {
  KEL_CLASS(TKELPasswordDlg)
 public:
  explicit TKELPasswordDlg(TComponent* AOwner);
  ~TKELPasswordDlg() override;

  TFont* Fonts() const { return FFonts.get(); }
  void SetFonts(const TFont* v) { FFonts->Assign(v); }
  void SetFont(const TFont* v) { SetFonts(v); }
  char Passwordchar() const { return FPasswordchar; }
  void SetPasswordchar(char v) { FPasswordchar = v; }
  TBitmap* GlyphCancel() const { return FGlyphCancel.get(); }
  void SetGlyphCancel(const TBitmap* v) { FGlyphCancel->Assign(v); }
  TBitmap* GlyphOk() const { return FGlyphOk.get(); }
  void SetGlyphOk(const TBitmap* v) { FGlyphOk->Assign(v); }

  const TNotifyEvent& OnRightPassword() const { return FOnRightPassword; }
  void SetOnRightPassword(TNotifyEvent e) { FOnRightPassword = std::move(e); }
  const TNotifyEvent& OnWrongPassword() const { return FOnWrongPassword; }
  void SetOnWrongPassword(TNotifyEvent e) { FOnWrongPassword = std::move(e); }
  const TNotifyEvent& OnOk() const { return FOnOk; }
  void SetOnOk(TNotifyEvent e) { FOnOk = std::move(e); }
  const TNotifyEvent& OnCancel() const { return FOnCancel; }
  void SetOnCancel(TNotifyEvent e) { FOnCancel = std::move(e); }
  const TKELOnRetry& OnRetry() const { return FOnRetry; }
  void SetOnRetry(TKELOnRetry e) { FOnRetry = std::move(e); }
  const TNotifyEvent& AfterRetries() const { return FAfterRetries; }
  void SetAfterRetries(TNotifyEvent e) { FAfterRetries = std::move(e); }

  // Password and Scramble always hold a matching pair: writing one recomputes the other.
  const std::string& Scramble() const { return FScramble; }
  void SetScramble(const std::string& v);
  void Setscramble(const std::string& v) { SetScramble(v); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& v);
  void Setpassw(const std::string& v) { SetPassword(v); }
  uint8_t NoOfRetries() const { return FNoOfRetries; }
  void SetNoOfRetries(uint8_t v) { FNoOfRetries = v; }

  // Shows the window; True only when the right password was entered.
  bool Execute() override;

  // Attached to the window by Execute; they reach the window through Passform.
  void DoFormShow(TObject* Sender);
  void DoBitBtn1Click(TObject* Sender);
  void DoBitBtn2Click(TObject* Sender);

  // Byte-wise: each character plus 75 (scramble) or plus 181 (unscramble), modulo 256.
  static std::string ScrambleText(std::string_view password);
  static std::string UnscrambleText(std::string_view scramble);

 private:
  std::unique_ptr<TFont> FFonts;
  char FPasswordchar = 0;
  uint8_t FNoOfRetries = 3;
  std::unique_ptr<TBitmap> FGlyphCancel, FGlyphOk;
  std::string FScramble, FPassword;
  TNotifyEvent FOnRightPassword, FOnWrongPassword, FOnOk, FOnCancel;
  TKELOnRetry FOnRetry;
  TNotifyEvent FAfterRetries;
};

// Equal bytes and equal length; takes the same time wherever the first difference lies, so
// the time of a wrong attempt tells nothing about how much of it was right.
bool SecretEquals(std::string_view a, std::string_view b);

}  // namespace kel
