// The database login dialog: asks for a user name and a password and checks them against a
// table, by a key search on the user-name field. It shares the password dialog's window.
#pragma once
#include <memory>
#include <string>

#include "core/KELDataAwareDialog.h"
#include "host/data/DB.h"
#include "login/KELTPasswordDlg.h"

namespace kel {

class TKELDBPasswordDlg;

// Holds the login dialog's data source; nothing more.
class TKELDataSourceLink : public TDataLink {
  KEL_CLASS(TKELDataSourceLink)
 public:
  TKELDBPasswordDlg* Dialog() const { return FDialog; }
  void SetDialog(TKELDBPasswordDlg* v) { FDialog = v; }
  TDataSource* GetDataSource() const { return DataSource(); }

 private:
  TKELDBPasswordDlg* FDialog = nullptr;
};

// The window of the running login dialog; null outside Execute. A nested Execute (from an event
// handler of a running one) gets its own window and gives the outer one back when it returns.
extern TPasswordForm* DBPassform;

class TKELDBPasswordDlg : public TKELDataAwareDialog<TKELDataSourceLink> {
  KEL_CLASS(TKELDBPasswordDlg)
 public:
  explicit TKELDBPasswordDlg(TComponent* AOwner);
  ~TKELDBPasswordDlg() override;

  const std::string& DataUserName() const { return FDataUserName; }
  void SetDataUserName(const std::string& v);
  void SetUserName(const std::string& v) { SetDataUserName(v); }
  const std::string& DataPassword() const { return FDataPassword; }
  void SetDataPassword(const std::string& v);
  void SetPassword(const std::string& v) { SetDataPassword(v); }
  TFont* Fonts() const { return FFonts.get(); }
  void SetFonts(const TFont* v) { FFonts->Assign(v); }
  void SetFont(const TFont* v) { SetFonts(v); }
  char Passwordchar() const { return FPasswordchar; }
  void SetPasswordchar(char v) { FPasswordchar = v; }
  TBitmap* GlyphCancel() const { return FGlyphCancel.get(); }
  void SetGlyphCancel(const TBitmap* v) { FGlyphCancel->Assign(v); }
  void Setbm2(const TBitmap* v) { SetGlyphCancel(v); }
  TBitmap* GlyphOk() const { return FGlyphOk.get(); }
  void SetGlyphOk(const TBitmap* v) { FGlyphOk->Assign(v); }
  void setbm1(const TBitmap* v) { SetGlyphOk(v); }
  const std::string& ErrorMessage() const { return FErrorMessage; }
  void SetErrorMessage(const std::string& v) { FErrorMessage = v; }
  const TNotifyEvent& OnRightPassword() const { return FOnRightPassword; }
  void SetOnRightPassword(TNotifyEvent e) { FOnRightPassword = std::move(e); }
  const TNotifyEvent& OnWrongPassword() const { return FOnWrongPassword; }
  void SetOnWrongPassword(TNotifyEvent e) { FOnWrongPassword = std::move(e); }
  const TNotifyEvent& OnOk() const { return FOnOk; }
  void SetOnOk(TNotifyEvent e) { FOnOk = std::move(e); }
  const TNotifyEvent& OnCancel() const { return FOnCancel; }
  void SetOnCancel(TNotifyEvent e) { FOnCancel = std::move(e); }
  uint8_t NoOfRetries() const { return FNoOfRetries; }
  void SetNoOfRetries(uint8_t v) { FNoOfRetries = v; }
  const TNotifyEvent& AfterRetries() const { return FAfterRetries; }
  void SetAfterRetries(TNotifyEvent e) { FAfterRetries = std::move(e); }
  // When True the password field holds a crypt(3) hash of the password instead of the password.
  bool HashedPasswords() const { return FHashedPasswords; }
  void SetHashedPasswords(bool v) { FHashedPasswords = v; }

  // Shows the window; False without a data source, True once the window has closed.
  bool Execute() override;
  // Checks the running window's user name and password against the table. Every error is
  // shown through the application's exception handler and makes the attempt fail; a server
  // that did not answer in time (or a wait the person cancelled) is no attempt at all.
  bool VerifyLogin();

  // Attached to the window by Execute; they reach the window through DBPassform.
  void DoFormShow(TObject* Sender);
  void DoBitBtn1Click(TObject* Sender);
  void DoBitBtn2Click(TObject* Sender);

 private:
  bool PasswordMatches(const std::string& stored, const std::string& typed) const;
  static void SelectWrongText(TPasswordForm& form);
  std::string FDataUserName, FDataPassword;
  std::unique_ptr<TFont> FFonts;
  char FPasswordchar = 0;
  uint8_t FNoOfRetries = 3;
  std::unique_ptr<TBitmap> FGlyphCancel, FGlyphOk;
  TNotifyEvent FOnRightPassword, FOnWrongPassword, FOnOk, FOnCancel;
  std::string FErrorMessage;
  TNotifyEvent FAfterRetries;
  bool FHashedPasswords = false;
  bool FNoAnswer = false;  // the last VerifyLogin got no answer from the server
};

// Whether `password` hashes to `hash` under crypt(3) (yescrypt, bcrypt, SHA-512, ... as the
// system's library knows them). A hash that the library cannot read never matches.
bool CryptMatches(const std::string& password, const std::string& hash);

}  // namespace kel
