// qxctl's commands that talk to the mouse.
#pragma once

#include <QStringList>

namespace Cli
{

int cmdDevices(QStringList args);
int cmdApply(const QStringList &args);
int cmdSwitch(const QStringList &args);
int cmdEncode(QStringList args);
int cmdDump(QStringList args);
int cmdVerify(QStringList args);

} // namespace Cli
