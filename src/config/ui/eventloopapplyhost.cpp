#include "config/ui/eventloopapplyhost.h"

#include "platform/pointer/pointersettings.h"
#include "shared/apply/applypointer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

EventLoopApplyHost::EventLoopApplyHost(Callbacks callbacks,
                                       std::shared_ptr<PointerSettingsAdapter> pointerSettings)
    : m_callbacks(std::move(callbacks)), m_pointerSettings(std::move(pointerSettings))
{
}

void EventLoopApplyHost::showWarning(const QString &title, const QString &text)
{
    if (m_callbacks.showWarning)
        m_callbacks.showWarning(title, text);
}

void EventLoopApplyHost::startProgress(int intervalMs)
{
    if (m_callbacks.startProgress)
        m_callbacks.startProgress(intervalMs);
}

void EventLoopApplyHost::blockWritten(int, int)
{
    // The bar follows its own timer.
}

void EventLoopApplyHost::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EventLoopApplyHost::sleepMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void EventLoopApplyHost::startPointerSettings(const TPointerSettingsCache &settings)
{
    // What this desktop cannot set was said once when the program started.
    if (m_pointerSettings)
        startApplyPointerSettings(settings, m_pointerSettings);
}

void EventLoopApplyHost::notifyMonitor(std::int64_t wParam, std::int64_t lParam)
{
    if (m_callbacks.notifyMonitor)
        m_callbacks.notifyMonitor(wParam, lParam);
}

void EventLoopApplyHost::disableApply()
{
    if (m_callbacks.disableApply)
        m_callbacks.disableApply();
}
