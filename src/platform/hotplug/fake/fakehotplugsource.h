// Scripted arrival source for tests: the test says when a device comes or
// goes, and whether starting works.
#pragma once

#include "platform/hotplug/hotplugsource.h"

class FakeHotplugSource : public HotplugSource
{
    Q_OBJECT

public:
    explicit FakeHotplugSource(bool startSucceeds = true, QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("fake"); }
    bool start(QString *error) override;

    int startCalls() const { return m_startCalls; }
    bool isStarted() const { return m_started; }
    // Signal as the platform would; nothing happens unless started.
    void arrive();
    void remove();
    void change();

private:
    bool m_startSucceeds;
    bool m_started = false;
    int m_startCalls = 0;
};
