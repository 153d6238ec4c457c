#include "platform/devio/deviceio.h"

namespace DeviceIo
{

QString devicePath(const QString &deviceName)
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\") + deviceName;
#else
    return QStringLiteral("/dev/") + deviceName;
#endif
}

} // namespace DeviceIo
