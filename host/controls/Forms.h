// Forms and the application object: modal windows, their placement, keyboard handling and the
// modal loop that the scripted user drives.
#pragma once
#include <memory>
#include <vector>

#include "host/controls/Controls.h"
#include "host/controls/InputSource.h"

namespace kel {

class TMainMenu;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
KEL_ENUM(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin");

enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
KEL_ENUM(TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
         "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter");

enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
KEL_ENUM(TBorderIcon, "biSystemMenu", "biMinimize", "biMaximize", "biHelp");
using TBorderIcons = TSet<TBorderIcon>;

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
KEL_ENUM(TWindowState, "wsNormal", "wsMinimized", "wsMaximized");

enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
KEL_ENUM(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop");

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Implemented by buttons that can be a form's default or cancel button.
class IDialogButton {
 public:
  virtual ~IDialogButton() = default;
  virtual bool IsDefault() const = 0;
  virtual bool IsCancel() const = 0;
};

class TForm : public TWinControl {
  KEL_CLASS(TForm)
 public:
  // An empty form, built in code (there are no stored layouts).
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v) { Update(FBorderIcons, v, TAspect::Style); }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState v) { Update(FWindowState, v, TAspect::Style); }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v) { FFormStyle = v; }
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext v) { FHelpContext = v; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool v) { FKeyPreview = v; }
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* v);
  TIcon* Icon() const { return FIcon.get(); }
  void SetIcon(const TIcon* v) { FIcon->Assign(v); }

  // Outer size minus the frame (and menu bar) of the current border style.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  TFrameInsets Frame() const;

  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* v);
  // The enabled, visible button marked Default (or Cancel), if any.
  TControl* DefaultButton() const;
  // The controls Tab visits, in order: those that can take the focus, a radio group once.
  std::vector<TWinControl*> TabStops() const;
  TControl* CancelButton() const;

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  // Shows the form and runs the modal loop until ModalResult is non-zero; returns it.
  virtual TModalResult ShowModal();
  void Show();
  void Hide();
  // A modal form ends its loop with mrCancel; another form hides (OnCloseQuery/OnClose first).
  void Close();
  bool IsShown() const { return FShown; }
  bool IsModal() const { return FModal; }

  // What a person does, in the model's terms: the platforms and the scripted user call these.
  // A key pressed in the window: the focused control takes it first (an edit's Ctrl+A), then a
  // shortcut of the window, then the window's own keys (Enter, Escape, Tab, Alt+F4...). False
  // when nothing took a key with Ctrl or Alt (a platform's own widget may then act on it).
  bool KeyDown(TKey key, TShiftState shift = {});
  // Keys the window itself answers, whatever control has the focus (Ctrl+F for a find bar),
  // without an item in its menu bar. An empty handler removes the shortcut.
  void SetShortCut(TKeyStroke stroke, std::function<void()> handler);
  bool HasShortCut(TKeyStroke stroke) const;
  void CloseBoxClicked();  // the title bar's close button
  bool HasCloseBox() const;

  // What the scripted user calls this kind of window ("message", "input", ... or empty).
  virtual std::string ScriptRole() const { return {}; }

  const TNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(TNotifyEvent e) { FOnShow = std::move(e); }
  const TNotifyEvent& OnHide() const { return FOnHide; }
  void SetOnHide(TNotifyEvent e) { FOnHide = std::move(e); }
  const TCloseEvent& OnClose() const { return FOnClose; }
  void SetOnClose(TCloseEvent e) { FOnClose = std::move(e); }
  const TCloseQueryEvent& OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(TCloseQueryEvent e) { FOnCloseQuery = std::move(e); }
  // Told after each input the modal loop took (a key, a click, a script step), so that a window
  // can show what it did, wherever it came from.
  const TNotifyEvent& OnInputTaken() const { return FOnInputTaken; }
  void SetOnInputTaken(TNotifyEvent e) { FOnInputTaken = std::move(e); }

  void ControlRemoved(TControl* control);  // a child is going: forget it as the focus

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void PlaceOnScreen();
  bool CloseQuery();
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  THelpContext FHelpContext = 0;
  bool FKeyPreview = false;
  TMainMenu* FMenu = nullptr;
  std::unique_ptr<TIcon> FIcon;
  TWinControl* FActiveControl = nullptr;
  TModalResult FModalResult = mrNone;
  bool FShown = false, FModal = false;
  TNotifyEvent FOnShow, FOnHide, FOnInputTaken;
  TCloseEvent FOnClose;
  TCloseQueryEvent FOnCloseQuery;
  std::vector<std::pair<TKeyStroke, std::function<void()>>> FShortCuts;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
  KEL_CLASS(TApplication)
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& v) { FTitle = v; }
  const std::string& ExeName() const { return FExeName; }
  TIcon* Icon() const { return FIcon.get(); }
  // A stand-in for the window handle of the application; non-zero.
  uintptr_t Handle() const { return 1; }

  // Shows an exception's message (OnException, when assigned, decides instead).
  void HandleException(const std::exception& E);
  const TExceptionEvent& OnException() const { return FOnException; }
  void SetOnException(TExceptionEvent e) { FOnException = std::move(e); }

  // The modal forms, innermost last.
  const std::vector<TForm*>& ModalForms() const { return FModal; }
  TForm* ActiveModalForm() const { return FModal.empty() ? nullptr : FModal.back(); }
  void BeginModal(TForm* form) { FModal.push_back(form); }
  void EndModal(TForm* form);
  // One wait of a modal loop: the next input from the installed input source, or else from a
  // person at the platform.
  void WaitForInput(TForm& modal);

  // A stand-in for the person (the scripted user); nullptr when the platform's input counts.
  TInputSource* InputSource() const { return FInput; }
  void SetInputSource(TInputSource* s) { FInput = s; }

 private:
  std::string FTitle, FExeName;
  std::unique_ptr<TIcon> FIcon;
  TExceptionEvent FOnException;
  std::vector<TForm*> FModal;
  TInputSource* FInput = nullptr;
};

extern TApplication* Application;

// How HandleException shows a message when OnException is not assigned. The dialogs install a
// message box (host/dialogs/Dialogs.cpp); without one the message goes to standard error.
using TExceptionDisplay = void (*)(const std::string& message);
void SetExceptionDisplay(TExceptionDisplay display);

class TScreen {
 public:
  int Width() const;
  int Height() const;
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v) { FCursor = v; }

 private:
  TCursor FCursor = crDefault;
};

extern TScreen* Screen;

// Draws the default application icon (32 x 32) into `icon`.
void MakeDefaultIcon(TIcon& icon);
// The desktop icon theme's icon `name` at `size` pixels, as the platform gives it; the generic
// program icon when it gives none. Either way the icon remembers the name.
void LoadThemeIcon(TIcon& icon, const std::string& name, int size = 32);
// The application's icon, or the theme's icon `name` while the application kept the generic one.
void LoadApplicationIcon(TPicture& picture, const std::string& name);

}  // namespace kel
