// GNOME Shell: the suite's Shell extension (data/focus/gnome-shell) reports
// the focused window over the session bus. The watcher starts only when
// GNOME Shell has that extension enabled.
#pragma once

#include "platform/focus/focuswatcher.h"

#include <memory>

// The extension's uuid, as in its metadata.json and its install folder.
inline constexpr char GnomeFocusExtensionUuid[] = "focus-report@vantor-mouse.github.io";

struct GnomeFocusOptions {
    QString busAddress; // empty: the session bus
};

std::unique_ptr<FocusWatcher> createGnomeFocusWatcher(const GnomeFocusOptions &options = {});
