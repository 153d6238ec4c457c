// Whether the mouse holds what an apply of the saved profiles would write,
// asked once on a thread of its own so that no window waits for the mouse.
// The two profiles are copied on the caller's thread: the check never
// touches the profile store.
#pragma once

#include "shared/device/link/mouselink.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class DriftCheck : public QObject
{
    Q_OBJECT

public:
    // The link must outlive the check.
    explicit DriftCheck(MouseLink &mouse, QObject *parent = nullptr);
    ~DriftCheck() override;

    // Compares memory locations 0 and 1 with these profiles; false (and
    // nothing started) while a check runs or without a way to the mouse.
    bool start(std::shared_ptr<const LocationProfiles> profiles);
    bool isRunning() const;

signals:
    // On the owner's thread. differs: the mouse holds other bytes (detail
    // names the first block); no mouse, a mouse that does not answer and a
    // profile that cannot be encoded say nothing.
    void finished(bool differs, const QString &detail);

private:
    MouseLink &m_mouse;
    std::unique_ptr<QThread> m_thread;
};
