#include "platform/hid/hiddescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::uint8_t> hex(const std::string &text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

struct Expected {
    std::uint16_t usagePage, usage;
    std::uint32_t input, output, feature;
};

struct DescriptorCase {
    const char *name;
    std::string bytes;
    bool ok;
    bool usesReportIds;
    std::vector<Expected> collections;
};

// Standard boot mouse: 3 buttons + padding + X/Y = 3 bytes, no report IDs.
const char *BootMouse = "05 01 09 02 A1 01 09 01 A1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01"
                        " 81 02 95 01 75 05 81 01 05 01 09 30 09 31 15 81 25 7F 75 08 95 02 81 06"
                        " C0 C0";

// Standard boot keyboard: 8-byte input, 1-byte LED output.
const char *BootKeyboard =
    "05 01 09 06 A1 01 05 07 19 E0 29 E7 15 00 25 01 75 01 95 08 81 02 95 01"
    " 75 08 81 01 95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06"
    " 75 08 15 00 25 65 05 07 19 00 29 65 81 00 C0";

// The mouse's vendor collection: feature reports 2..6 of 16/64/1024/2048/4096
// bytes and input reports 7 and 8 of 8 bytes, report ID included.
const char *VendorMouse = "06 A0 FF 09 01 A1 01 15 00 26 FF 00 75 08"
                          " 85 02 95 0F 09 01 B1 02"
                          " 85 03 95 3F 09 01 B1 02"
                          " 85 04 96 FF 03 09 01 B1 02"
                          " 85 05 96 FF 07 09 01 B1 02"
                          " 85 06 96 FF 0F 09 01 B1 02"
                          " 85 07 95 07 09 01 81 02"
                          " 85 08 95 07 09 01 81 02"
                          " C0";

// Mouse (ID 1), consumer control (ID 2) and a vendor collection named by a
// four-byte usage (page FFA0 inside the usage while the global page is 0C).
const std::string MultiPart1 =
    "05 01 09 02 A1 01 85 01 09 01 A1 00 05 09 19 01 29 05 15 00 25 01 95 05 75 01 81 02"
    " 95 01 75 03 81 03 05 01 09 30 09 31 09 38 16 01 80 26 FF 7F 75 10 95 03 81 06 C0 C0 ";
const std::string MultiPart2 =
    "05 0C 09 01 A1 01 85 02 19 00 2A 3C 02 15 00 26 3C 02 95 01 75 10 81 00 C0 ";
const std::string MultiPart3 =
    "0B 01 00 A0 FF A1 01 85 03 75 08 95 20 15 00 26 FF 00 09 01 B1 02 09 01 91 02 C0";
const std::string MultiCollection = MultiPart1 + MultiPart2 + MultiPart3;

const std::vector<DescriptorCase> Cases = {
    {"BootMouse", BootMouse, true, false, {{0x01, 0x02, 4, 0, 0}}},
    {"BootKeyboard", BootKeyboard, true, false, {{0x01, 0x06, 9, 2, 0}}},
    {"VendorMouse", VendorMouse, true, true, {{0xFFA0, 0x01, 8, 0, 4096}}},
    {"MultiCollection",
     MultiCollection,
     true,
     true,
     {{0x01, 0x02, 8, 0, 0}, {0x0C, 0x01, 3, 0, 0}, {0xFFA0, 0x01, 0, 33, 33}}},
    // Push keeps size 8 x 4; inside 16 x 3 = 48 bits; after pop 32 bits more.
    {"PushPop",
     "06 00 FF 09 01 A1 01 75 08 95 04 A4 75 10 95 03 81 02 B4 81 02 C0",
     true,
     false,
     {{0xFF00, 0x01, 11, 0, 0}}},
    // Long items are skipped whole; fields outside a collection count nowhere.
    {"LongItemAndStrayField",
     "75 08 95 02 81 02 FE 02 10 AA BB 05 01 09 02 A1 01 81 02 C0",
     true,
     false,
     {{0x01, 0x02, 3, 0, 0}}},
    {"Empty", "", true, false, {}},
    {"TruncatedItem", "05 01 09 02 A1 01 26 FF", false, false, {}},
    {"TruncatedLongItem", "FE 05 10 00", false, false, {}},
    {"UnclosedCollection", "05 01 09 02 A1 01 81 02", false, false, {}},
    {"EndWithoutCollection", "C0", false, false, {}},
    {"ReportIdZero", "05 01 09 02 A1 01 85 00 C0", false, false, {}},
    {"PopWithoutPush", "B4", false, false, {}},
    {"ReportCountTooLarge", "A1 01 97 00 00 01 00 75 08 81 02 C0", false, false, {}},
    {"ReportSizeTooLarge", "A1 01 76 01 01 95 01 81 02 C0", false, false, {}},
};

class DescriptorTable : public ::testing::TestWithParam<DescriptorCase>
{
};

TEST_P(DescriptorTable, CollectionsAndLengths)
{
    const DescriptorCase &c = GetParam();
    const std::vector<std::uint8_t> bytes = hex(c.bytes);
    const HidDescriptorInfo info = parseHidReportDescriptor(bytes);
    ASSERT_EQ(info.ok, c.ok) << info.error;
    if (!c.ok) {
        EXPECT_FALSE(info.error.empty());
        return;
    }
    EXPECT_EQ(info.usesReportIds, c.usesReportIds);
    ASSERT_EQ(info.collections.size(), c.collections.size());
    for (std::size_t i = 0; i < c.collections.size(); ++i) {
        SCOPED_TRACE(i);
        const HidDescriptorCollection &got = info.collections[i];
        const Expected &want = c.collections[i];
        EXPECT_EQ(got.usagePage, want.usagePage);
        EXPECT_EQ(got.usage, want.usage);
        EXPECT_EQ(got.inputReportLength, want.input);
        EXPECT_EQ(got.outputReportLength, want.output);
        EXPECT_EQ(got.featureReportLength, want.feature);
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, DescriptorTable, ::testing::ValuesIn(Cases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(HidDescriptor, EveryTruncationOfARealDescriptorIsSafe)
{
    // A prefix parses only where it ends on an item boundary outside every
    // collection (before a collection's items, or between collections), and
    // then holds exactly the collections it closed; every other cut is
    // refused. None reads past its end (the sanitizer build checks that).
    const std::vector<std::uint8_t> full = hex(MultiCollection);
    const std::size_t end1 = hex(MultiPart1).size();
    const std::size_t end2 = end1 + hex(MultiPart2).size();
    // Cut -> collections closed. Usage page / usage items come before each
    // Collection item: 2 + 2 bytes, 2 + 2 bytes, and one 5-byte usage.
    const std::map<std::size_t, std::size_t> parsable = {
        {0, 0}, {2, 0}, {4, 0}, {end1, 1}, {end1 + 2, 1}, {end1 + 4, 1}, {end2, 2}, {end2 + 5, 2}};
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
        const HidDescriptorInfo info = parseHidReportDescriptor(prefix);
        const auto expected = parsable.find(n);
        ASSERT_EQ(info.ok, expected != parsable.end()) << n;
        if (info.ok) {
            EXPECT_EQ(info.collections.size(), expected->second) << n;
        }
    }
}

TEST(HidDescriptor, NestingAndStackAreBounded)
{
    std::vector<std::uint8_t> deep;
    for (int i = 0; i <= HidDescriptorLimits::MaxCollectionDepth; ++i)
        deep.insert(deep.end(), {0xA1, 0x00});
    for (int i = 0; i <= HidDescriptorLimits::MaxCollectionDepth; ++i)
        deep.push_back(0xC0);
    EXPECT_FALSE(parseHidReportDescriptor(deep).ok);

    std::vector<std::uint8_t> pushes(HidDescriptorLimits::MaxGlobalStackDepth + 1, 0xA4);
    EXPECT_FALSE(parseHidReportDescriptor(pushes).ok);
    pushes.pop_back();
    EXPECT_TRUE(parseHidReportDescriptor(pushes).ok);
}

// ---- button fields of input reports ---------------------------------------------

HidButtonField field(std::uint8_t reportId, std::uint64_t offset, std::uint32_t size,
                     std::uint32_t count, bool isArray, std::int64_t min, std::int64_t max,
                     std::vector<HidUsageRange> usages)
{
    HidButtonField f;
    f.reportId = reportId;
    f.bitOffset = offset;
    f.bitSize = size;
    f.count = count;
    f.isArray = isArray;
    f.logicalMinimum = min;
    f.logicalMaximum = max;
    f.usages = std::move(usages);
    return f;
}

// Single usages, one four-byte usage naming page 1, and more elements than
// usages; logical maximum written as "25 FF" (read as 255).
const char *SingleUsages =
    "05 09 A1 01 09 01 09 02 0B 05 00 01 00 15 00 25 FF 75 01 95 04 81 02 C0";
// A two-bit array from -1 to 1 naming buttons 1..3.
const char *SignedArray = "05 09 A1 01 15 FF 25 01 19 01 29 03 75 02 95 02 81 00 C0";

struct FieldCase {
    const char *name;
    std::string descriptor;
    std::vector<std::vector<HidButtonField>> perCollection;
};

const std::vector<FieldCase> FieldCases = {
    // Three buttons; padding and the X/Y values are no buttons.
    {"BootMouse", BootMouse, {{field(0, 0, 1, 3, false, 0, 1, {{0x09, 1, 3}})}}},
    // Modifier bits, then six key slots after the reserved byte; the LED
    // output is no input.
    {"BootKeyboard",
     BootKeyboard,
     {{field(0, 0, 1, 8, false, 0, 1, {{0x07, 0xE0, 0xE7}}),
       field(0, 16, 8, 6, true, 0, 0x65, {{0x07, 0x00, 0x65}})}}},
    // Report IDs and a 16-bit consumer array; the vendor part has none.
    {"MultiCollection",
     MultiCollection,
     {{field(1, 0, 1, 5, false, 0, 1, {{0x09, 1, 5}})},
      {field(2, 0, 16, 1, true, 0, 0x23C, {{0x0C, 0, 0x23C}})},
      {}}},
    // Reports 7 and 8 of eight-bit values: no buttons.
    {"VendorValues", VendorMouse, {{}}},
    {"SingleUsages",
     SingleUsages,
     {{field(0, 0, 1, 4, false, 0, 255, {{0x09, 1, 1}, {0x09, 2, 2}, {0x01, 5, 5}})}}},
    {"SignedArray", SignedArray, {{field(0, 0, 2, 2, true, -1, 1, {{0x09, 1, 3}})}}},
};

class ButtonFields : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(ButtonFields, WhereTheButtonsOfInputReportsLie)
{
    const HidDescriptorInfo info = parseHidReportDescriptor(hex(GetParam().descriptor));
    ASSERT_TRUE(info.ok) << info.error;
    ASSERT_EQ(info.collections.size(), GetParam().perCollection.size());
    for (std::size_t i = 0; i < info.collections.size(); ++i)
        EXPECT_EQ(info.collections[i].inputButtons, GetParam().perCollection[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ButtonFields, ::testing::ValuesIn(FieldCases),
                         [](const auto &param) { return std::string(param.param.name); });

std::vector<HidButtonField> fieldsOf(const char *descriptor, std::size_t collection = 0)
{
    return parseHidReportDescriptor(hex(descriptor)).collections.at(collection).inputButtons;
}

struct UsagesCase {
    const char *name;
    std::vector<HidButtonField> fields;
    std::string report; // report ID first
    std::size_t max;
    HidUsagesStatus status;
    std::vector<HidUsage> usages;
};

const std::vector<UsagesCase> UsagesCases = {
    {"MouseButtons1And3",
     fieldsOf(BootMouse),
     "00 05 10 20",
     100,
     HidUsagesStatus::Success,
     {{0x09, 1}, {0x09, 3}}},
    {"KeyboardModifierAndKeys",
     fieldsOf(BootKeyboard),
     "00 02 00 04 05 00 00 00 00",
     100,
     HidUsagesStatus::Success,
     {{0x07, 0xE1}, {0x07, 0x04}, {0x07, 0x05}}},
    // 0 names usage 0 ("no event"), 0x70 lies beyond the logical maximum.
    {"KeySlotsOutsideTheRangeOrZero",
     fieldsOf(BootKeyboard),
     "00 00 00 70 00 29 00 00 00",
     100,
     HidUsagesStatus::Success,
     {{0x07, 0x29}}},
    {"TooManyForTheCaller",
     fieldsOf(BootKeyboard),
     "00 02 00 04 05 00 00 00 00",
     2,
     HidUsagesStatus::TooMany,
     {}},
    {"ReportOfAnotherCollection",
     fieldsOf(MultiCollection.c_str()),
     "02 01",
     100,
     HidUsagesStatus::NoSuchReport,
     {}},
    {"NumberedReport",
     fieldsOf(MultiCollection.c_str()),
     "01 12 00 00 00 00 00 00",
     100,
     HidUsagesStatus::Success,
     {{0x09, 2}, {0x09, 5}}},
    {"ConsumerArray",
     fieldsOf(MultiCollection.c_str(), 1),
     "02 E9 00",
     100,
     HidUsagesStatus::Success,
     {{0x0C, 0xE9}}},
    // Element 3 has no usage of its own: it takes the last one.
    {"LastUsageRepeats",
     fieldsOf(SingleUsages),
     "00 0A",
     100,
     HidUsagesStatus::Success,
     {{0x09, 2}, {0x01, 5}}},
    // Elements 0b11 (-1: button 1) and 0b01 (1: button 3).
    {"SignedArrayValues",
     fieldsOf(SignedArray),
     "00 07",
     100,
     HidUsagesStatus::Success,
     {{0x09, 1}, {0x09, 3}}},
    // 0b10 is -2, below the minimum: no button in either slot.
    {"SignedArrayBelowMinimum", fieldsOf(SignedArray), "00 0A", 100, HidUsagesStatus::Success, {}},
    {"ShortReportCountsAsOff",
     fieldsOf(BootKeyboard),
     "00 01",
     100,
     HidUsagesStatus::Success,
     {{0x07, 0xE0}}},
    {"EmptyReport", fieldsOf(BootMouse), "", 100, HidUsagesStatus::NoSuchReport, {}},
};

class UsagesOn : public ::testing::TestWithParam<UsagesCase>
{
};

TEST_P(UsagesOn, ListsTheUsagesAReportTurnsOn)
{
    const UsagesCase &c = GetParam();
    std::vector<HidUsage> usages = {{0xFF, 0xFF}}; // replaced, never appended to
    EXPECT_EQ(hidUsagesOn(c.fields, hex(c.report), c.max, usages), c.status);
    EXPECT_EQ(usages, c.usages);
}

INSTANTIATE_TEST_SUITE_P(Reports, UsagesOn, ::testing::ValuesIn(UsagesCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(HidDescriptor, MaxUsageListLengthCountsEveryButtonElement)
{
    EXPECT_EQ(hidMaxUsageListLength(fieldsOf(BootKeyboard)), 14u);
    EXPECT_EQ(hidMaxUsageListLength(fieldsOf(BootMouse)), 3u);
    EXPECT_EQ(hidMaxUsageListLength(fieldsOf(VendorMouse)), 0u);
}

} // namespace
