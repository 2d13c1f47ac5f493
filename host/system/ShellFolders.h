// The desktop's folder namespace on this system, and the folder tree that browses it.
//
// An item is named by an id: a folder of the file system by its absolute path, a place with no
// path here by "::" and a word ("::desktop", "::computer", "::network", "::controls",
// "::printers", "::bitbucket", "::recent", "::sendto"). The desktop is the top of the namespace;
// its path is the user's desktop folder. See docs/folder-browser.md for the special folders.
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/controls/ComCtrls.h"

namespace kel {

// Icons of the namespace's items (the image index the browse dialog reports).
enum TShellImage : int {
  siFolder = 1,
  siFolderUnreadable = 2,
  siFolderLoop = 3,
  siDesktop = 4,
  siHome = 5,
  siComputer = 6,
  siFileSystem = 7,
  siNetwork = 8,
  siRecycleBin = 9,
  siControlPanel = 10,
  siPrinters = 11,
  siRecent = 12,
  siSendTo = 13
};

// The user's home folder: $HOME, else the password database, else "/".
std::string HomeFolder();
// A folder of ~/.config/user-dirs.dirs (or XDG_<name>_DIR): "DESKTOP", "DOCUMENTS", "TEMPLATES",
// ...; the home folder when it is not set or is not an existing folder.
std::string UserDir(const std::string& name);
// The id of a special folder (the shell's folder numbers); false when it has none here.
bool SpecialFolderId(int csidl, std::string& id);
// The file-system path of an item; empty for the places without one.
std::string ItemPath(const std::string& id);
std::string ItemDisplayName(const std::string& id);
int ItemImageIndex(const std::string& id);
// True when `path` is `folder` or lies below it (whole components only).
bool PathIsUnder(const std::string& path, const std::string& folder);

// Folder names of one folder, read in batches straight from the directory: the entry type the
// directory gives decides, and only links and entries of unknown type are looked at further.
class TFolderReader {
 public:
  TFolderReader(const std::string& path, bool showHidden);
  ~TFolderReader();
  TFolderReader(const TFolderReader&) = delete;
  TFolderReader& operator=(const TFolderReader&) = delete;
  // 0, or the errno of opening the folder.
  int Error() const { return FError; }
  // Appends up to `max` further folder names (unsorted); False once the folder is exhausted.
  bool Read(std::vector<std::string>& names, size_t max);

 private:
  DIR* FDir = nullptr;
  int FError = 0;
  bool FShowHidden;
};

// Every folder name in `path`, sorted; `error` gets the errno when the folder cannot be read.
std::vector<std::string> ListFolders(const std::string& path, bool showHidden, int* error = nullptr);
// The order the tree shows: ASCII letters without regard to case, then byte by byte.
bool FolderNameLess(const std::string& a, const std::string& b);
void SortFolderNames(std::vector<std::string>& names);

class TFolderNode : public TTreeNode {
  KEL_CLASS(TFolderNode)
 public:
  std::string Id;
  std::string Path;         // the folder whose subfolders are listed under this node; may be empty
  bool Listed = false;      // the folder has been read
  bool Unreadable = false;  // reading it failed (no permission, gone)
  bool Loop = false;        // it is one of its own parents again (a link loop)
  dev_t Device = 0;
  ino_t Inode = 0;
};

class TFolderTreeView : public TTreeView {
  KEL_CLASS(TFolderTreeView)
 public:
  explicit TFolderTreeView(TComponent* AOwner);
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool v) { FShowHidden = v; }
  // Builds the tree below the item `id` (the desktop for an empty id) and expands its top.
  void SetRoot(const std::string& id);
  TFolderNode* RootNode() const;
  // An absolute path, an item id ("::controls"), or texts from the top joined by '/'.
  TTreeNode* FindItem(const std::string& path) override;
  TTreeNode* FindMade(const std::string& path, TTreeNode*& Next) const override;

 protected:
  void Expanding(TTreeNode* Node, bool& AllowExpansion) override;

 private:
  TFolderNode* AddItem(TTreeNode* parent, const std::string& id, const std::string& text, size_t index = SIZE_MAX);
  TFolderNode* FindPath(const std::string& path);
  // The node made so far whose id is `path`, else the deepest one whose folder holds it.
  TFolderNode* NearestMade(const std::string& path) const;
  // The node made so far with this id.
  TTreeNode* FindMadeId(const std::string& id) const;
  bool FShowHidden = false;
};

// Whether the folder tree of the browse dialog shows hidden folders (names starting with '.');
// a desktop-wide preference, off by default.
bool ShowHiddenFolders();
void SetShowHiddenFolders(bool v);

}  // namespace kel
