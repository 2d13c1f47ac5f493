// The Qt platform: every form becomes a real window of Qt 6 Widgets, used with mouse and
// keyboard; the scripted user acts through real Qt input events. Runs under a display, under
// Xvfb, or on Qt's offscreen platform (chosen automatically when there is no display).
// This header is free of Qt so that the platform selection and tests can include it.
#pragma once
#include <memory>
#include <string>

#include "host/platform/Platform.h"
#include "host/printing/PrintDevices.h"

namespace kel {

std::unique_ptr<Platform> MakeQtPlatform();
// Whether a display is there to show windows on (a Wayland session, or an X server that
// accepts a connection).
bool QtDisplayAvailable();

// What the Qt peer of a control shows, for tests that check the two stay in step.
struct TQtPeerInfo {
  bool Exists = false;
  TRect Bounds;          // a form: its client area on screen; a control: relative to its parent's client area
  std::string Text;      // what the widget shows (title, caption, edit text), as bytes
  std::string Selected;  // the part of an edit's text shown selected
  bool Visible = false, Enabled = false, Focused = false, Checked = false;
};
TQtPeerInfo InspectQtPeer(const TControl& control);
// Moves and resizes a form's window from outside, as a person or the window manager does;
// `client` is the client area on screen.
void PlaceQtWindow(const TForm& form, TRect client);
// Presses Alt+`letter` on the form's window as a person does; returns the caption of the menu
// that opened (closing it again), or empty when none did.
std::string QtMenuOpenedByAlt(const TForm& form, char letter);
// Presses a shortcut ("Ctrl+Shift+B", as a menu item keeps it) on the form's window as a person
// does; true when Qt's shortcut handling took it.
bool QtPressShortcut(const TForm& form, const std::string& keys);

}  // namespace kel
