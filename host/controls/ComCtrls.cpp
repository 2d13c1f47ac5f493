/*
 * Implements tree nodes and the tree view that owns them. Each node is held by a unique_ptr in its
 * parent's FChildren, or in the view's FTop for a top-level node, and keeps raw pointers back to
 * its parent and its tree. Every visible change passes through NodeChanged, which holds back Items
 * changes between BeginUpdate and EndUpdate and sends a single one at the end. Expanding first
 * asks the tree's OnExpanding, which may add the children or refuse. Paths of '/'-joined texts are
 * resolved by WalkPath with a per-level step, and selection goes through SetSelected, while a
 * destroyed node clears the selection it held.
 */
#include "host/controls/ComCtrls.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "host/base/Utf8.h"

namespace kel {

KEL_DEFINE_CLASS(TTreeNode, TPersistent)

TTreeNode::~TTreeNode() {
  // Children go first so that the tree forgets a selection anywhere below.
  DeleteChildren();
  if (FTree) FTree->NodeRemoved(this);
}

void TTreeNode::SetText(const std::string& v) {
  // An equal value returns early, so setting the same text sends nothing to the peer.
  if (v == FText) return;
  FText = v;
  if (FTree) FTree->NodeChanged(TAspect::Items);
}

void TTreeNode::SetImageIndex(int v) {
  if (v == FImageIndex) return;
  FImageIndex = v;
  if (FTree) FTree->NodeChanged(TAspect::Items);
}

// Counts ancestors: a top-level node is 0, its child 1, a grandchild 2.
int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = FParent; p; p = p->FParent) ++level;
  return level;
}

void TTreeNode::SetHasChildren(bool v) {
  if (v == FHasChildren) return;
  FHasChildren = v;
  if (FTree) FTree->NodeChanged(TAspect::Items);
}

bool TTreeNode::Expand() {
  // An expanded node returns true without asking OnExpanding again.
  if (FExpanded) return true;
  bool allow = true;
  if (FTree) FTree->Expanding(this, allow);
  // HasChildren is checked after the handler, so a handler that adds children or sets HasChildren
  // lets the expansion go on. A node left with neither stays collapsed and returns false.
  if (!allow || !HasChildren()) return false;
  FExpanded = true;
  if (FTree) FTree->NodeChanged(TAspect::Items);
  return true;
}

void TTreeNode::Collapse() {
  if (!FExpanded) return;
  FExpanded = false;
  if (FTree) FTree->NodeChanged(TAspect::Items);
}

// Recursive: node C under B under top-level A gives "A/B/C".
std::string TTreeNode::TextPath() const { return FParent ? FParent->TextPath() + "/" + FText : FText; }

TTreeNode* TTreeNode::FindChild(const std::string& text) const {
  // Returns the first of several children with equal text.
  for (auto& c : FChildren)
    if (c->FText == text) return c.get();
  return nullptr;
}

void TTreeNode::DeleteChildren() {
  if (FChildren.empty()) return;
  // Each child's destructor deletes its own children first and clears the selection if it held it.
  FChildren.clear();
  if (FTree) FTree->NodeChanged(TAspect::Items);
}

KEL_DEFINE_CLASS(TTreeView, TWinControl,
                 Property("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly).Default(true),
                 Property("OnChange", &TTreeView::OnChange, &TTreeView::SetOnChange)
                     .Type("TTVChangedEvent")
                     .Args({"Sender", "Node"}),
                 Property("OnExpanding", &TTreeView::OnExpanding, &TTreeView::SetOnExpanding)
                     .Type("TTVExpandingEvent")
                     .Args({"Sender", "Node", "AllowExpansion"}))

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

TTreeView::~TTreeView() {
  // Cleared first so that the nodes destroyed next find nothing selected and send no Selection
  // change during teardown.
  FSelected = nullptr;
  FTop.clear();
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const std::string& Text) {
  auto node = std::make_unique<TTreeNode>();
  node->FText = Text;
  return AddChild(Parent, std::move(node));
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, std::unique_ptr<TTreeNode> Node) {
  // SIZE_MAX is clamped to the list's size in InsertChild, which places the node last.
  return InsertChild(Parent, SIZE_MAX, std::move(Node));
}

TTreeNode* TTreeView::InsertChild(TTreeNode* Parent, size_t Index, std::unique_ptr<TTreeNode> Node) {
  // Taken before the move, which empties Node.
  TTreeNode* raw = Node.get();
  raw->FTree = this;
  raw->FParent = Parent;
  auto& list = Parent ? Parent->FChildren : FTop;
  // Index is clamped to the list size: Index 5 on a two-element list inserts at 2, the end, and
  // Index 0 inserts first.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(Index, list.size())), std::move(Node));
  NodeChanged(TAspect::Items);
  return raw;
}

void TTreeView::Clear() {
  // Destroying the nodes sends an Items change for each node that had children; bracketing merges
  // them with the final one into a single change. Inside an outer BeginUpdate, that change waits
  // for the outer EndUpdate.
  BeginUpdate();
  FTop.clear();
  NodeChanged(TAspect::Items);
  EndUpdate();
}

std::vector<TTreeNode*> TTreeView::AllNodes() const {
  std::vector<TTreeNode*> out;
  // Preorder, with parents before their children; collapsed nodes' children are included once they
  // have been made.
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    out.push_back(n);
    for (auto& c : n->FChildren) walk(c.get());
  };
  for (auto& t : FTop) walk(t.get());
  return out;
}

void TTreeView::SetSelected(TTreeNode* Node) {
  if (Node == FSelected) return;
  // Expands ancestors from the nearest one upward. A refused expansion does not stop the
  // selection.
  for (TTreeNode* p = Node ? Node->FParent : nullptr; p; p = p->FParent) p->Expand();
  FSelected = Node;
  Changed(TAspect::Selection);
  // Also fires with null when the selection is cleared.
  if (FOnChange) FOnChange(this, Node);
}

void TTreeView::EndUpdate() {
  // A surplus EndUpdate at zero does nothing. Only the outermost call sends, and only when an
  // Items change was held back.
  if (FUpdating > 0 && --FUpdating == 0 && FPendingItems) {
    FPendingItems = false;
    Changed(TAspect::Items);
  }
}

void TTreeView::Expanding(TTreeNode* Node, bool& AllowExpansion) {
  if (FOnExpanding) FOnExpanding(this, Node, AllowExpansion);
}

void TTreeView::NodeChanged(TAspect aspect) {
  // Only Items changes are deferred; Selection and other aspects reach the peer at once.
  if (FUpdating > 0 && aspect == TAspect::Items) {
    FPendingItems = true;
    return;
  }
  Changed(aspect);
}

void TTreeView::NodeRemoved(TTreeNode* Node) {
  if (Node == FSelected) {
    FSelected = nullptr;
    Changed(TAspect::Selection);
  }
}

TTreeNode* TTreeView::WalkPath(const std::string& path, const TPathStep& step) const {
  TTreeNode* node = nullptr;
  size_t start = 0;
  for (;;) {
    // "A/B" matches "A" among the top-level nodes, then passes "B" to step. A trailing slash
    // yields a final empty text, which only a node with empty text matches.
    const size_t slash = path.find('/', start);
    const std::string text = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    TTreeNode* next = nullptr;
    if (!node) {
      // The last of equal texts.
      for (auto& t : FTop)
        if (t->FText == text) next = t.get();
    } else {
      next = step(*node, text);
    }
    if (!next) return nullptr;
    node = next;
    if (slash == std::string::npos) return node;
    start = slash + 1;
  }
}

TTreeNode* TTreeView::FindItem(const std::string& path) {
  return WalkPath(path, [](TTreeNode& node, const std::string& text) -> TTreeNode* {
    // Lazy children exist only once their parent has been expanded.
    if (!node.FExpanded && !node.Expand() && node.FChildren.empty()) return nullptr;
    return node.FindChild(text);
  });
}

TTreeNode* TTreeView::FindMade(const std::string& path, TTreeNode*& Next) const {
  Next = nullptr;
  return WalkPath(path, [&Next](TTreeNode& node, const std::string& text) {
    TTreeNode* child = node.FindChild(text);
    // Next is set only when the child is missing and the node is collapsed. Under an expanded node
    // a missing child leaves Next null, because expanding cannot help.
    if (!child && !node.FExpanded) Next = &node;
    return child;
  });
}

bool TTreeView::SelectItem(const std::string& path) {
  TTreeNode* node = FindItem(path);
  if (!node) return false;
  SetSelected(node);
  return true;
}

void TTreeView::HandleChar(char Key) {
  // Control characters take no part in the search.
  if (static_cast<unsigned char>(Key) < 32) return;
  // A pause starts a new search, as in every desktop tree.
  const auto now = std::chrono::steady_clock::now();
  // More than one second since the last character starts a new search.
  if (now - FSearchTime > std::chrono::seconds(1)) FSearch.clear();
  FSearchTime = now;
  FSearch += Key;
  if (Utf8Missing(FSearch) > 0) return;  // the rest of the character is on its way
  // The same letter again and again steps through the nodes that start with it.
  std::string prefix = Utf8FoldCase(FSearch);
  const size_t first = Utf8CharSize(prefix, 0);
  bool repeated = true;
  // Compares the prefix in chunks the size of its first character. For "aaa" every chunk equals
  // "a"; for "ab" the loop stops at "b". A single character skips the loop and counts as repeated.
  for (size_t i = first; i < prefix.size() && repeated; i += first)
    repeated = prefix.compare(i, first, prefix, 0, first) == 0;
  const bool stepOn = repeated;
  // Repeated letters shrink to one, so typing "a" three times looks for "a" three times, each time
  // past the previous hit.
  if (repeated) prefix.resize(first);
  std::vector<TTreeNode*> visible;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* node) {
    visible.push_back(node);
    if (node->Expanded())
      for (auto& child : node->FChildren) walk(child.get());
  };
  for (auto& top : FTop) walk(top.get());
  if (visible.empty()) return;
  const auto at = std::find(visible.begin(), visible.end(), FSelected);
  // With no selected visible node, here is the last index, so a start of here + 1 wraps to the
  // first node.
  const size_t here = at == visible.end() ? visible.size() - 1 : static_cast<size_t>(at - visible.begin());
  // A longer prefix may still match the selected node; a first or repeated letter moves on.
  const size_t start = stepOn || at == visible.end() ? here + 1 : here;
  for (size_t k = 0; k < visible.size(); ++k) {
    // The modulo makes the search visit every visible node once; when stepping on, the selected
    // node is checked last.
    TTreeNode* node = visible[(start + k) % visible.size()];
    if (Utf8FoldCase(node->Text()).starts_with(prefix)) return SetSelected(node);
  }
}

}  // namespace kel
