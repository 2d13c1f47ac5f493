/*
 * Builds message boxes and the one-line input box as forms at run time, shows them modally, and
 * lets a scripted user answer them by clicking or typing into controls found by name. MessageDlg
 * takes its buttons from a fixed table, applies caller captions, sizes the form from the label and
 * the button row, picks the Escape button, and after the modal run reports the text, type and
 * answering button's name as one JSON line. InputQuery copies the edit's text back only when the
 * run ends with OK. Unhandled exceptions are sent to an error message box once the static
 * initializer has run.
 */
#include "host/dialogs/Dialogs.h"

#include <algorithm>
#include <memory>

#include "host/controls/ExtCtrls.h"
#include "host/controls/ModalRun.h"
#include "host/dialogs/DialogReport.h"

namespace kel {

KEL_DEFINE_CLASS(TMessageForm, TForm)
KEL_DEFINE_CLASS(TInputQueryForm, TForm)

void TMessageForm::Answer(const std::vector<std::string>& words) {
  // The first word names the control to click; an empty word list makes at() throw
  // std::out_of_range.
  CurrentPlatform().UserClick(UsableControl(*this, words.at(0)));
}

void TInputQueryForm::Answer(const std::vector<std::string>& words) {
  Platform& platform = CurrentPlatform();
  // Only a lone "cancel" cancels; "cancel" followed by more words is typed like any other text.
  if (words.size() == 1 && words[0] == "cancel") return platform.UserClick(NamedControl(*this, "Cancel"));
  auto& edit = static_cast<TEdit&>(NamedControl(*this, "Edit"));
  // Clearing first makes the typed words replace the old value rather than add to it.
  edit.SetText("");
  platform.UserType(edit, words.at(0));
  platform.Settle();
  platform.UserClick(NamedControl(*this, "OK"));
}

namespace {
// Exceptions that nobody handled are shown in a message box.
const bool kShowsExceptions =
    (SetExceptionDisplay([](const std::string& message) { MessageDlg(message, mtError, {mbOK}, 0); }), true);
}  // namespace

namespace {

// One row per button kind: the control name scripts click, the caption with its '&' accelerator,
// and the modal result the button returns.
struct ButtonKind {
  TMsgDlgBtn Kind;
  const char* Name;
  const char* Caption;
  TModalResult Result;
};
// This order, not the caller's, sets the left-to-right order and the default button: {mbOK, mbYes}
// shows Yes first and makes it the default.
constexpr ButtonKind kButtons[] = {{mbYes, "Yes", "&Yes", mrYes},
                                   {mbNo, "No", "&No", mrNo},
                                   {mbOK, "OK", "OK", mrOk},
                                   {mbCancel, "Cancel", "Cancel", mrCancel},
                                   {mbAbort, "Abort", "&Abort", mrAbort},
                                   {mbRetry, "Retry", "&Retry", mrRetry},
                                   {mbIgnore, "Ignore", "&Ignore", mrIgnore},
                                   {mbAll, "All", "&All", mrAll},
                                   {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
                                   {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
                                   {mbHelp, "Help", "&Help", mrNone}};

// Returns nullptr for mtCustom, and MessageDlg then uses the application title as the caption.
const char* TitleOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
    case mtCustom:
      break;
  }
  return nullptr;
}

// Frees a window however the caller leaves.
using FormPtr = TModalRun<TForm>;

}  // namespace

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx) {
  return MessageDlg(Msg, DlgType, Buttons, HelpCtx, {});
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx,
               const std::vector<TMsgDlgCaption>& Captions) {
  FormPtr form(new TMessageForm(Application));
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetHelpContext(HelpCtx);
  const char* title = TitleOf(DlgType);
  form->SetCaption(title ? title : Application->Title());

  auto* text = new TLabel(form.get());
  text->SetName("Message");
  text->SetParent(form.get());
  text->SetCaption(Msg);
  // Custom boxes have no icon, so the text starts at 8; the others keep 42 pixels for the 32-pixel
  // icon and its gap.
  const int iconSpace = DlgType == mtCustom ? 0 : 42;
  text->SetLeft(8 + iconSpace);
  text->SetTop(12);
  if (DlgType != mtCustom) {
    auto* icon = new TImage(form.get());
    Place(icon, form.get(), "Image", 8, 8, 32, 32);
    // Indexed by DlgType, which holds here because mtCustom (4) never enters this branch and the
    // other four types are 0 to 3 in this order.
    static const char* const kIcons[] = {"dialog-warning", "dialog-error", "dialog-information", "dialog-question"};
    TIcon themed;
    LoadThemeIcon(themed, kIcons[DlgType]);
    icon->Picture()->SetGraphic(&themed);
  }

  struct Shown {
    TMsgDlgBtn Kind;
    std::string Name, Caption;
    TModalResult Result;
  };
  std::vector<Shown> shown;
  for (const auto& b : kButtons)
    if (Buttons.Contains(b.Kind)) shown.push_back({b.Kind, b.Name, b.Caption, b.Result});
  // An empty button set still gets OK, so the box can always be closed.
  if (shown.empty()) shown.push_back({mbOK, "OK", "OK", mrOk});
  // When several captions name the same button, the last one sets both caption and name.
  for (Shown& b : shown)
    for (const TMsgDlgCaption& c : Captions)
      if (c.Button == b.Kind) {
        b.Caption = c.Caption;
        b.Name = TControl::StripAccelerator(c.Caption);
      }
  const auto count = static_cast<int>(shown.size());
  // Three buttons need 3*75 + 2*8 = 241 pixels, so the client is at least 257 wide, or wider for a
  // long message, and never under 180.
  const int buttonsWidth = count * 75 + (count - 1) * 8;
  const int clientWidth = std::max({buttonsWidth + 16, text->Left() + text->Width() + 12, 180});
  // The row sits 12 below the lower of the label's bottom and the icon's bottom (40): a label at
  // 12 with height 13 gives 52 and a client height of 87.
  const int buttonTop = std::max(text->Top() + text->Height(), 40) + 12;
  form->SetClientWidth(clientWidth);
  form->SetClientHeight(buttonTop + 25 + 10);

  // Escape answers Cancel where there is one (never No beside it: that would drop what Cancel
  // keeps), else No, else the only button.
  const TMsgDlgBtn escape = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : shown[0].Kind;
  // With several buttons but neither Cancel nor No, such as {mbYes, mbAll}, no button answers
  // Escape; an empty set shows OK alone, which then does.
  const bool hasCancel = Buttons.Contains(mbCancel) || Buttons.Contains(mbNo) || count == 1;
  // Centres the row; each button moves x on by 83, its 75 width plus an 8 gap.
  int x = (clientWidth - buttonsWidth) / 2;
  for (size_t i = 0; i < shown.size(); ++i) {
    auto* b = new TButton(form.get());
    Place(b, form.get(), shown[i].Name, x, buttonTop, 75, 25);
    b->SetCaption(shown[i].Caption);
    b->SetModalResult(shown[i].Result);
    // The first shown button answers Enter.
    b->SetDefault(i == 0);
    if (hasCancel) b->SetCancel(shown[i].Kind == escape);
    x += 83;
  }
  const int result = form->ShowModal();
  // The button that answered, by its name; a box closed otherwise says so.
  std::string answered = "close";
  for (const Shown& b : shown)
    if (b.Result == result) answered = b.Name;
  // Indexed by DlgType in enum order, including mtCustom at 4.
  static const char* const kTypes[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
  ReportDialog("{\"message\":" + JsonQuote(Msg) + ",\"type\":" + JsonQuote(kTypes[DlgType]) +
               ",\"button\":" + JsonQuote(answered) + "}");
  // The caller gets the modal result, not the button kind, so a recaptioned {mbYes, "&Save"} still
  // returns mrYes.
  return result;
}

// mtCustom gives no icon and the application title as caption.
void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtCustom, {mbOK}, 0); }

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value, bool SecretAnswer) {
  FormPtr form(new TInputQueryForm(Application));
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetCaption(ACaption);
  form->SetClientWidth(240);
  form->SetClientHeight(100);

  auto* prompt = new TLabel(form.get());
  Place(prompt, form.get(), "Prompt", 8, 8, 224, 13);
  prompt->SetCaption(APrompt);

  auto* edit = new TEdit(form.get());
  edit->SetName("Edit");
  edit->SetParent(form.get());
  // The edit sits 6 below the prompt: a prompt at 8 with height 13 puts it at 27, the buttons at
  // 62 and the client height at 95.
  const int editTop = prompt->Top() + prompt->Height() + 6;
  edit->SetBounds(8, editTop, 224, 21);
  edit->SetText(Value);
  edit->SetSecret(SecretAnswer);
  prompt->SetFocusControl(edit);

  const int buttonTop = editTop + 21 + 14;
  auto* ok = new TButton(form.get());
  Place(ok, form.get(), "OK", 38, buttonTop, 75, 25);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);

  auto* cancel = new TButton(form.get());
  Place(cancel, form.get(), "Cancel", 127, buttonTop, 75, 25);
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);

  // Grows past 240 only when the prompt plus a 16 margin is wider; the buttons keep their fixed x
  // positions.
  form->SetClientWidth(std::max(240, prompt->Width() + 16));
  form->SetClientHeight(buttonTop + 25 + 8);
  // Focus starts in the edit, so typing goes there before any button is touched.
  form->SetActiveControl(edit);
  if (form->ShowModal() != mrOk) return false;
  Value = edit->Text();
  return true;
}

}  // namespace kel
