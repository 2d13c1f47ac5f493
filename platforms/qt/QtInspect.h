// What the Qt peers of trees and other controls show, for tests that check them against the
// model. Free of Qt, like QtPlatform.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kel {

class TControl;

struct TQtTreeInfo {
  bool Exists = false;
  std::string Selected;             // text path of the row Qt shows selected; empty for none
  bool SelectedInView = false;      // that row lies inside the visible part of the tree
  std::vector<std::string> Rows;    // text paths of the rows a person can scroll to, top to bottom
  std::vector<std::string> Greyed;  // rows drawn as unreadable
};
TQtTreeInfo InspectQtTree(const TControl& tree);

// The pixels a control's widget draws, as colours in the model's 0x00BBGGRR form (ColorToRGB);
// empty when the control has no Qt peer.
struct TQtPixels {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Colors;
  uint32_t At(int x, int y) const {
    return Colors.at(static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x));
  }
};
TQtPixels GrabQtPeer(const TControl& control);

// Sends a person's clicks to a control's widget at (x, y) in its own pixels, as the mouse makes
// them: `clicks` left clicks in quick succession (2: a double-click, 3: a triple-click), or one
// middle click when `middle`. False when the control has no Qt peer.
bool ClickQtPeer(const TControl& control, int x, int y, int clicks, bool middle = false);

}  // namespace kel
