// What the window's pages work with: the profile session, the window's state
// and the services of the window they use. The window fills it once; the
// pages keep a copy.
#pragma once

#include "shared/records/records.h"

#include <QString>

#include <functional>
#include <memory>

class HookLibraryHandle;
class PointerSettingsAdapter;
class ProfileSession;
class QWidget;
class TuiMenuEx;
struct ConfigWindowState;

// What the MAIN page uses from outside the window; tests put in their own.
struct MainPageServices {
    // The program's share of the hook library for the capture dialogs and
    // the macro manager; may be null or not loaded.
    std::shared_ptr<HookLibraryHandle> hookLibrary;
    // The desktop's pointer settings; null where this desktop has none, then
    // pointerNotice says why.
    std::shared_ptr<PointerSettingsAdapter> pointerSettings;
    QString pointerNotice;
    // The dialogs of the assignment; unset: the real ones.
    std::function<int(TSINGLEKEYINFO &key)> singleKeyDialog;
    std::function<int(TCOMBOKEYINFO &combo)> comboKeyDialog;
    std::function<int(TMACROKEYINFOLIST &list, int &index, const QString &macroPath,
                      bool &needUpdate)>
        macroManager;
};

struct PageContext {
    ProfileSession *profiles = nullptr;
    ConfigWindowState *state = nullptr;
    // The window: owner of the dialogs the pages open.
    QWidget *window = nullptr;
    // The message dialog: (title, text) -> 1 for OK, 2 for Cancel.
    std::function<int(const QString &title, const QString &text)> showDialog;

    // The button function menu (the window owns it).
    TuiMenuEx *functionMenu = nullptr;
    MainPageServices mainPage;
};
