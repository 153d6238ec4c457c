#include "config/ui/startuptrace.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcStartup, "qx.config.startup", QtInfoMsg)

namespace StartupTrace
{

void mark(const char *step)
{
    if (!lcStartup().isDebugEnabled())
        return;
    static QElapsedTimer clock;
    static qint64 last = 0;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.nsecsElapsed();
    qCDebug(lcStartup, "%-24s %8.2f ms  (+%.2f)", step, double(now) / 1e6,
            double(now - last) / 1e6);
    last = now;
}

} // namespace StartupTrace
