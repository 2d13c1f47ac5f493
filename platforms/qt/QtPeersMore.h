// What the Qt peers of the container and tree controls show, for tests that check them against
// the model. Free of Qt, like QtPlatform.h.
#pragma once
#include <string>
#include <vector>

namespace kel {

class TControl;

struct TQtTreeInfo {
  bool Exists = false;
  std::string Selected;            // text path of the row Qt shows selected; empty for none
  bool SelectedInView = false;     // that row lies inside the visible part of the tree
  std::vector<std::string> Rows;   // text paths of the rows a person can scroll to, top to bottom
  std::vector<std::string> Greyed; // rows drawn as unreadable
};
TQtTreeInfo InspectQtTree(const TControl& tree);

}  // namespace kel
