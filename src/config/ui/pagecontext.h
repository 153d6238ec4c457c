// What the window's pages work with: the profile session, the window's state
// and the services of the window they use. The window fills it once; the
// pages keep a copy.
#pragma once

#include "config/models/windowstate.h"
#include "shared/records/records.h"
#include "shared/session/profilesession.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class HookLibraryHandle;
class PointerSettingsAdapter;
class QWidget;
class TuiMenuEx;

// What the MAIN page uses from outside the window; tests put in their own.
struct MainPageServices {
    // The program's share of the hook library for the capture dialogs and
    // the macro manager; may be null or not loaded.
    std::shared_ptr<HookLibraryHandle> hookLibrary;
    // The desktop's pointer settings; null where this desktop has none, then
    // pointerNotice says why, in the language in effect when called.
    std::shared_ptr<PointerSettingsAdapter> pointerSettings;
    std::function<QString()> pointerNotice;
    // The dialogs of the assignment; unset: the real ones.
    std::function<int(TSINGLEKEYINFO &key)> singleKeyDialog;
    std::function<int(TCOMBOKEYINFO &combo)> comboKeyDialog;
    std::function<int(TMACROKEYINFOLIST &list, int &index, const QString &macroPath,
                      bool &needUpdate)>
        macroManager;
    // Where the mouse picture keeps the pixels it drew, so the next start
    // copies them; empty: it is drawn every time.
    QString pictureCache;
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

    // Says a failed operation in the message dialog.
    std::function<void(const SessionOutcome &)> showFailure;
    // A page's dialog has closed: what waited for it may run now.
    std::function<void()> dialogsClosed;
    // The colour picker of the LIGHT page: the chosen colour, or an invalid
    // colour when the user cancelled.
    std::function<QColor(const QColor &initial, QWidget *parent)> pickColor;

    // Runs a rule on the current profile through the session; a user's edit
    // marks the settings changed. Failures other than a refused value are
    // said. Returns the outcome.
    SessionOutcome edit(const std::function<SessionResult(TMouseProfileInfo &)> &rule,
                        bool byUser = true) const;
    // True when the operation went through; otherwise says why.
    bool succeeded(const SessionOutcome &outcome) const;
};
