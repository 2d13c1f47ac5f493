/*
 * Gives windowed controls numeric handles and answers the window, metric and file-attribute calls
 * through them. A single process-wide table maps each handle to its control and user-data slot,
 * and each control back to its handle. Handles are made on first request by WindowHandle, and a
 * control's destruction removes both entries through the table's Notification. Each call records
 * its name and arguments with RecordSysCall before it looks anything up. So even a call on a dead
 * or unknown handle leaves a record.
 */
#include "host/system/WinApi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "host/base/Assert.h"
#include "host/controls/Forms.h"

namespace kel {

namespace {

// One handle's entry: the control it names and the value stored under GWL_USERDATA, which starts
// at 0.
struct TWindowEntry {
  TWinControl* Control = nullptr;
  LONG_PTR UserData = 0;
};

// Hears of every registered control's destruction, so the table never names a dead window.
class THandleTable : public TComponent {
 public:
  THandleTable() : TComponent(nullptr) {}
  std::map<HWND, TWindowEntry> Windows;
  std::map<const TComponent*, HWND> Handles;
  // Next handle to give out; it only ever increases, so handles start at 0x100 and are never
  // reused.
  HWND Next = 0x100;

 protected:
  // Runs for each control registered through FreeNotification; on opRemove it drops the control's
  // handle from both maps so they stay the same size.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Keyed by the component: by now the control is only a TComponent, past its own destructors.
    if (auto it = Handles.find(AComponent); it != Handles.end()) {
      Windows.erase(it->second);
      Handles.erase(it);
    }
  }
};

THandleTable& Table() {
  // Allocated once on the heap and never deleted, so the table is still there while controls are
  // destroyed at the end of the process.
  static THandleTable* table = new THandleTable;  // lives as long as the process, like Application
  return *table;
}

// Handle 0 never counts as the application window, even if the application reports 0 as its
// handle.
bool IsApplicationWindow(HWND h) { return h != 0 && h == Application->Handle(); }

TWindowEntry* Entry(HWND h) {
  auto it = Table().Windows.find(h);
  return it == Table().Windows.end() ? nullptr : &it->second;
}

std::string Num(long long v) { return std::to_string(v); }

}  // namespace

HWND WindowHandle(TWinControl* control) {
  if (!control) return 0;
  auto& t = Table();
  // A control asked about again gets the handle it was first given.
  if (auto it = t.Handles.find(control); it != t.Handles.end()) return it->second;
  const HWND h = t.Next++;
  t.Handles[control] = h;
  t.Windows[h] = {control, 0};
  KEL_ASSERT(t.Handles.size() == t.Windows.size());
  // Registers the table for the control's destruction notice; without it, a freed control would
  // stay reachable through its handle.
  control->FreeNotification(&t);
  return h;
}

TWinControl* FindWindowControl(HWND hWnd) {
  TWindowEntry* e = Entry(hWnd);
  return e ? e->Control : nullptr;
}

BOOL IsWindow(HWND hWnd) {
  RecordSysCall({"IsWindow", {{"hWnd", Num(static_cast<long long>(hWnd))}}});
  // The application window is a window even though the table has no entry for it.
  return IsApplicationWindow(hWnd) || Entry(hWnd) != nullptr;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto* target = dynamic_cast<IMessageTarget*>(FindWindowControl(hWnd));
  // An empty description means the lParam is recorded as a pointer value instead.
  std::string shown = target ? target->DescribeLParam(Msg, wParam, lParam) : std::string();
  RecordSysCall({"SendMessageA",
                 {{"hWnd", Num(static_cast<long long>(hWnd))},
                  {"Msg", Num(Msg)},
                  {"wParam", Num(static_cast<long long>(wParam))},
                  {"lParam", shown.empty() ? PointerJson(static_cast<uintptr_t>(lParam)) : shown}}});
  return target ? target->WndProc(Msg, wParam, lParam) : 0;
}

LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  RecordSysCall({"SetWindowLongA",
                 {{"hWnd", Num(static_cast<long long>(hWnd))},
                  {"nIndex", Num(nIndex)},
                  {"dwNewLong", PointerJson(static_cast<uintptr_t>(dwNewLong))}}});
  TWindowEntry* e = Entry(hWnd);
  // An unknown handle or any slot other than GWL_USERDATA stores nothing and returns 0.
  if (!e || nIndex != GWL_USERDATA) return 0;
  const LONG_PTR old = e->UserData;
  e->UserData = dwNewLong;
  return old;
}

LONG_PTR GetWindowLongA(HWND hWnd, int nIndex) {
  RecordSysCall({"GetWindowLongA", {{"hWnd", Num(static_cast<long long>(hWnd))}, {"nIndex", Num(nIndex)}}});
  TWindowEntry* e = Entry(hWnd);
  return e && nIndex == GWL_USERDATA ? e->UserData : 0;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
  RecordSysCall({"GetWindowRect", {{"hWnd", Num(static_cast<long long>(hWnd))}}});
  TWinControl* c = FindWindowControl(hWnd);
  if (!c || !lpRect) return 0;
  // Children report screen coordinates: add the offsets of their parents.
  int x = 0, y = 0;
  // Walks up the parents, adding each offset plus a form's frame inset. For example, a control at
  // (5,7) on a form at (100,50) whose frame starts at (4,30) gives x = 5+4+100 = 109 and y =
  // 7+30+50 = 87.
  for (const TControl* p = c; p; p = p->Parent()) {
    x += p->Left(), y += p->Top();
    if (p->Parent())
      if (auto* form = dynamic_cast<const TForm*>(p->Parent())) x += form->Frame().Left, y += form->Frame().Top;
  }
  *lpRect = {x, y, x + c->Width(), y + c->Height()};
  return 1;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  RecordSysCall({"SetWindowPos",
                 {{"hWnd", Num(static_cast<long long>(hWnd))},
                  {"hWndInsertAfter", Num(static_cast<long long>(hWndInsertAfter))},
                  {"X", Num(X)},
                  {"Y", Num(Y)},
                  {"cx", Num(cx)},
                  {"cy", Num(cy)},
                  {"uFlags", Num(uFlags)}}});
  TWinControl* c = FindWindowControl(hWnd);
  if (!c) return 0;
  // SWP_NOMOVE keeps the current position and SWP_NOSIZE the current size; the other flags only
  // appear in the record.
  const int left = (uFlags & SWP_NOMOVE) ? c->Left() : X;
  const int top = (uFlags & SWP_NOMOVE) ? c->Top() : Y;
  const int width = (uFlags & SWP_NOSIZE) ? c->Width() : cx;
  const int height = (uFlags & SWP_NOSIZE) ? c->Height() : cy;
  c->SetBounds(left, top, width, height);
  return 1;
}

int GetSystemMetrics(int nIndex) {
  RecordSysCall({"GetSystemMetrics", {{"nIndex", Num(nIndex)}}});
  switch (nIndex) {
    case SM_CXSCREEN:
      return CurrentPlatform().ScreenSize().cx;
    case SM_CYSCREEN:
      return CurrentPlatform().ScreenSize().cy;
    default:
      // Any other metric reads as 0.
      return 0;
  }
}

DWORD GetFileAttributesA(const char* lpFileName) {
  // A null name is recorded as JSON null, not as a string.
  RecordSysCall({"GetFileAttributesA", {{"lpFileName", lpFileName ? JsonQuote(lpFileName) : "null"}}});
  if (!lpFileName || !*lpFileName) return INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (stat(lpFileName, &st) != 0) return INVALID_FILE_ATTRIBUTES;
  DWORD attrs = 0;
  if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  // A path this process cannot write to counts as read-only.
  if (access(lpFileName, W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  std::string name(lpFileName);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::string base = name.substr(name.find_last_of('/') + 1);  // npos + 1 is 0
  // Trailing slashes are dropped first, so "/a/.cfg/" gives ".cfg" and is hidden; "." and ".." are
  // not.
  if (base.size() > 1 && base[0] == '.' && base != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
  struct stat lst {};
  // stat follows links, so only lstat can tell that the path itself is a link.
  if (lstat(lpFileName, &lst) == 0 && S_ISLNK(lst.st_mode)) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
  // No attribute at all yields FILE_ATTRIBUTE_NORMAL, so an existing file never reads as 0.
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace kel
