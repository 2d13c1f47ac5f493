/*
 * Runs the print dialog as a modal window built in code, checks what was typed when OK is pressed,
 * and writes the choices back to the dialog and to the printer. Execute builds the window with
 * BuildPrintWindow, then validates through CheckEntries inside the OK click, which keeps the
 * window open on a mistake. After OK it applies the printer, the file output, the copies and the
 * range, and reports settings and answer as one JSON line through ReportDialog. AnswerPrintDialog
 * and TPrintForm::Answer let a script drive an open print window through the current platform, by
 * clicking and typing on the window's named controls.
 */
#include "host/printing/PrintDialog.h"

#include <unistd.h>

#include <memory>

#include "host/base/ScopeGuard.h"
#include "host/base/SysUtils.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/controls/DescribeForm.h"
#include "host/controls/ModalRun.h"
#include "host/dialogs/DesktopDialogs.h"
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

// Accepts only whole, non-negative numbers, so "3" gives 3 while "2.5" and "-1" are refused. Text
// that StrToFloat cannot convert also returns false, and page is left unchanged on any refusal.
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

// The controls of the print window that Execute reads back.
struct TPrintControls {
  // The pointers are to controls created on the form, so they can only be used while the form
  // exists.
  TComboBox* Printers;
  TRadioButton *Pages, *Selection;
  TEdit *From, *To, *Copies;
  TCheckBox* ToFile;
  TButton* OK;
  // Visible only while layout decides that a file is needed; CheckEntries and Execute both test
  // that visibility.
  TEdit* File;  // where a printer that writes files puts the document
};

// The file proposed for a printer that writes files: the one the application chose, else the
// document's name with ".pdf" in the current folder.
std::string ProposedFile(TPrinter& printer, int index) {
  // The port the application chose for that printer wins.
  std::string port = printer.ChosenPort(index);
  if (port.empty()) {
    // Without such a port, the title's last path part minus its extension is used, so
    // "/docs/report.txt" gives "report.pdf". A leading dot is kept, because dot must be above 0,
    // and an empty name gives "printout.pdf".
    std::string name = printer.Title();
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    port = (name.empty() ? std::string("printout") : name) + ".pdf";
  }
  // The port is never empty here. A relative name is made absolute with the current folder; if
  // getcwd fails, the relative name is returned as it is.
  if (port[0] != '/') {
    char here[4096];
    if (::getcwd(here, sizeof here)) port = std::string(here) + "/" + port;
  }
  return port;
}

// The window for the dialog's settings and the printer's state.
TPrintControls BuildPrintWindow(TForm& form, const TPrintDialog& dialog, TPrinter& printer) {
  // Options are read once, so the window does not follow later changes to them.
  const TPrintDialogOptions options = dialog.Options();
  TForm* f = &form;
  f->SetBorderStyle(bsDialog);
  f->SetBorderIcons({biSystemMenu});
  f->SetPosition(poScreenCenter);
  f->SetCaption("Print");
  f->SetHelpContext(dialog.HelpContext());
  f->SetClientWidth(352);

  // The names given to Place are the ones TPrintForm::Answer looks up, so renaming a control
  // breaks scripted answers.
  auto* printerLabel = Place(new TLabel(f), f, "PrinterLabel", 12, 15, 60, 13);
  printerLabel->SetCaption("&Printer:");
  auto* printers = Place(new TComboBox(f), f, "Printer", 76, 12, 264, 21);
  printerLabel->SetFocusControl(printers);
  printers->Items()->Assign(printer.Printers());
  printers->SetItemIndex(printer.PrinterIndex());

  auto* range = Place(new TGroupBox(f), f, "RangeGroup", 12, 44, 200, 100);
  range->SetCaption("Print range");
  auto* all = Place(new TRadioButton(f), range, "AllPages", 10, 20, 120, 17);
  all->SetCaption("&All");
  auto* pages = Place(new TRadioButton(f), range, "Pages", 10, 44, 60, 17);
  pages->SetCaption("Pa&ges");
  // Pages and its two edits are enabled only with poPageNums.
  pages->SetEnabled(options.Contains(poPageNums));
  auto* fromLabel = Place(new TLabel(f), range, "FromLabel", 72, 46, 30, 13);
  fromLabel->SetCaption("&from:");
  auto* from = Place(new TEdit(f), range, "FromPage", 104, 42, 32, 21);
  auto* toLabel = Place(new TLabel(f), range, "ToLabel", 142, 46, 16, 13);
  toLabel->SetCaption("&to:");
  auto* to = Place(new TEdit(f), range, "ToPage", 160, 42, 32, 21);
  fromLabel->SetFocusControl(from);
  toLabel->SetFocusControl(to);
  for (TControl* c : std::initializer_list<TControl*>{fromLabel, from, toLabel, to})
    c->SetEnabled(options.Contains(poPageNums));
  // A zero page shows as an empty box, which CheckEntries refuses if Pages is checked.
  from->SetText(dialog.FromPage() ? IntToStr(dialog.FromPage()) : "");
  to->SetText(dialog.ToPage() ? IntToStr(dialog.ToPage()) : "");
  auto* selection = Place(new TRadioButton(f), range, "Selection", 10, 70, 120, 17);
  selection->SetCaption("&Selection");
  // The dialog's PrintRange checks its button only when that button is enabled, else All;
  // prPageNums without poPageNums checks All.
  selection->SetEnabled(options.Contains(poSelection));
  (dialog.PrintRange() == prPageNums && pages->Enabled()        ? pages
   : dialog.PrintRange() == prSelection && selection->Enabled() ? selection
                                                                : all)
      ->SetChecked(true);
  // Typing a page number chooses the page range, as a person expects.
  from->SetOnChange([pages](TObject*) { pages->SetChecked(true); });
  // Both handlers are attached after the initial texts are set, so filling the boxes from FromPage
  // and ToPage does not itself switch to Pages.
  to->SetOnChange([pages](TObject*) { pages->SetChecked(true); });

  auto* copiesLabel = Place(new TLabel(f), f, "CopiesLabel", 224, 64, 60, 13);
  copiesLabel->SetCaption("&Copies:");
  auto* copies = Place(new TEdit(f), f, "Copies", 288, 60, 52, 21);
  copiesLabel->SetFocusControl(copies);
  // A dialog Copies of 0 falls back to the printer's own count.
  copies->SetText(IntToStr(dialog.Copies() > 0 ? dialog.Copies() : printer.Copies()));
  auto* toFile = Place(new TCheckBox(f), f, "PrintToFile", 224, 92, 116, 17);
  toFile->SetCaption("Print to fi&le");
  // With poPrintToFile absent the box is hidden, and layout and Execute then ignore its check.
  toFile->SetVisible(options.Contains(poPrintToFile));
  toFile->SetEnabled(!options.Contains(poDisablePrintToFile));
  toFile->SetChecked(dialog.PrintToFile());

  // The file of a printer that writes files (the PDF printer), or of any printer with "Print to
  // file", asked here rather than chosen behind the person's back; the row shows while it is
  // needed.
  auto* fileLabel = Place(new TLabel(f), f, "OutputFileLabel", 12, 159, 60, 13);
  fileLabel->SetCaption("F&ile:");
  auto* file = Place(new TEdit(f), f, "OutputFile", 76, 156, 184, 21);
  fileLabel->SetFocusControl(file);
  auto* browse = Place(new TButton(f), f, "Browse", 268, 155, 75, 25);
  browse->SetCaption("B&rowse...");
  // The save dialog starts from the current text; cancelling it leaves the text unchanged.
  browse->SetOnClick([file](TObject*) {
    TSaveDialog save(nullptr);
    save.SetFileName(file->Text());
    save.SetFilter("PDF documents (*.pdf)|*.pdf|All files|*");
    save.SetDefaultExt("pdf");
    save.SetTitle("Print to file");
    if (save.Execute()) file->SetText(save.FileName());
  });

  // OK, Cancel and Help share the File row's top of 156, which works because layout hides that row
  // or moves the buttons below it.
  const int buttonTop = 156;
  auto* ok = Place(new TButton(f), f, "OK", 106, buttonTop, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  auto* cancel = Place(new TButton(f), f, "Cancel", 187, buttonTop, 75, 25);
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  auto* help = Place(new TButton(f), f, "Help", 268, buttonTop, 75, 25);
  help->SetCaption("&Help");
  help->SetVisible(options.Contains(poHelp));
  // Shows the file row for a printer that writes files, the buttons below it.
  auto layout = [f, printers, toFile, &printer, fileLabel, file, browse, ok, cancel, help] {
    const int index = printers->ItemIndex();
    // A file is needed when the selected printer writes files, or when the visible Print to file
    // box is checked.
    const bool writes = (index >= 0 && printer.WritesFile(index)) || (toFile->Visible() && toFile->Checked());
    // A file is proposed only when the box is empty, so a typed or browsed name survives switching
    // printers.
    if (writes && file->Text().empty()) file->SetText(ProposedFile(printer, index));
    for (TControl* c : std::initializer_list<TControl*>{fileLabel, file, browse}) c->SetVisible(writes);
    // With the file row, the buttons sit at 188 and the client height is 188 + 25 + 10 = 223;
    // without it, the height is 191.
    const int top = writes ? 188 : 156;
    for (TControl* c : std::initializer_list<TControl*>{ok, cancel, help}) c->SetTop(top);
    f->SetClientHeight(top + 25 + 10);
  };
  // Runs once for the starting state, then again on every printer change and every click on Print
  // to file.
  layout();
  printers->SetOnChange([layout](TObject*) { layout(); });
  toFile->SetOnClick([layout](TObject*) { layout(); });
  // The values must follow the field order of TPrintControls: Printers, Pages, Selection, From,
  // To, Copies, ToFile, OK, File.
  return {printers, pages, selection, from, to, copies, toFile, ok, file};
}

// What was typed, as numbers.
struct TPrintEntries {
  int FromPage, ToPage, Copies;
};

// Reads the typed numbers into `entries`; empty when they will do, else what the user is told.
std::string CheckEntries(const TPrintControls& c, const TPrintDialog& dialog, TPrintEntries& entries) {
  // Checks run in order: the file name, then copies (1 to 9999), then pages only when Pages is
  // checked. With MinPage 1 and MaxPage 10, the range 3 to 12 is refused; with MaxPage 0, any
  // range with 1 ≤ from ≤ to passes. Entries may be partly written when a check fails.
  if (c.File->Visible() && Trim(c.File->Text()).empty()) return "Enter the name of the file to print to.";
  if (!ParsePage(c.Copies->Text(), entries.Copies) || entries.Copies < 1 || entries.Copies > 9999)
    return "The number of copies must be between 1 and 9999.";
  if (!c.Pages->Checked()) return "";
  const int minPage = dialog.MinPage(), maxPage = dialog.MaxPage();
  if (!ParsePage(c.From->Text(), entries.FromPage) || !ParsePage(c.To->Text(), entries.ToPage) ||
      entries.FromPage < 1 || entries.ToPage < entries.FromPage ||
      (maxPage > 0 && (entries.FromPage < minPage || entries.ToPage > maxPage)))
    return maxPage > 0 ? "The pages must lie between " + IntToStr(minPage) + " and " + IntToStr(maxPage) +
                             ", the first not after the last."
                       : "Enter the first and the last page to print, the first not after the last.";
  return "";
}

// What the user chose, as the report gives it.
std::string AnswerJson(const TPrintDialog& dialog, TPrinter& printer) {
  // The printer name and range name pass through JsonQuote, and the numbers are written bare.
  // Execute calls this only after storing the new values.
  return "{\"Printer\":" + JsonQuote(printer.Current().Name) +
         ",\"PrintRange\":" + JsonQuote(EnumTraits<TPrintRange>::Info().NameOf(dialog.PrintRange())) +
         ",\"FromPage\":" + std::to_string(dialog.FromPage()) + ",\"ToPage\":" + std::to_string(dialog.ToPage()) +
         ",\"Copies\":" + std::to_string(dialog.Copies()) + "}";
}

}  // namespace

bool TPrintDialog::Execute() {
  // The guard calls DoClose on every way out of Execute, exceptions included.
  DoShow();
  TScopeGuard closing([this] { DoClose(); });

  TPrinter& printer = *Printer();
  TModalRun<TForm> form(new TPrintForm(Application));
  const TPrintControls c = BuildPrintWindow(*form, *this, printer);
  // OK checks what was typed; the window stays open on a mistake.
  TPrintEntries entries{FFromPage, FToPage, 1};
  // The handler fills the entries that Execute reads after ShowModal. It captures locals by
  // reference, which holds because it can only run while ShowModal runs.
  c.OK->SetOnClick([&](TObject*) {
    if (const std::string mistake = CheckEntries(c, *this, entries); !mistake.empty())
      return static_cast<void>(MessageDlg(mistake, mtError, {mbOK}, 0));
    // The window closes with mrOk only once every entry has passed; on a mistake the message box
    // shows and the window stays open.
    form->SetModalResult(mrOk);
  });
  // One line for whoever follows the dialogs (the runner): the settings and the answer.
  const std::string report = "{\"dialog\":\"print\",\"Options\":" + SetJson(FOptions) + ",\"answer\":";
  // Any result but mrOk, including closing the window, reports a null answer and changes nothing.
  if (form->ShowModal() != mrOk) {
    ReportDialog(report + "null}");
    return false;
  }

  // An index of -1, or the index already in use, leaves the printer alone.
  if (c.Printers->ItemIndex() >= 0 && c.Printers->ItemIndex() != printer.PrinterIndex())
    printer.SetPrinterIndex(c.Printers->ItemIndex());
  // "Print to file" sends the jobs of any printer to the file; the PDF printer's file is its port.
  const bool toFile = c.ToFile->Visible() && c.ToFile->Checked();
  // WritesFile now refers to the newly chosen printer. A printer that writes files gets its file
  // as its port on the next line; any other printer gets the file through SetPrintToFile only when
  // Print to file is checked, and an empty string otherwise.
  printer.SetPrintToFile(toFile && !printer.WritesFile() ? Trim(c.File->Text()) : std::string());
  if (c.File->Visible() && printer.WritesFile()) printer.SetPort(Trim(c.File->Text()));
  printer.SetCopies(entries.Copies);
  FCopies = entries.Copies;
  FPrintRange = c.Pages->Checked() ? prPageNums : c.Selection->Checked() ? prSelection : prAllPages;
  // FromPage and ToPage change only for a page range; the other ranges keep the old numbers.
  if (FPrintRange == prPageNums) FFromPage = entries.FromPage, FToPage = entries.ToPage;
  FPrintToFile = c.ToFile->Visible() && c.ToFile->Checked();
  ReportDialog(report + AnswerJson(*this, printer) + "}");
  return true;
}

// Refuses any active window that is not a print window before anything is clicked, and turns a
// refused step into an EScriptError that names the window.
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

// Either "cancel" alone, or an optional printer name, then an optional range ("all", "selection",
// "2-5", "2 5" or "3"), after which OK is clicked.
void TPrintForm::Answer(const std::vector<std::string>& args) {
  TForm& form = *this;
  Platform& platform = CurrentPlatform();
  auto named = [&](const std::string& name) -> TControl& {
    TControl* c = FindControl(form, name);
    // A control must exist, be showing and be enabled; for example, a page range is refused when
    // Pages is disabled.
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
      // "2-5" gives 2 and 5; a lone "3" gives 3 and 3 unless the next word is all digits, which
      // then becomes the last page. "2-" leaves the last page empty, which CheckEntries refuses.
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
  // A leftover word is refused before OK is clicked, though the earlier clicks and typing have
  // already happened.
  if (next < args.size()) throw EStepRefused("unexpected \"" + args[next] + "\"");
  // OK runs CheckEntries, so a bad entry shows the error message instead of closing the window.
  platform.UserClick(named("OK"));
}

}  // namespace kel
