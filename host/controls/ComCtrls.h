// The tree view: nodes with lazily listed children, expanding, and one selected node.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/controls/Controls.h"

namespace kel {

class TTreeView;

class TTreeNode : public TPersistent {
  KEL_CLASS(TTreeNode)
 public:
  TTreeNode() = default;
  ~TTreeNode() override;
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& v);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  TTreeNode* Parent() const { return FParent; }
  TTreeView* TreeView() const { return FTree; }
  int Level() const;
  // The children made so far (none before a lazy node is first expanded).
  int Count() const { return static_cast<int>(FChildren.size()); }
  TTreeNode* Item(int Index) const { return FChildren.at(static_cast<size_t>(Index)).get(); }
  // Shows an expand button even while no child has been made: the tree's OnExpanding lists them.
  bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
  void SetHasChildren(bool v);
  bool Expanded() const { return FExpanded; }
  // Expands the node, first asking OnExpanding (which may add the children or refuse).
  // Returns whether it is expanded afterwards.
  bool Expand();
  void Collapse();
  // The texts from the top-level node down to this one, joined by '/'.
  std::string TextPath() const;
  TTreeNode* FindChild(const std::string& text) const;
  void DeleteChildren();

 private:
  friend class TTreeView;
  std::string FText;
  int FImageIndex = -1;
  bool FHasChildren = false, FExpanded = false;
  TTreeNode* FParent = nullptr;
  TTreeView* FTree = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

class TTreeView : public TWinControl {
  KEL_CLASS(TTreeView)
 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;

  // Adds a node as the last child of Parent (a top-level node for null) and returns it.
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& Text);
  TTreeNode* AddChild(TTreeNode* Parent, std::unique_ptr<TTreeNode> Node);
  // Inserts a node before the child at Index of Parent (at the end when Index is past it).
  TTreeNode* InsertChild(TTreeNode* Parent, size_t Index, std::unique_ptr<TTreeNode> Node);
  void Clear();
  int TopCount() const { return static_cast<int>(FTop.size()); }
  TTreeNode* TopItem(int Index) const { return FTop.at(static_cast<size_t>(Index)).get(); }
  // Every node made so far, depth first.
  std::vector<TTreeNode*> AllNodes() const;

  TTreeNode* Selected() const { return FSelected; }
  // Selects Node (expanding its parents so it can be seen); OnChange when it differs.
  void SetSelected(TTreeNode* Node);

  // Node additions between these reach the peer once, at the end.
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  const TTVChangedEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TTVChangedEvent e) { FOnChange = std::move(e); }
  const TTVExpandingEvent& OnExpanding() const { return FOnExpanding; }
  void SetOnExpanding(TTVExpandingEvent e) { FOnExpanding = std::move(e); }

  // The node a path names: texts from a top-level node joined by '/' (expanding on the way).
  virtual TTreeNode* FindItem(const std::string& path);
  // The node a path names among the nodes made so far, expanding nothing (a platform whose
  // user opens each node by hand walks the path with this). Null when it is not made yet; then
  // Next gets the collapsed node whose expansion goes on towards it, or null when none would.
  virtual TTreeNode* FindMade(const std::string& path, TTreeNode*& Next) const;
  bool SelectItem(const std::string& path) override;

 protected:
  friend class TTreeNode;
  // Letters typed in quick succession select the next visible node whose text starts with them.
  void HandleChar(char Key) override;
  virtual void Expanding(TTreeNode* Node, bool& AllowExpansion);
  void NodeChanged(TAspect aspect);
  void NodeRemoved(TTreeNode* Node);

 private:
  // One step of a path below the top level: the child of `node` named `text`, or null.
  using TPathStep = std::function<TTreeNode*(TTreeNode& node, const std::string& text)>;
  // The node a '/'-joined path names, from the top-level nodes down through `step`.
  TTreeNode* WalkPath(const std::string& path, const TPathStep& step) const;

  std::vector<std::unique_ptr<TTreeNode>> FTop;
  TTreeNode* FSelected = nullptr;
  int FUpdating = 0;
  bool FPendingItems = false;
  bool FReadOnly = true;
  TTVChangedEvent FOnChange;
  TTVExpandingEvent FOnExpanding;
  std::string FSearch;  // what was typed for the keyboard search so far
  std::chrono::steady_clock::time_point FSearchTime;
};

}  // namespace kel
