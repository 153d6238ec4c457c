#include "shared/records/keycode.h"

#include <cstddef>
#include <utility>

namespace
{

constexpr std::int32_t OrdinaryKey = 0xE0;
constexpr std::int32_t ExtendedKey = 0xE1;
constexpr std::int32_t NoHid = -1;

std::string upperHex(int value, int digits)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = hex[value & 0xF];
        value >>= 4;
    }
    return text;
}

TKeyboardInfoTable defaultRow(int vk, std::int32_t extended)
{
    const std::string digits = upperHex(vk, 3);
    return {"VK_UNDEFINED_" + digits, vk, 0, extended, NoHid, "UNDEFINED_" + digits};
}

// Collects one list of rows in the order they are laid in.
class RowList
{
public:
    void add(int vk, std::string name, std::int32_t hid, std::string description,
             std::int32_t extended = OrdinaryKey)
    {
        m_rows.push_back({std::move(name), vk, 0, extended, hid, std::move(description)});
    }

    // Codes Windows leaves unassigned get an explicit row, unlike the
    // unlisted codes, which keep the default.
    void undefined(int first, int last)
    {
        for (int vk = first; vk <= last; ++vk)
            add(vk, "VK_UNDEFINED_" + upperHex(vk, 2), NoHid, "Undefined");
    }

    const std::vector<TKeyboardInfoTable> &rows() const { return m_rows; }

private:
    std::vector<TKeyboardInfoTable> m_rows;
};

// Codes 0x00..0xB7, one row each.
RowList ordinaryRowsLow()
{
    RowList l;
    l.add(0x00, "VK_NULL", NoHid, "");
    l.add(0x01, "VK_LBUTTON", NoHid, "Mouse Left Click");
    l.add(0x02, "VK_RBUTTON", NoHid, "Mouse Right Click");
    l.add(0x03, "VK_CANCEL", NoHid, "Control Break");
    l.add(0x04, "VK_MBUTTON", NoHid, "Mouse Middle Click");
    l.undefined(0x05, 0x07);
    l.add(0x08, "VK_BACK", 0x2A, "BACKSPACE");
    l.add(0x09, "VK_TAB", 0x2B, "TAB");
    l.undefined(0x0A, 0x0B);
    l.add(0x0C, "VK_CLEAR", 0x9C, "CLEAR");
    l.add(0x0D, "VK_RETURN", 0x28, "ENTER");
    l.undefined(0x0E, 0x0F);
    l.add(0x10, "VK_SHIFT", NoHid, "SHIFT");
    l.add(0x11, "VK_CONTROL", NoHid, "CTRL");
    l.add(0x12, "VK_MENU", NoHid, "ALT");
    l.add(0x13, "VK_PAUSE", 0x48, "PAUSE");
    l.add(0x14, "VK_CAPITAL", 0x39, "CAPS LOCK");
    l.undefined(0x15, 0x1A);
    l.add(0x1B, "VK_ESCAPE", 0x29, "ESC");
    l.undefined(0x1C, 0x1F);
    l.add(0x20, "VK_SPACE", 0x2C, "SPACEBAR");
    // Without the extended flag these codes come from the keypad with Num
    // Lock off, so they carry the keypad usages.
    l.add(0x21, "VK_PRIOR", 0x61, "PAGE UP");
    l.add(0x22, "VK_NEXT", 0x5B, "PAGE DOWN");
    l.add(0x23, "VK_END", 0x59, "END");
    l.add(0x24, "VK_HOME", 0x5F, "HOME");
    l.add(0x25, "VK_LEFT", 0x5C, "LEFT ARROW");
    l.add(0x26, "VK_UP", 0x60, "UP ARROW");
    l.add(0x27, "VK_RIGHT", 0x5E, "RIGHT ARROW");
    l.add(0x28, "VK_DOWN", 0x5A, "DOWN ARROW");
    l.add(0x29, "VK_SELECT", NoHid, "SELECT");
    l.add(0x2A, "VK_PRINT", NoHid, "PRINT");
    l.add(0x2B, "VK_EXECUTE", NoHid, "EXECUTE");
    l.add(0x2C, "VK_SNAPSHOT", 0x46, "PRINT SCREEN", ExtendedKey);
    l.add(0x2D, "VK_NUMPAD0_INSERT", 0x62, "Keypad 0 Insert");
    l.add(0x2E, "VK_DELETE", 0x63, "Keypad DEL");
    l.add(0x2F, "VK_HELP", NoHid, "HELP");
    for (int d = 0; d <= 9; ++d) {
        const std::string digit(1, static_cast<char>('0' + d));
        l.add(0x30 + d, "VK_" + digit, d == 0 ? 0x27 : 0x1D + d, digit);
    }
    l.undefined(0x3A, 0x40);
    for (int i = 0; i < 26; ++i) {
        const std::string letter(1, static_cast<char>('A' + i));
        l.add(0x41 + i, "VK_" + letter, 0x04 + i, letter);
    }
    l.add(0x5B, "VK_LWIN", 0xE3, "L WIN", ExtendedKey);
    l.add(0x5C, "VK_RWIN", 0xE7, "R WIN", ExtendedKey);
    l.add(0x5D, "VK_APP", 0x65, "APP", ExtendedKey);
    l.undefined(0x5E, 0x5F);
    for (int d = 0; d <= 9; ++d) {
        const std::string digit = std::to_string(d);
        l.add(0x60 + d, "VK_NUMPAD" + digit, d == 0 ? 0x62 : 0x58 + d, "NUMPAD " + digit);
    }
    // VK_SEPARATOR deliberately keeps 0x97, not the standard separator usage.
    l.add(0x6A, "VK_MULTIPLY", 0x55, "Multiply");
    l.add(0x6B, "VK_ADD", 0x57, "Add");
    l.add(0x6C, "VK_SEPARATOR", 0x97, "Separator");
    l.add(0x6D, "VK_SUBTRACT", 0x56, "Subtract");
    l.add(0x6E, "VK_DECIMAL", 0x63, "Decimal");
    l.add(0x6F, "VK_DIVIDE", 0x54, "Divide", ExtendedKey);
    for (int i = 0; i < 24; ++i) {
        const std::string name = "F" + std::to_string(i + 1);
        l.add(0x70 + i, "VK_" + name, i < 12 ? 0x3A + i : 0x68 + (i - 12), name);
    }
    l.undefined(0x88, 0x8F);
    l.add(0x90, "VK_NUMLOCK", 0x53, "NUM LOCK", ExtendedKey);
    l.add(0x91, "VK_SCROLL", 0x47, "Scroll Lock");
    l.undefined(0x92, 0x9F);
    l.add(0xA0, "VK_LSHIFT", 0xE1, "L SHIFT");
    l.add(0xA1, "VK_RSHIFT", 0xE5, "R SHIFT", ExtendedKey);
    l.add(0xA2, "VK_LCONTROL", 0xE0, "L CTRL");
    l.add(0xA3, "VK_RCONTROL", 0xE4, "R CTRL", ExtendedKey);
    l.add(0xA4, "VK_LMENU", 0xE2, "L ALT");
    l.add(0xA5, "VK_RMENU", 0xE6, "R ALT", ExtendedKey);
    // Browser, volume, media and launch keys: Consumer page usages.
    l.add(0xA6, "VK_BROWSER_BACK", 0x224, "BROWSER_BACK", ExtendedKey);
    l.add(0xA7, "VK_BROWSER_FORWARD", 0x225, "BROWSER_FORWARD", ExtendedKey);
    l.add(0xA8, "VK_BROWSER_REFRESH", 0x227, "BROWSER_REFRESH", ExtendedKey);
    l.add(0xA9, "VK_BROWSER_STOP", 0x226, "BROWSER_STOP", ExtendedKey);
    l.add(0xAA, "VK_BROWSER_SEARCH", 0x221, "BROWSER_SEARCH", ExtendedKey);
    l.add(0xAB, "VK_BROWSER_FAVORITES", 0x22A, "BROWSER_FAVORITES", ExtendedKey);
    l.add(0xAC, "VK_BROWSER_HOME", 0x223, "BROWSER_HOME", ExtendedKey);
    l.add(0xAD, "VK_VOLUME_MUTE", 0xE2, "VOLUME_MUTE", ExtendedKey);
    l.add(0xAE, "VK_VOLUME_DOWN", 0xEA, "VOLUME_DOWN", ExtendedKey);
    l.add(0xAF, "VK_VOLUME_UP", 0xE9, "VOLUME_UP", ExtendedKey);
    l.add(0xB0, "VK_MEDIA_NEXT_TRACK", 0xB5, "MEDIA_NEXT_TRACK", ExtendedKey);
    l.add(0xB1, "VK_MEDIA_PREV_TRACK", 0xB6, "MEDIA_PREV_TRACK", ExtendedKey);
    l.add(0xB2, "VK_MEDIA_STOP", 0xB7, "MEDIA_STOP", ExtendedKey);
    l.add(0xB3, "VK_MEDIA_PLAY_PAUSE", 0xCD, "MEDIA_PLAY_PAUSE", ExtendedKey);
    l.add(0xB4, "VK_LAUNCH_MAIL", 0x18A, "LAUNCH_MAIL", ExtendedKey);
    l.add(0xB5, "VK_LAUNCH_MEDIA_SELECT", 0x183, "LAUNCH_MEDIA_SELECT", ExtendedKey);
    l.add(0xB6, "VK_LAUNCH_APP1", 0x194, "LAUNCH_APP1", ExtendedKey);
    l.add(0xB7, "VK_LAUNCH_APP2", 0x192, "LAUNCH_APP2", ExtendedKey);
    return l;
}

// Punctuation 0xBA..0xC0; descriptions are the two characters on a US key.
RowList ordinaryRowsPunctuation()
{
    RowList l;
    l.add(0xBA, "VK_OEM_1", 0x33, ";:");
    l.add(0xBB, "VK_OEM_PLUS", 0x2E, "+=");
    l.add(0xBC, "VK_OEM_COMMA", 0x36, ",<");
    l.add(0xBD, "VK_OEM_MINUS", 0x2D, "-_");
    l.add(0xBE, "VK_OEM_PERIOD", 0x37, ".>");
    l.add(0xBF, "VK_OEM_2", 0x38, "/?");
    l.add(0xC0, "VK_OEM_3", 0x35, "~`");
    return l;
}

// 0xDB..0xE2.
RowList ordinaryRowsHigh()
{
    RowList l;
    l.add(0xDB, "VK_OEM_4", 0x2F, "[{");
    l.add(0xDC, "VK_OEM_5", 0x31, "\\|");
    l.add(0xDD, "VK_OEM_6", 0x30, "]}");
    l.add(0xDE, "VK_OEM_7", 0x34, "'\"");
    l.add(0xDF, "VK_OEM_8", NoHid, "None");
    l.undefined(0xE0, 0xE0);
    l.add(0xE1, "VK_OEM_AX", NoHid, "AX");
    l.add(0xE2, "VK_OEM_102", NoHid, "\\|");
    return l;
}

RowList extendedRowsEnterInsertDelete()
{
    RowList l;
    l.add(0x0D, "VK_RETURN", 0x58, "ENTER", ExtendedKey);
    l.add(0x2D, "VK_INSERT", 0x49, "INS", ExtendedKey);
    l.add(0x2E, "VK_DELETE", 0x4C, "DEL", ExtendedKey);
    return l;
}

RowList extendedRowsNavigation()
{
    RowList l;
    l.add(0x21, "VK_PRIOR", 0x4B, "PAGE UP", ExtendedKey);
    l.add(0x22, "VK_NEXT", 0x4E, "PAGE DOWN", ExtendedKey);
    l.add(0x23, "VK_END", 0x4D, "END", ExtendedKey);
    l.add(0x24, "VK_HOME", 0x4A, "HOME", ExtendedKey);
    l.add(0x25, "VK_LEFT", 0x50, "LEFT ARROW", ExtendedKey);
    l.add(0x26, "VK_UP", 0x52, "UP ARROW", ExtendedKey);
    l.add(0x27, "VK_RIGHT", 0x4F, "RIGHT ARROW", ExtendedKey);
    l.add(0x28, "VK_DOWN", 0x51, "DOWN ARROW", ExtendedKey);
    return l;
}

std::vector<TKeyboardInfoTable> defaultTable(std::int32_t extended)
{
    std::vector<TKeyboardInfoTable> table;
    table.reserve(KeyboardInfoTableSize);
    for (int vk = 0; vk < KeyboardInfoTableSize; ++vk)
        table.push_back(defaultRow(vk, extended));
    return table;
}

// Each listed row replaces the row at its own code.
void layIn(std::vector<TKeyboardInfoTable> &table, const RowList &list)
{
    for (const TKeyboardInfoTable &row : list.rows())
        table[static_cast<std::size_t>(row.VKCode)] = row;
}

struct Tables {
    std::vector<TKeyboardInfoTable> ordinary;
    std::vector<TKeyboardInfoTable> extended;
};

Tables buildTables()
{
    Tables t;
    t.ordinary = defaultTable(OrdinaryKey);
    layIn(t.ordinary, ordinaryRowsLow());
    layIn(t.ordinary, ordinaryRowsPunctuation());
    layIn(t.ordinary, ordinaryRowsHigh());
    t.extended = defaultTable(ExtendedKey);
    layIn(t.extended, extendedRowsEnterInsertDelete());
    layIn(t.extended, extendedRowsNavigation());
    return t;
}

// Built once, on first use; the initialisation of a function-local static is
// thread-safe, and nothing changes the tables afterwards.
const Tables &tables()
{
    static const Tables built = buildTables();
    return built;
}

const TKeyboardInfoTable *lookUp(std::uint32_t vkCode, std::int32_t extended)
{
    const Tables &t = tables();
    if (vkCode >= static_cast<std::uint32_t>(KeyboardInfoTableSize))
        return nullptr;
    if (extended == 0xE1)
        extended = 1;
    else if (extended == 0xE0)
        extended = 0;
    const TKeyboardInfoTable &ordinary = t.ordinary[vkCode];
    if (extended == 0)
        return &ordinary;
    // Keys that exist only as extended keys live in the ordinary table.
    if (extended == 1 && ordinary.Extended == ExtendedKey)
        return &ordinary;
    return &t.extended[vkCode];
}

} // namespace

void InitKeyboardInfoTables()
{
    tables();
}

const std::vector<TKeyboardInfoTable> &KeyboardInfoTable()
{
    return tables().ordinary;
}

const std::vector<TKeyboardInfoTable> &ExtendedKeyboardInfoTable()
{
    return tables().extended;
}

std::int32_t VKCodeToHIDCode(std::uint32_t VKCode, std::int32_t Extended)
{
    const TKeyboardInfoTable *row = lookUp(VKCode, Extended);
    if (row == nullptr || row->HIDCode == NoHid)
        return 0;
    return row->HIDCode;
}

std::string VKCodeToKeyDescription(std::uint32_t VKCode, std::int32_t Extended)
{
    const TKeyboardInfoTable *row = lookUp(VKCode, Extended);
    return row == nullptr ? std::string() : row->KeyDescription;
}

std::string ModifierToText(std::uint8_t modifier)
{
    std::string text;
    if (modifier & 1)
        text += "Alt+";
    if (modifier & 2)
        text += "Ctrl+";
    if (modifier & 4)
        text += "Shift+";
    if (modifier & 8)
        text += "WIN+";
    return text;
}

std::uint8_t ModifierToHIDModifier(std::uint8_t modifier)
{
    std::uint8_t hid = 0;
    if (modifier & 1) // Alt -> left Alt
        hid |= 4;
    if (modifier & 2) // Ctrl -> left Ctrl
        hid |= 1;
    if (modifier & 4) // Shift -> left Shift
        hid |= 2;
    if (modifier & 8) // Win -> left GUI
        hid |= 8;
    return hid;
}
