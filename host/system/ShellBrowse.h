// The shell's folder browser and its item-identifier lists. SHBrowseForFolderA shows a form of
// ours (ScriptRole "browse") with the instruction text, a status line, the folder tree over the
// real file system (ShellFolders.h), OK and Cancel; the caller follows it through the callback
// and steers it with SendMessageA. Every call is recorded like those of SysCalls.h.
//
// The callback hears, in this order: BFFM_INITIALIZED once the window is up, then one
// BFFM_SELCHANGED for the selection it opens with (unless the callback already moved the
// selection while initialising, which has sent its own), then one for every later change.
#pragma once
#include <cstdint>
#include <string>

#include "host/system/WinApi.h"

namespace kel {

// An item-identifier list: names one item of the namespace. Lists handed out by the calls below
// belong to the caller, who releases them with CoTaskMemFree.
struct ITEMIDLIST;
using PItemIDList = ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr size_t MAX_PATH = 260;

constexpr int CSIDL_DESKTOP = 0x00, CSIDL_PROGRAMS = 0x02, CSIDL_CONTROLS = 0x03, CSIDL_PRINTERS = 0x04,
              CSIDL_PERSONAL = 0x05, CSIDL_FAVORITES = 0x06, CSIDL_STARTUP = 0x07, CSIDL_RECENT = 0x08,
              CSIDL_SENDTO = 0x09, CSIDL_BITBUCKET = 0x0A, CSIDL_STARTMENU = 0x0B, CSIDL_DESKTOPDIRECTORY = 0x10,
              CSIDL_DRIVES = 0x11, CSIDL_NETWORK = 0x12, CSIDL_NETHOOD = 0x13, CSIDL_FONTS = 0x14,
              CSIDL_TEMPLATES = 0x15;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001, BIF_DONTGOBELOWDOMAIN = 0x0002, BIF_STATUSTEXT = 0x0004,
               BIF_RETURNFSANCESTORS = 0x0008, BIF_BROWSEFORCOMPUTER = 0x1000, BIF_BROWSEFORPRINTER = 0x2000;

// Notices to the callback.
constexpr UINT BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2;
// Messages the browse window accepts.
constexpr UINT BFFM_SETSTATUSTEXTA = 0x464, BFFM_ENABLEOK = 0x465, BFFM_SETSELECTIONA = 0x466;

// Called with the browse window, the notice, its parameter (the new item's list for
// BFFM_SELCHANGED, owned by the window) and the caller's lParam.
using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOA {
  HWND hwndOwner = 0;
  LPCITEMIDLIST pidlRoot = nullptr;  // null: the whole namespace from the desktop down
  char* pszDisplayName = nullptr;    // at least MAX_PATH bytes; gets the chosen item's name
  const char* lpszTitle = nullptr;   // the instruction text above the tree
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;
  int iImage = 0;  // gets the chosen item's image index
};

// Runs the browse dialog modally. The chosen item's list after OK, null after Cancel.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* lpbi);
// Writes the item's path (NUL-terminated) into pszPath, which holds MAX_PATH + 1 bytes.
// Non-zero when the item has a path that fits; otherwise pszPath gets an empty string.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* pszPath);
// The list of a special folder (see docs/folder-browser.md); *ppidl is null when it fails.
HRESULT SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl);
// Releases a list handed out above; null and unknown pointers are ignored.
void CoTaskMemFree(void* pv);

// For tests and tools: the item id a list names ("" for null), and how many lists are out.
std::string ItemIDListId(LPCITEMIDLIST pidl);
size_t LiveItemIDLists();
// A new list for an item id (the caller releases it).
LPITEMIDLIST MakeItemIDList(const std::string& id);

}  // namespace kel
