// Asks the user for a folder through the desktop's folder browser, keeping ReturnPath, the status
// line and the OK button in step with the selection through the browse callback.
#pragma once
#include "core/KELDialogClass.h"
#include "host/system/ShellBrowse.h"

namespace kel {

enum TKELBrowseRoots : uint8_t {
  csidlDesktop,
  csidlDesktopExpanded,
  csidlPrograms,
  csidlControlPanel,
  csidlPrinters,
  csidlPersonal,
  csidlFavorites,
  csidlStartup,
  csidlRecent,
  csidlSendto,
  csidlRecycleBin,
  csidlStartMenu,
  csidlDesktopDirectory,
  csidlMyComputer,
  csidlNetwork,
  csidlNetworkNeighborhood,
  csidlFonts,
  csidlTemplates
};
KEL_ENUM(TKELBrowseRoots, "csidlDesktop", "csidlDesktopExpanded", "csidlPrograms", "csidlControlPanel", "csidlPrinters",
         "csidlPersonal", "csidlFavorites", "csidlStartup", "csidlRecent", "csidlSendto", "csidlRecycleBin",
         "csidlStartMenu", "csidlDesktopDirectory", "csidlMyComputer", "csidlNetwork", "csidlNetworkNeighborhood",
         "csidlFonts", "csidlTemplates");

enum TKELBrowseInfoFlags : uint8_t {
  bifFileSystemDirsOnly,
  bifDontGoBelowDomain,
  bifStatusText,
  bifFileSystemAncestors,
  bifBrowseForComputer,
  bifBrowseForPrinter
};
KEL_ENUM(TKELBrowseInfoFlags, "bifFileSystemDirsOnly", "bifDontGoBelowDomain", "bifStatusText",
         "bifFileSystemAncestors", "bifBrowseForComputer", "bifBrowseForPrinter");
using TKELBrowseInfoFlagSet = TSet<TKELBrowseInfoFlags>;

using TKELPathChange = std::function<void(TObject* Sender, const std::string& NewPath)>;
using TKELCheckPath = std::function<void(TObject* Sender, const std::string& NewPath, bool& ValidPath)>;

// The shell's folder number for a root; -1 for csidlDesktopExpanded (no root) and unknown ordinals.
int BrowseRootFolder(TKELBrowseRoots root);
// The shell's browse flags for a set of options.
UINT BrowseInfoFlags(TKELBrowseInfoFlagSet options);
// The path as the status line shows it. Longer than 35 characters and of three or more parts, it
// becomes the first part, "..." and as many of the last parts as fit, but always keeps the last.
std::string ShortenBrowsePath(const std::string& path, char delimiter = '/');

class TKELFolderBrowser : public TKELDialogComponent {
  KEL_CLASS(TKELFolderBrowser)
 public:
  explicit TKELFolderBrowser(TComponent* AOwner);

  const std::string& ReturnPath() const { return FReturnPath; }
  void SetReturnPath(const std::string& v) { FReturnPath = v; }
  const std::string& Caption() const { return FCaption; }
  // Also the status line of an open dialog.
  void SetCaption(const std::string& Value);
  TKELBrowseInfoFlagSet Options() const { return FOptions; }
  void SetOptions(TKELBrowseInfoFlagSet v) { FOptions = v; }
  bool ShowPath() const { return FShowPath; }
  void SetShowPath(bool v) { FShowPath = v; }
  TKELBrowseRoots BrowseRoot() const { return FBrowseRoot; }
  void SetBrowseRoot(TKELBrowseRoots v) { FBrowseRoot = v; }
  const TNotifyEvent& BeforeBrowse() const { return FBeforeBrowse; }
  void SetBeforeBrowse(TNotifyEvent e) { FBeforeBrowse = std::move(e); }
  const TNotifyEvent& AfterBrowse() const { return FAfterBrowse; }
  void SetAfterBrowse(TNotifyEvent e) { FAfterBrowse = std::move(e); }
  const TKELCheckPath& IsValidPath() const { return FIsValidPath; }
  void SetIsValidPath(TKELCheckPath e) { FIsValidPath = std::move(e); }
  const TKELPathChange& OnPathChanged() const { return FOnPathChanged; }
  void SetOnPathChanged(TKELPathChange e) { FOnPathChanged = std::move(e); }
  const TNotifyEvent& OnCancel() const { return FOnCancel; }
  void SetOnCancel(TNotifyEvent e) { FOnCancel = std::move(e); }

  // Run-time values. DialogHandle keeps the last dialog's handle after it has closed.
  HWND DialogHandle() const { return FDialogHandle; }
  // An explicit owner window for the dialog, used when it names an existing window.
  HWND ParentHandle() const { return FParentHandle; }
  void SetParentHandle(HWND v) { FParentHandle = v; }
  // The chosen item's display name, and its icon's index, after OK.
  std::string DisplayName() const { return FDisplayName.c_str(); }
  int ImageIndex() const { return FImageIndex; }
  // True while a dialog of this component is open.
  bool IsOpen() const { return FOpen; }

  // Shows the dialog; True when the user chose an item with OK.
  bool Execute() override;

  // Operations on an open browse window; each sends one message and ignores its result.
  static void SetCaptionVal(HWND Wnd, const std::string& Value);
  static void SetSelectionPIDL(HWND Wnd, LPCITEMIDLIST PIDL);
  static void SetSelectionPath(HWND Wnd, const std::string& Path);
  static void EnableOK(HWND Wnd, bool Value);

 private:
  bool Browse();
  static int BrowseCallback(HWND Wnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
  void Initialized(HWND Wnd);
  void SelectionChanged(HWND Wnd, LPCITEMIDLIST pidl);
  void CentreWindow(HWND Wnd);

  std::string FReturnPath, FCaption;
  TKELBrowseInfoFlagSet FOptions{bifFileSystemDirsOnly, bifStatusText};
  bool FShowPath = true;
  TKELBrowseRoots FBrowseRoot = csidlDesktopExpanded;
  TNotifyEvent FBeforeBrowse, FAfterBrowse, FOnCancel;
  TKELCheckPath FIsValidPath;
  TKELPathChange FOnPathChanged;
  HWND FDialogHandle = 0, FParentHandle = 0;
  std::string FDisplayName;  // a MAX_PATH buffer the shell writes the name into
  int FImageIndex = 0;
  bool FOpen = false;
};

}  // namespace kel
