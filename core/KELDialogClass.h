// The base classes of every dialog component: About and Sound for all, and the window
// properties that the advanced components copy onto their freshly created window.
#pragma once
#include <string>

#include "host/controls/Forms.h"

namespace kel {

enum TKELBeeptype : uint8_t { bNone, bDefault, bAsterix, bExclamation, bQuestion, bCriticalStop };
KEL_ENUM(TKELBeeptype, "bNone", "bDefault", "bAsterix", "bExclamation", "bQuestion", "bCriticalStop");

// Short strings of at most 30 characters; two names so that the designer can tell them apart.
using TKELAboutDlgsStr = std::string;
using TKELExecDlgStr = std::string;
constexpr size_t KELShortStringMax = 30;

class TKELDialogComponent : public TComponent {
  KEL_CLASS(TKELDialogComponent)
 public:
  using TComponent::TComponent;
  const TKELAboutDlgsStr& About() const { return FAbout; }
  void SetAbout(const TKELAboutDlgsStr& v) { FAbout = v.substr(0, KELShortStringMax); }
  TKELBeeptype Sound() const { return FSound; }
  void SetSound(TKELBeeptype v) { FSound = v; }
  // Plays Sound and returns False; a dialog calls it where it wants its sound.
  virtual bool Execute();

 private:
  TKELBeeptype FSound = bNone;
  TKELAboutDlgsStr FAbout;
};

// The MessageBeep argument for a sound, or -1 for none (bNone and unknown ordinals).
int BeepCode(TKELBeeptype sound);

class TKELAdvDialogComponent : public TKELDialogComponent {
  KEL_CLASS(TKELAdvDialogComponent)
 public:
  explicit TKELAdvDialogComponent(TComponent* AOwner);

  const std::string& FormCaption() const { return FFormCaption; }
  void SetFormCaption(const std::string& v) { FFormCaption = v; }
  int32_t FormWidth() const { return FFormWidth; }
  void SetFormWidth(int32_t v) { FFormWidth = v; }
  int32_t FormHeight() const { return FFormHeight; }
  void SetFormHeight(int32_t v) { FFormHeight = v; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  int32_t FormTop() const { return FFormTop; }
  void SetFormTop(int32_t v) { FFormTop = v; }
  int32_t FormLeft() const { return FFormLeft; }
  void SetFormLeft(int32_t v) { FFormLeft = v; }
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext v) { FHelpContext = v; }
  const std::string& Helpfile() const { return FHelpfile; }
  void SetHelpfile(const std::string& v) { FHelpfile = v; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v) { FBorderStyle = v; }

  // Copies the window properties onto Form, in a fixed order, without checking them.
  void SetFormProperties(TForm* Form) const;

 private:
  std::string FFormCaption;
  int32_t FFormWidth = 500, FFormHeight = 350, FFormLeft = 0, FFormTop = 0;
  TPosition FPosition = poScreenCenter;
  TFormBorderStyle FBorderStyle = bsDialog;
  THelpContext FHelpContext = 0;
  std::string FHelpfile;
};

// The window of the library's own about box.
class TKELAboutDialogsDlgForm : public TForm {
  KEL_CLASS(TKELAboutDialogsDlgForm)
 public:
  using TForm::TForm;
};

// Builds and shows the library's about box; True when it was closed with its button (mrCancel).
bool ShowDialogsAbout();

}  // namespace kel
