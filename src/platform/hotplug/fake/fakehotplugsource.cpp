#include "platform/hotplug/fake/fakehotplugsource.h"

FakeHotplugSource::FakeHotplugSource(bool startSucceeds, QObject *parent)
    : HotplugSource(parent), m_startSucceeds(startSucceeds)
{
}

bool FakeHotplugSource::start(QString *error)
{
    ++m_startCalls;
    m_started = m_startSucceeds;
    if (error)
        *error = m_started ? QString() : QStringLiteral("fake source refuses to start");
    return m_started;
}

void FakeHotplugSource::arrive()
{
    if (m_started)
        emit deviceArrived();
}

void FakeHotplugSource::remove()
{
    if (m_started)
        emit deviceRemoved();
}

void FakeHotplugSource::change()
{
    if (m_started)
        emit deviceChanged();
}
