// qxctl's commands that talk to the mouse.
#pragma once

#include <QStringList>

namespace Cli
{

int cmdDevices(const QStringList &args);
int cmdApply(const QStringList &args);
int cmdSwitch(const QStringList &args);
int cmdEncode(const QStringList &args);
int cmdDump(const QStringList &args);
int cmdVerify(const QStringList &args);

} // namespace Cli
