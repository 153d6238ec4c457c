// KDE Plasma: KWin runs a script of ours (data/focus/kwin) that reports each
// activation over the session bus. The script is loaded at the start and
// unloaded when the watcher goes.
#pragma once

#include "platform/focus/focuswatcher.h"

#include <memory>

struct KWinFocusOptions {
    QString scriptPath; // the installed script file
    QString busAddress; // empty: the session bus
};

// The name KWin knows the script by while it is loaded.
inline constexpr char KWinFocusScriptName[] = "vantor-mouse-focus";

std::unique_ptr<FocusWatcher> createKWinFocusWatcher(const KWinFocusOptions &options);
