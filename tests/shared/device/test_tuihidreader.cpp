// Input readers against the simulated mouse in this process (and a scripted
// backend where a test must see what the reader has not read yet): hand-over
// to the main thread and the wait for it, stop while a reader waits, fast
// delivery, unplug, and the button change of OnParsedData.
#include "platform/hid/fake/fakehidbackend.h"
#include "platform/hid/sim/simhidbackend.h"
#include "shared/device/codec/deviceimage.h"
#include "shared/device/link/tuihiddata.h"
#include "sim/siminprocessbackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Safety bound of every wait; never a timing.
constexpr int BoundMs = 10000;

const QString VendorPath = QStringLiteral("inprocess-sim#vendor");

// Waits (bounded) for done(). With events, runs the main thread's event loop
// meanwhile; without, the main thread takes nothing from its readers.
template <typename Done> bool waitFor(Done done, bool runEvents = true)
{
    QDeadlineTimer bound(BoundMs);
    while (!done() && !bound.hasExpired()) {
        if (runEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(1);
    }
    return done();
}

// Ends the process if a call that must return does not: a deadlock fails
// the test instead of hanging it.
class Watchdog
{
public:
    explicit Watchdog(const char *what)
        : m_thread([this, what] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(BoundMs),
                                   [this] { return m_finished; })) {
                  std::fprintf(stderr, "deadlock: %s did not return\n", what);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

struct Event {
    enum Kind { Data, Parsed, Gone } kind;
    QString id, path;
    quint8 reportId = 0;
    QByteArray data;
    quint32 buttons = 0;
    QThread *thread = nullptr;
};

// Records every event of a component, from whichever thread it comes.
class Recorder
{
public:
    void attach(TuiHIDData &hid, bool parsed)
    {
        QObject::connect(
            &hid, &TuiHIDData::OnData, &hid,
            [this](const QString &id, const QString &path, quint8 reportId,
                   const QByteArray &data) {
                add({Event::Data, id, path, reportId, data, 0, QThread::currentThread()});
            },
            Qt::DirectConnection);
        if (parsed)
            QObject::connect(
                &hid, &TuiHIDData::OnParsedData, &hid,
                [this](const QString &id, const QString &path, quint8 reportId, quint32 buttons) {
                    add({Event::Parsed, id, path, reportId, {}, buttons, QThread::currentThread()});
                },
                Qt::DirectConnection);
        QObject::connect(
            &hid, &TuiHIDData::OnDeviceNotConnected, &hid,
            [this](const QString &id, const QString &path) {
                add({Event::Gone, id, path, 0, {}, 0, QThread::currentThread()});
            },
            Qt::DirectConnection);
    }
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::size_t count(Event::Kind kind) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(std::count_if(
            m_events.begin(), m_events.end(), [kind](const Event &e) { return e.kind == kind; }));
    }
    std::vector<Event> of(Event::Kind kind) const
    {
        std::vector<Event> out;
        for (const Event &e : events())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

private:
    void add(Event e)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

QThread *mainThread()
{
    return QCoreApplication::instance()->thread();
}

// Button table entries of the test image, {function, mask low, mid, high}.
struct Entry {
    std::uint8_t function, m0, m1, m2;
};
constexpr std::uint8_t HostButton = 19;
constexpr std::uint8_t LocationSwitch = 13;
// Button 0: usage 3; 1: nothing on; 2: usage 1; 3: usages 2 and 16;
// 4: the mouse's own location switch (report 8).
const Entry TestTable[] = {{HostButton, 0x04, 0, 0},
                           {HostButton, 0, 0, 0},
                           {HostButton, 0x01, 0, 0},
                           {HostButton, 0x02, 0x80, 0},
                           {LocationSwitch, 0, 0, 0}};

class SimReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const bool loaded = mouse->withModel([](SimMouseModel &model) {
            const auto memory = model.memory();
            std::vector<std::uint8_t> image(SimMemorySize);
            if (memory.size() != image.size())
                return false;
            std::copy(memory.begin(), memory.end(), image.begin());
            image[DeviceLocationInUseAddress] = 0;
            for (int location = 0; location < DeviceMemoryLocationCount; ++location)
                for (std::size_t b = 0; b < std::size(TestTable); ++b) {
                    const std::size_t at =
                        DeviceButtonTableAddress +
                        static_cast<std::size_t>(location) * DeviceLocationStride + 1 + 4 * b;
                    image[at] = TestTable[b].function;
                    image[at + 1] = TestTable[b].m0;
                    image[at + 2] = TestTable[b].m1;
                    image[at + 3] = TestTable[b].m2;
                }
            return model.loadMemory(image);
        });
        ASSERT_TRUE(loaded);
        hid = std::make_unique<TuiHIDData>(createInProcessSimBackend(mouse), QStringList());
    }
    void TearDown() override
    {
        if (hid) {
            Watchdog watchdog("HidStopRead at tear-down");
            hid->HidStopRead();
        }
    }

    void press(int button)
    {
        const SimPressOutcome outcome = mouse->press(button);
        ASSERT_TRUE(outcome.accepted);
        ASSERT_EQ(outcome.reports.size(), 1u);
    }

    void startReading(bool parsed = false)
    {
        recorder.attach(*hid, parsed);
        hid->HidFindAndReadDevice(VantorMouseUsageAndPage, QStringLiteral("*"));
        ASSERT_EQ(hid->runningReaders(), 1); // the vendor collection only
    }

    std::shared_ptr<InProcessSimMouse> mouse = std::make_shared<InProcessSimMouse>();
    std::unique_ptr<TuiHIDData> hid;
    Recorder recorder;
};

TEST_F(SimReaderTest, PressesReachOnDataOnTheMainThreadInOrder)
{
    startReading();
    const QString vendorId =
        simHidCollections(QStringLiteral("inprocess-sim"))[2].hardwareIds.first();
    for (const int button : {0, 2, 3, 4})
        press(button);
    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Data) == 4; }));

    struct Expected {
        quint8 reportId;
        const char *data;
    };
    const Expected expected[] = {{7, "04000000000000"},
                                 {7, "01000000000000"},
                                 {7, "02800000000000"},
                                 {8, "01010000000000"}}; // switched to location 1
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, Event::Data);
        EXPECT_EQ(events[i].id, vendorId);
        EXPECT_EQ(events[i].path, VendorPath);
        EXPECT_EQ(events[i].reportId, expected[i].reportId);
        EXPECT_EQ(events[i].data, QByteArray::fromHex(expected[i].data)); // ID + 7 bytes read
        EXPECT_EQ(events[i].thread, mainThread());
    }
}

TEST_F(SimReaderTest, StopReleasesAReaderWaitingForTheMainThread)
{
    startReading();
    press(0);
    // The reader has the report and waits; the main thread runs no events.
    ASSERT_TRUE(waitFor([&] { return hid->readersWaitingForHandOver() == 1; }, false));
    {
        Watchdog watchdog("HidStopRead with a reader waiting for the main thread");
        hid->HidStopRead();
    }
    EXPECT_EQ(hid->runningReaders(), 0);
    EXPECT_EQ(hid->readersWaitingForHandOver(), 0);
    EXPECT_TRUE(mouse->isPlugged()); // ended by the stop, not by a lost device
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events().empty()); // handed over before the stop: dropped

    // Started afresh, reading goes on.
    hid->HidFindAndReadDevice(VantorMouseUsageAndPage, QStringLiteral("*"));
    press(2);
    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Data) == 1; }));
    EXPECT_EQ(recorder.events()[0].data, QByteArray::fromHex("01000000000000"));
}

TEST_F(SimReaderTest, StopFromAnOnDataHandlerEndsTheReaderThatWaitsForIt)
{
    bool stopReturned = false;
    QObject::connect(hid.get(), &TuiHIDData::OnData, hid.get(), [&] {
        Watchdog watchdog("HidStopRead inside OnData");
        hid->HidStopRead(); // this reader waits for this very handler
        stopReturned = true;
    });
    startReading(true);
    press(0);
    press(2);
    ASSERT_TRUE(waitFor([&] { return stopReturned; }));
    EXPECT_EQ(hid->runningReaders(), 0);
    QCoreApplication::processEvents();
    // The rest of that report's events and the next report are not delivered.
    ASSERT_EQ(recorder.events().size(), 1u);
    EXPECT_EQ(recorder.events()[0].kind, Event::Data);
}

TEST_F(SimReaderTest, FastOnDataDeliversOnTheReaderThreadWithoutTheEventLoop)
{
    hid->setFastOnData(true);
    startReading(true);
    press(0);
    press(1);
    // No events run here: only delivery on the reader thread can satisfy this.
    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Parsed) == 2; }, false));
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 4u);
    for (const Event &e : events)
        EXPECT_NE(e.thread, mainThread());
    EXPECT_EQ(events[0].kind, Event::Data);
    EXPECT_EQ(events[1].buttons, 3u << 16);
    EXPECT_EQ(events[3].buttons, 3u);
    EXPECT_EQ(hid->readersWaitingForHandOver(), 0);
}

TEST_F(SimReaderTest, UnplugEndsTheReaderAndReportsItOnTheReaderThread)
{
    startReading();
    press(0);
    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Data) == 1; }));
    mouse->unplug();
    ASSERT_TRUE(waitFor([&] { return hid->runningReaders() == 0; }, false));
    const auto gone = recorder.of(Event::Gone);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].path, VendorPath);
    EXPECT_EQ(gone[0].id, recorder.events()[0].id);
    EXPECT_NE(gone[0].thread, mainThread());
}

TEST_F(SimReaderTest, OnParsedDataGivesOneButtonChangePerReport)
{
    startReading(true);
    struct Step {
        int button;
        quint32 expected;
        const char *why;
    };
    const Step steps[] = {
        {0, 3u << 16, "usage 3 pressed: high half"},
        {1, 3u, "usage 3 released: low half"},
        {0, 3u << 16, "pressed again"},
        {2, 3u, "3 released and 1 pressed: the release wins"},
        {2, 0u, "nothing changed"},
        {3, 1u, "1 released while 2 and 16 are pressed"},
        {1, 2u, "both released: the first of them"},
        {0, 3u << 16, "pressed before report 8"},
        {4, 0u, "report 8 has no buttons"},
        {1, 3u, "the list survived report 8"},
    };
    for (const Step &step : steps)
        press(step.button);
    const std::size_t n = std::size(steps);
    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Parsed) == n; }));
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(steps[i].why);
        const Event &data = events[2 * i];
        const Event &parsed = events[2 * i + 1];
        EXPECT_EQ(data.kind, Event::Data); // OnData first, then OnParsedData
        EXPECT_EQ(parsed.kind, Event::Parsed);
        EXPECT_EQ(parsed.reportId, data.reportId);
        EXPECT_EQ(parsed.buttons, steps[i].expected);
        EXPECT_EQ(parsed.thread, mainThread());
    }
}

TEST(SimDescriptor, DescribesTheCollectionsAndReportsTheSimulatorSends)
{
    const auto collections = simHidCollections(QStringLiteral("x"));
    const HidDescriptorInfo interfaces[] = {parseHidReportDescriptor(simReportDescriptor(0)),
                                            parseHidReportDescriptor(simReportDescriptor(1))};
    ASSERT_TRUE(interfaces[0].ok && interfaces[1].ok);
    EXPECT_FALSE(interfaces[0].usesReportIds);
    EXPECT_TRUE(interfaces[1].usesReportIds);
    std::vector<HidDescriptorCollection> described = interfaces[0].collections;
    described.insert(described.end(), interfaces[1].collections.begin(),
                     interfaces[1].collections.end());
    ASSERT_EQ(described.size(), collections.size());
    for (std::size_t i = 0; i < collections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(described[i].usagePage, collections[i].usagePage);
        EXPECT_EQ(described[i].usage, collections[i].usage);
        EXPECT_EQ(described[i].inputReportLength, collections[i].inputReportLength);
        EXPECT_EQ(described[i].outputReportLength, collections[i].outputReportLength);
        EXPECT_EQ(described[i].featureReportLength, collections[i].featureReportLength);
        EXPECT_EQ(described[i].inputButtons, collections[i].inputButtons);
    }
    // The vendor collection: report 7's mask as vendor buttons 1..24.
    const HidCollectionInfo &vendor = collections[2];
    EXPECT_EQ(vendor.usagePage, 0xFFA0);
    ASSERT_EQ(vendor.inputButtons.size(), 1u);
    EXPECT_EQ(vendor.inputButtons[0].reportId, SimButtonReportId);
    EXPECT_EQ(vendor.inputButtons[0].count, 24u);
    std::vector<HidUsage> on;
    const SimInputReport mask = {7, 0x81, 0x00, 0x80, 0, 0, 0, 0};
    EXPECT_EQ(hidUsagesOn(vendor.inputButtons, mask, 100, on), HidUsagesStatus::Success);
    EXPECT_EQ(on, (std::vector<HidUsage>{{0xFFA0, 1}, {0xFFA0, 8}, {0xFFA0, 24}}));
}

// ---- the wait, seen from the device side ----------------------------------------

const QString FakeMouse = QStringLiteral("/dev/hidraw5");

HidCollectionInfo fakeMouse()
{
    HidCollectionInfo c;
    c.path = FakeMouse;
    c.hardwareIds = {QStringLiteral("HID\\VID_1234&PID_ABCD&MI_01")};
    c.usagePage = 0xFFA0;
    c.usage = 1;
    c.inputReportLength = 8;
    c.featureReportLength = 16;
    return c;
}

TEST(ReaderHandOver, TheReaderReadsNoFurtherUntilTheMainThreadTookTheReport)
{
    auto backend = std::make_shared<FakeHidBackend>();
    backend->addCollection(fakeMouse());
    TuiHIDData hid(backend, QStringList());
    Recorder recorder;
    recorder.attach(hid, true);
    hid.HidFindAndReadDevice(VantorMouseUsageAndPage, QStringLiteral("*"));
    ASSERT_TRUE(backend->waitForOpenDevices(FakeMouse, 1));

    backend->pushInputReport(FakeMouse, QByteArray::fromHex("0701"));
    backend->pushInputReport(FakeMouse, QByteArray::fromHex("0702"));
    ASSERT_TRUE(waitFor([&] { return hid.readersWaitingForHandOver() == 1; }, false));
    // Waiting for the first report to be taken, the reader has not touched
    // the second one.
    EXPECT_EQ(backend->pendingInputReports(FakeMouse), 1u);
    EXPECT_TRUE(recorder.events().empty());

    ASSERT_TRUE(waitFor([&] { return recorder.count(Event::Data) == 2; }));
    const auto data = recorder.of(Event::Data);
    EXPECT_EQ(data[0].data, QByteArray::fromHex("01"));
    EXPECT_EQ(data[1].data, QByteArray::fromHex("02"));
    // Without a known input layout there is no button to report.
    for (const Event &parsed : recorder.of(Event::Parsed))
        EXPECT_EQ(parsed.buttons, 0u);
    Watchdog watchdog("HidStopRead");
    hid.HidStopRead();
}

// ---- parsing edge cases without a device ----------------------------------------

HidButtonField buttons(std::uint8_t reportId, std::uint32_t count, std::uint16_t firstUsage)
{
    HidButtonField f;
    f.reportId = reportId;
    f.bitSize = 1;
    f.count = count;
    f.logicalMaximum = 1;
    f.usages = {{0x09, firstUsage, static_cast<std::uint16_t>(firstUsage + count - 1)}};
    return f;
}

TEST(ParseButtonChange, ReportsThatCannotBeParsedGiveZeroAndKeepThePreviousList)
{
    TuiHIDData hid(std::make_shared<FakeHidBackend>(), QStringList());
    const std::vector<HidButtonField> fields = {buttons(1, 8, 1)};
    // 200 buttons on at once are more than the list holds.
    HidButtonField many = buttons(2, 200, 1);
    many.usages = {{0x09, 1, 200}};
    const std::vector<HidButtonField> wide = {many};
    const std::vector<std::uint8_t> press1 = {1, 0x01};
    const std::vector<std::uint8_t> otherId = {3, 0x00};
    std::vector<std::uint8_t> allOn(1 + 25, 0xFF);
    allOn[0] = 2;

    EXPECT_EQ(hid.parseButtonChange(fields, press1), 1u << 16);
    EXPECT_EQ(hid.parseButtonChange({}, std::vector<std::uint8_t>{1, 0}), 0u); // no fields
    EXPECT_EQ(hid.parseButtonChange(fields, otherId), 0u);                     // not its report
    EXPECT_EQ(hid.parseButtonChange(wide, allOn), 0u);                         // too many on
    // Usage 1 is still the previous list: releasing it is seen.
    EXPECT_EQ(hid.parseButtonChange(fields, std::vector<std::uint8_t>{1, 0x00}), 1u);
}

} // namespace
