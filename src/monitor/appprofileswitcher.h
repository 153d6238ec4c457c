// AppProfileSwitcher: the mouse follows the focused application. On each
// focus change it reads the rules afresh from the settings store, so what the
// window and qxctl changed applies at the next change without a message; it
// switches the mouse to the rule's memory location, or, for an application
// without a rule, back to the location the user chose last. Nothing happens
// while the rules are paused or while the configuration window has the focus.
#pragma once

#include "shared/appprofiles/appprofilerules.h"

#include <QObject>

#include <functional>
#include <optional>

class FocusWatcher;
class ProfileSession;
struct FocusedApplication;

class AppProfileSwitcher : public QObject
{
    Q_OBJECT

public:
    // Runs work on the settings store (with its lock) and then afterwards
    // (without); the monitor queues both behind its other store work.
    using StoreRunner =
        std::function<void(std::function<void()> work, std::function<void()> afterwards)>;

    // runStore: empty runs both at once. The user's last choice starts as the
    // stored "ProfileID" (else the current profile group).
    AppProfileSwitcher(FocusWatcher &watcher, ProfileSession &session, StoreRunner runStore = {},
                       QObject *parent = nullptr);

    // Starts the watcher; false with *error (translated) where it cannot work.
    bool start(QString *error);
    const FocusWatcher &watcher() const { return m_watcher; }

    // The user chose a location (the mouse's own switch, the window's profile
    // buttons, qxctl's switch, an apply): the mouse is on it, and
    // applications without a rule bring it back.
    void userChose(int location);
    int chosenLocation() const { return m_chosen; }
    // The mouse was plugged in again: where it stands is not known until the
    // next switch.
    void forgetMouseLocation() { m_mouseOn.reset(); }

    // The store's pause switch, for the tray. Throw RegistryError.
    bool isPaused() const;
    void setPaused(bool paused);

signals:
    // The mouse was switched for the focused application; the window is to
    // follow as it follows the mouse's own switch.
    void switched(int location);

private:
    void focusChanged(const FocusedApplication &application);
    int storedChoice() const;

    FocusWatcher &m_watcher;
    ProfileSession &m_session;
    StoreRunner m_runStore;
    AppProfileRules m_rules;
    int m_chosen = 0;
    // Where this monitor last put the mouse or saw the user put it.
    std::optional<int> m_mouseOn;
};
