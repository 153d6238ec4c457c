#include "platform/hid/fake/fakehidbackend.h"
#include "shared/common/programconfig.h"
#include "shared/device/link/tuihiddata.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace
{

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

const QString MouseA = s("/dev/hidraw3");
const QString MouseB = s("/dev/hidraw7");
const QString Keyboard = s("/dev/hidraw1");
const char *MouseIdA = "HID\\VID_1234&PID_ABCD&REV_0100&MI_01";
const char *MouseIdB = "HID\\VID_1234&PID_ABCD&REV_0200&MI_01";

HidCollectionInfo collection(const QString &path, const char *firstId, std::uint16_t page,
                             std::uint16_t usage, std::uint32_t feature, std::uint32_t input = 8,
                             std::uint32_t output = 0)
{
    HidCollectionInfo c;
    c.path = path;
    c.hardwareIds = {s(firstId), s(firstId).section(QLatin1Char('&'), 0, 1), s("HID_DEVICE")};
    c.usagePage = page;
    c.usage = usage;
    c.featureReportLength = feature;
    c.inputReportLength = input;
    c.outputReportLength = output;
    return c;
}

HidCollectionInfo mouse(const QString &path, const char *firstId, std::uint32_t feature = 4096)
{
    return collection(path, firstId, 0xFFA0, 0x0001, feature);
}

std::unique_ptr<THIDDataParam> request(std::uint8_t reportId, std::uint32_t size)
{
    auto p = std::make_unique<THIDDataParam>(); // 65 KiB: never on the stack
    p->UsageAndPage = VantorMouseUsageAndPage;
    p->DeviceID = s("*");
    p->Data.ReportID = reportId;
    // A pattern a little beyond the report, to see what a transfer touches.
    for (std::uint32_t i = 0; i < size + 16 && i < 65535; ++i)
        p->Data.DATAReally[i] = static_cast<std::uint8_t>(i + 1);
    p->Data.DATASIZE = size;
    return p;
}

// Spins the event loop until done() or a generous safety bound runs out.
template <typename Done> bool waitFor(Done done)
{
    QDeadlineTimer bound(10000);
    while (!done() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::yieldCurrentThread();
    }
    return done();
}

struct MatchCase {
    const char *name;
    QStringList filter;
    bool expected;
};

class FilterMatch : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(FilterMatch, WholeStringWithoutRegardToCase)
{
    const QStringList hardwareIds = {s("HID\\VID_1234&PID_ABCD&REV_0100&MI_01"),
                                     s("HID\\VID_1234&PID_ABCD&MI_01"), s("HID_DEVICE")};
    EXPECT_EQ(TuiHIDData::passesFilter(GetParam().filter, hardwareIds), GetParam().expected);
}

const std::vector<MatchCase> MatchCases = {
    {"EmptyFilterPassesAll", {}, true},
    {"Exact", {s("HID\\VID_1234&PID_ABCD&MI_01")}, true},
    {"DiffersOnlyInCase", {s("hid\\vid_1234&pid_abcd&mi_01")}, true},
    {"PrefixDoesNotMatch", {s("HID\\VID_1234&PID_ABCD")}, false},
    {"LongerDoesNotMatch", {s("HID\\VID_1234&PID_ABCD&MI_01&Col01")}, false},
    {"AnyEntryMayMatch", {s("HID\\VID_9999"), s("hid_device")}, true},
    {"OtherDevice", {s("HID\\VID_9999&PID_0001")}, false},
};

INSTANTIATE_TEST_SUITE_P(Filter, FilterMatch, ::testing::ValuesIn(MatchCases),
                         [](const auto &param) { return std::string(param.param.name); });

// ---- transfers ----------------------------------------------------------------

class HidDataTest : public ::testing::Test
{
protected:
    // filterContent empty = no config.ini at all.
    std::unique_ptr<TuiHIDData> component(const QByteArray &filterContent = QByteArray())
    {
        return std::make_unique<TuiHIDData>(m_backend, ProgramConfig(filterContent).hidFilter());
    }

    std::shared_ptr<FakeHidBackend> m_backend = std::make_shared<FakeHidBackend>();
};

TEST_F(HidDataTest, IsDeviceExistNeedsFilterUsageAndAnOpenableDevice)
{
    auto hid = component();
    auto req = request(2, 16);
    EXPECT_FALSE(hid->IsDeviceExist(*req)); // nothing attached

    m_backend->addCollection(collection(Keyboard, "HID\\VID_0001&PID_0002", 0x01, 0x06, 0));
    m_backend->addCollection(collection(MouseA, MouseIdA, 0x01, 0x02, 0)); // the mouse's mouse part
    EXPECT_FALSE(hid->IsDeviceExist(*req));

    m_backend->addCollection(mouse(MouseA, MouseIdA, 16));
    EXPECT_TRUE(hid->IsDeviceExist(*req));
    req->UsageAndPage = USAGE_AND_PAGE{0x0002, 0x0001};
    EXPECT_TRUE(hid->IsDeviceExist(*req)); // usage pair chosen by the request
    req->UsageAndPage = USAGE_AND_PAGE{0x0001, 0xFFA1};
    EXPECT_FALSE(hid->IsDeviceExist(*req));
    EXPECT_TRUE(m_backend->transfers().empty()); // no report moved

    req->UsageAndPage = VantorMouseUsageAndPage;
    m_backend->setOpenError(MouseA, EACCES);
    EXPECT_FALSE(hid->IsDeviceExist(*req));

    m_backend->setOpenError(MouseA, HidError::Success);
    auto filtered = component("[IncludeHIDDeviceList]\nid1=HID\\VID_9999&PID_0001\n");
    EXPECT_FALSE(filtered->IsDeviceExist(*req));
    auto selected =
        component("[IncludeHIDDeviceList]\nid1=hid\\vid_1234&pid_abcd&rev_0100&mi_01\n");
    EXPECT_TRUE(selected->IsDeviceExist(*req));
}

TEST_F(HidDataTest, SetReachesEveryMouseAndReturnsTheLastResult)
{
    m_backend->addCollection(mouse(MouseA, MouseIdA));
    m_backend->addCollection(collection(Keyboard, "HID\\VID_0001&PID_0002", 0x01, 0x06, 4096));
    m_backend->addCollection(mouse(MouseB, MouseIdB));
    auto hid = component();

    struct Case {
        HidResult first, second, expected;
    };
    for (const Case c :
         {Case{0, 0, 0}, Case{EPIPE, 0, 0}, Case{0, EPIPE, EPIPE}, Case{ETIMEDOUT, EPIPE, EPIPE}}) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.second);
        const std::size_t before = m_backend->transfers().size();
        m_backend->scriptReply(MouseA, c.first);
        m_backend->scriptReply(MouseB, c.second);
        auto req = request(3, 64);
        EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), c.expected);
        EXPECT_EQ(req->DeviceHandle, 3u); // the later mouse, third in enumeration order

        const auto transfers = m_backend->transfers();
        ASSERT_EQ(transfers.size(), before + 2);
        const QByteArray sent(reinterpret_cast<const char *>(&req->Data), 64);
        EXPECT_EQ(transfers[before].path, MouseA);
        EXPECT_EQ(transfers[before + 1].path, MouseB);
        for (std::size_t i = before; i < transfers.size(); ++i) {
            EXPECT_EQ(transfers[i].kind, FakeHidTransferKind::SetFeature);
            EXPECT_EQ(transfers[i].data, sent); // report ID first, 64 bytes
        }
    }
}

TEST_F(HidDataTest, ReportLongerThanTheCollectionsFeatureLengthMovesNothing)
{
    m_backend->addCollection(mouse(MouseA, MouseIdA, 64));
    m_backend->addCollection(mouse(MouseB, MouseIdB, 1024));
    auto hid = component();

    auto req = request(4, 1024);
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), 0u);
    auto transfers = m_backend->transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].path, MouseB);

    auto big = request(5, 2048);
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*big), TuiHIDData::NoCollectionHandled);
    EXPECT_EQ(hid->HidFindAndGetFeatureReport(*big), TuiHIDData::NoCollectionHandled);
    EXPECT_EQ(big->DeviceHandle, 0u);
    EXPECT_EQ(m_backend->transfers().size(), 1u);
}

TEST_F(HidDataTest, NothingHandledIsNeverSuccess)
{
    struct Case {
        const char *name;
        std::function<void(FakeHidBackend &)> setup;
        QByteArray filter;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"NoDevice", [](FakeHidBackend &) {}, {}, TuiHIDData::NoCollectionHandled},
        {"WrongUsage",
         [](FakeHidBackend &b) { b.addCollection(collection(MouseA, MouseIdA, 0x01, 0x02, 4096)); },
         {},
         TuiHIDData::NoCollectionHandled},
        {"FilteredOut", [](FakeHidBackend &b) { b.addCollection(mouse(MouseA, MouseIdA)); },
         "[IncludeHIDDeviceList]\nid1=HID\\VID_1234\n", TuiHIDData::NoCollectionHandled},
        {"CannotOpen",
         [](FakeHidBackend &b) {
             b.addCollection(mouse(MouseA, MouseIdA));
             b.setOpenError(MouseA, EACCES);
         },
         {},
         TuiHIDData::NoCollectionHandled},
        {"ListingFails",
         [](FakeHidBackend &b) {
             b.addCollection(mouse(MouseA, MouseIdA));
             b.setEnumerateError(ENOMEM);
         },
         {},
         ENOMEM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_backend = std::make_shared<FakeHidBackend>();
        c.setup(*m_backend);
        auto hid = component(c.filter);
        auto req = request(2, 16);
        EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), c.expected);
        EXPECT_EQ(hid->HidFindAndGetFeatureReport(*req), c.expected);
        EXPECT_FALSE(hid->HidFindAndWriteDevice(*req));
        EXPECT_TRUE(m_backend->transfers().empty());
    }
}

TEST_F(HidDataTest, SizesThatDoNotFitTheBufferAreRefused)
{
    m_backend->addCollection(mouse(MouseA, MouseIdA, 0xFFFFFFFFu));
    auto hid = component();
    for (const std::uint32_t size : {0u, 65537u, 0xFFFFFFFFu}) {
        auto req = request(2, 16);
        req->Data.DATASIZE = size;
        EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), HidError::InvalidArgument) << size;
        EXPECT_EQ(hid->HidFindAndGetFeatureReport(*req), HidError::InvalidArgument) << size;
    }
    auto whole = request(2, 65536); // the whole buffer is fine
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*whole), 0u);
    ASSERT_EQ(m_backend->transfers().size(), 1u);
    EXPECT_EQ(m_backend->transfers()[0].data.size(), 65536);
}

TEST_F(HidDataTest, GetCopiesTheReplyOfTheLastSuccessReportIdFirst)
{
    m_backend->addCollection(mouse(MouseA, MouseIdA));
    m_backend->addCollection(mouse(MouseB, MouseIdB));
    auto hid = component();

    QByteArray replyA = QByteArray::fromHex("02a1a2a3");
    replyA.resize(16, '\x5A');
    const QByteArray replyB = QByteArray::fromHex("02b1b2b3");
    m_backend->scriptReply(MouseA, 0, replyA);
    m_backend->scriptReply(MouseB, 0, replyB); // short answer: the rest stays zero
    auto req = request(2, 16);
    EXPECT_EQ(hid->HidFindAndGetFeatureReport(*req), 0u);
    QByteArray expectedB = replyB;
    expectedB.resize(16, '\0');
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&req->Data), 16), expectedB);
    EXPECT_EQ(req->Data.DATAReally[15], 16); // beyond DATASIZE untouched

    const auto transfers = m_backend->transfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].kind, FakeHidTransferKind::GetFeature);
    EXPECT_EQ(transfers[0].data, QByteArray::fromHex("02") + QByteArray(15, '\0'));

    // The later mouse fails: its code is returned, the earlier reply stays.
    m_backend->scriptReply(MouseA, 0, replyA);
    m_backend->scriptReply(MouseB, EPIPE);
    auto again = request(2, 16);
    EXPECT_EQ(hid->HidFindAndGetFeatureReport(*again), static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&again->Data), 16), replyA);
}

TEST_F(HidDataTest, WriteNeedsRoomForTheIdByteAndSucceedsIfAnyWriteDid)
{
    m_backend->addCollection(collection(MouseA, MouseIdA, 0xFFA0, 1, 0, 8, 8));
    m_backend->addCollection(collection(MouseB, MouseIdB, 0xFFA0, 1, 0, 8, 9));
    auto hid = component();

    auto req = request(9, 0);
    req->Data.DATASIZE = 8; // 8 payload bytes + the ID byte = 9: only mouse B
    m_backend->scriptReply(MouseB, EPIPE);
    EXPECT_FALSE(hid->HidFindAndWriteDevice(*req));
    EXPECT_TRUE(hid->HidFindAndWriteDevice(*req));
    const auto transfers = m_backend->transfers();
    ASSERT_EQ(transfers.size(), 2u);
    for (const auto &t : transfers) {
        EXPECT_EQ(t.path, MouseB);
        EXPECT_EQ(t.kind, FakeHidTransferKind::WriteOutput);
        EXPECT_EQ(t.data.size(), 9);
        EXPECT_EQ(static_cast<std::uint8_t>(t.data[0]), 9);
    }

    req->Data.DATASIZE = 7;
    m_backend->scriptReply(MouseA, EPIPE);
    EXPECT_TRUE(hid->HidFindAndWriteDevice(*req)); // A fails, B succeeds
}

TEST_F(HidDataTest, TransfersFailingAfterNAndAVanishingDevice)
{
    m_backend->addCollection(mouse(MouseA, MouseIdA));
    auto hid = component();
    m_backend->failTransfersAfter(2, EPIPE);
    const std::uint32_t expected[] = {0, 0, EPIPE, EPIPE};
    for (const std::uint32_t code : expected) {
        auto req = request(2, 16);
        EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), code);
    }

    m_backend = std::make_shared<FakeHidBackend>();
    m_backend->addCollection(mouse(MouseA, MouseIdA));
    m_backend->addCollection(mouse(MouseB, MouseIdB));
    hid = component();
    m_backend->vanishAfter(3, MouseB); // B is pulled during the second set
    auto req = request(2, 16);
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), 0u);
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), static_cast<std::uint32_t>(ENODEV));
    EXPECT_EQ(hid->HidFindAndSetFeatureReport(*req), 0u); // only A is left
    EXPECT_TRUE(hid->IsDeviceExist(*req));
    const auto transfers = m_backend->transfers();
    ASSERT_EQ(transfers.size(), 5u);
    EXPECT_EQ(transfers[3].path, MouseB);
    EXPECT_EQ(transfers[3].result, static_cast<HidResult>(ENODEV));
    EXPECT_EQ(transfers[4].path, MouseA);
}

// ---- input readers ------------------------------------------------------------

struct Received {
    QString id, path;
    quint8 reportId;
    QByteArray data;
    QThread *thread;
};

class ReaderTest : public HidDataTest
{
protected:
    void SetUp() override
    {
        m_backend->addCollection(mouse(MouseA, MouseIdA));
        m_backend->addCollection(collection(Keyboard, "HID\\VID_0001&PID_0002", 0x01, 0x06, 0));
        m_backend->addCollection(mouse(MouseB, MouseIdB));
        m_hid = component();
        QObject::connect(
            m_hid.get(), &TuiHIDData::OnData, m_hid.get(),
            [this](const QString &id, const QString &path, quint8 reportId,
                   const QByteArray &data) {
                std::lock_guard lock(m_mutex);
                m_data.push_back({id, path, reportId, data, QThread::currentThread()});
            },
            Qt::DirectConnection);
        QObject::connect(
            m_hid.get(), &TuiHIDData::OnDeviceNotConnected, m_hid.get(),
            [this](const QString &id, const QString &path) {
                std::lock_guard lock(m_mutex);
                m_gone.push_back({id, path, 0, {}, QThread::currentThread()});
            },
            Qt::DirectConnection);
    }

    std::size_t dataCount()
    {
        std::lock_guard lock(m_mutex);
        return m_data.size();
    }
    std::size_t goneCount()
    {
        std::lock_guard lock(m_mutex);
        return m_gone.size();
    }

    std::unique_ptr<TuiHIDData> m_hid;
    std::mutex m_mutex;
    std::vector<Received> m_data;
    std::vector<Received> m_gone;
};

TEST_F(ReaderTest, OneReaderPerMouseDeliversReportIdAndDataOnTheMainThread)
{
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    EXPECT_EQ(m_backend->openDevices(MouseA), 1u);
    EXPECT_EQ(m_backend->openDevices(MouseB), 1u);
    EXPECT_EQ(m_backend->openDevices(Keyboard), 0u);
    EXPECT_EQ(m_hid->runningReaders(), 2);

    m_backend->pushInputReport(MouseB, QByteArray()); // zero bytes: no event
    m_backend->pushInputReport(MouseB, QByteArray::fromHex("0701000000000000"));
    ASSERT_TRUE(waitFor([&] { return dataCount() == 1; }));
    std::lock_guard lock(m_mutex);
    const Received &r = m_data[0];
    EXPECT_EQ(r.id, s(MouseIdB)); // the first hardware ID
    EXPECT_EQ(r.path, MouseB);
    EXPECT_EQ(r.reportId, 7);
    EXPECT_EQ(r.data, QByteArray::fromHex("01000000000000")); // n - 1 bytes
    EXPECT_EQ(r.thread, QCoreApplication::instance()->thread());
}

TEST_F(ReaderTest, FastOnDataRunsOnTheReaderThread)
{
    m_hid->setFastOnData(true);
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    m_backend->pushInputReport(MouseA, QByteArray::fromHex("0801"));
    ASSERT_TRUE(waitFor([&] { return dataCount() == 1; }));
    std::lock_guard lock(m_mutex);
    EXPECT_NE(m_data[0].thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(m_data[0].reportId, 8);
    EXPECT_EQ(m_data[0].data, QByteArray::fromHex("01"));
}

TEST_F(ReaderTest, UnplugEndsThatReaderOnItsOwnThread)
{
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    m_backend->removeDevice(MouseA);
    ASSERT_TRUE(waitFor([&] { return goneCount() == 1 && m_hid->runningReaders() == 1; }));
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_gone[0].id, s(MouseIdA));
        EXPECT_EQ(m_gone[0].path, MouseA);
        EXPECT_NE(m_gone[0].thread, QCoreApplication::instance()->thread());
    }
    m_backend->pushInputReport(MouseB, QByteArray::fromHex("0702"));
    EXPECT_TRUE(waitFor([&] { return dataCount() == 1; })); // the other one reads on
}

TEST_F(ReaderTest, StopEndsEveryReaderAndDropsUndeliveredReports)
{
    m_hid->HidStopRead(); // nothing running: returns at once
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    m_backend->pushInputReport(MouseA, QByteArray::fromHex("0703"));
    // Let the reader take it, but do not run the main loop yet: the report
    // waits in the queue for the main thread when the stop comes.
    ASSERT_TRUE(m_backend->waitUntilInputRead(MouseA));
    m_hid->HidStopRead();
    EXPECT_EQ(m_hid->runningReaders(), 0);
    EXPECT_EQ(m_backend->openDevices(MouseA), 0u);
    EXPECT_EQ(m_backend->openDevices(MouseB), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(dataCount(), 0u); // read before the stop, handed over after it: dropped
    EXPECT_EQ(goneCount(), 0u);

    // Readers started after a stop are not stopped by it.
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    EXPECT_EQ(m_hid->runningReaders(), 2);
    m_backend->pushInputReport(MouseA, QByteArray::fromHex("0704"));
    EXPECT_TRUE(waitFor([&] { return dataCount() == 1; }));
}

TEST_F(ReaderTest, ReaderWhoseOpenFailsEndsSilently)
{
    m_backend->setOpenError(MouseB, EACCES);
    m_hid->HidFindAndReadDevice(VantorMouseUsageAndPage, s("*"));
    ASSERT_TRUE(waitFor([&] { return m_hid->runningReaders() == 1; }));
    EXPECT_EQ(goneCount(), 0u);
}

} // namespace
