#include "shared/records/catalogue.h"

#include "shared/records/keycode.h"

#include <cstddef>

namespace
{

struct KeystrokeTables {
    std::array<TCOMBOKEYINFO, KeystrokeTableSlots> basic{};
    std::array<TCOMBOKEYINFO, KeystrokeTableSlots> advanced{};
    std::array<THID_CODE_INFO, KeystrokeTableSlots> media{};
};

TCOMBOKEYINFO combo(Word modifier, Word key)
{
    return {key, 0, 0, 0, modifier};
}

// The mouse sends media keys as Consumer usages; take them from the key table
// so both always agree.
THID_CODE_INFO mediaKey(std::uint32_t vk)
{
    return {static_cast<Word>(VKCodeToHIDCode(vk, 1)), static_cast<Word>(VKCodeToHIDCode(0, 1)), 0};
}

KeystrokeTables buildKeystrokeTables()
{
    constexpr Word Alt = 1;
    constexpr Word Ctrl = 2;
    constexpr Word Win = 8;
    KeystrokeTables t;
    const TCOMBOKEYINFO basic[] = {
        combo(Ctrl, 'X'), combo(Ctrl, 'C'), combo(Ctrl, 'V'), combo(Ctrl, 'A'),
        combo(Ctrl, 'F'), combo(Ctrl, 'N'), combo(Ctrl, 'P'), combo(Ctrl, 'S'),
    };
    const TCOMBOKEYINFO advanced[] = {
        combo(Alt, 0x09), // Tab
        combo(Alt, 0x73), // F4
        combo(Win, 'E'),  combo(Win, 'R'), combo(Win, 'D'), combo(Win, 'L'),
    };
    // Play/Pause, Stop, Previous, Next, Volume Up, Volume Down, Mute and the
    // unused microphone entry.
    const std::uint32_t media[] = {0xB3, 0xB2, 0xB1, 0xB0, 0xAF, 0xAE, 0xAD, 0xB5};
    std::size_t i = 0;
    for (const TCOMBOKEYINFO &key : basic)
        t.basic[i++] = key;
    i = 0;
    for (const TCOMBOKEYINFO &key : advanced)
        t.advanced[i++] = key;
    i = 0;
    for (std::uint32_t vk : media)
        t.media[i++] = mediaKey(vk);
    return t;
}

const KeystrokeTables &keystrokeTables()
{
    static const KeystrokeTables built = buildKeystrokeTables();
    return built;
}

template <typename Record>
void copySlot(const std::array<Record, KeystrokeTableSlots> &table, Integer index, Record &out)
{
    if (index >= 0 && index < KeystrokeTableSlots)
        out = table[static_cast<std::size_t>(index)];
}

struct MenuCaption {
    Integer command;
    const char *caption;
};

// The fixed items of the button menu, in menu order.
constexpr MenuCaption MenuCaptions[] = {
    {1, "Click"},          {2, "Right Click"},
    {3, "Middle Button"},  {4, "Forward"},
    {5, "Backward"},       {6, "Single Key"},
    {7, "Combo Key"},      {8, "Basic"},
    {801, "Cut"},          {802, "Copy"},
    {803, "Paste"},        {804, "Select All"},
    {805, "Find"},         {806, "New"},
    {807, "Print"},        {808, "Save"},
    {9, "Advanced"},       {901, "Switch Window"},
    {902, "Close Window"}, {903, "Open Explorer"},
    {904, "Run"},          {905, "Show Desktop"},
    {906, "Lock PC"},      {10, "Media"},
    {1001, "Play/Pause"},  {1002, "Stop"},
    {1003, "Previous"},    {1004, "Next"},
    {1005, "Volume Up"},   {1006, "Volume Down"},
    {1007, "Mute"},        {1008, "Mute(Microphone)"},
    {11, "Macro"},         {1101, "Macro Manager"},
    {12, "DPI Switch"},    {13, "Macro Play"},
    {14, "Macro Record"},  {15, "DPI +"},
    {16, "DPI -"},         {17, "Profile Switch"},
    {18, "Disable"},
};

} // namespace

const std::array<TCOMBOKEYINFO, KeystrokeTableSlots> &BasicComboKeys()
{
    return keystrokeTables().basic;
}

const std::array<TCOMBOKEYINFO, KeystrokeTableSlots> &AdvancedComboKeys()
{
    return keystrokeTables().advanced;
}

const std::array<THID_CODE_INFO, KeystrokeTableSlots> &MediaHIDCodes()
{
    return keystrokeTables().media;
}

void GetBasicComboKey(Integer index, TCOMBOKEYINFO &key)
{
    copySlot(BasicComboKeys(), index, key);
}

void GetAdvancedComboKey(Integer index, TCOMBOKEYINFO &key)
{
    copySlot(AdvancedComboKeys(), index, key);
}

void GetMediaHIDCode(Integer index, THID_CODE_INFO &code)
{
    copySlot(MediaHIDCodes(), index, code);
}

Integer FindCatalogueRow(Integer MenuCommand)
{
    for (const TFunctionCatalogueRow &row : FunctionCatalogue) {
        if (row.MenuCommand == MenuCommand)
            return row.Row;
    }
    return MenuCommand;
}

const char *catalogueCaption(Integer row)
{
    if (row < 0 || row >= FunctionCatalogueCount)
        return nullptr;
    return menuItemCaption(FunctionCatalogue[static_cast<std::size_t>(row)].MenuCommand);
}

const char *menuItemCaption(Integer menuCommand)
{
    for (const MenuCaption &item : MenuCaptions) {
        if (item.command == menuCommand)
            return item.caption;
    }
    return nullptr;
}
