// The captions and messages of every dialog, by string identifier. Each is looked up when used,
// so a language module (see host/objects/ResStrings.h) replaces them without a rebuild.
#pragma once
#include "host/objects/ResStrings.h"

namespace kel {

// Each entry pairs its identifier with the text used when no language module replaces it. This run
// covers 65520 to 65529 in declaration order.
inline constexpr TResStringRec SShowTipsAtStartup{65520, "Show Tips At Startup"};
inline constexpr TResStringRec SOk{65521, "Ok"};
inline constexpr TResStringRec SCancel{65522, "Cancel"};
inline constexpr TResStringRec SNextTip{65523, "Next Tip"};
inline constexpr TResStringRec SPassword{65524, "Password"};
inline constexpr TResStringRec SUsername{65525, "Username"};
inline constexpr TResStringRec SEnterPassword{65526, "Please enter your password"};
inline constexpr TResStringRec SDatabaseLogin{65527, "Database Login"};
inline constexpr TResStringRec SDidYouKnow{65528, "Did You Know ... ?"};
inline constexpr TResStringRec SNoMoreTips{65529, "No more Tips found"};
// SInvalidLogin sits apart at 65535, so 65530 to 65534 are not taken by any entry here.
inline constexpr TResStringRec SInvalidLogin{65535, "Invalid Username or Password"};
// The access-code and menu texts take the run from 65504 to 65519, one identifier each in
// declaration order.
inline constexpr TResStringRec SAccessCodeRequired{65504, "Access Code required"};
inline constexpr TResStringRec SEnterAccessCode{65505, "Please enter the Access Code :"};
// An ampersand marks the following letter as the caption's keyboard accelerator, so "E&xit" shows
// Exit with x as its key.
inline constexpr TResStringRec SMenuFile{65506, "&File"};
inline constexpr TResStringRec SMenuNew{65507, "&New"};
inline constexpr TResStringRec SMenuOpen{65508, "&Open"};
inline constexpr TResStringRec SMenuSave{65509, "&Save"};
inline constexpr TResStringRec SMenuPrint{65510, "&Print"};
inline constexpr TResStringRec SMenuEdit{65511, "&Edit"};
inline constexpr TResStringRec SMenuExit{65512, "E&xit"};
inline constexpr TResStringRec SMenuWordwrap{65513, "&Wordwrap"};
inline constexpr TResStringRec SMenuFont{65514, "F&ont"};
inline constexpr TResStringRec SMenuBackground{65515, "&Background"};
// A filter is a description and a pattern separated by a bar; this single pair matches every file
// name.
inline constexpr TResStringRec SAllFilesFilter{65516, "All Files|*.*"};
inline constexpr TResStringRec SOpenFileTitle{65517, "Open File"};
inline constexpr TResStringRec SFileNotFound{65518, "File to open does not exist"};
inline constexpr TResStringRec SNoFileSpecified{65519, "Please specify a File to open"};
// The save title stands alone at 65488, below the 65504 run, and every identifier in the table
// differs from every other.
inline constexpr TResStringRec SSaveFileAsTitle{65488, "Save File As"};

// Every entry, in declaration order.
inline constexpr TResStringRec KELDialogStrings[] = {
    SShowTipsAtStartup, SOk,           SCancel,          SNextTip,
    SPassword,          SUsername,     SEnterPassword,   SDatabaseLogin,
    SDidYouKnow,        SNoMoreTips,   SInvalidLogin,    SAccessCodeRequired,
    SEnterAccessCode,   SMenuFile,     SMenuNew,         SMenuOpen,
    SMenuSave,          SMenuPrint,    SMenuEdit,        SMenuExit,
    SMenuWordwrap,      SMenuFont,     SMenuBackground,  SAllFilesFilter,
    SOpenFileTitle,     SFileNotFound, SNoFileSpecified, SSaveFileAsTitle};

// Known to the lookup by identifier as soon as any unit that uses the table is loaded.
inline const bool KELDialogStringsRegistered = (RegisterResStrings(KELDialogStrings), true);

}  // namespace kel
