// The window's side of "Apply": every wait of the sequence runs the event
// loop (timers, painting, other programs' messages) while the user's input
// waits until the apply is over, so the window never freezes and nothing the
// user does can change the profiles half-way through a write.
#pragma once

#include "shared/apply/applysequence.h"

#include <functional>
#include <memory>

class PointerSettingsAdapter;

class EventLoopApplyHost : public ApplyHost
{
public:
    struct Callbacks {
        std::function<void(const QString &title, const QString &text)> showWarning;
        std::function<void(int intervalMs)> startProgress;
        std::function<void()> disableApply;
        std::function<void(std::int64_t wParam, std::int64_t lParam)> notifyMonitor;
    };

    // pointerSettings may be null: the pointer settings then stay as they are.
    EventLoopApplyHost(Callbacks callbacks,
                       std::shared_ptr<PointerSettingsAdapter> pointerSettings);

    void showWarning(const QString &title, const QString &text) override;
    void startProgress(int intervalMs) override;
    void blockWritten(int done, int total) override;
    void processEvents() override;
    void sleepMs(int ms) override;
    void startPointerSettings(const TPointerSettingsCache &settings) override;
    void notifyMonitor(std::int64_t wParam, std::int64_t lParam) override;
    void disableApply() override;

private:
    Callbacks m_callbacks;
    std::shared_ptr<PointerSettingsAdapter> m_pointerSettings;
};
