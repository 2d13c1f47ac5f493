// The standard dialogs for choosing a file to open or save, a font and a colour. On a desktop
// they are the desktop's own dialogs; under a scripted user an `answer` step stands in for the
// person. Each run is reported as one JSON line to the dialog listener (host/dialogs/DialogReport.h).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/controls/Controls.h"
#include "host/dialogs/CommonDialogs.h"

namespace kel {

// The base of the dialogs that the desktop shows itself: one run is answered by the installed
// input source when there is one (the scripted user's step "answer KIND ..."), else by the
// platform's own dialog. Kind() is "open", "save", "font" or "color"; Answer() takes the words.
class TDesktopDialog : public TCommonDialog, public IAnsweredDialog {
  KEL_CLASS(TDesktopDialog)
 public:
  using TCommonDialog::TCommonDialog;
  // Shows the dialog and waits for the answer; true when the person confirmed one.
  bool Execute() override;
  // JSON members (",\"Title\":...") describing the dialog as it opens, and the answer's value.
  virtual std::string SettingsJson() const = 0;
  virtual std::string AnswerJson() const = 0;
};

enum TOpenOption : uint8_t {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate
};
KEL_ENUM(TOpenOption, "ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
         "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist",
         "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate");
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TDesktopDialog {
  KEL_CLASS(TOpenDialog)
 public:
  explicit TOpenDialog(TComponent* AOwner);
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  // "Description|pattern;pattern|Description|pattern..."
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& v) { FFilter = v; }
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int v) { FFilterIndex = v; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& v) { FInitialDir = v; }
  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& v) { FDefaultExt = v; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions v) { FOptions = v; }

  std::string Kind() const override { return "open"; }
  void Answer(const std::vector<std::string>& words) override;
  std::string SettingsJson() const override;
  std::string AnswerJson() const override;

 private:
  std::string FFileName, FFilter, FInitialDir, FDefaultExt, FTitle;
  int FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly};
};

class TSaveDialog : public TOpenDialog {
  KEL_CLASS(TSaveDialog)
 public:
  using TOpenDialog::TOpenDialog;
  std::string Kind() const override { return "save"; }
};

enum TFontDialogDevice : uint8_t { fdScreen, fdPrinter, fdBoth };
KEL_ENUM(TFontDialogDevice, "fdScreen", "fdPrinter", "fdBoth");
enum TFontDialogOption : uint8_t {
  fdAnsiOnly,
  fdTrueTypeOnly,
  fdEffects,
  fdFixedPitchOnly,
  fdForceFontExist,
  fdNoFaceSel,
  fdNoOEMFonts,
  fdNoSimulations,
  fdNoSizeSel,
  fdNoStyleSel,
  fdNoVectorFonts,
  fdShowHelp,
  fdWysiwyg,
  fdLimitSize,
  fdScalableOnly,
  fdApplyButton
};
KEL_ENUM(TFontDialogOption, "fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist",
         "fdNoFaceSel", "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts",
         "fdShowHelp", "fdWysiwyg", "fdLimitSize", "fdScalableOnly", "fdApplyButton");
using TFontDialogOptions = TSet<TFontDialogOption>;

class TFontDialog : public TDesktopDialog {
  KEL_CLASS(TFontDialog)
 public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* v) { FFont->Assign(v); }
  TFontDialogDevice Device() const { return FDevice; }
  void SetDevice(TFontDialogDevice v) { FDevice = v; }
  int MinFontSize() const { return FMinFontSize; }
  void SetMinFontSize(int v) { FMinFontSize = v; }
  int MaxFontSize() const { return FMaxFontSize; }
  void SetMaxFontSize(int v) { FMaxFontSize = v; }
  TFontDialogOptions Options() const { return FOptions; }
  void SetOptions(TFontDialogOptions v) { FOptions = v; }

  std::string Kind() const override { return "font"; }
  // "FAMILY" SIZE [bold] [italic]
  void Answer(const std::vector<std::string>& words) override;
  std::string SettingsJson() const override;
  std::string AnswerJson() const override;

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogDevice FDevice = fdScreen;
  int FMinFontSize = 0, FMaxFontSize = 0;
  TFontDialogOptions FOptions{fdEffects};
};

enum TColorDialogOption : uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
KEL_ENUM(TColorDialogOption, "cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor");
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TDesktopDialog {
  KEL_CLASS(TColorDialog)
 public:
  using TDesktopDialog::TDesktopDialog;
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TColorDialogOptions Options() const { return FOptions; }
  void SetOptions(TColorDialogOptions v) { FOptions = v; }

  std::string Kind() const override { return "color"; }
  // A colour name (clRed), a number in decimal or $hex (0x00BBGGRR), or #RRGGBB.
  void Answer(const std::vector<std::string>& words) override;
  std::string SettingsJson() const override;
  std::string AnswerJson() const override;

 private:
  TColor FColor = clBlack;
  TColorDialogOptions FOptions;
};

}  // namespace kel
