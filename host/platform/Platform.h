// The one interface through which the host reaches everything outside the process: metrics,
// peers on screen, input, sound and the desktop. An application installs one at start-up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/base/Types.h"

namespace kel {

class TControl;
class TWinControl;
class TForm;
class TFont;
class TIcon;
class TMenuItem;
class TDesktopDialog;
// Printing (host/printing/PrintDevices.h), which a platform provides.
struct TPrinterInfo;
struct TPrintJobSettings;
class TPrintJob;

// What changed in a control, so that a peer updates only that.
enum class TAspect : uint8_t {
  Bounds,
  Visible,
  Enabled,
  Caption,
  Text,
  Font,
  Color,
  Image,
  State,
  Items,
  Focus,
  Style,
  Hint,
  Cursor,
  Selection
};

// The on-screen counterpart of one control, kept in step with the model.
class TControlPeer {
 public:
  virtual ~TControlPeer() = default;
  virtual void Changed(TAspect aspect) = 0;
};

enum TFormBorderStyle : uint8_t;

// Keys the scripted user (and the platforms) speak of. Letters stand for the key, not the
// character: typed text goes through UserType, a letter key matters with Ctrl or Alt.
// clang-format off
enum class TKey : uint8_t {
  Enter, Escape, Tab, Space, Backspace, Up, Down, Left, Right, Home, End, Delete, F1,
  F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, PageUp, PageDown, Insert,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z
};
// clang-format on
constexpr TKey LetterKey(char lower) { return static_cast<TKey>(static_cast<int>(TKey::A) + (lower - 'a')); }
constexpr bool IsLetterKey(TKey k) { return k >= TKey::A && k <= TKey::Z; }
constexpr bool IsFunctionKey(TKey k) { return k == TKey::F1 || (k >= TKey::F2 && k <= TKey::F12); }

// The modifier keys held with a key.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl };
using TShiftState = TSet<TShiftStateItem>;

// A key with its modifiers, as a window shortcut names it ("Ctrl+Shift+Z").
struct TKeyStroke {
  TKey Key = TKey::Enter;
  TShiftState Shift;
  bool operator==(const TKeyStroke&) const = default;
};

// Thickness of the non-client frame of a window on each side.
struct TFrameInsets {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::string Name() const = 0;

  // Metrics.
  virtual TSize TextExtent(const TFont& font, const std::string& text) = 0;
  virtual TFrameInsets FrameInsets(TFormBorderStyle style, bool hasMenu) = 0;
  virtual TSize ScreenSize() = 0;

  // Peers: called when a form is shown, for the form and each of its controls.
  virtual std::unique_ptr<TControlPeer> CreatePeer(TControl& control) = 0;

  // Waits for a person's input to the modal form and delivers it (called by the modal loop
  // while no script is running).
  virtual void WaitForInput(TForm& modal) = 0;

  // The primitives the scripted user acts through. Headless calls the model directly; a real
  // platform sends real input events to the peers.
  virtual void UserClick(TControl& control) = 0;
  virtual void UserType(TWinControl& control, const std::string& text) = 0;
  virtual void UserKey(TForm& form, TKey key, TShiftState shift) = 0;
  virtual void UserClose(TForm& form) = 0;
  virtual void UserMenu(TForm& form, TMenuItem& item) = 0;
  // Selects the item at `path` in a list or tree control (EScriptError when it has none).
  virtual void UserSelect(TControl& control, const std::string& path) = 0;
  // Lets the platform deliver what the last primitive started (a real event loop runs here).
  virtual void Settle() {}

  // Services.
  virtual void Beep(uint32_t type) = 0;
  virtual void OpenDocument(const std::string& target) = 0;

  // Printing: the printers this machine has (one marked as the default), and a new job on one
  // of them. StartPrintJob raises EInOutError when the printer cannot take a job.
  virtual std::vector<TPrinterInfo> Printers() = 0;
  virtual std::unique_ptr<TPrintJob> StartPrintJob(const TPrintJobSettings& settings) = 0;
  // The desktop's own open, save, font or colour dialog for a person to answer; true when
  // confirmed. A platform without a person there fails with EScriptError.
  virtual bool RunCommonDialog(TDesktopDialog& dialog);
  // Fills `into` with the desktop icon theme's icon `name` (a freedesktop name such as
  // "dialog-error") at `size` pixels square; false when the platform has none to give.
  virtual bool ThemeIcon(const std::string& name, int size, TIcon& into);
  // The clipboard; a platform without a desktop keeps one for the process.
  virtual std::string ClipboardText() { return FClipboard; }
  virtual void SetClipboardText(const std::string& text) { FClipboard = text; }
  // The primary selection (the text last selected, which a middle click pastes); kept for the
  // process where the desktop has none.
  virtual std::string PrimarySelectionText() { return FPrimarySelection; }
  virtual void SetPrimarySelectionText(const std::string& text) { FPrimarySelection = text; }

 private:
  std::string FClipboard, FPrimarySelection;
};

// The installed platform; EInvalidOperation when an application has installed none
// (see platforms/Select.h, which picks one by name).
Platform& CurrentPlatform();
bool PlatformInstalled();
// Replaces the platform; returns the previous one. Only while no form is showing.
std::unique_ptr<Platform> InstallPlatform(std::unique_ptr<Platform> platform);

}  // namespace kel
