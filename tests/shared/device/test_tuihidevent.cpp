// The device-arrival component: the one start arrival and the one start
// change, the source's events as the three signals, a source that cannot
// start, a throwing handler, and the source chosen from the device choice.
#include "platform/hotplug/fake/fakehotplugsource.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/hotplug/sim/simhotplugsource.h"
#include "platform/services/adapterfactories.h"
#include "shared/device/link/tuihidevent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int BoundMs = 10000; // safety bound of every wait, never a timing

template <typename Done> bool runEventsUntil(Done done)
{
    QDeadlineTimer bound(BoundMs);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

struct Counts {
    int arrival = 0;
    int remove = 0;
    int change = 0;
    std::vector<QObject *> senders;
};

void count(TuiHIDEvent &component, Counts &counts)
{
    QObject::connect(&component, &TuiHIDEvent::OnDeviceArrival, [&counts](QObject *sender) {
        ++counts.arrival;
        counts.senders.push_back(sender);
    });
    QObject::connect(&component, &TuiHIDEvent::OnDeviceRemove, [&counts](QObject *sender) {
        ++counts.remove;
        counts.senders.push_back(sender);
    });
    QObject::connect(&component, &TuiHIDEvent::OnDeviceChange, [&counts](QObject *sender) {
        ++counts.change;
        counts.senders.push_back(sender);
    });
}

// Lets the start events pass: the posted change (no timers involved), then
// the start timer's one arrival.
void passStart(TuiHIDEvent &component, Counts &counts)
{
    EXPECT_EQ(counts.change, 0) << "the start change is posted, not sent";
    QCoreApplication::sendPostedEvents(&component);
    EXPECT_EQ(counts.change, 1);
    EXPECT_EQ(component.timerToStartMonitor().interval(), TuiHIDEvent::StartDelayMs);
    ASSERT_TRUE(runEventsUntil([&] { return counts.arrival == 1; }));
    EXPECT_FALSE(component.timerToStartMonitor().isActive()) << "one start arrival only";
}

TEST(TuiHIDEvent, StartEventsThenTheSourcesEvents)
{
    auto owned = std::make_unique<FakeHotplugSource>();
    FakeHotplugSource *source = owned.get();
    TuiHIDEvent component(std::move(owned));
    Counts counts;
    count(component, counts);
    EXPECT_TRUE(component.isWatching());
    EXPECT_EQ(source->startCalls(), 1);

    passStart(component, counts);
    EXPECT_EQ(counts.change, 1);
    EXPECT_EQ(counts.remove, 0);

    source->arrive();
    source->arrive();
    source->remove();
    source->change();
    EXPECT_EQ(counts.arrival, 3);
    EXPECT_EQ(counts.remove, 1);
    EXPECT_EQ(counts.change, 2);
    for (QObject *sender : counts.senders)
        EXPECT_EQ(sender, &component);
}

TEST(TuiHIDEvent, WithoutAWorkingSourceOnlyTheStartEventsCome)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TuiHIDEvent>()> make;
    };
    const std::vector<Case> cases = {
        {"SourceFailsToStart",
         [] {
             return std::make_unique<TuiHIDEvent>(std::make_unique<FakeHotplugSource>(false));
         }},
        {"NoSource",
         [] {
             return std::make_unique<TuiHIDEvent>(std::unique_ptr<HotplugSource>());
         }},
        {"UnknownSpec",
         [] {
             QString error;
             return std::make_unique<TuiHIDEvent>(
                 createHotplugSource(QStringLiteral("usb:nothing"), &error));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto component = c.make();
        Counts counts;
        count(*component, counts);
        EXPECT_FALSE(component->isWatching());
        passStart(*component, counts);
        EXPECT_EQ(counts.change, 1);
        EXPECT_EQ(counts.remove, 0);
    }
}

TEST(TuiHIDEvent, AThrowingHandlerDoesNotLeaveTheComponent)
{
    auto owned = std::make_unique<FakeHotplugSource>();
    FakeHotplugSource *source = owned.get();
    TuiHIDEvent component(std::move(owned));
    int calls = 0;
    QObject::connect(&component, &TuiHIDEvent::OnDeviceArrival, [&calls] {
        ++calls;
        throw std::runtime_error("handler fault");
    });
    EXPECT_NO_THROW(source->arrive());
    EXPECT_NO_THROW(source->arrive());
    EXPECT_EQ(calls, 2);
}

TEST(HotplugSourceChoice, FollowsTheHidBackendSpec)
{
    struct Case {
        QString spec;
        QString name; // empty: no source
        QString socket;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("hid"), QStringLiteral("udev"), {}},
        {QString(), QStringLiteral("udev"), {}},
        {QStringLiteral("sim"), QStringLiteral("sim"), {}},
        {QStringLiteral(" sim:/tmp/x.sock "), QStringLiteral("sim"), QStringLiteral("/tmp/x.sock")},
        {QStringLiteral("sim:"), {}, {}},
        {QStringLiteral("hidraw"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec.toStdString());
        QString error;
        const auto source = createHotplugSource(c.spec, &error);
        if (c.name.isEmpty()) {
            EXPECT_EQ(source, nullptr);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_NE(source, nullptr) << error.toStdString();
        EXPECT_EQ(source->name(), c.name);
        if (const auto *sim = dynamic_cast<const SimHotplugSource *>(source.get())) {
            EXPECT_EQ(sim->socketPath(), c.socket);
        }
    }
}

} // namespace
