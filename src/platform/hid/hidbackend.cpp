#include "platform/hid/hidbackend.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

HidStopSignal::HidStopSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HidStopSignal::~HidStopSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HidStopSignal::raise()
{
    if (m_fd < 0)
        return;
    const quint64 one = 1;
    // Fails only when the counter is about to overflow, i.e. already raised.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

void HidStopSignal::reset()
{
    if (m_fd < 0)
        return;
    quint64 count = 0;
    // Non-blocking: drains a raised signal, returns EAGAIN otherwise.
    [[maybe_unused]] const ssize_t got = ::read(m_fd, &count, sizeof count);
}

bool HidStopSignal::isRaised() const
{
    if (m_fd < 0)
        return true; // an unusable signal must end its readers
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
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
