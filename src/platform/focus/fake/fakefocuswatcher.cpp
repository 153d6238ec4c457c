#include "platform/focus/fake/fakefocuswatcher.h"

FakeFocusWatcher::FakeFocusWatcher(bool startSucceeds, QObject *parent)
    : FocusWatcher(parent), m_startSucceeds(startSucceeds)
{
}

bool FakeFocusWatcher::start(QString *error)
{
    m_started = m_startSucceeds;
    if (!m_started && error)
        *error = QStringLiteral("the fake watcher was told to fail");
    return m_started;
}

void FakeFocusWatcher::focus(const FocusedApplication &application)
{
    if (application == m_current)
        return;
    m_current = application;
    if (m_started)
        emit focusChanged(application);
}
