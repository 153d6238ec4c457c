// What the MAIN page's assignment buttons and the macro submenu show for the
// button entries of a profile: captions, hints and the macro items' texts.
// Texts come translated; no widgets.
#pragma once

#include "shared/records/assignment.h"
#include "shared/records/records.h"

#include <QString>
#include <QStringList>

namespace ButtonModels
{

inline constexpr int AssignmentButtons = AssignmentButtonCount;
// A combination caption longer than this is cut to 9 characters and "...".
inline constexpr int CaptionLimit = 12;

// The catalogue's menu command of a row; -1 outside 0..36.
int DefaultMenuId(int row);
// The menu item a button entry stands for: its MenuCommand, or that of its
// catalogue row when MenuCommand is 0.
int shownMenuId(const TBTNFUNCINFO &entry);

// The translated caption of a fixed item of the button menu (a top-level
// item or a sub-item); empty for an unknown identifier.
QString menuItemText(int id);
// The translated description of a key; empty for key 0.
QString keyText(quint16 vkCode, quint16 extended);
// Modifiers (Alt, Ctrl, Shift, WIN) followed by the first key and, when the
// second key has a description, "+" and that description.
QString comboText(const TCOMBOKEYINFO &combo);
// A combination as the capture shows it while keys are pressed: modifiers
// in the order Ctrl, Alt, Win, Shift, then the keys.
QString capturedComboText(const TCOMBOKEYINFO &combo);
// A text longer than CaptionLimit characters: its first 9 and "...".
QString shortCaption(const QString &text);

// The caption of an assignment button whose entry stands for menu item id;
// "Default" when there is nothing to show.
QString buttonCaption(const TBTNFUNCINFO &entry, int id);
// The hint of an assignment button: the key, the whole combination or the
// macro with its name; empty for other functions.
QString buttonHint(const TBTNFUNCINFO &entry);

// The captions of the "Macro" submenu: "Macro Manager", then one item per
// macro of the list ("Macro #n <name>").
QStringList macroMenuCaptions(const TMACROKEYINFOLIST &list);

} // namespace ButtonModels
