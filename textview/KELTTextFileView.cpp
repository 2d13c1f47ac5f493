#include "textview/KELTTextFileView.h"

#include <algorithm>
#include <utility>

#include "core/KELDialogConst.h"
#include "host/base/SysUtils.h"
#include "host/controls/ModalRun.h"
#include "host/dialogs/Dialogs.h"
#include "host/objects/ResStrings.h"
#include "host/printing/Printers.h"
#include "textview/KELFindBar.h"

namespace kel {

KEL_DEFINE_CLASS(TKELTextViewForm, TForm)

TKELTextViewForm::TKELTextViewForm(TComponent* AOwner) : TForm(AOwner) {}

TMenuItem* TKELTextViewForm::AddItem(TMenuItem* parent, const std::string& name, const std::string& caption,
                                     void (TKELTextViewForm::*handler)(TObject*)) {
  auto* item = new TMenuItem(this);
  item->SetName(name);
  item->SetCaption(caption);
  if (handler)
    // A command's failure goes to the application's exception handler and the window stays
    // open, as for any event raised from the modal loop; a script's own failure goes on.
    item->SetOnClick([this, handler](TObject* Sender) {
      try {
        (this->*handler)(Sender);
      } catch (const EScriptError&) {
        throw;
      } catch (const std::exception& e) {
        Application->HandleException(e);
      }
    });
  parent->Add(item);
  return item;
}

void TKELTextViewForm::Build() {
  SetBounds(100, 100, 400, 280);
  SetColor(clBtnFace);
  SetFormStyle(fsNormal);

  Editor = new TRichEdit(this);
  Editor->SetName("Editor");
  Editor->SetParent(this);
  Editor->SetAlign(alClient);
  Editor->SetHideSelection(false);
  Editor->SetHideScrollBars(false);
  Editor->SetPlainText(true);
  Editor->SetScrollBars(ssBoth);
  Editor->SetTabOrder(0);
  Editor->SetWantTabs(true);

  MainMenu = new TMainMenu(this);
  MainMenu->SetName("MainMenu");
  TMenuItem* bar = MainMenu->Items();
  using F = TKELTextViewForm;
  FileMenu = AddItem(bar, "FileMenu", LoadResString(SMenuFile), nullptr);
  FileMenu->SetGroupIndex(1);
  NewItem = AddItem(FileMenu, "NewItem", LoadResString(SMenuNew), &F::NewClick);
  OpenItem = AddItem(FileMenu, "OpenItem", LoadResString(SMenuOpen), &F::OpenClick);
  SaveItem = AddItem(FileMenu, "SaveItem", LoadResString(SMenuSave), &F::SaveClick);
  FileDivider1 = AddItem(FileMenu, "FileDivider1", "-", nullptr);
  PrintItem = AddItem(FileMenu, "PrintItem", LoadResString(SMenuPrint), &F::PrintClick);
  FileDivider2 = AddItem(FileMenu, "FileDivider2", "-", nullptr);
  ExitItem = AddItem(FileMenu, "ExitItem", LoadResString(SMenuExit), &F::ExitClick);
  EditMenu = AddItem(bar, "EditMenu", LoadResString(SMenuEdit), nullptr);
  EditMenu->SetGroupIndex(2);
  WordwrapItem = AddItem(EditMenu, "WordwrapItem", LoadResString(SMenuWordwrap), &F::WordwrapClick);
  EditDivider = AddItem(EditMenu, "EditDivider", "-", nullptr);
  FontItem = AddItem(EditMenu, "FontItem", LoadResString(SMenuFont), &F::FontClick);
  BackgroundItem = AddItem(EditMenu, "BackgroundItem", LoadResString(SMenuBackground), &F::BackgroundClick);
  SetMenu(MainMenu);

  PrintDialog = new TPrintDialog(this);
  PrintDialog->SetName("PrintDialog");
  PrintDialog->SetOptions({poPageNums});

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->SetFilter(LoadResString(SAllFilesFilter));
  OpenDialog->SetTitle(LoadResString(SOpenFileTitle));

  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->SetFilter(LoadResString(SAllFilesFilter));
  SaveDialog->SetOptions({ofPathMustExist});
  SaveDialog->SetTitle(LoadResString(SSaveFileAsTitle));

  FontDialog = new TFontDialog(this);
  FontDialog->SetName("FontDialog");
  FontDialog->SetDevice(fdBoth);
  FontDialog->SetMinFontSize(0);
  FontDialog->SetMaxFontSize(0);

  ColorDialog = new TColorDialog(this);
  ColorDialog->SetName("ColorDialog");
  ColorDialog->SetOptions({cdSolidColor});
}

namespace {

// The line-break style of a text, from its first line break; a text without one shows the break
// that Enter puts in.
std::string BreakStyle(const TTextBuffer& text) {
  if (text.LineCount() > 1) return text.LineBreak() == "\r\n" ? "CR LF" : "LF";
  // Breaks of a lone CR are not lines to the editor: looked for near the start only, so that
  // a long text of one line costs no search of the whole at each keystroke.
  return text.Text(0, std::min<uint64_t>(text.Size(), 65536)).find('\r') != std::string::npos ? "CR" : "LF";
}

}  // namespace

void TKELTextViewForm::AddStatusBar() {
  StatusBar = new TStatusBar(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetSimplePanel(true);
  SetOnInputTaken([this](TObject*) { ShowState(); });
}

void TKELTextViewForm::SetConfirmDiscard(bool v) {
  FConfirmDiscard = v;
  if (!v) return;
  SetOnInputTaken([this](TObject*) { ShowState(); });
  // Closing asks, unless Exit asked already; a failed save keeps the window.
  SetOnCloseQuery([this](TObject*, bool& CanClose) {
    if (std::exchange(FDiscardAgreed, false)) return;
    try {
      CanClose = MayDiscard();
    } catch (const EScriptError&) {
      throw;
    } catch (const std::exception& e) {
      Application->HandleException(e);
      CanClose = false;
    }
  });
}

void TKELTextViewForm::ShowState() {
  const bool modified = Editor->Modified();
  if (FConfirmDiscard) {
    FPlainCaption = PlainCaption();
    FShownCaption = (modified ? "*" : "") + FPlainCaption;
    SetCaption(FShownCaption);
  }
  if (StatusBar) {
    const TTextBuffer& text = Editor->Buffer();
    const uint64_t caret = Editor->CaretPos(), line = text.LineOf(caret), start = text.LineStart(line);
    uint64_t column = 1;
    for (const char c : text.Text(start, caret - start))
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;  // a character, not its tail
    StatusBar->SetSimpleText("Line " + std::to_string(line + 1) + ", Column " + std::to_string(column) + "   " +
                             BreakStyle(text) + (modified ? "   Modified" : ""));
  }
}

bool TKELTextViewForm::MayDiscard() {
  if (!FConfirmDiscard || !Editor->Modified()) return true;
  switch (MessageDlg("The text has changed. Save it first?", mtConfirmation, {mbYes, mbNo, mbCancel}, 0,
                     {{mbYes, "&Save"}, {mbNo, "&Discard"}})) {
    case mrYes:
      SaveClick(this);
      return !Editor->Modified();
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TKELTextViewForm::NewClick(TObject*) {
  if (!MayDiscard()) return;
  if (FConfirmDiscard) SetCaption(PlainCaption());
  Editor->Lines()->Clear();
  SetCaption("");
  FFileName = "";
  ShowState();
}

void TKELTextViewForm::OpenClick(TObject*) {
  if (!MayDiscard()) return;
  if (FConfirmDiscard) SetCaption(PlainCaption());
  if (OpenDialog->Execute()) {
    Editor->Lines()->Clear();
    Editor->Lines()->LoadFromFile(OpenDialog->FileName());
    FFileName = OpenDialog->FileName();
    SetCaption(OpenDialog->FileName());
    if (FOnOpenFile) FOnOpenFile(this);
  }
  SetCaption(UpperCase(Caption()));
  ShowState();
}

void TKELTextViewForm::SaveClick(TObject*) {
  // The caption shows the name in capitals, which on a file system that tells cases apart names
  // another file (or a folder that does not exist): the real name last opened or saved is the
  // one proposed. Before any, the caption is, as the application set it.
  if (FConfirmDiscard) SetCaption(PlainCaption());
  SaveDialog->SetFileName(FFileName ? *FFileName : Caption());
  if (SaveDialog->Execute()) {
    Editor->Lines()->SaveToFile(SaveDialog->FileName());
    Editor->SetModified(false);
    FFileName = SaveDialog->FileName();
    SetCaption(SaveDialog->FileName());
    if (FOnSaveFile) FOnSaveFile(this);
  }
  SetCaption(UpperCase(Caption()));
  ShowState();
}

void TKELTextViewForm::PrintClick(TObject*) {
  if (!PrintDialog->Execute()) return;
  // The whole text, whatever page range was chosen: the text device breaks the pages. A job
  // left open by a failure is aborted when `printer` goes.
  TextFile printer;
  AssignPrn(printer);
  try {
    Rewrite(printer);
    Printer()->Canvas()->Font()->Assign(Editor->Font());
    TEditorLines& lines = *Editor->Lines();
    for (int64_t i = 0, n = lines.Count(); i < n; ++i) Writeln(printer, lines.Strings(i));
    CloseFile(printer);
  } catch (const EPrintCancelled&) {
    // The person pressed Cancel in the progress window: the job is given up, nothing to tell.
  }
}

void TKELTextViewForm::ExitClick(TObject*) {
  if (!MayDiscard()) return;
  FDiscardAgreed = FConfirmDiscard;  // closing asks no more
  if (FOnExit) FOnExit(this);
  Close();
}

void TKELTextViewForm::WordwrapClick(TObject*) {
  const bool wrap = !WordwrapItem->Checked();
  WordwrapItem->SetChecked(wrap);
  Editor->SetWordWrap(wrap);
}

void TKELTextViewForm::FontClick(TObject*) {
  if (FontDialog->Execute()) Editor->SetFont(FontDialog->Font());
}

void TKELTextViewForm::BackgroundClick(TObject*) {
  if (ColorDialog->Execute()) Editor->SetColor(ColorDialog->Color());
}

using TV = TKELTextFileView;
KEL_DEFINE_CLASS(
    TKELTextFileView, TKELDialogComponent, Property("EditorCaption", &TV::EditorCaption, &TV::SetEditorCaption),
    Property("EditColor", &TV::EditColor, &TV::SetEditColor).Default(clWhite),
    Property("EditFonts", &TV::EditFonts, &TV::SetEditFonts),
    Property("FindBar", &TV::FindBar, &TV::SetFindBar).Default(false),
    Property("MenuFile", &TV::MenuFile, &TV::SetMenuFile).Default(true),
    Property("MenuOptions", &TV::MenuOptions, &TV::SetMenuOptions).Default(true),
    Property("MenuNew", &TV::MenuNew, &TV::SetMenuNew).Default(true),
    Property("MenuOpen", &TV::MenuOpen, &TV::SetMenuOpen).Default(true),
    Property("MenuSave", &TV::MenuSave, &TV::SetMenuSave).Default(true),
    Property("MenuPrint", &TV::MenuPrint, &TV::SetMenuPrint).Default(true),
    Property("MenuExit", &TV::MenuExit, &TV::SetMenuExit).Default(true),
    Property("MenuWordWrap", &TV::MenuWordWrap, &TV::SetMenuWordWrap).Default(true),
    Property("MenuFont", &TV::MenuFont, &TV::SetMenuFont).Default(true),
    Property("MenuBackground", &TV::MenuBackground, &TV::SetMenuBackground).Default(true),
    Property("MenuDividers", &TV::MenuDividers, &TV::SetMenuDividers).Default(true),
    Property("Menus", &TV::Menus, &TV::SetMenus), Property("OpenFilename", &TV::OpenFilename, &TV::SetOpenFilename),
    Property("OpenFileOnExecute", &TV::OpenFileOnExecute, &TV::SetOpenFileOnExecute).Default(false),
    Property("OnExecute", &TV::OnExecute, &TV::SetOnExecute), Property("OnExit", &TV::OnExit, &TV::SetOnExit),
    Property("OnOpenFile", &TV::OnOpenFile, &TV::SetOnOpenFile),
    Property("OnSaveFile", &TV::OnSaveFile, &TV::SetOnSaveFile),
    Property("Windowstate", &TV::Windowstate, &TV::SetWindowstate).Default(wsNormal),
    Property("WindowPosition", &TV::WindowPosition, &TV::SetWindowPosition).Default(poScreenCenter),
    Property("BorderIcons", &TV::BorderIcons, &TV::SetBorderIcons).Default(TBorderIcons{}),
    Property("WindowWidth", &TV::WindowWidth, &TV::SetWindowWidth).Default(400),
    Property("WindowHeight", &TV::WindowHeight, &TV::SetWindowHeight).Default(240),
    Property("Icon", &TV::Icon, &TV::SetIcon), Property("Readonly", &TV::Readonly, &TV::SetReadonly).Default(false),
    Property("FileShortcuts", &TV::FileShortcuts, &TV::SetFileShortcuts).Default(false),
    Property("StatusBar", &TV::StatusBar, &TV::SetStatusBar).Default(false),
    Property("ConfirmDiscard", &TV::ConfirmDiscard, &TV::SetConfirmDiscard).Default(false))

// The private menu is the component's own (freed with it), so that creating and freeing
// components does not pile up empty menus in the application.
TKELTextFileView::TKELTextFileView(TComponent* AOwner)
    : TKELDialogComponent(AOwner),
      FEditFonts(std::make_unique<TFont>()),
      FOwnMenus(std::make_unique<TMainMenu>(nullptr)),
      FMenus(FOwnMenus.get()),
      FIcon(std::make_unique<TIcon>()) {}

TKELTextFileView::~TKELTextFileView() {
  if (FMenus && FMenus != FOwnMenus.get()) FMenus->RemoveFreeNotification(this);
}

void TKELTextFileView::SetMenus(TMainMenu* v) {
  if (FMenus && FMenus != FOwnMenus.get()) FMenus->RemoveFreeNotification(this);
  FMenus = v;
  if (FMenus && FMenus != FOwnMenus.get()) FMenus->FreeNotification(this);
}

void TKELTextFileView::Notification(TComponent* AComponent, TOperation Operation) {
  TKELDialogComponent::Notification(AComponent, Operation);
  // A menu the application frees is no longer merged, rather than read after its end.
  if (Operation == opRemove && AComponent == FMenus) FMenus = FOwnMenus.get();
}

bool TKELTextFileView::Execute() {
  TModalRun<TKELTextViewForm> form(new TKELTextViewForm(Application));
  TKELTextViewForm& f = *form;
  f.Build();

  f.FileMenu->SetVisible(FMenuFile);
  f.EditMenu->SetVisible(FMenuOptions);
  f.FileDivider1->SetVisible(FMenuDividers);
  f.FileDivider2->SetVisible(FMenuDividers);
  f.EditDivider->SetVisible(FMenuDividers);
  f.BackgroundItem->SetVisible(FMenuBackground);
  f.FontItem->SetVisible(FMenuFont);
  f.WordwrapItem->SetVisible(FMenuWordWrap);
  f.ExitItem->SetVisible(FMenuExit);
  f.PrintItem->SetVisible(FMenuPrint);
  f.SaveItem->SetVisible(FMenuSave);
  f.OpenItem->SetVisible(FMenuOpen);
  f.NewItem->SetVisible(FMenuNew);

  f.SetIcon(FIcon.get());
  f.Editor->SetReadOnly(FReadonly);
  f.SetCaption(FEditorCaption);
  f.Editor->SetFont(FEditFonts.get());
  f.Editor->SetColor(FEditColor);
  f.Editor->Clear();
  f.MainMenu->Merge(FMenus);
  if (FStatusBar) f.AddStatusBar();
  if (FFindBar) AddFindBar(f, *f.Editor);

  if (FOnExecute) FOnExecute(this);
  f.FOnExit = FOnExit;
  f.SetWidth(FWindowWidth);
  f.SetHeight(FWindowHeight);
  f.FOnSaveFile = FOnSaveFile;
  f.FOnOpenFile = FOnOpenFile;
  f.SetBorderIcons(FBorderIcons);
  f.SetWindowState(FWindowstate);
  f.SetPosition(FWindowPosition);

  if (FOpenFileOnExecute) {
    if (FOpenFilename.empty()) ShowMessage(LoadResString(SNoFileSpecified));
    // A pipe, socket or device exists but cannot be opened as a text: said as such (a folder
    // keeps the message of a missing file).
    else if (const std::string kind = NonFileKind(FOpenFilename); !kind.empty() && !DirectoryExists(FOpenFilename))
      ShowMessage("\"" + EscapedText(FOpenFilename) + "\" is " + kind + ", not a file that can be opened.");
    else if (!FileExists(FOpenFilename))
      ShowMessage(LoadResString(SFileNotFound));
    else
      f.Editor->Lines()->LoadFromFile(FOpenFilename);
  }

  if (FFileShortcuts) {
    // A command runs as its item would, and only while a person could choose that item: a hidden
    // item, or a File menu that a merged menu replaced, takes its key along.
    for (auto [letter, item] : {std::pair{'n', f.NewItem}, {'o', f.OpenItem}, {'s', f.SaveItem}, {'p', f.PrintItem}})
      f.SetShortCut({LetterKey(letter), {ssCtrl}}, [&f, item = item] {  // clang 14 captures no bindings
        const auto bar = f.MainMenu->ShownItems();
        if (item->Visible() && item->Enabled() && f.FileMenu->Visible() &&
            std::find(bar.begin(), bar.end(), f.FileMenu) != bar.end())
          item->Click();
      });
  }

  f.SetConfirmDiscard(FConfirmDiscard);
  f.ShowState();
  f.ShowModal();
  return true;
}

}  // namespace kel
