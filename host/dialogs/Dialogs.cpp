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
  CurrentPlatform().UserClick(UsableControl(*this, words.at(0)));
}

void TInputQueryForm::Answer(const std::vector<std::string>& words) {
  Platform& platform = CurrentPlatform();
  if (words.size() == 1 && words[0] == "cancel") return platform.UserClick(NamedControl(*this, "Cancel"));
  auto& edit = static_cast<TEdit&>(NamedControl(*this, "Edit"));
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

struct ButtonKind {
  TMsgDlgBtn Kind;
  const char* Name;
  const char* Caption;
  TModalResult Result;
};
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
  const int iconSpace = DlgType == mtCustom ? 0 : 42;
  text->SetLeft(8 + iconSpace);
  text->SetTop(12);
  if (DlgType != mtCustom) {
    auto* icon = new TImage(form.get());
    Place(icon, form.get(), "Image", 8, 8, 32, 32);
    static const char* const kIcons[] = {"dialog-warning", "dialog-error", "dialog-information", "dialog-question"};
    TIcon themed;
    LoadThemeIcon(themed, kIcons[DlgType]);
    icon->Picture()->SetGraphic(&themed);
  }

  std::vector<const ButtonKind*> kinds;
  for (const auto& b : kButtons)
    if (Buttons.Contains(b.Kind)) kinds.push_back(&b);
  if (kinds.empty()) kinds.push_back(&kButtons[2]);
  const int buttonsWidth = static_cast<int>(kinds.size()) * 75 + (static_cast<int>(kinds.size()) - 1) * 8;
  const int clientWidth = std::max({buttonsWidth + 16, text->Left() + text->Width() + 12, 180});
  const int buttonTop = std::max(text->Top() + text->Height(), 40) + 12;
  form->SetClientWidth(clientWidth);
  form->SetClientHeight(buttonTop + 25 + 10);

  int x = (clientWidth - buttonsWidth) / 2;
  const bool hasCancel = Buttons.Contains(mbCancel) || Buttons.Contains(mbNo) || kinds.size() == 1;
  for (size_t i = 0; i < kinds.size(); ++i) {
    auto* b = new TButton(form.get());
    Place(b, form.get(), kinds[i]->Name, x, buttonTop, 75, 25);
    b->SetCaption(kinds[i]->Caption);
    b->SetModalResult(kinds[i]->Result);
    b->SetDefault(i == 0);
    if (hasCancel) b->SetCancel(kinds[i]->Kind == mbCancel || kinds[i]->Kind == mbNo || kinds.size() == 1);
    x += 83;
  }
  const int result = form->ShowModal();
  // The button that answered, by its name; a box closed otherwise says so.
  std::string answered = "close";
  for (const ButtonKind* k : kinds)
    if (k->Result == result) answered = k->Name;
  static const char* const kTypes[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
  ReportDialog("{\"message\":" + JsonQuote(Msg) + ",\"type\":" + JsonQuote(kTypes[DlgType]) +
               ",\"button\":" + JsonQuote(answered) + "}");
  return result;
}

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

  form->SetClientWidth(std::max(240, prompt->Width() + 16));
  form->SetClientHeight(buttonTop + 25 + 8);
  form->SetActiveControl(edit);
  if (form->ShowModal() != mrOk) return false;
  Value = edit->Text();
  return true;
}

}  // namespace kel
