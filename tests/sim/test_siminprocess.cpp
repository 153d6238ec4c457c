// The in-process simulated mouse behind the HidBackend interface.
#include "shared/device/codec/devicepackets.h"
#include "shared/device/link/tuihiddata.h"
#include "sim/siminprocessbackend.h"
#include "simtesthex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using simtest::Bytes;
using simtest::hex;
using simtest::padded;

namespace
{

const QString Vendor = QStringLiteral("inprocess-sim#vendor");
const QString Mouse = QStringLiteral("inprocess-sim#mouse");
const QString Keyboard = QStringLiteral("inprocess-sim#keyboard");

std::unique_ptr<HidDevice> openOk(HidBackend &backend, const QString &path)
{
    HidResult error = 1;
    auto device = backend.open(path, &error);
    EXPECT_EQ(error, HidError::Success);
    EXPECT_NE(device, nullptr);
    return device;
}

// Button 0 of location 0 as a host button with mask bit 0.
void programHostButton(HidDevice &device)
{
    ASSERT_EQ(device.setFeatureReport(frameWriteMemory(145, hex("13 01 00 00")).value()),
              HidError::Success);
}

TEST(InProcessSim, ShowsTheThreeCollectionsOfTheMouse)
{
    auto mouse = std::make_shared<InProcessSimMouse>();
    auto backend = createInProcessSimBackend(mouse);
    std::vector<HidCollectionInfo> collections;
    ASSERT_EQ(backend->enumerate(collections), HidError::Success);
    ASSERT_EQ(collections.size(), 3u);
    struct Expected {
        QString path;
        std::uint16_t page, usage;
        std::uint32_t feature;
        QString firstId;
    };
    const Expected expected[] = {
        {Mouse, 0x01, 0x02, 0, QStringLiteral("HID\\VID_1209&PID_0001&REV_0100&MI_00")},
        {Keyboard, 0x01, 0x06, 0, QStringLiteral("HID\\VID_1209&PID_0001&REV_0100&MI_01&Col01")},
        {Vendor, 0xFFA0, 0x01, 4096, QStringLiteral("HID\\VID_1209&PID_0001&REV_0100&MI_01&Col02")},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(collections[i].path, expected[i].path);
        EXPECT_EQ(collections[i].usagePage, expected[i].page);
        EXPECT_EQ(collections[i].usage, expected[i].usage);
        EXPECT_EQ(collections[i].featureReportLength, expected[i].feature);
        EXPECT_EQ(collections[i].outputReportLength, 0u);
        EXPECT_EQ(collections[i].hardwareIds.value(0), expected[i].firstId);
    }
    EXPECT_EQ(collections[2].inputReportLength, 8u);

    // Feature reports only on the vendor collection; no output report anywhere.
    const Bytes phase = padded(hex("02 06 01"), 16);
    EXPECT_EQ(openOk(*backend, Mouse)->setFeatureReport(phase), HidError::Refused);
    auto vendor = openOk(*backend, Vendor);
    EXPECT_EQ(vendor->writeOutputReport(hex("00 01")), HidError::Refused);
    EXPECT_EQ(vendor->setFeatureReport(phase), HidError::Success);
    EXPECT_EQ(mouse->withModel([](SimMouseModel &m) { return m.updatePhase(); }), 1);

    HidResult error = 0;
    EXPECT_EQ(backend->open(QStringLiteral("inprocess-sim#other"), &error), nullptr);
    EXPECT_EQ(error, HidError::NotFound);
}

TEST(InProcessSim, TheHostComponentWritesAndReadsTheVendorCollection)
{
    auto mouse = std::make_shared<InProcessSimMouse>();
    TuiHIDData hid(createInProcessSimBackend(mouse), QStringList());

    auto param = std::make_unique<THIDDataParam>();
    param->UsageAndPage = VantorMouseUsageAndPage;
    const Bytes write = frameWriteMemory(72, hex("04 01 01 10 10")).value();
    std::copy(write.begin(), write.end(), &param->Data.ReportID);
    param->Data.DATASIZE = static_cast<std::uint32_t>(write.size());
    ASSERT_EQ(hid.HidFindAndSetFeatureReport(*param), 0u);

    const Bytes request = frameHeaderOnly(makeReadMemoryHeader(72, 5));
    std::copy(request.begin(), request.end(), &param->Data.ReportID);
    param->Data.DATASIZE = 16;
    ASSERT_EQ(hid.HidFindAndSetFeatureReport(*param), 0u);
    param->Data.ReportID = 2;
    param->Data.DATASIZE = 16;
    ASSERT_EQ(hid.HidFindAndGetFeatureReport(*param), 0u);
    EXPECT_EQ(Bytes(&param->Data.ReportID, &param->Data.ReportID + 16),
              padded(hex("02 03 48 00 05 00 FA FA 04 01 01 10 10"), 16));

    // A fetch with nothing asked is refused like a stalled transfer.
    EXPECT_EQ(hid.HidFindAndGetFeatureReport(*param), static_cast<std::uint32_t>(EPIPE));
    const auto log = mouse->withModel([](SimMouseModel &m) {
        std::vector<std::string> lines;
        for (const SimLogEntry &entry : m.log())
            lines.push_back(simLogLine(entry));
        return lines;
    });
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "get " + simHex(padded(hex("02 03 48 00 05 00 FA FA 04 01 01 10 10"), 16)));
}

TEST(InProcessSim, EveryOpenVendorReaderGetsEachInputReportAndEndsOnStop)
{
    auto mouse = std::make_shared<InProcessSimMouse>();
    auto backend = createInProcessSimBackend(mouse);
    programHostButton(*openOk(*backend, Vendor));
    auto readerA = openOk(*backend, Vendor);
    auto readerB = openOk(*backend, Vendor);
    auto keyboard = openOk(*backend, Keyboard);
    HidStopSignal stop;

    const auto read = [&](HidDevice *device) {
        return std::async(std::launch::async, [device, &stop] {
            std::array<std::uint8_t, 8> buffer{};
            const HidReadResult result = device->readInputReport(buffer, stop);
            return std::make_pair(result, Bytes(buffer.begin(), buffer.begin() + result.size));
        });
    };
    auto a = read(readerA.get());
    auto b = read(readerB.get());
    auto k = read(keyboard.get());
    EXPECT_EQ(mouse->press(0).reports.size(), 1u);
    for (auto *future : {&a, &b}) {
        const auto [result, report] = future->get();
        EXPECT_EQ(result.status, HidReadStatus::Data);
        EXPECT_EQ(report, hex("07 01 00 00 00 00 00 00"));
    }
    stop.raise();
    EXPECT_EQ(k.get().first.status, HidReadStatus::Stopped) << "the keyboard got nothing";
}

TEST(InProcessSim, UnplugFailsATransferInFlightAndTheDevicesOpenedBefore)
{
    // A transfer that would take an hour: only the unplug can end it.
    auto mouse = std::make_shared<InProcessSimMouse>(std::chrono::hours(1));
    auto backend = createInProcessSimBackend(mouse);
    auto writer = openOk(*backend, Vendor);
    auto reader = openOk(*backend, Vendor);
    HidStopSignal stop;

    auto transfer = std::async(
        std::launch::async, [&] { return writer->setFeatureReport(padded(hex("02 06 01"), 16)); });
    auto read = std::async(std::launch::async, [&] {
        std::array<std::uint8_t, 8> buffer{};
        return reader->readInputReport(buffer, stop);
    });
    ASSERT_TRUE(mouse->waitForTransfersInFlight(1));
    mouse->unplug();
    EXPECT_EQ(transfer.get(), HidError::DeviceGone);
    const HidReadResult gone = read.get();
    EXPECT_EQ(gone.status, HidReadStatus::DeviceGone);
    EXPECT_EQ(gone.error, HidError::DeviceGone);
    EXPECT_EQ(mouse->withModel([](SimMouseModel &m) { return m.updatePhase(); }), std::nullopt);

    std::vector<HidCollectionInfo> collections;
    EXPECT_EQ(backend->enumerate(collections), HidError::Success);
    EXPECT_TRUE(collections.empty());
    HidResult error = 0;
    EXPECT_EQ(backend->open(Vendor, &error), nullptr);
    EXPECT_EQ(error, HidError::DeviceGone);
    EXPECT_FALSE(mouse->press(0).accepted);

    mouse->plug();
    EXPECT_EQ(backend->enumerate(collections), HidError::Success);
    EXPECT_EQ(collections.size(), 3u);
    EXPECT_EQ(writer->setFeatureReport(padded(hex("02 06 01"), 16)), HidError::DeviceGone)
        << "a device opened before the removal stays dead";
    EXPECT_NE(backend->open(Vendor, &error), nullptr);
}

} // namespace
