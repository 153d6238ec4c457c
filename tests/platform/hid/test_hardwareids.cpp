#include "platform/hid/hardwareids.h"

#include <gtest/gtest.h>

namespace
{

struct IdCase {
    const char *name;
    HidUdevIdentity identity;
    HidCollectionPlace place;
    QStringList expected;
};

QStringList ids(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *s : list)
        result << QString::fromLatin1(s);
    return result;
}

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

class HardwareIdTable : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(HardwareIdTable, ComposesWindowsStyleIds)
{
    const IdCase &c = GetParam();
    EXPECT_EQ(composeHidHardwareIds(c.identity, c.place), c.expected);
}

const std::vector<IdCase> Cases = {
    {"SingleFunctionSingleCollection",
     {s("0003:00001234:0000ABCD"), s("0100"), s("00"), s(" 1")},
     {0, 1, 0xFFA0, 0x0001},
     ids({"HID\\VID_1234&PID_ABCD&REV_0100", "HID\\VID_1234&PID_ABCD",
          "HID\\VID_1234&UP:FFA0_U:0001", "HID_DEVICE_UP:FFA0_U:0001", "HID_DEVICE"})},
    {"CompositeMouseInterface",
     {s("0003:00001234:0000ABCD"), s("0100"), s("01"), s(" 2")},
     {0, 1, 0x0001, 0x0002},
     ids({"HID\\VID_1234&PID_ABCD&REV_0100&MI_01", "HID\\VID_1234&PID_ABCD&MI_01",
          "HID\\VID_1234&UP:0001_U:0002", "HID_DEVICE_SYSTEM_MOUSE", "HID_DEVICE_UP:0001_U:0002",
          "HID_DEVICE"})},
    {"CompositeThirdOfThreeCollectionsLowerCaseInput",
     {s("0003:0000abcd:00001a2b"), s("2a0f"), s("0a"), s(" 3")},
     {2, 3, 0x000C, 0x0001},
     ids({"HID\\VID_ABCD&PID_1A2B&REV_2A0F&MI_0A&Col03", "HID\\VID_ABCD&PID_1A2B&MI_0A&Col03",
          "HID\\VID_ABCD&UP:000C_U:0001", "HID_DEVICE_SYSTEM_CONSUMER", "HID_DEVICE_UP:000C_U:0001",
          "HID_DEVICE"})},
    {"SingleFunctionSecondCollectionKeyboard",
     {s("0003:00001234:0000ABCD"), s("0100"), s("00"), s(" 1")},
     {1, 2, 0x0001, 0x0006},
     ids({"HID\\VID_1234&PID_ABCD&REV_0100&Col02", "HID\\VID_1234&PID_ABCD&Col02",
          "HID\\VID_1234&UP:0001_U:0006", "HID_DEVICE_SYSTEM_KEYBOARD", "HID_DEVICE_UP:0001_U:0006",
          "HID_DEVICE"})},
    {"BluetoothHasNoRevision",
     {s("0005:0000046D:0000B01A"), QString(), QString(), QString()},
     {0, 1, 0x0001, 0x0002},
     ids({"HID\\VID_046D&PID_B01A", "HID\\VID_046D&UP:0001_U:0002", "HID_DEVICE_SYSTEM_MOUSE",
          "HID_DEVICE_UP:0001_U:0002", "HID_DEVICE"})},
    {"MalformedHidId", {s("garbage"), s("0100"), s("00"), s(" 1")}, {0, 1, 1, 2}, {}},
    {"VendorWiderThan16Bits",
     {s("0003:00012345:0000ABCD"), s("0100"), s("00"), s(" 1")},
     {0, 1, 1, 2},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Udev, HardwareIdTable, ::testing::ValuesIn(Cases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
