#include "tips/KELTTipTrickDlg.h"

#include "core/KELDialogConst.h"
#include "host/base/SysUtils.h"
#include "host/controls/ModalRun.h"

namespace kel {

TTipDialog* TipDialog = nullptr;

namespace {
// Pixels between the tip text and the sides of its panel's inner bevel.
constexpr int kTipTextMargin = 6;
}  // namespace

KEL_DEFINE_CLASS(TKELCheckBoxInfo, TPersistent,
                 Property("Visible", &TKELCheckBoxInfo::Visible, &TKELCheckBoxInfo::SetVisible).Default(true),
                 Property("Enabled", &TKELCheckBoxInfo::Enabled, &TKELCheckBoxInfo::SetEnabled).Default(true),
                 Property("Checked", &TKELCheckBoxInfo::Checked, &TKELCheckBoxInfo::SetChecked).Default(true),
                 Property("Caption", &TKELCheckBoxInfo::Caption, &TKELCheckBoxInfo::SetCaption))

TKELCheckBoxInfo::TKELCheckBoxInfo() : FCaption(LoadResString(SShowTipsAtStartup)) {}

KEL_DEFINE_CLASS(TTipDialog, TForm)

TTipDialog::TTipDialog(TComponent* AOwner) : TForm(AOwner) {}

void TTipDialog::OkClick(TObject*) {
  if (Tricks->FOnOk) Tricks->FOnOk(this);
  Close();
}

void TTipDialog::NextTipClick(TObject*) {
  TKELTipTricks& t = *Tricks;
  Randomize();
  if (t.FOnNext) t.FOnNext(this);
  // The handler may have changed the list: read it afresh.
  const int count = t.FTips->Count();
  if (count == 0) {
    TipLabel->SetCaption(LoadResString(SNoMoreTips));
    return;
  }
  // Never the tip shown last, as long as another one exists; a single tip is shown again,
  // since a pick always ends with a tip on screen.
  int index = 0;
  if (count > 1) {
    do index = Random(count);
    while (index == t.FLastTip);
  }
  t.FLastTip = index;
  TipLabel->SetCaption(t.FTips->Strings(index));
  if (t.FOnNewTip) t.FOnNewTip(this, index);
}

void TTipDialog::Custom1Click(TObject*) {
  if (Tricks->FOnCustom1) Tricks->FOnCustom1(this);
}

void TTipDialog::Custom2Click(TObject*) {
  if (Tricks->FOnCustom2) Tricks->FOnCustom2(this);
}

void TTipDialog::SetupCheckClick(TObject*) {
  // Written back at once, so that the application sees the new state in OnCheckClick.
  Tricks->FSetupCheckbox->SetChecked(SetupCheck->Checked());
  if (Tricks->FOnCheckClick) Tricks->FOnCheckClick(this);
}

using TT = TKELTipTricks;
KEL_DEFINE_CLASS(TKELTipTricks, TKELDialogComponent, Property("SetupCheckbox", &TT::SetupCheckbox, nullptr),
                 Property("Custom1BitBtn", &TT::Custom1BitBtn, nullptr),
                 Property("Custom2BitBtn", &TT::Custom2BitBtn, nullptr),
                 Property("TipGlyph", &TT::TipGlyph, &TT::SetTipGlyph),
                 Property("TipAlign", &TT::TipAlign, &TT::SetTipAlign).Default(taCenter),
                 Property("Color", &TT::Color, &TT::SetColor).Default(clWhite),
                 Property("OkBitBtn", &TT::OkBitBtn, nullptr), Property("NextTipBitBtn", &TT::NextTipBitBtn, nullptr),
                 Property("Tips", &TT::Tips, &TT::SetTips), Property("OnCustom1", &TT::OnCustom1, &TT::SetOnCustom1),
                 Property("OnCustom2", &TT::OnCustom2, &TT::SetOnCustom2), Property("OnOk", &TT::OnOk, &TT::SetOnOk),
                 Property("OnNewTip", &TT::OnNewTip, &TT::SetOnNewTip).Type("TKELOnNewTip").Args({"Sender", "TipNo"}),
                 Property("OnNext", &TT::OnNext, &TT::SetOnNext),
                 Property("OnCheckClick", &TT::OnCheckClick, &TT::SetOnCheckClick),
                 Property("TipDlgCaption", &TT::TipDlgCaption, &TT::SetTipDlgCaption),
                 Property("DidYouKnow", &TT::DidYouKnow, &TT::SetDidYouKnow),
                 Property("Fonts", &TT::Fonts, &TT::SetFonts))

TKELTipTricks::TKELTipTricks(TComponent* AOwner)
    : TKELDialogComponent(AOwner),
      FSetupCheckbox(std::make_unique<TKELCheckBoxInfo>()),
      // Associated with the component, not with a button: changes arrive only through OnChange.
      FCustom1BitBtn(std::make_unique<TKELButtonDetails>(this)),
      FCustom2BitBtn(std::make_unique<TKELButtonDetails>(this)),
      FOkBitBtn(std::make_unique<TKELButtonDetails>(this)),
      FNextTipBitBtn(std::make_unique<TKELButtonDetails>(this)) {
  FCustom1BitBtn->SetOnChange([this](TObject* Sender) { Custom1Change(Sender); });
  FCustom2BitBtn->SetOnChange([this](TObject* Sender) { Custom2Change(Sender); });
  FOkBitBtn->SetOnChange([this](TObject* Sender) { OkChange(Sender); });
  FNextTipBitBtn->SetOnChange([this](TObject* Sender) { NextChange(Sender); });
  FOkBitBtn->SetCaption(LoadResString(SOk));
  FNextTipBitBtn->SetCaption(LoadResString(SNextTip));
  FTips = std::make_unique<TStringList>();
  FDidYouKnow = LoadResString(SDidYouKnow);
  FFonts = std::make_unique<TFont>();
  FFonts->SetSize(8);
  FColor = clWhite;
  FTipAlign = taCenter;
  FTipGlyph = std::make_unique<TBitmap>();
  FLastTip = -1;
}

TKELTipTricks::~TKELTipTricks() {
  FTipGlyph.reset();
  FSetupCheckbox.reset();
  FCustom1BitBtn.reset();
  FCustom2BitBtn.reset();
  FOkBitBtn.reset();
  FNextTipBitBtn.reset();
  FTips.reset();
  FFonts.reset();
}

void TKELTipTricks::CopyButton(TBitBtn* Btn, const TKELButtonDetails& Details) {
  if (!Btn) return;
  Btn->SetCaption(Details.Caption());
  Btn->SetHint(Details.Hint());
  Btn->SetVisible(Details.Visible());
  Btn->SetGlyph(Details.Glyph());
  Btn->SetEnabled(Details.Enabled());
  Btn->SetShowHint(Details.ShowHint());
}

// Only this component's own window follows its descriptions: a window opened by another
// component keeps the buttons that component described.
void TKELTipTricks::Custom1Change(TObject*) {
  if (FDialog) CopyButton(FDialog->Custom1Btn, *FCustom1BitBtn);
}
void TKELTipTricks::Custom2Change(TObject*) {
  if (FDialog) CopyButton(FDialog->Custom2Btn, *FCustom2BitBtn);
}
void TKELTipTricks::OkChange(TObject*) {
  if (FDialog) CopyButton(FDialog->OkBtn, *FOkBitBtn);
}
void TKELTipTricks::NextChange(TObject*) {
  if (FDialog) CopyButton(FDialog->NextTipBtn, *FNextTipBitBtn);
}

void TKELTipTricks::BuildWindow(TTipDialog& D) {
  // The client size is measured inside the frame, so the border style comes first.
  D.SetBorderStyle(bsDialog);
  D.SetLeft(262);
  D.SetTop(185);
  D.SetClientWidth(371);
  D.SetClientHeight(251);
  D.SetCaption(FTipDlgCaption);
  D.SetBorderIcons({biSystemMenu});
  D.SetColor(clBtnFace);
  D.SetPosition(poScreenCenter);

  auto* main = new TPanel(&D);
  Place(main, &D, "MainPanel", 0, 0, 371, 232);
  main->SetAlign(alClient);
  main->SetBevelOuter(bvLowered);
  main->SetTabOrder(0);
  D.MainPanel = main;

  auto* bevel = new TBevel(&D);
  Place(bevel, main, "FrameBevel", 8, 8, 257, 201);
  bevel->SetShape(bsFrame);

  auto* tipPanel = new TPanel(&D);
  Place(tipPanel, main, "TipPanel", 16, 16, 241, 185);
  tipPanel->SetBevelInner(bvLowered);
  tipPanel->SetColor(FColor);
  tipPanel->SetTabOrder(0);
  D.TipPanel = tipPanel;

  auto* tipLabel = new TLabel(&D);
  tipLabel->SetName("TipLabel");
  tipLabel->SetAutoSize(false);  // first, so that the label never sizes itself to its text
  tipLabel->SetParent(tipPanel);
  tipLabel->SetBounds(2, 43, 237, 140);
  tipLabel->SetAlign(alClient);
  tipLabel->SetWordWrap(true);
  tipLabel->SetAlignment(FTipAlign);
  tipLabel->SetTransparent(true);
  tipLabel->SetTextMargin(kTipTextMargin);  // the text keeps clear of the panel's bevels
  D.TipLabel = tipLabel;

  auto* image = new TImage(&D);
  Place(image, tipPanel, "TipImage", 2, 2, 237, 41);
  image->SetAlign(alTop);
  image->Picture()->Assign(FTipGlyph.get());
  image->SetTransparent(true);  // natural size from the top-left corner: neither Center nor Stretch

  auto* heading = new TLabel(&D);
  Place(heading, tipPanel, "DidYouKnowLabel", 56, 18, 96, 14);
  heading->SetAlignment(taCenter);
  heading->SetCaption(FDidYouKnow);
  heading->SetTransparent(true);

  auto button = [&](const char* name, int top, const TKELButtonDetails& details, int tabOrder,
                    void (TTipDialog::*handler)(TObject*)) {
    auto* b = new TBitBtn(&D);
    Place(b, main, name, 272, top, 89, 27);
    CopyButton(b, details);
    b->SetTabOrder(tabOrder);
    b->SetOnClick([&D, handler](TObject* Sender) { (D.*handler)(Sender); });
    return b;
  };
  D.OkBtn = button("OkBtn", 8, *FOkBitBtn, 1, &TTipDialog::OkClick);
  // A hidden or disabled Ok button is passed over when the window shows.
  D.SetActiveControl(D.OkBtn);
  D.NextTipBtn = button("NextTipBtn", 40, *FNextTipBitBtn, 2, &TTipDialog::NextTipClick);
  D.Custom1Btn = button("Custom1Btn", 72, *FCustom1BitBtn, 3, &TTipDialog::Custom1Click);
  D.Custom2Btn = button("Custom2Btn", 104, *FCustom2BitBtn, 4, &TTipDialog::Custom2Click);

  auto* check = new TCheckBox(&D);
  Place(check, main, "SetupCheck", 8, 210, 249, 17);
  check->SetCaption(FSetupCheckbox->Caption());
  check->SetChecked(FSetupCheckbox->Checked());
  check->SetVisible(FSetupCheckbox->Visible());
  check->SetEnabled(FSetupCheckbox->Enabled());
  check->SetTabOrder(5);
  // Attached only now, so that building raises no click.
  check->SetOnClick([&D](TObject* Sender) { D.SetupCheckClick(Sender); });
  D.SetupCheck = check;

  auto* status = new TStatusBar(&D);
  Place(status, &D, "TipStatusBar", 0, 232, 371, 19);
  status->SetParentShowHint(false);
  status->SetShowHint(false);
  status->SetSimplePanel(true);
  D.TipStatusBar = status;
}

bool TKELTipTricks::Execute() {
  if (!FSetupCheckbox->Checked()) return false;
  // Whatever happens from here on, the window goes and the references to it with it. An outer
  // window (a tip dialog opened from an event handler of another) becomes the open one again.
  TModalRun<TTipDialog> run(new TTipDialog(Application));
  TTipDialog* dlg = run.get();
  run.Set(TipDialog, dlg);
  run.Set(FDialog, dlg);
  dlg->Tricks = this;
  BuildWindow(*dlg);
  dlg->SetFont(FFonts.get());
  dlg->NextTipClick(dlg);
  TKELDialogComponent::Execute();  // the sound, just before the window shows
  dlg->ShowModal();
  return true;
}

bool TKELTipTricks::NextTip() {
  if (!TipDialog) return false;
  TipDialog->NextTipClick(TipDialog);
  return true;
}

bool TKELTipTricks::CloseTips() {
  if (!TipDialog) return false;
  TipDialog->SetModalResult(mrOk);
  return true;
}

}  // namespace kel
