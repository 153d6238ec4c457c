// Marks on the way to the configuration window's first frame, to find where
// the start-up time goes. Silent unless the logging category
// "qx.config.startup" is on (QT_LOGGING_RULES="qx.config.startup.debug=true").
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace StartupTrace
{

// Says `step` with the milliseconds since the first mark and since the
// previous one.
void mark(const char *step);

} // namespace StartupTrace
