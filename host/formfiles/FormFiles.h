// Form files: components and their published properties as readable text.
//
//   object PasswordDlg1: TKELPasswordDlg
//     FormWidth = 320
//     Sound = bExclamation
//     Fonts.Size = 10
//     DataSource = DataSource1
//   end
//
// Only stored properties that differ from their declared default are written; reading goes
// through the setters; nested persistent objects are written as dotted names; references to
// other components are names, resolved once the whole file has been read. Every component of a
// file is owned by its root; one that lives inside another (a menu item in its menu or parent
// item, see TComponent::GetChildren) is written within that one's block and handed back to it on
// reading. Any bad input raises EFormFileError with its line and column, never a crash.
#pragma once
#include <string>

#include "host/objects/Classes.h"

namespace kel {

// Writes `root` and the components it owns.
std::string WriteComponent(const TComponent& root);
// Creates the component described by `text` (its class must be registered) with `owner`.
TComponent* ReadComponent(const std::string& text, TComponent* owner);
// Sets properties of an existing component from form-file text (its `object` line must name a
// class that `root` is an instance of).
void ReadComponentInto(const std::string& text, TComponent& root);

// Sets one property from its value written as in a form file; `path` may be dotted
// (Fonts.Size). Component references are looked up among the owner's components of `obj`.
// EPropertyError for an unknown property, EFormFileError (column within `valueText`) for a
// value that does not parse.
void SetPropertyText(TObject& obj, const std::string& path, const std::string& valueText);
// One property's value written as in a form file.
std::string PropertyValueText(const TObject& obj, const TPropInfo& prop);

}  // namespace kel
