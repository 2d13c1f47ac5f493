// The text-file viewer: a modal editor window with its own menu bar (new, open, save, print,
// exit, word wrap, font, background), built in code at every Execute. The application chooses
// the commands, may merge a main menu of its own and may name a file to load at start.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/KELDialogClass.h"
#include "host/controls/Menus.h"
#include "host/controls/Panels.h"
#include "host/controls/RichEdit.h"
#include "host/dialogs/DesktopDialogs.h"
#include "host/printing/PrintDialog.h"

namespace kel {

// The window; it exists only during one Execute. Its menu handlers are public so that an
// application (and a test) can run a command the way the menu does.
class TKELTextViewForm : public TForm {
  KEL_CLASS(TKELTextViewForm)
 public:
  explicit TKELTextViewForm(TComponent* AOwner);

  TRichEdit* Editor = nullptr;
  TMainMenu* MainMenu = nullptr;
  TMenuItem* FileMenu = nullptr;
  TMenuItem* EditMenu = nullptr;
  TMenuItem* NewItem = nullptr;
  TMenuItem* OpenItem = nullptr;
  TMenuItem* SaveItem = nullptr;
  TMenuItem* FileDivider1 = nullptr;
  TMenuItem* PrintItem = nullptr;
  TMenuItem* FileDivider2 = nullptr;
  TMenuItem* ExitItem = nullptr;
  TMenuItem* WordwrapItem = nullptr;
  TPrintDialog* PrintDialog = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TMenuItem* FontItem = nullptr;
  TMenuItem* EditDivider = nullptr;
  TFontDialog* FontDialog = nullptr;
  TMenuItem* BackgroundItem = nullptr;
  TColorDialog* ColorDialog = nullptr;
  TStatusBar* StatusBar = nullptr;  // only with AddStatusBar
  TNotifyEvent FOnExit, FOnOpenFile, FOnSaveFile;

  // Builds the editor, the menu bar and the dialogs (the window's fixed layout).
  void Build();
  // Opt-in: a status bar along the bottom (line, column, line-break style, "Modified").
  void AddStatusBar();
  // Opt-in: New, Open, Exit and closing the window ask to save a changed text first, and the
  // caption starts with "*" while the text is changed.
  void SetConfirmDiscard(bool v);
  // Brings the status bar and the caption's mark up to date with the editor.
  void ShowState();
  // Asks to save a changed text (with ConfirmDiscard): True when the command may go on, that is
  // the text is unchanged, or was saved, or may be dropped.
  bool MayDiscard();

  // The commands. A failure (a file that cannot be read or written) leaves by its exception
  // and skips the rest of the command; from the menu, the application's handler shows it.
  void NewClick(TObject* Sender);
  void OpenClick(TObject* Sender);
  void SaveClick(TObject* Sender);
  void PrintClick(TObject* Sender);
  void ExitClick(TObject* Sender);
  void WordwrapClick(TObject* Sender);
  void FontClick(TObject* Sender);
  void BackgroundClick(TObject* Sender);

  // The real name of the file last opened or saved through the menu (empty after New); none
  // before the first of them.
  const std::optional<std::string>& FileName() const { return FFileName; }

 private:
  std::optional<std::string> FFileName;
  bool FConfirmDiscard = false, FDiscardAgreed = false;
  // The caption as the commands and the application set it, and as last shown with its mark.
  std::string FPlainCaption, FShownCaption;
  std::string PlainCaption() const { return Caption() == FShownCaption ? FPlainCaption : Caption(); }
  TMenuItem* AddItem(TMenuItem* parent, const std::string& name, const std::string& caption,
                     void (TKELTextViewForm::*handler)(TObject*));
};

class TKELTextFileView : public TKELDialogComponent {
  KEL_CLASS(TKELTextFileView)
 public:
  explicit TKELTextFileView(TComponent* AOwner);
  ~TKELTextFileView() override;

  const std::string& EditorCaption() const { return FEditorCaption; }
  void SetEditorCaption(const std::string& v) { FEditorCaption = v; }
  TColor EditColor() const { return FEditColor; }
  void SetEditColor(TColor v) { FEditColor = v; }
  TFont* EditFonts() const { return FEditFonts.get(); }
  void SetEditFonts(const TFont* v) { FEditFonts->Assign(v); }
  bool MenuFile() const { return FMenuFile; }
  void SetMenuFile(bool v) { FMenuFile = v; }
  bool MenuOptions() const { return FMenuOptions; }
  void SetMenuOptions(bool v) { FMenuOptions = v; }
  bool MenuNew() const { return FMenuNew; }
  void SetMenuNew(bool v) { FMenuNew = v; }
  bool MenuOpen() const { return FMenuOpen; }
  void SetMenuOpen(bool v) { FMenuOpen = v; }
  bool MenuSave() const { return FMenuSave; }
  void SetMenuSave(bool v) { FMenuSave = v; }
  bool MenuPrint() const { return FMenuPrint; }
  void SetMenuPrint(bool v) { FMenuPrint = v; }
  bool MenuExit() const { return FMenuExit; }
  void SetMenuExit(bool v) { FMenuExit = v; }
  bool MenuWordWrap() const { return FMenuWordWrap; }
  void SetMenuWordWrap(bool v) { FMenuWordWrap = v; }
  bool MenuFont() const { return FMenuFont; }
  void SetMenuFont(bool v) { FMenuFont = v; }
  bool MenuBackground() const { return FMenuBackground; }
  void SetMenuBackground(bool v) { FMenuBackground = v; }
  bool MenuDividers() const { return FMenuDividers; }
  void SetMenuDividers(bool v) { FMenuDividers = v; }
  // Merged into the window's menu bar; referenced, not owned (a private empty one by default).
  TMainMenu* Menus() const { return FMenus; }
  void SetMenus(TMainMenu* v);
  const std::string& OpenFilename() const { return FOpenFilename; }
  void SetOpenFilename(const std::string& v) { FOpenFilename = v; }
  bool OpenFileOnExecute() const { return FOpenFileOnExecute; }
  void SetOpenFileOnExecute(bool v) { FOpenFileOnExecute = v; }
  const TNotifyEvent& OnExecute() const { return FOnExecute; }
  void SetOnExecute(TNotifyEvent e) { FOnExecute = std::move(e); }
  const TNotifyEvent& OnExit() const { return FOnExit; }
  void SetOnExit(TNotifyEvent e) { FOnExit = std::move(e); }
  const TNotifyEvent& OnOpenFile() const { return FOnOpenFile; }
  void SetOnOpenFile(TNotifyEvent e) { FOnOpenFile = std::move(e); }
  const TNotifyEvent& OnSaveFile() const { return FOnSaveFile; }
  void SetOnSaveFile(TNotifyEvent e) { FOnSaveFile = std::move(e); }
  TWindowState Windowstate() const { return FWindowstate; }
  void SetWindowstate(TWindowState v) { FWindowstate = v; }
  TPosition WindowPosition() const { return FWindowPosition; }
  void SetWindowPosition(TPosition v) { FWindowPosition = v; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v) { FBorderIcons = v; }
  int WindowWidth() const { return FWindowWidth; }
  void SetWindowWidth(int v) { FWindowWidth = v; }
  int WindowHeight() const { return FWindowHeight; }
  void SetWindowHeight(int v) { FWindowHeight = v; }
  TIcon* Icon() const { return FIcon.get(); }
  void SetIcon(const TIcon* v) { FIcon->Assign(v); }
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool v) { FReadonly = v; }
  // Opt-in: Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+P run New, Open, Save and Print, each while its item
  // shows in the menu bar. The window answers them; the items themselves keep no shortcut.
  bool FileShortcuts() const { return FFileShortcuts; }
  void SetFileShortcuts(bool v) { FFileShortcuts = v; }
  // Opt-in: a find bar along the bottom of the window (Ctrl+F, F3, Shift+F3, Ctrl+H, Ctrl+G).
  bool FindBar() const { return FFindBar; }
  void SetFindBar(bool v) { FFindBar = v; }
  // Opt-in: a status bar along the bottom of the window: the caret's line and column, the text's
  // line-break style (CR LF, LF or CR) and "Modified" while the text is changed since it was
  // opened, made new or saved.
  bool StatusBar() const { return FStatusBar; }
  void SetStatusBar(bool v) { FStatusBar = v; }
  // Opt-in: New, Open, Exit and closing the window ask first to save a changed text (Yes saves
  // as Save does and goes on only once saved, No drops the changes, Cancel abandons the command),
  // and the caption starts with "*" while the text is changed.
  bool ConfirmDiscard() const { return FConfirmDiscard; }
  void SetConfirmDiscard(bool v) { FConfirmDiscard = v; }

  // Builds and shows the window, frees it and returns True; failures leave by exception. It
  // plays no sound.
  bool Execute() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::string FEditorCaption;
  TColor FEditColor = clWhite;
  std::unique_ptr<TFont> FEditFonts;
  bool FMenuFile = true, FMenuOptions = true, FMenuNew = true, FMenuOpen = true, FMenuSave = true, FMenuPrint = true,
       FMenuExit = true, FMenuWordWrap = true, FMenuFont = true, FMenuBackground = true, FMenuDividers = true;
  std::unique_ptr<TMainMenu> FOwnMenus;
  TMainMenu* FMenus = nullptr;
  std::string FOpenFilename;
  bool FOpenFileOnExecute = false;
  TNotifyEvent FOnExecute, FOnExit, FOnOpenFile, FOnSaveFile;
  TWindowState FWindowstate = wsNormal;
  TPosition FWindowPosition = poScreenCenter;
  TBorderIcons FBorderIcons;
  int FWindowWidth = 400, FWindowHeight = 240;
  std::unique_ptr<TIcon> FIcon;
  bool FReadonly = false, FFileShortcuts = false, FFindBar = false, FStatusBar = false, FConfirmDiscard = false;
};

}  // namespace kel
