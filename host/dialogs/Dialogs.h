// Message boxes and the one-line input box, built as forms of our own.
#pragma once
#include "host/controls/Buttons.h"

namespace kel {

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// Shows Msg with the given buttons and returns the modal result of the one pressed (mrCancel
// when closed otherwise). The buttons are named after their kind: OK, Cancel, Yes, No, ...
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx);
// The same with captions of the caller's for some buttons (`{mbYes, "&Save"}`): a button so
// captioned is named after its caption without the accelerator mark (`Save`), for scripts and
// screen readers, and still returns its kind's result.
struct TMsgDlgCaption {
  TMsgDlgBtn Button;
  std::string Caption;
};
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx,
               const std::vector<TMsgDlgCaption>& Captions);
void ShowMessage(const std::string& Msg);
// Asks for one line of text; True and Value changed on OK, False and Value untouched otherwise.
// A secret answer (an access code) shows as typed but never appears in a trace or a message.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value, bool SecretAnswer = false);

// Answered with the name of a button: `answer message OK`.
class TMessageForm : public TForm, public IAnsweredDialog {
  KEL_CLASS(TMessageForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "message"; }
  std::string Kind() const override { return ScriptRole(); }
  void Answer(const std::vector<std::string>& words) override;
};

// Answered with the text to type (a person selects the old text first, so it is replaced) and
// OK, or with `cancel`.
class TInputQueryForm : public TForm, public IAnsweredDialog {
  KEL_CLASS(TInputQueryForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "input"; }
  std::string Kind() const override { return ScriptRole(); }
  void Answer(const std::vector<std::string>& words) override;
};

}  // namespace kel
