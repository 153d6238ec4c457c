#include "platform/hid/hidbackend.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <climits>

QString hidErrorText(HidResult code)
{
    if (code == HidError::Success)
        return QCoreApplication::translate("HidBackend", "Success");
    const int number = code <= static_cast<HidResult>(INT_MAX) ? static_cast<int>(code) : -1;
    return QCoreApplication::translate("HidBackend", "Error %1: %2")
        .arg(code)
        .arg(number >= 0 ? qt_error_string(number)
                         : QCoreApplication::translate("HidBackend", "Unknown error"));
}

bool parseHidBackendSpec(const QString &spec, HidBackendChoice *choice, QString *error)
{
    const QString trimmed = spec.trimmed();
    HidBackendChoice parsed;
    if (trimmed.isEmpty() || trimmed == QLatin1String("hid")) {
        parsed.kind = HidBackendChoice::Kind::Hidraw;
    } else if (trimmed == QLatin1String("sim")) {
        parsed.kind = HidBackendChoice::Kind::Sim;
    } else if (trimmed.startsWith(QLatin1String("sim:"))) {
        parsed.kind = HidBackendChoice::Kind::Sim;
        parsed.socketPath = trimmed.mid(4);
        if (parsed.socketPath.isEmpty()) {
            if (error)
                *error = QCoreApplication::translate("HidBackend",
                                                     "The device \"sim:\" needs a socket path.");
            return false;
        }
    } else {
        if (error)
            *error = QCoreApplication::translate(
                         "HidBackend", "Unknown device \"%1\" (use hid, sim or sim:<socket>).")
                         .arg(spec);
        return false;
    }
    if (choice)
        *choice = parsed;
    return true;
}
