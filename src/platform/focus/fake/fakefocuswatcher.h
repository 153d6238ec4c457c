// Scripted focus for tests: the test says which application comes to the
// front and whether starting works.
#pragma once

#include "platform/focus/focuswatcher.h"

class FakeFocusWatcher : public FocusWatcher
{
    Q_OBJECT

public:
    explicit FakeFocusWatcher(bool startSucceeds = true, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("fake"); }
    bool start(QString *error) override;
    FocusedApplication current() const override { return m_current; }
    QList<FocusedApplication> runningApplications() const override { return m_running; }

    bool isStarted() const { return m_started; }
    // Focuses application as the desktop would: signals only when started
    // and when the application differs from the one focused before.
    void focus(const FocusedApplication &application);
    void setRunning(QList<FocusedApplication> running) { m_running = std::move(running); }

private:
    bool m_startSucceeds;
    bool m_started = false;
    FocusedApplication m_current;
    QList<FocusedApplication> m_running;
};
