// Giving a button a function from the button menu: the one operation behind
// the window's menu and the command-line tool. Plain C++.
#pragma once

#include "shared/records/catalogue.h"
#include "shared/records/records.h"

#include <optional>

// The mouse holds five macro slots; buttons 0..9 may not use more distinct
// macros than that.
inline constexpr int MaxAssignedMacros = 5;
inline constexpr int MacroLimitButtons = 10;
// Entries 0..8 have a button in the window, whatever ButtonCount says.
inline constexpr int AssignmentButtonCount = 9;

enum class AssignResult {
    Assigned,
    NotConfirmed,    // "Single Key" / "Combo Key" without a captured key
    Refused5Macros,  // would put more than five distinct macros on buttons 0..9
    UnknownCommand,  // not an assignable item of the button menu
    InvalidPosition, // no button entry at that position
    NoSuchMacro,     // a macro item beyond the profile's macro list
};

// What the capture dialogs returned; empty when the dialog was cancelled.
struct CapturedKeys {
    std::optional<TSINGLEKEYINFO> singleKey; // for "Single Key" (command 6)
    std::optional<TCOMBOKEYINFO> comboKey;   // for "Combo Key" (command 7)
};

// Assigns the function of menu command `menuCommand` to the button entry at
// `position` (0..14). Commands: 1..7, 12..18, 801..808, 901..906, 1001..1008,
// and 1102 + k for macro k of the profile's list. Only the fields the
// function defines are written; the entry's other fields keep their values.
// Unless the result is Assigned, the profile is left untouched.
AssignResult assignButtonFunction(TMouseProfileInfo &profile, int position, Integer menuCommand,
                                  const CapturedKeys &captured = {});

// The FunctionType an assignment writes for a catalogue row (0..36).
ButtonFunctionType catalogueFunctionType(Integer row);

// Over button entries 0..9 with FunctionTypeMacro: the number of distinct
// nMacroIndex values.
int CountAssignedMacros(const TMouseProfileInfo &profile);

// The first of the list's macros (its first nMacroInfoCount entries) whose
// name equals the macro's name exactly; -1 when none.
int IndexOfMacroName(const TMACROKEYINFOLIST &list, const TMACROKEYINFO &macro);

// Makes the entry "Disable": no function on the button.
void SetButtonDisabled(TBTNFUNCINFO &entry);

// After the profile's macro list changed: each "Macro" entry of the nine
// assignment buttons and below ButtonCount takes the list's macro of its name
// again, with that macro's menu command, or becomes "Disable" when the list
// has no macro of that name.
void RelinkMacroButtons(TMouseProfileInfo &profile);

// The macro manager opened from the button at `position` returned OK with
// `list` and `currentMacro` (-1: none selected). The list becomes the
// profile's; the buttons that play the first macro take the new first macro;
// the button gets the selected macro (or "Disable" when none is selected);
// then every macro button is relinked. When the selected macro would be a
// sixth distinct one the result is Refused5Macros and the button keeps its
// function, while the list and the relinking still take effect.
AssignResult adoptMacroManagerList(TMouseProfileInfo &profile, int position,
                                   const TMACROKEYINFOLIST &list, int currentMacro);
