/*
 * Keeps menus as trees of TMenuItem under a main menu's hidden root item, and brings shortcut
 * texts to one form. Every item change runs Changed, which walks up the parent chain to the
 * nearest OnMenuChanged handler and then tells each main menu that shows this one merged. Merging
 * links two main menus both ways (FMerged and FMergedInto) and asks for a free notification, so
 * that Unmerge or freeing either side drops the link and refreshes the bar. ShownItems combines
 * own and merged top-level items by GroupIndex, and FindShortCut searches that shown list.
 */
#include "host/controls/Menus.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "host/base/Exceptions.h"
#include "host/base/SysUtils.h"

namespace kel {

namespace {

// The keys a shortcut may name besides one printable character, in the form kept, with the
// other spellings a person may type.
struct TKeyName {
  // The spelling the normalized shortcut uses.
  const char* Kept;
  // Up to two other accepted spellings; unused slots are null and are skipped.
  std::array<const char*, 2> Also;
};
constexpr TKeyName kKeyNames[] = {
    {"Enter", {"Return", nullptr}},
    {"Esc", {"Escape", nullptr}},
    {"Tab", {}},
    {"Space", {}},
    {"Backspace", {"BkSp", nullptr}},
    {"Ins", {"Insert", nullptr}},
    {"Del", {"Delete", nullptr}},
    {"Home", {}},
    {"End", {}},
    {"PgUp", {"PageUp", nullptr}},
    {"PgDown", {"PgDn", "PageDown"}},
    {"Up", {}},
    {"Down", {}},
    {"Left", {}},
    {"Right", {}},
};

// Maps one key name to its kept form, or to empty when it names no key: "s" gives "S", "escape"
// gives "Esc", "f12" gives "F12".
std::string KeptKeyName(const std::string& key) {
  if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    // Only a printable, non-space ASCII character counts; a single space or control character is
    // refused, and "Space" must be spelled out.
    if (c > ' ' && c < 127) return UpperCase(key);
    return {};
  }
  for (const TKeyName& k : kKeyNames) {
    if (SameText(key, k.Kept)) return k.Kept;
    for (const char* other : k.Also)
      if (other && SameText(key, other)) return k.Kept;
  }
  // Function keys take one or two digits after F, so "F0", "F25" and "F100" are refused; "F05"
  // gives "F5".
  if ((key[0] == 'F' || key[0] == 'f') && key.size() <= 3 &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(key.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return {};
}

}  // namespace

// Traced: "shift+ctrl+s" splits into "shift", "ctrl", "s"; the modifiers set shift and ctrl, the
// key becomes "S", and the result is "Ctrl+Shift+S".
std::string NormalizeShortCut(const std::string& text) {
  if (text.empty()) return text;
  // Always throws; the string return type only lets the calls below be written as return
  // statements.
  auto refuse = [&](const std::string& why) -> std::string {
    throw EConvertError("'" + EscapedText(text) + "' is not a shortcut (" + why + "), such as Ctrl+S or Shift+F3");
  };
  // "Ctrl++" names the plus key: the last part may be a '+' of its own.
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '+' && i > start) parts.push_back(text.substr(start, i - start)), start = i + 1;
  parts.push_back(text.substr(start));
  bool ctrl = false, alt = false, shift = false;
  // Every part but the last must be a modifier; the last is the key.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    bool* flag = SameText(parts[i], "Ctrl") || SameText(parts[i], "Control") ? &ctrl
                 : SameText(parts[i], "Alt")                                 ? &alt
                 : SameText(parts[i], "Shift")                               ? &shift
                                                                             : nullptr;
    if (!flag) return refuse(parts[i].empty() ? "a part is empty" : "unknown modifier " + parts[i]);
    // A modifier given twice, even in another case ("ctrl+Ctrl+S"), is refused.
    if (*flag) return refuse(parts[i] + " twice");
    *flag = true;
  }
  // "Ctrl+" leaves an empty last part.
  if (parts.back().empty()) return refuse("no key after the modifiers");
  const std::string key = KeptKeyName(parts.back());
  if (key.empty()) return refuse("unknown key " + parts.back());
  // Modifiers always come out as Ctrl, Alt, Shift in that order, whatever order they were typed
  // in, so equal shortcuts compare equal as text.
  return std::string(ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "") + key;
}

// Builds the text from the key code itself: letters by their offset from TKey::A, F1 on its own,
// the other function keys by their offset from TKey::F2, then the named keys below. A key in none
// of these groups leaves the key part empty after any modifiers.
std::string ShortCutText(TKeyStroke stroke) {
  static constexpr std::pair<TKey, const char*> kNames[] = {
      {TKey::Enter, "Enter"}, {TKey::Escape, "Esc"},          {TKey::Tab, "Tab"},
      {TKey::Space, "Space"}, {TKey::Backspace, "Backspace"}, {TKey::Insert, "Ins"},
      {TKey::Delete, "Del"},  {TKey::Home, "Home"},           {TKey::End, "End"},
      {TKey::PageUp, "PgUp"}, {TKey::PageDown, "PgDown"},     {TKey::Up, "Up"},
      {TKey::Down, "Down"},   {TKey::Left, "Left"},           {TKey::Right, "Right"}};
  std::string key;
  if (IsLetterKey(stroke.Key))
    key = static_cast<char>('A' + (static_cast<int>(stroke.Key) - static_cast<int>(TKey::A)));
  else if (stroke.Key == TKey::F1)
    key = "F1";
  else if (IsFunctionKey(stroke.Key))
    key = "F" + std::to_string(2 + static_cast<int>(stroke.Key) - static_cast<int>(TKey::F2));
  // A name from this table replaces whatever the branches above set.
  for (const auto& [k, name] : kNames)
    if (k == stroke.Key) key = name;
  return std::string(stroke.Shift.Contains(ssCtrl) ? "Ctrl+" : "") + (stroke.Shift.Contains(ssAlt) ? "Alt+" : "") +
         (stroke.Shift.Contains(ssShift) ? "Shift+" : "") + key;
}

// The defaults listed here match the field initializers in the class.
KEL_DEFINE_CLASS(TMenuItem, TComponent, Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption),
                 Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false),
                 Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true),
                 Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0),
                 Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut),
                 Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true),
                 Property("OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick))

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Leaves the parent first, then clears each sub-item's back link so that deleting one does not
// call Remove on this item while it is being freed. Sub-items with an owner are left to that
// owner; the loop runs over a copy of the list.
TMenuItem::~TMenuItem() {
  if (FParentItem) FParentItem->Remove(this);
  for (TMenuItem* item : FItems) item->FParentItem = nullptr;
  // Sub-items without an owner belong to their parent item.
  for (TMenuItem* item : std::vector<TMenuItem*>(FItems))
    if (!item->Owner()) delete item;
}

// Only the nearest item with an OnMenuChanged handler, this item included, is told, and it
// receives the changed item, not itself. The walk continues to the top so root ends as the topmost
// item.
void TMenuItem::Changed() {
  TMenuItem* root = this;
  bool told = false;
  for (TMenuItem* m = this; m; m = m->FParentItem) {
    if (!told && m->OnMenuChanged) m->OnMenuChanged(*this), told = true;
    root = m;
  }
  // A bar that shows this menu merged shows its items too: it must not keep one that is gone.
  if (root->FMenu)
    for (TMainMenu* into : std::vector<TMainMenu*>(root->FMenu->FMergedInto)) into->MenuChanged();
}

// Every setter calls Changed even when the value is the same.
void TMenuItem::SetCaption(const std::string& v) { FCaption = v, Changed(); }
void TMenuItem::SetGroupIndex(uint8_t v) { FGroupIndex = v, Changed(); }
// NormalizeShortCut runs before the assignment, so a text it refuses leaves the field unchanged
// and Changed uncalled.
void TMenuItem::SetShortCut(const std::string& v) { FShortCut = NormalizeShortCut(v), Changed(); }
void TMenuItem::SetEnabled(bool v) { FEnabled = v, Changed(); }
void TMenuItem::SetVisible(bool v) { FVisible = v, Changed(); }
void TMenuItem::SetChecked(bool v) { FChecked = v, Changed(); }

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// An item that already has a parent is taken out first, which also tells the old parent's menu.
// The index is clamped after that: Insert(-3) puts the item first, and Insert(99) on two items
// puts it last.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (Item->FParentItem) Item->FParentItem->Remove(Item);
  FItems.insert(FItems.begin() + std::clamp(Index, 0, Count()), Item);
  Item->FParentItem = this;
  Changed();
}

// Erases every occurrence of Item and clears its parent link, then reports the change.
void TMenuItem::Remove(TMenuItem* Item) {
  std::erase(FItems, Item);
  Item->FParentItem = nullptr;
  Changed();
}

// Searches direct sub-items only, in order, and returns the first match; accelerator marks are
// stripped on both sides, so "file" finds "&File".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (TMenuItem* item : FItems)
    if (SameText(TControl::StripAccelerator(item->FCaption), TControl::StripAccelerator(caption))) return item;
  return nullptr;
}

// An item without a handler does nothing when clicked.
void TMenuItem::Click() {
  if (FOnClick) FOnClick(this);
}

// A top-level item reports the main menu rather than its hidden root item; deeper items report
// their parent item, and an item in no menu reports null.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParentItem && FParentItem->FMenu) return FParentItem->FMenu;
  return FParentItem;
}

// Adds the item under a main menu's root or under another item, refusing a parent that would put
// an item inside itself. Passing the owner, or null when there is no owner, changes nothing; any
// other component is refused.
void TMenuItem::SetParentComponent(TComponent* Value) {
  if (auto* menu = dynamic_cast<TMainMenu*>(Value)) {
    if (FParentItem != menu->Items()) menu->Items()->Add(this);
  } else if (auto* item = dynamic_cast<TMenuItem*>(Value)) {
    if (item == this) throw EComponentError("a menu item cannot be inside itself");
    // Walks up from the new parent; meeting this item means the move would make a cycle.
    for (TMenuItem* up = item->FParentItem; up; up = up->FParentItem)
      if (up == this) throw EComponentError("a menu item cannot be inside its own sub-item");
    if (FParentItem != item) item->Add(this);
  } else if (Value != Owner()) {
    throw EComponentError("a menu item goes inside a main menu or another menu item, not a " +
                          (Value ? Value->ClassName() : std::string("nil")));
  }
}

// Sub-items owned by another component are skipped, so only Root's items are listed.
void TMenuItem::GetChildren(const TGetChildProc& Proc, const TComponent* Root) const {
  TComponent::GetChildren(Proc, Root);  // an item as the root lists what it owns too
  for (TMenuItem* item : FItems)
    if (item->Owner() == Root) Proc(item);
}

// The root item has no owner and is freed through the unique_ptr; its FMenu link marks it as a
// main menu's root.
KEL_DEFINE_CLASS(TMainMenu, TComponent)

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

// FMenu is cleared so that the root item's sub-items, being freed after this body, do not reach
// this menu's merge lists through Changed.
TMainMenu::~TMainMenu() {
  // Bars that show this menu merged drop it now, before its items go.
  for (TMainMenu* into : std::exchange(FMergedInto, {})) {
    std::erase(into->FMerged, this);
    into->MenuChanged();
  }
  // Menus merged into this one stop sending it free notifications and forget it as a target.
  for (TMainMenu* m : FMerged) {
    m->RemoveFreeNotification(this);
    std::erase(m->FMergedInto, this);
  }
  FItems->FMenu = nullptr;
}

// A main menu's change is reported through its root item's handler, with the root item as the
// changed item.
void TMainMenu::MenuChanged() {
  if (FItems->OnMenuChanged) FItems->OnMenuChanged(*FItems);
}

// Null, this menu itself, or a menu merged already are ignored. The free notification makes
// Notification drop the link if `menu` is freed first.
void TMainMenu::Merge(TMainMenu* menu) {
  if (!menu || menu == this || std::find(FMerged.begin(), FMerged.end(), menu) != FMerged.end()) return;
  FMerged.push_back(menu);
  menu->FMergedInto.push_back(this);
  menu->FreeNotification(this);
  MenuChanged();
}

void TMainMenu::Unmerge(TMainMenu* menu) {
  // The other side is cleared only when the menu was merged here; the bar is refreshed either way.
  if (std::erase(FMerged, menu) && menu) std::erase(menu->FMergedInto, this);
  MenuChanged();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Any component linked to this menu may be going, not only merged menus: compare, never cast.
  if (Operation != opRemove) return;
  const auto it = std::find(FMerged.begin(), FMerged.end(), AComponent);
  if (it == FMerged.end()) return;
  TMainMenu* gone = *it;
  FMerged.erase(it);
  // A menu being freed has already let go of its side (its destructor ran); a living one has not.
  if (!gone->Destroying()) std::erase(gone->FMergedInto, this);
  MenuChanged();
}

TMenuItem* TMainMenu::FindShortCut(const std::string& shortCut) const {
  // Depth-first, in shown order: a hidden or disabled item hides its whole subtree, and only items
  // without sub-items match, so the first match in order wins.
  const std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* item) -> TMenuItem* {
    if (!item->Visible() || !item->Enabled()) return nullptr;
    if (item->ShortCut() == shortCut && !item->Count()) return item;
    for (int i = 0; i < item->Count(); ++i)
      if (TMenuItem* found = find(item->Items(i))) return found;
    return nullptr;
  };
  // An empty text would otherwise match every item that has no shortcut.
  if (shortCut.empty()) return nullptr;
  for (TMenuItem* top : ShownItems())
    if (TMenuItem* found = find(top)) return found;
  return nullptr;
}

void TMainMenu::GetChildren(const TGetChildProc& Proc, const TComponent* Root) const {
  TComponent::GetChildren(Proc, Root);
  FItems->GetChildren(Proc, Root);
}

// Example: own items of GroupIndex 0, 1, 2 and a merged menu with 1 and 3 give 0, 1 (merged), 2,
// 3. A later merged menu can also replace items of an earlier one; hidden items are kept too.
std::vector<TMenuItem*> TMainMenu::ShownItems() const {
  std::vector<TMenuItem*> out;
  for (int i = 0; i < FItems->Count(); ++i) out.push_back(FItems->Items(i));
  for (TMainMenu* m : FMerged) {
    std::vector<TMenuItem*> incoming;
    for (int i = 0; i < m->FItems->Count(); ++i) incoming.push_back(m->FItems->Items(i));
    std::erase_if(out, [&](TMenuItem* own) {
      return std::any_of(incoming.begin(), incoming.end(),
                         [&](TMenuItem* in) { return in->GroupIndex() == own->GroupIndex(); });
    });
    out.insert(out.end(), incoming.begin(), incoming.end());
  }
  // The sort is stable, so items of equal GroupIndex keep their order: own first, then merged ones
  // in Merge order.
  std::stable_sort(out.begin(), out.end(),
                   [](TMenuItem* a, TMenuItem* b) { return a->GroupIndex() < b->GroupIndex(); });
  return out;
}

}  // namespace kel
