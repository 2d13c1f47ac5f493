#include "host/printing/PrintDialog.h"

#include <memory>

#include "host/base/SysUtils.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/controls/DescribeForm.h"
#include "host/dialogs/DialogReport.h"
#include "host/dialogs/Dialogs.h"
#include "host/printing/Printers.h"

namespace kel {

KEL_DEFINE_CLASS(TPrintDialog, TCommonDialog,
                 Property("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).Default(false),
                 Property("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(0),
                 Property("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0),
                 Property("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0),
                 Property("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0),
                 Property("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions).Default(TPrintDialogOptions{}),
                 Property("PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile).Default(false),
                 Property("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange).Default(prAllPages),
                 Property("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0))
KEL_DEFINE_CLASS(TPrintForm, TForm)

namespace {

bool ParsePage(const std::string& text, int& page) {
  try {
    const double v = StrToFloat(text);
    if (v != static_cast<int>(v) || v < 0) return false;
    page = static_cast<int>(v);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

bool TPrintDialog::Execute() {
  DoShow();
  struct Closing {
    TPrintDialog& dialog;
    ~Closing() { dialog.DoClose(); }
  } closing{*this};

  TPrinter& printer = *Printer();
  std::unique_ptr<TForm> form(new TPrintForm(Application));
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  form->SetPosition(poScreenCenter);
  form->SetCaption("Print");
  form->SetHelpContext(HelpContext());
  form->SetClientWidth(352);

  auto* printerLabel = new TLabel(form.get());
  Place(printerLabel, form.get(), "PrinterLabel", 12, 15, 60, 13);
  printerLabel->SetCaption("&Printer:");
  auto* printers = new TComboBox(form.get());
  Place(printers, form.get(), "Printer", 76, 12, 264, 21);
  printers->Items()->Assign(printer.Printers());
  printers->SetItemIndex(printer.PrinterIndex());

  auto* range = new TGroupBox(form.get());
  Place(range, form.get(), "RangeGroup", 12, 44, 200, 100);
  range->SetCaption("Print range");
  auto* all = new TRadioButton(form.get());
  Place(all, range, "AllPages", 10, 20, 120, 17);
  all->SetCaption("&All");
  auto* pages = new TRadioButton(form.get());
  Place(pages, range, "Pages", 10, 44, 60, 17);
  pages->SetCaption("Pa&ges");
  pages->SetEnabled(FOptions.Contains(poPageNums));
  auto* fromLabel = new TLabel(form.get());
  Place(fromLabel, range, "FromLabel", 72, 46, 30, 13);
  fromLabel->SetCaption("&from:");
  auto* from = new TEdit(form.get());
  Place(from, range, "FromPage", 104, 42, 32, 21);
  auto* toLabel = new TLabel(form.get());
  Place(toLabel, range, "ToLabel", 142, 46, 16, 13);
  toLabel->SetCaption("&to:");
  auto* to = new TEdit(form.get());
  Place(to, range, "ToPage", 160, 42, 32, 21);
  for (TControl* c : std::initializer_list<TControl*>{fromLabel, from, toLabel, to})
    c->SetEnabled(FOptions.Contains(poPageNums));
  from->SetText(FFromPage ? IntToStr(FFromPage) : "");
  to->SetText(FToPage ? IntToStr(FToPage) : "");
  auto* selection = new TRadioButton(form.get());
  Place(selection, range, "Selection", 10, 70, 120, 17);
  selection->SetCaption("&Selection");
  selection->SetEnabled(FOptions.Contains(poSelection));
  (FPrintRange == prPageNums && pages->Enabled()        ? pages
   : FPrintRange == prSelection && selection->Enabled() ? selection
                                                        : all)
      ->SetChecked(true);
  // Typing a page number chooses the page range, as a person expects.
  from->SetOnChange([pages](TObject*) { pages->SetChecked(true); });
  to->SetOnChange([pages](TObject*) { pages->SetChecked(true); });

  auto* copiesLabel = new TLabel(form.get());
  Place(copiesLabel, form.get(), "CopiesLabel", 224, 64, 60, 13);
  copiesLabel->SetCaption("&Copies:");
  auto* copies = new TEdit(form.get());
  Place(copies, form.get(), "Copies", 288, 60, 52, 21);
  copies->SetText(IntToStr(FCopies > 0 ? FCopies : printer.Copies()));
  auto* toFile = new TCheckBox(form.get());
  Place(toFile, form.get(), "PrintToFile", 224, 92, 116, 17);
  toFile->SetCaption("Print to fi&le");
  toFile->SetVisible(FOptions.Contains(poPrintToFile));
  toFile->SetEnabled(!FOptions.Contains(poDisablePrintToFile));
  toFile->SetChecked(FPrintToFile);

  const int buttonTop = 156;
  auto* ok = new TButton(form.get());
  Place(ok, form.get(), "OK", 106, buttonTop, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  auto* cancel = new TButton(form.get());
  Place(cancel, form.get(), "Cancel", 187, buttonTop, 75, 25);
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  auto* help = new TButton(form.get());
  Place(help, form.get(), "Help", 268, buttonTop, 75, 25);
  help->SetCaption("&Help");
  help->SetVisible(FOptions.Contains(poHelp));
  form->SetClientHeight(buttonTop + 25 + 10);

  // OK checks what was typed; the window stays open on a mistake.
  int fromPage = FFromPage, toPage = FToPage, copyCount = 1;
  ok->SetOnClick([&](TObject*) {
    if (!ParsePage(copies->Text(), copyCount) || copyCount < 1 || copyCount > 9999)
      return static_cast<void>(MessageDlg("The number of copies must be between 1 and 9999.", mtError, {mbOK}, 0));
    if (pages->Checked()) {
      if (!ParsePage(from->Text(), fromPage) || !ParsePage(to->Text(), toPage) || fromPage < 1 || toPage < fromPage ||
          (FMaxPage > 0 && (fromPage < FMinPage || toPage > FMaxPage)))
        return static_cast<void>(
            MessageDlg(FMaxPage > 0 ? "The pages must lie between " + IntToStr(FMinPage) + " and " +
                                          IntToStr(FMaxPage) + ", the first not after the last."
                                    : "Enter the first and the last page to print, the first not after the last.",
                       mtError, {mbOK}, 0));
    }
    form->SetModalResult(mrOk);
  });
  // One line for whoever follows the dialogs (the runner): the settings and the answer.
  const std::string settings = ",\"Options\":" + SetJson(FOptions);
  if (form->ShowModal() != mrOk) {
    ReportDialog("{\"dialog\":\"print\"" + settings + ",\"answer\":null}");
    return false;
  }

  if (printers->ItemIndex() >= 0 && printers->ItemIndex() != printer.PrinterIndex())
    printer.SetPrinterIndex(printers->ItemIndex());
  printer.SetCopies(copyCount);
  FCopies = copyCount;
  FPrintRange = pages->Checked() ? prPageNums : selection->Checked() ? prSelection : prAllPages;
  if (FPrintRange == prPageNums) FFromPage = fromPage, FToPage = toPage;
  FPrintToFile = toFile->Visible() && toFile->Checked();
  ReportDialog("{\"dialog\":\"print\"" + settings + ",\"answer\":{\"Printer\":" + JsonQuote(printer.Current().Name) +
               ",\"PrintRange\":" + JsonQuote(EnumTraits<TPrintRange>::Info().NameOf(FPrintRange)) +
               ",\"FromPage\":" + std::to_string(FFromPage) + ",\"ToPage\":" + std::to_string(FToPage) +
               ",\"Copies\":" + std::to_string(FCopies) + "}}");
  return true;
}

void AnswerPrintDialog(TForm& form, const std::vector<std::string>& args) {
  auto* dialog = dynamic_cast<TPrintForm*>(&form);
  if (!dialog) throw EScriptError("cannot answer a print dialog: the active window is " + DescribeForm(form));
  try {
    dialog->Answer(args);
  } catch (const EStepRefused& e) {
    throw EScriptError("cannot answer the print dialog: " + std::string(e.what()) + "; the window is " +
                       DescribeForm(form));
  }
}

void TPrintForm::Answer(const std::vector<std::string>& args) {
  TForm& form = *this;
  Platform& platform = CurrentPlatform();
  auto named = [&](const std::string& name) -> TControl& {
    TControl* c = FindControl(form, name);
    if (!c || !c->Showing() || !c->EffectivelyEnabled()) throw EStepRefused(name + " cannot be used");
    return *c;
  };
  if (args.size() == 1 && args[0] == "cancel") return platform.UserClick(named("Cancel"));
  size_t next = 0;
  auto isRange = [](const std::string& a) {
    return a == "all" || a == "selection" ||
           (!a.empty() && a.find_first_not_of("0123456789-") == std::string::npos && a[0] != '-');
  };
  if (next < args.size() && !isRange(args[next])) {
    platform.UserSelect(named("Printer"), args[next++]);
    platform.Settle();
  }
  if (next < args.size()) {
    const std::string& r = args[next++];
    if (r == "all") {
      platform.UserClick(named("AllPages"));
    } else if (r == "selection") {
      platform.UserClick(named("Selection"));
    } else {
      // "2-5", or "2" "5" as two words, or one page "3".
      const size_t dash = r.find('-');
      const std::string first = r.substr(0, dash);
      std::string last = dash == std::string::npos ? first : r.substr(dash + 1);
      if (dash == std::string::npos && next < args.size() && !args[next].empty() &&
          args[next].find_first_not_of("0123456789") == std::string::npos)
        last = args[next++];
      platform.UserClick(named("Pages"));
      for (auto [name, value] : {std::pair<const char*, std::string>{"FromPage", first}, {"ToPage", last}}) {
        auto& edit = static_cast<TEdit&>(named(name));
        edit.SetText("");  // a person selects the old number first; typing replaces it
        platform.UserType(edit, value);
      }
    }
    platform.Settle();
  }
  if (next < args.size()) throw EStepRefused("unexpected \"" + args[next] + "\"");
  platform.UserClick(named("OK"));
}

}  // namespace kel
