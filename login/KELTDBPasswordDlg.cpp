#include "login/KELTDBPasswordDlg.h"

#include "core/KELDialogConst.h"
#include "host/controls/ModalRun.h"
#include "host/data/DBTables.h"

namespace kel {

TPasswordForm* DBPassform = nullptr;

KEL_DEFINE_CLASS(TKELDataSourceLink, TDataLink)

using D = TKELDBPasswordDlg;
KEL_DEFINE_CLASS(TKELDBPasswordDlg, TKELAdvDialogComponent,
                 Property("DataUserName", &D::DataUserName, &D::SetDataUserName),
                 Property("DataPassword", &D::DataPassword, &D::SetDataPassword),
                 Property("DataSource", &D::DataSource, &D::SetDataSource), Property("Fonts", &D::Fonts, &D::SetFonts),
                 Property("Passwordchar", &D::Passwordchar, &D::SetPasswordchar),
                 Property("GlyphCancel", &D::GlyphCancel, &D::SetGlyphCancel),
                 Property("GlyphOk", &D::GlyphOk, &D::SetGlyphOk),
                 Property("ErrorMessage", &D::ErrorMessage, &D::SetErrorMessage),
                 Property("OnRightPassword", &D::OnRightPassword, &D::SetOnRightPassword),
                 Property("OnWrongPassword", &D::OnWrongPassword, &D::SetOnWrongPassword),
                 Property("OnOk", &D::OnOk, &D::SetOnOk), Property("OnCancel", &D::OnCancel, &D::SetOnCancel),
                 Property("NoOfRetries", &D::NoOfRetries, &D::SetNoOfRetries).Default(3),
                 Property("AfterRetries", &D::AfterRetries, &D::SetAfterRetries),
                 Property("HashedPasswords", &D::HashedPasswords, &D::SetHashedPasswords).Default(false))

TKELDBPasswordDlg::TKELDBPasswordDlg(TComponent* AOwner)
    : TKELDataAwareDialog(AOwner),
      FFonts(std::make_unique<TFont>()),
      FGlyphCancel(std::make_unique<TBitmap>()),
      FGlyphOk(std::make_unique<TBitmap>()),
      FErrorMessage(LoadResString(SInvalidLogin)) {
  FDataLink->SetDialog(this);
  SetFormCaption(LoadResString(SDatabaseLogin));
}

TKELDBPasswordDlg::~TKELDBPasswordDlg() { FDataLink->SetDialog(nullptr); }

void TKELDBPasswordDlg::SetDataUserName(const std::string& v) {
  if (v != FDataUserName) FDataUserName = v;
}

void TKELDBPasswordDlg::SetDataPassword(const std::string& v) {
  if (v != FDataPassword) FDataPassword = v;
}

bool TKELDBPasswordDlg::Execute() {
  // No sound: this dialog does not play Sound.
  if (!FDataLink || !DataSource()) return false;
  // DBPassform gives back the outer window before this one is freed.
  TModalRun<TPasswordForm> form(new TPasswordForm(Application));
  form.Set(DBPassform, form.get());

  SetFormProperties(form.get());
  form->SetupForm();
  // First in the tab order, as it is on screen: the cycle Tab goes round is the same, but a
  // screen reader lists the user name before the password.
  form->UserEdit->SetTabOrder(0);
  form->SetFont(FFonts.get());
  LoadApplicationIcon(*form->Image1->Picture(), "dialog-password");
  form->BitBtn2->SetOnClick([this](TObject* Sender) { DoBitBtn2Click(Sender); });
  form->BitBtn1->SetOnClick([this](TObject* Sender) { DoBitBtn1Click(Sender); });
  form->SetOnShow([this](TObject* Sender) { DoFormShow(Sender); });
  form->PassEdit->SetPasswordChar(FPasswordchar);
  form->BitBtn1->SetGlyph(FGlyphOk.get());
  form->BitBtn2->SetGlyph(FGlyphCancel.get());
  form->ShowModal();  // the outcome went out through the events
  return true;
}

void TKELDBPasswordDlg::DoFormShow(TObject*) {
  TPasswordForm* form = DBPassform;
  form->SetAttempt(1);
  form->PassEdit->SetText("");
  form->UserEdit->SetText("");
  form->UserEdit->SetFocus();
  form->BitBtn1->SetEnabled(false);
}

void TKELDBPasswordDlg::DoBitBtn1Click(TObject*) {
  TPasswordForm* form = DBPassform;
  if (FOnOk) FOnOk(this);
  const bool verified = VerifyLogin();
  if (FNoAnswer) return;  // the person may try again: nothing was checked
  if (verified) {
    form->Close();
  } else if (form->Attempt() >= FNoOfRetries) {
    form->Close();
    if (FAfterRetries) FAfterRetries(this);
  } else {
    SelectWrongText(*form);
  }
  form->SetAttempt(static_cast<uint8_t>(form->Attempt() + 1));
}

void TKELDBPasswordDlg::SelectWrongText(TPasswordForm& form) {
  // The message does not say which of the two was wrong: both are selected, so that typing in
  // either replaces it, and a person who clicked OK is taken back to the password.
  form.UserEdit->SelectAll();
  form.PassEdit->SelectAll();
  if (!form.UserEdit->Focused() && !form.PassEdit->Focused() && form.PassEdit->CanFocus()) form.PassEdit->SetFocus();
}

void TKELDBPasswordDlg::DoBitBtn2Click(TObject*) {
  if (FOnCancel) FOnCancel(this);
  DBPassform->Close();
}

bool TKELDBPasswordDlg::PasswordMatches(const std::string& stored, const std::string& typed) const {
  return FHashedPasswords ? CryptMatches(typed, stored) : SecretEquals(stored, typed);
}

bool TKELDBPasswordDlg::VerifyLogin() {
  bool result = false;
  FNoAnswer = false;
  TDataSource* source = DataSource();
  if (!source || !source->DataSet()) return false;
  TPasswordForm* form = DBPassform;
  if (!form) return false;  // called while no login window runs: nothing was typed
  try {
    // Only a table has an index to choose and a key search; anything else is refused outright,
    // so that it can never let anyone in.
    auto* table = dynamic_cast<TTable*>(source->DataSet());
    if (!table)
      throw EDatabaseError("The login needs a table, but '" + source->DataSet()->Name() + "' is a " +
                           source->DataSet()->ClassName());
    table->SetIndexFieldNames(FDataUserName);
    table->Open();
    if (!table->FindKey({form->UserEdit->Text()})) throw EDatabaseError(FErrorMessage);
    std::string stored = table->FieldByName(FDataPassword)->AsString();
    const bool match = PasswordMatches(stored, form->PassEdit->Text());
    WipeSecret(stored);
    if (match) {
      result = true;
      if (FOnRightPassword) FOnRightPassword(this);
    } else {
      if (FOnWrongPassword) FOnWrongPassword(this);
    }
    if (!result) throw EDatabaseError(FErrorMessage);
  } catch (const EScriptError&) {
    throw;  // the scripted user's own failure, not the application's
  } catch (const EDatabaseCancelled&) {
    FNoAnswer = true;  // the person closed the window while it waited: nothing to tell
  } catch (const EDatabaseTimeout& e) {
    FNoAnswer = true;
    Application->HandleException(e);
  } catch (const std::exception& e) {
    Application->HandleException(e);
  }
  return result;
}

}  // namespace kel
