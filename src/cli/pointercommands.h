// qxctl's commands for the desktop's pointer settings.
#pragma once

#include <QStringList>

class PointerSettingsAdapter;

namespace Cli
{

// pointer show | pointer restore
int cmdPointer(QStringList args);
// What the window does when the double-click time changes: the desktop
// gets it at once. A desktop that cannot take it is said on stderr.
void giveDoubleClickTime(int ms);
// The sentences naming what this desktop cannot set, on stderr.
void sayUnsupportedPointerSettings(const PointerSettingsAdapter &adapter);

} // namespace Cli
