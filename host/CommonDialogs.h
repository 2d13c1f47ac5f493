// Common dialogs: the base class that runs a dialog function modally, and the print dialog.
//
// The print dialog is a form of ours (ScriptRole "print") with the controls Printer (the list of
// printers), AllPages, Pages and Selection (the range), FromPage, ToPage, Copies, PrintToFile,
// OK, Cancel and Help. A scripted user answers it with AnswerPrintDialog.
#pragma once
#include <string>
#include <vector>

#include "host/Forms.h"
#include "host/SysCalls.h"

namespace kel {

class TCommonDialog : public TComponent {
  KEL_CLASS(TCommonDialog)
 public:
  using TComponent::TComponent;
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext v) { FHelpContext = v; }
  const TNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(TNotifyEvent e) { FOnShow = std::move(e); }
  const TNotifyEvent& OnClose() const { return FOnClose; }
  void SetOnClose(TNotifyEvent e) { FOnClose = std::move(e); }
  // Shows the dialog; True when the user confirmed it.
  virtual bool Execute() = 0;

 protected:
  // Calls DialogFunc with DialogData as a modal dialog of the application (OnShow before,
  // OnClose after, also when it raises) and returns its result.
  template <class Record>
  BOOL TaskModalDialog(BOOL (*DialogFunc)(Record*), Record& DialogData) {
    DoShow();
    struct Closing {
      TCommonDialog& dialog;
      ~Closing() { dialog.DoClose(); }
    } closing{*this};
    return DialogFunc(&DialogData);
  }
  virtual void DoShow();
  virtual void DoClose();

 private:
  THelpContext FHelpContext = 0;
  TNotifyEvent FOnShow, FOnClose;
};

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

class TPrintForm : public TForm {
  KEL_CLASS(TPrintForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "print"; }
};

// Answers the open print dialog as a person would: `args` is "cancel", or an optional printer
// name followed by an optional range ("all", "selection", "N", "N-M" or "N M"), then OK.
// EScriptError when `form` is no print dialog or the printer or range cannot be chosen.
void AnswerPrintDialog(TForm& form, const std::vector<std::string>& args);

}  // namespace kel
