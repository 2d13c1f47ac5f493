// The print dialog: a form of ours (ScriptRole "print") with the controls Printer (the list of
// printers), AllPages, Pages and Selection (the range), FromPage, ToPage, Copies, PrintToFile,
// OK, Cancel and Help. A scripted user answers it with `answer print ...`.
#pragma once
#include <string>
#include <vector>

#include "host/dialogs/CommonDialogs.h"

namespace kel {

enum TPrintDialogOption : uint8_t { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
KEL_ENUM(TPrintDialogOption, "poPrintToFile", "poPageNums", "poSelection", "poWarning", "poHelp",
         "poDisablePrintToFile");
using TPrintDialogOptions = TSet<TPrintDialogOption>;
enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };
KEL_ENUM(TPrintRange, "prAllPages", "prSelection", "prPageNums");

// Asks which printer, which pages and how many copies. On OK the printer object is switched to
// the chosen printer and copies.
class TPrintDialog : public TCommonDialog {
  KEL_CLASS(TPrintDialog)
 public:
  using TCommonDialog::TCommonDialog;
  TPrintDialogOptions Options() const { return FOptions; }
  void SetOptions(TPrintDialogOptions v) { FOptions = v; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange v) { FPrintRange = v; }
  int FromPage() const { return FFromPage; }
  void SetFromPage(int v) { FFromPage = v; }
  int ToPage() const { return FToPage; }
  void SetToPage(int v) { FToPage = v; }
  int MinPage() const { return FMinPage; }
  void SetMinPage(int v) { FMinPage = v; }
  int MaxPage() const { return FMaxPage; }
  void SetMaxPage(int v) { FMaxPage = v; }
  int Copies() const { return FCopies; }
  void SetCopies(int v) { FCopies = v; }
  bool Collate() const { return FCollate; }
  void SetCollate(bool v) { FCollate = v; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool v) { FPrintToFile = v; }
  bool Execute() override;

 private:
  TPrintDialogOptions FOptions;
  TPrintRange FPrintRange = prAllPages;
  int FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0, FCopies = 0;
  bool FCollate = false, FPrintToFile = false;
};

class TPrintForm : public TForm, public IAnsweredDialog {
  KEL_CLASS(TPrintForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "print"; }
  std::string Kind() const override { return ScriptRole(); }
  // `cancel`, or an optional printer name followed by an optional range, then OK (see below).
  void Answer(const std::vector<std::string>& words) override;
};

// Answers the open print dialog as a person would: `args` is "cancel", or an optional printer
// name followed by an optional range ("all", "selection", "N", "N-M" or "N M"), then OK.
// EScriptError when `form` is no print dialog or the printer or range cannot be chosen.
void AnswerPrintDialog(TForm& form, const std::vector<std::string>& args);

}  // namespace kel
