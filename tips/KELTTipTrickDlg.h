// The tip-of-the-day dialog: a fixed window that shows one tip of a list at random, walks to
// other tips on request, offers two application-defined buttons and a "show at start-up" box
// whose state is written back at once.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/KELButtonDetails.h"
#include "core/KELDialogClass.h"
#include "host/controls/Buttons.h"
#include "host/controls/ExtCtrls.h"
#include "host/controls/Panels.h"
#include "host/controls/StdCtrls.h"
#include "host/objects/Strings.h"

namespace kel {

// The start-up check box of the tip window.
class TKELCheckBoxInfo : public TPersistent {
  KEL_CLASS(TKELCheckBoxInfo)
 public:
  TKELCheckBoxInfo();
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  // Tips wanted at start-up; Execute shows nothing while False.
  bool Checked() const { return FChecked; }
  void SetChecked(bool v) { FChecked = v; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v) { FCaption = v; }

 private:
  bool FVisible = true, FEnabled = true, FChecked = true;
  std::string FCaption;
};

// TipNo is the index into Tips of the tip just shown.
using TKELOnNewTip = std::function<void(TObject* Sender, int TipNo)>;

class TKELTipTricks;

// The tip window; it exists only during one Execute.
class TTipDialog : public TForm {
  KEL_CLASS(TTipDialog)
 public:
  explicit TTipDialog(TComponent* AOwner);

  TPanel* MainPanel = nullptr;
  TPanel* TipPanel = nullptr;
  TBitBtn* OkBtn = nullptr;
  TBitBtn* NextTipBtn = nullptr;
  TBitBtn* Custom1Btn = nullptr;
  TBitBtn* Custom2Btn = nullptr;
  TCheckBox* SetupCheck = nullptr;
  TLabel* TipLabel = nullptr;
  TStatusBar* TipStatusBar = nullptr;
  TKELTipTricks* Tricks = nullptr;

  void OkClick(TObject* Sender);
  // Picks and shows a tip: OnNext, then the pick, then OnNewTip.
  void NextTipClick(TObject* Sender);
  void Custom1Click(TObject* Sender);
  void Custom2Click(TObject* Sender);
  void SetupCheckClick(TObject* Sender);
};

// The tip window that is open, shared by every TKELTipTricks of the process; nil when none is.
extern TTipDialog* TipDialog;

class TKELTipTricks : public TKELDialogComponent {
  KEL_CLASS(TKELTipTricks)
 public:
  explicit TKELTipTricks(TComponent* AOwner);
  ~TKELTipTricks() override;

  TKELCheckBoxInfo* SetupCheckbox() const { return FSetupCheckbox.get(); }
  TKELButtonDetails* Custom1BitBtn() const { return FCustom1BitBtn.get(); }
  TKELButtonDetails* Custom2BitBtn() const { return FCustom2BitBtn.get(); }
  TBitmap* TipGlyph() const { return FTipGlyph.get(); }
  void SetTipGlyph(const TBitmap* v) { FTipGlyph->Assign(v); }
  TAlignment TipAlign() const { return FTipAlign; }
  void SetTipAlign(TAlignment v) { FTipAlign = v; }
  void SetAlignment(TAlignment v) { SetTipAlign(v); }
  // The tip panel's background; like every property but the four buttons, read when the
  // window is built, never pushed into an open one.
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TKELButtonDetails* OkBitBtn() const { return FOkBitBtn.get(); }
  TKELButtonDetails* NextTipBitBtn() const { return FNextTipBitBtn.get(); }
  TStrings* Tips() const { return FTips.get(); }
  void SetTips(const TStrings* v) { FTips->Assign(v); }
  const TNotifyEvent& OnCustom1() const { return FOnCustom1; }
  void SetOnCustom1(TNotifyEvent e) { FOnCustom1 = std::move(e); }
  const TNotifyEvent& OnCustom2() const { return FOnCustom2; }
  void SetOnCustom2(TNotifyEvent e) { FOnCustom2 = std::move(e); }
  const TNotifyEvent& OnOk() const { return FOnOk; }
  void SetOnOk(TNotifyEvent e) { FOnOk = std::move(e); }
  const TKELOnNewTip& OnNewTip() const { return FOnNewTip; }
  void SetOnNewTip(TKELOnNewTip e) { FOnNewTip = std::move(e); }
  const TNotifyEvent& OnNext() const { return FOnNext; }
  void SetOnNext(TNotifyEvent e) { FOnNext = std::move(e); }
  const TNotifyEvent& OnCheckClick() const { return FOnCheckClick; }
  void SetOnCheckClick(TNotifyEvent e) { FOnCheckClick = std::move(e); }
  const std::string& TipDlgCaption() const { return FTipDlgCaption; }
  void SetTipDlgCaption(const std::string& v) { FTipDlgCaption = v; }
  const std::string& DidYouKnow() const { return FDidYouKnow; }
  void SetDidYouKnow(const std::string& v) { FDidYouKnow = v; }
  TFont* Fonts() const { return FFonts.get(); }
  void SetFonts(const TFont* v) { FFonts->Assign(v); }
  void SetFont(const TFont* v) { SetFonts(v); }

  // False (nothing shown, no event, no sound) while SetupCheckbox.Checked is False; True once
  // the window has been shown and closed, however it was closed.
  bool Execute() override;
  // Picks the next tip in the open tip window; False when none is open.
  bool NextTip();
  // Ends the open tip window (without OnOk); False when none is open.
  bool CloseTips();

  // The OnChange handlers of the four button descriptions: they copy the description onto the
  // matching button of this component's open window.
  void Custom1Change(TObject* Sender);
  void Custom2Change(TObject* Sender);
  void OkChange(TObject* Sender);
  void NextChange(TObject* Sender);

  // Index of the last tip shown by this component, -1 before the first.
  int LastTip() const { return FLastTip; }

 private:
  friend class TTipDialog;
  void BuildWindow(TTipDialog& Dlg);
  void CopyButton(TBitBtn* Btn, const TKELButtonDetails& Details);

  std::unique_ptr<TKELCheckBoxInfo> FSetupCheckbox;
  std::unique_ptr<TKELButtonDetails> FCustom1BitBtn, FCustom2BitBtn, FOkBitBtn, FNextTipBitBtn;
  std::unique_ptr<TBitmap> FTipGlyph;
  TAlignment FTipAlign = taCenter;
  TColor FColor = clWhite;
  std::unique_ptr<TStrings> FTips;
  TNotifyEvent FOnCustom1, FOnCustom2, FOnOk, FOnNext, FOnCheckClick;
  TKELOnNewTip FOnNewTip;
  std::string FTipDlgCaption, FDidYouKnow;
  std::unique_ptr<TFont> FFonts;
  int32_t FLastTip = -1;
  // The window this component has open (its innermost one), for the live button updates.
  TTipDialog* FDialog = nullptr;
};

}  // namespace kel
