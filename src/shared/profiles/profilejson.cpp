#include "shared/profiles/profilejson.h"

#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profileedits.h"
#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"
#include "shared/records/keycode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace ProfileJson
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("Profiles", text);
}

// A refusal on its way out of the reader.
struct Invalid {
    QString field;
    QString reason;
};

// The buttons of the window; the entries after them are reserved (the
// encoding forces entry 9) and travel as bytes.
constexpr int WindowButtons = 9;

// --- keys -------------------------------------------------------------------

constexpr int OrdinaryFlag = 0xE0;
constexpr int ExtendedFlag = 0xE1;

// The row of the key code table a key value and extended flag stand for, as
// the lookups of the table choose it; null beyond code 254.
const TKeyboardInfoTable *keyRow(unsigned vk, int extended)
{
    if (vk >= static_cast<unsigned>(KeyboardInfoTableSize))
        return nullptr;
    if (extended == ExtendedFlag)
        extended = 1;
    else if (extended == OrdinaryFlag)
        extended = 0;
    const TKeyboardInfoTable &ordinary = KeyboardInfoTable()[vk];
    if (extended == 0 || (extended == 1 && ordinary.Extended == ExtendedFlag))
        return &ordinary;
    return &ExtendedKeyboardInfoTable()[vk];
}

// Key names of both tables; a name shared by two rows names one code.
const std::map<QString, int> &keyCodesByName()
{
    static const std::map<QString, int> names = [] {
        std::map<QString, int> map;
        for (const auto *table : {&KeyboardInfoTable(), &ExtendedKeyboardInfoTable()})
            for (const TKeyboardInfoTable &row : *table)
                map.emplace(QString::fromStdString(row.VKName), row.VKCode);
        return map;
    }();
    return names;
}

QJsonValue keyJson(unsigned vk, int extended)
{
    if (const TKeyboardInfoTable *row = keyRow(vk, extended))
        return QString::fromStdString(row->VKName);
    return qint64{vk};
}

const char *const ModifierNames[] = {"Alt", "Ctrl", "Shift", "Win"};

QJsonValue modifiersJson(Word modifier)
{
    if (modifier & ~Word{0xF})
        return qint64{modifier};
    QJsonArray names;
    for (int bit = 0; bit < 4; ++bit)
        if (modifier & (1 << bit))
            names.append(QString::fromLatin1(ModifierNames[bit]));
    return names;
}

// --- date and time ----------------------------------------------------------

constexpr char DateTimeFormat[] = "%04d-%02d-%02dT%02d:%02d:%02d.%03d";

// The profile's time stamp as local date and time, when that text gives the
// very same double back; otherwise its eight bytes in hex.
QString createdText(const TProfileUIDData &uid)
{
    const double value = uid.DataTime;
    if (std::isfinite(value) && value >= 0 && value < 2958466) { // up to the year 9999
        const double days = std::floor(value);
        long long ms = std::llround((value - days) * 86400000.0);
        long long dayCount = static_cast<long long>(days);
        if (ms >= 86400000) {
            ms -= 86400000;
            ++dayCount;
        }
        using namespace std::chrono;
        constexpr sys_days epoch = year_month_day{year{1899}, December, day{30}};
        const year_month_day date{epoch + std::chrono::days(dayCount)};
        const int y = static_cast<int>(date.year());
        const int mo = static_cast<int>(static_cast<unsigned>(date.month()));
        const int d = static_cast<int>(static_cast<unsigned>(date.day()));
        const int h = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
                  s = static_cast<int>(ms / 1000 % 60), milli = static_cast<int>(ms % 1000);
        const double back = toDateTime(y, mo, d, h, mi, s, milli);
        if (std::memcmp(&back, &value, sizeof back) == 0)
            return QString::asprintf(DateTimeFormat, y, mo, d, h, mi, s, milli);
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(uid.RawData), 8).toHex());
}

// --- writing ----------------------------------------------------------------

QJsonValue flagJson(Word value)
{
    if (value <= 1)
        return value == 1;
    return qint64{value};
}

QJsonObject actionJson(const TMACROKEY &a)
{
    QJsonObject o;
    const bool pressRelease = a.nKeyState <= 1;
    const QString action = a.nKeyState == 1 ? QStringLiteral("press") : QStringLiteral("release");
    static const char *const MouseNames[] = {"left", "right", "middle", "back", "forward"};
    switch (a.nKeyType) {
    case MacroKeyDelay:
        if (a.nKeyState == 0) {
            o[QStringLiteral("delay")] = a.DELAY_L + 256 * a.DELAY_H;
            return o;
        }
        break;
    case MacroKeyKeyboard:
        if (pressRelease) {
            o[QStringLiteral("key")] = keyJson(a.nKeyValue, a.nKeyExtended);
            if (a.nKeyExtended != 0)
                o[QStringLiteral("extended")] = a.nKeyExtended;
            o[QStringLiteral("action")] = action;
            return o;
        }
        break;
    case MacroKeyMouseButton:
        for (int i = 0; i < 5; ++i) {
            if (pressRelease && a.MouseKeyValue == (1 << i) && a.MouseKey_Index == i + 1) {
                o[QStringLiteral("mouse")] = QString::fromLatin1(MouseNames[i]);
                o[QStringLiteral("action")] = action;
                return o;
            }
        }
        break;
    case MacroKeyWheel:
        // Named as the step is played and recorded: index 6 turns the wheel
        // toward the user (down), 7 away (up), whatever the button enum calls them.
        if (a.nKeyState == 0 && a.WHEEL_VALUE == 1 && a.WHEEL_Index == 6) {
            o[QStringLiteral("wheel")] = QStringLiteral("down");
            return o;
        }
        if (a.nKeyState == 0 && a.WHEEL_VALUE == 255 && a.WHEEL_Index == 7) {
            o[QStringLiteral("wheel")] = QStringLiteral("up");
            return o;
        }
        break;
    case MacroKeyPointerMove:
        if (a.nKeyState == 0) {
            o[QStringLiteral("move")] = QJsonArray{a.MOUSE_X, a.MOUSE_Y};
            return o;
        }
        break;
    case MacroKeyMedia:
        if (pressRelease) {
            o[QStringLiteral("media")] = a.MediaKey_L + 256 * a.MediaKey_H;
            o[QStringLiteral("action")] = action;
            return o;
        }
        break;
    default:
        break;
    }
    o[QStringLiteral("raw")] = QJsonArray{a.nKeyType, a.nKeyState, a.VALUE1, a.VALUE2};
    return o;
}

QJsonObject macroJson(const TMACROKEYINFO &m, int impliedIndex)
{
    QJsonObject o;
    const QString name = QString::fromStdU16String(readWide(m.szMacroName));
    // A name with a lone surrogate cannot pass through JSON unchanged; its
    // bytes go with the other bytes.
    if (name.isValidUtf16())
        o[QStringLiteral("name")] = name;
    if (m.nMacroIndex != impliedIndex)
        o[QStringLiteral("index")] = m.nMacroIndex;
    o[QStringLiteral("recordDelays")] = flagJson(m.nAutoAddDelay);
    o[QStringLiteral("repeat")] = m.nLoopCount;
    o[QStringLiteral("version")] = qint64{m.Version};
    if (m.HaveErrors != (m.ErrorCount > 0 ? 1 : 0))
        o[QStringLiteral("hasErrors")] = m.HaveErrors;
    if (m.ErrorCount != 0 || m.HaveErrors != 0)
        o[QStringLiteral("errors")] = m.ErrorCount;
    if (m.MacroListCount >= 0 && m.MacroListCount <= MaxMacroActions) {
        QJsonArray actions;
        for (int i = 0; i < m.MacroListCount; ++i)
            actions.append(actionJson(m.MacroList[i]));
        o[QStringLiteral("actions")] = actions;
    }
    return o;
}

// The catalogue row a menu command assigns; -1 for 0 and unknown commands.
Integer rowOfCommand(Integer menuCommand)
{
    if (menuCommand >= FirstMacroItemCommand &&
        menuCommand < FirstMacroItemCommand + MacroListSlots)
        return RowMacro;
    for (const TFunctionCatalogueRow &row : FunctionCatalogue)
        if (row.MenuCommand == menuCommand && row.Row != RowMacro)
            return row.Row;
    return -1;
}

// The caption of the entry's function as the menu names it.
const char *functionCaption(const TBTNFUNCINFO &entry)
{
    if (rowOfCommand(entry.MenuCommand) == RowMacro)
        return "Macro";
    if (rowOfCommand(entry.MenuCommand) >= 0)
        return menuItemCaption(entry.MenuCommand);
    return catalogueCaption(entry.FunctionIndex);
}

// What each kind of function keeps in the entry: the readable document
// always carries that part, even when it is zero.
enum class Part { None, Key, Combo, HidCode, Mask, Macro };

Part definedPart(Integer row)
{
    if (row == RowSingleKey)
        return Part::Key;
    if (row == RowComboKey || (row >= RowFirstBasic && row <= RowLastAdvanced))
        return Part::Combo;
    if ((row >= RowFirstMedia && row <= RowLastMedia) || row == RowDisable)
        return Part::HidCode;
    if (row == RowMicrophoneMute || row == RowMacroRecord)
        return Part::Mask;
    if (row == RowMacro || row == RowMacroPlay)
        return Part::Macro;
    return Part::None;
}

template <typename T> bool isZero(const T &value)
{
    const auto *bytes = reinterpret_cast<const Byte *>(&value);
    return std::all_of(bytes, bytes + sizeof(T), [](Byte b) { return b == 0; });
}

int usedMacros(const TMouseProfileInfo &p)
{
    return std::min<int>(p.MacroKeyInfoList.nMacroInfoCount, MacroListSlots);
}

QJsonObject buttonJson(const TMouseProfileInfo &p, int pos)
{
    const TBTNFUNCINFO &e = p.ConfigInfo.ButtonFuncInfo[pos];
    QJsonObject o;
    o[QStringLiteral("position")] = pos;
    if (const char *caption = functionCaption(e))
        o[QStringLiteral("function")] = QString::fromLatin1(caption);
    o[QStringLiteral("menuId")] = e.MenuCommand;
    const Integer row = rowOfCommand(e.MenuCommand);
    if (row < 0 || e.FunctionIndex != row)
        o[QStringLiteral("functionIndex")] = e.FunctionIndex;
    if (row < 0 || e.FunctionType != catalogueFunctionType(row))
        o[QStringLiteral("functionType")] = e.FunctionType;
    if (row < 0 ||
        e.DeviceFunction != FunctionCatalogue[static_cast<std::size_t>(row)].DeviceFunction)
        o[QStringLiteral("deviceFunction")] = e.DeviceFunction;
    if (e.ButtonIndex != pos)
        o[QStringLiteral("buttonIndex")] = e.ButtonIndex;

    const Part defined = definedPart(row);
    if (defined == Part::Key || !isZero(e.SingleKeyInfo)) {
        o[QStringLiteral("key")] =
            keyJson(e.SingleKeyInfo.nKeyValue1, e.SingleKeyInfo.nKey1Extended);
        if (e.SingleKeyInfo.nKey1Extended != 0)
            o[QStringLiteral("keyExtended")] = e.SingleKeyInfo.nKey1Extended;
    }
    if (defined == Part::Combo || !isZero(e.ComboKeyInfo)) {
        const TCOMBOKEYINFO &c = e.ComboKeyInfo;
        QJsonObject combo;
        combo[QStringLiteral("modifiers")] = modifiersJson(c.nModifier);
        combo[QStringLiteral("key")] = keyJson(c.nKeyValue1, c.nKey1Extended);
        if (c.nKey1Extended != 0)
            combo[QStringLiteral("keyExtended")] = c.nKey1Extended;
        if (c.nKeyValue2 != 0)
            combo[QStringLiteral("key2")] = keyJson(c.nKeyValue2, c.nKey2Extended);
        if (c.nKey2Extended != 0)
            combo[QStringLiteral("key2Extended")] = c.nKey2Extended;
        o[QStringLiteral("combo")] = combo;
    }
    if (defined == Part::HidCode || !isZero(e.HIDCodeInfo)) {
        QJsonObject hid;
        hid[QStringLiteral("usage1")] = e.HIDCodeInfo.nKeyValue1;
        hid[QStringLiteral("usage2")] = e.HIDCodeInfo.nKeyValue2;
        hid[QStringLiteral("modifier")] = e.HIDCodeInfo.nModifier;
        o[QStringLiteral("hidCode")] = hid;
    }
    if (defined == Part::Mask || !isZero(e.ButtonMask))
        o[QStringLiteral("buttonMask")] =
            e.ButtonMask[0] + 256 * e.ButtonMask[1] + 65536 * e.ButtonMask[2];
    if (defined == Part::Macro || !isZero(e.MacroKeyInfo)) {
        // The copy of a listed macro is named by its place in the list.
        const int k = e.MacroKeyInfo.nMacroIndex;
        bool listed = false;
        if (k < usedMacros(p)) {
            TMACROKEYINFO copy = p.MacroKeyInfoList.MacroInfos[k];
            copy.nMacroIndex = static_cast<Word>(k);
            listed = std::memcmp(&copy, &e.MacroKeyInfo, sizeof copy) == 0;
        }
        o[QStringLiteral("macro")] =
            listed ? QJsonValue(k) : QJsonValue(macroJson(e.MacroKeyInfo, 0));
    }
    if (e.ExtParam1 != 0)
        o[QStringLiteral("extParam1")] = e.ExtParam1;
    if (e.ExtParam2 != 0)
        o[QStringLiteral("extParam2")] = e.ExtParam2;
    if (e.ExtParam3 != 0)
        o[QStringLiteral("extParam3")] = e.ExtParam3;
    return o;
}

QString hexColor(const TLEDCONFIG &led)
{
    return QString::asprintf("%02X%02X%02X", led.R, led.G, led.B);
}

// The document without "otherBytes".
QJsonObject readableJson(const TMouseProfileInfo &p)
{
    const TMOUSECONFIGINFO &c = p.ConfigInfo;
    QJsonObject root;
    root[QStringLiteral("format")] = FormatVersion;
    root[QStringLiteral("created")] = createdText(p.ProfileHeader.FProfileUID);

    QJsonArray buttons;
    for (int pos = 0; pos < WindowButtons; ++pos)
        buttons.append(buttonJson(p, pos));
    root[QStringLiteral("buttons")] = buttons;

    QJsonArray dpi;
    for (int k = 0; k < ProfileEdits::DpiLevels; ++k) {
        QJsonObject level;
        level[QStringLiteral("x")] = c.CPIState[k].CPIX;
        level[QStringLiteral("y")] = c.CPIState[k].CPIY;
        level[QStringLiteral("enabled")] = flagJson(c.CPIState[k].Enabled);
        level[QStringLiteral("linkXY")] = flagJson(c.UseDiffentXY[k]);
        dpi.append(level);
    }
    root[QStringLiteral("dpiLevels")] = dpi;
    root[QStringLiteral("currentDpiLevel")] = qint64{c.CurrentCPIIndex} + 1;
    root[QStringLiteral("pollingRate")] = c.ReportRate;

    QJsonObject pointer;
    pointer[QStringLiteral("speed")] = c.PointerSpeed;
    pointer[QStringLiteral("acceleration")] = c.PointerAcceleration;
    pointer[QStringLiteral("scrollLines")] = c.VWheelSpeed;
    pointer[QStringLiteral("doubleClickTime")] = c.DoubleClickSpeed;
    root[QStringLiteral("pointer")] = pointer;

    QJsonObject led;
    led[QStringLiteral("color")] = hexColor(c.LEDConfig);
    led[QStringLiteral("brightness")] = c.LEDConfig.BRIGHT_LEVEL;
    led[QStringLiteral("breathing")] = c.LEDConfig.BREATH_SPEED;
    if (c.LEDConfig.BREATH_SECOND != 0)
        led[QStringLiteral("breathSecond")] = c.LEDConfig.BREATH_SECOND;
    root[QStringLiteral("led")] = led;

    QJsonArray macros;
    for (int k = 0; k < usedMacros(p); ++k)
        macros.append(macroJson(p.MacroKeyInfoList.MacroInfos[k], k));
    root[QStringLiteral("macros")] = macros;
    return root;
}

// --- reading ----------------------------------------------------------------

// Reads one JSON object, naming each field by its path; every key must be
// one it knows.
class Fields
{
public:
    Fields(const QJsonValue &value, QString path, bool strict)
        : m_path(std::move(path)), m_strict(strict)
    {
        if (!value.isObject())
            throw Invalid{m_path, tr("must be an object")};
        m_object = value.toObject();
    }

    QString path(const QString &key) const
    {
        return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
    }
    bool strict() const { return m_strict; }
    bool has(const char *key)
    {
        m_known.insert(QString::fromLatin1(key));
        return m_object.contains(QLatin1String(key));
    }
    QJsonValue value(const char *key)
    {
        has(key);
        return m_object.value(QLatin1String(key));
    }

    qint64 integer(const char *key, qint64 low, qint64 high)
    {
        return integerOf(value(key), path(QString::fromLatin1(key)), low, high);
    }
    template <typename T> void read(const char *key, T &field)
    {
        if (has(key))
            field = static_cast<T>(
                integer(key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    // A Word that is a flag: true, false or the number itself.
    void flag(const char *key, Word &field)
    {
        if (!has(key))
            return;
        const QJsonValue v = value(key);
        field = v.isBool() ? Word{v.toBool()}
                           : static_cast<Word>(integer(key, 0, std::numeric_limits<Word>::max()));
    }
    QString string(const char *key)
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            throw Invalid{path(QString::fromLatin1(key)), tr("must be a text")};
        return v.toString();
    }
    QJsonArray array(const char *key, qsizetype maxSize)
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            throw Invalid{path(QString::fromLatin1(key)), tr("must be a list")};
        const QJsonArray a = v.toArray();
        if (a.size() > maxSize)
            throw Invalid{
                path(QString::fromLatin1(key)),
                tr("holds %1 entries; at most %2 are allowed").arg(a.size()).arg(maxSize)};
        return a;
    }
    // In strict reading, a value outside the window's range is refused.
    void checkRange(const char *key, qint64 value, qint64 low, qint64 high)
    {
        if (m_strict && (value < low || value > high))
            throw Invalid{path(QString::fromLatin1(key)),
                          tr("is %1; allowed are %2 to %3").arg(value).arg(low).arg(high)};
    }
    void done() const
    {
        for (auto it = m_object.begin(); it != m_object.end(); ++it)
            if (!m_known.contains(it.key()))
                throw Invalid{path(it.key()), tr("is not a field of this format")};
    }

    static qint64 integerOf(const QJsonValue &v, const QString &path, qint64 low, qint64 high)
    {
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!v.isDouble() || d != std::floor(d))
            throw Invalid{path, tr("must be a whole number")};
        if (d < static_cast<double>(low) || d > static_cast<double>(high))
            throw Invalid{path,
                          tr("is %1; allowed are %2 to %3").arg(v.toDouble()).arg(low).arg(high)};
        return static_cast<qint64>(d);
    }

private:
    QJsonObject m_object;
    QString m_path;
    bool m_strict;
    std::set<QString> m_known;
};

QString indexed(const QString &path, qsizetype i)
{
    return QStringLiteral("%1[%2]").arg(path).arg(i);
}

// A key value: a name of the key code table or the number itself.
Word keyOf(const QJsonValue &v, const QString &path, int max)
{
    if (v.isString()) {
        const auto &names = keyCodesByName();
        const auto found = names.find(v.toString());
        if (found == names.end())
            throw Invalid{path, tr("\"%1\" is not a key name").arg(v.toString())};
        return static_cast<Word>(found->second);
    }
    return static_cast<Word>(Fields::integerOf(v, path, 0, max));
}

Word modifiersOf(const QJsonValue &v, const QString &path)
{
    if (!v.isArray())
        return static_cast<Word>(Fields::integerOf(v, path, 0, 0xFFFF));
    Word modifier = 0;
    const QJsonArray names = v.toArray();
    for (qsizetype i = 0; i < names.size(); ++i) {
        int bit = 0;
        while (bit < 4 && names[i].toString() != QLatin1String(ModifierNames[bit]))
            ++bit;
        if (bit == 4)
            throw Invalid{indexed(path, i), tr("must be Alt, Ctrl, Shift or Win")};
        modifier |= static_cast<Word>(1 << bit);
    }
    return modifier;
}

TMACROKEY actionOf(const QJsonValue &value, const QString &path)
{
    Fields f(value, path, false);
    TMACROKEY a{};
    auto state = [&] {
        const QString action = f.string("action");
        if (action == QLatin1String("press"))
            return Word{1};
        if (action != QLatin1String("release"))
            throw Invalid{f.path(QStringLiteral("action")), tr("must be press or release")};
        return Word{0};
    };
    auto pair = [&](const char *key, int count) {
        const QJsonArray items = f.array(key, count);
        if (items.size() != count)
            throw Invalid{f.path(QString::fromLatin1(key)), tr("must hold %1 numbers").arg(count)};
        std::vector<int> numbers;
        for (qsizetype i = 0; i < items.size(); ++i)
            numbers.push_back(static_cast<int>(
                Fields::integerOf(items[i], indexed(f.path(QString::fromLatin1(key)), i), 0,
                                  i < count - 2 ? 0xFFFF : 0xFF)));
        return numbers;
    };
    if (f.has("delay")) {
        a.nKeyType = MacroKeyDelay;
        const auto ms = static_cast<int>(f.integer("delay", 0, 0xFFFF));
        a.DELAY_L = static_cast<Byte>(ms & 0xFF);
        a.DELAY_H = static_cast<Byte>(ms >> 8);
    } else if (f.has("key")) {
        a.nKeyType = MacroKeyKeyboard;
        a.nKeyState = state();
        a.nKeyValue = static_cast<Byte>(keyOf(f.value("key"), f.path(QStringLiteral("key")), 0xFF));
        f.read("extended", a.nKeyExtended);
    } else if (f.has("mouse")) {
        static const char *const MouseNames[] = {"left", "right", "middle", "back", "forward"};
        const QString name = f.string("mouse");
        int i = 0;
        while (i < 5 && name != QLatin1String(MouseNames[i]))
            ++i;
        if (i == 5)
            throw Invalid{f.path(QStringLiteral("mouse")),
                          tr("must be left, right, middle, back or forward")};
        a.nKeyType = MacroKeyMouseButton;
        a.nKeyState = state();
        a.MouseKeyValue = static_cast<Byte>(1 << i);
        a.MouseKey_Index = static_cast<Byte>(i + 1);
    } else if (f.has("wheel")) {
        const QString way = f.string("wheel");
        if (way != QLatin1String("up") && way != QLatin1String("down"))
            throw Invalid{f.path(QStringLiteral("wheel")), tr("must be up or down")};
        const bool down = way == QLatin1String("down");
        a.nKeyType = MacroKeyWheel;
        a.WHEEL_VALUE = down ? 1 : 255;
        a.WHEEL_Index = down ? 6 : 7;
    } else if (f.has("move")) {
        const std::vector<int> xy = pair("move", 2);
        a.nKeyType = MacroKeyPointerMove;
        a.MOUSE_X = static_cast<Byte>(xy[0]);
        a.MOUSE_Y = static_cast<Byte>(xy[1]);
    } else if (f.has("media")) {
        a.nKeyType = MacroKeyMedia;
        a.nKeyState = state();
        const auto code = static_cast<int>(f.integer("media", 0, 0xFFFF));
        a.MediaKey_L = static_cast<Byte>(code & 0xFF);
        a.MediaKey_H = static_cast<Byte>(code >> 8);
    } else if (f.has("raw")) {
        const std::vector<int> raw = pair("raw", 4);
        a.nKeyType = static_cast<Word>(raw[0]);
        a.nKeyState = static_cast<Word>(raw[1]);
        a.VALUE1 = static_cast<Byte>(raw[2]);
        a.VALUE2 = static_cast<Byte>(raw[3]);
    } else {
        throw Invalid{path, tr("needs one of delay, key, mouse, wheel, move, media or raw")};
    }
    f.done();
    return a;
}

// Writes what the object says into m; what it leaves out stays as it is.
void readMacro(const QJsonValue &value, const QString &path, TMACROKEYINFO &m, int impliedIndex)
{
    Fields f(value, path, false);
    if (f.has("name")) {
        const QString name = f.string("name");
        if (name.size() > MacroNameLength)
            throw Invalid{f.path(QStringLiteral("name")),
                          tr("has %1 characters; at most %2 are allowed")
                              .arg(name.size())
                              .arg(MacroNameLength)};
        // Only the name and its terminator: what follows belongs to the
        // other bytes.
        std::copy_n(reinterpret_cast<const WideChar *>(name.utf16()), name.size(), m.szMacroName);
        if (name.size() < MacroNameLength)
            m.szMacroName[name.size()] = 0;
    }
    m.nMacroIndex = static_cast<Word>(impliedIndex);
    f.read("index", m.nMacroIndex);
    f.flag("recordDelays", m.nAutoAddDelay);
    f.read("repeat", m.nLoopCount);
    f.read("version", m.Version);
    f.read("errors", m.ErrorCount);
    if (f.has("errors"))
        m.HaveErrors = m.ErrorCount > 0 ? 1 : 0;
    f.read("hasErrors", m.HaveErrors);
    if (f.has("actions")) {
        const QJsonArray actions = f.array("actions", MaxMacroActions);
        m.MacroListCount = static_cast<Integer>(actions.size());
        for (qsizetype i = 0; i < actions.size(); ++i)
            m.MacroList[i] = actionOf(actions[i], indexed(f.path(QStringLiteral("actions")), i));
    }
    f.done();
}

// The menu command of a fixed item by its caption; 0 when none.
Integer commandOfCaption(const QString &caption)
{
    for (const TFunctionCatalogueRow &row : FunctionCatalogue)
        if (row.Row != RowMacro && caption == QLatin1String(menuItemCaption(row.MenuCommand)))
            return row.MenuCommand;
    return 0;
}

void readButton(const QJsonValue &value, const QString &path, TMouseProfileInfo &p,
                std::set<int> &seen, bool strict)
{
    Fields f(value, path, strict);
    const int pos = static_cast<int>(f.integer("position", 0, WindowButtons - 1));
    if (!seen.insert(pos).second)
        throw Invalid{f.path(QStringLiteral("position")), tr("%1 appears twice").arg(pos)};
    TBTNFUNCINFO &e = p.ConfigInfo.ButtonFuncInfo[pos];

    if (f.has("menuId")) {
        e.MenuCommand = static_cast<Integer>(f.integer(
            "menuId", std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
    } else if (f.has("function")) {
        e.MenuCommand = commandOfCaption(f.string("function"));
        if (e.MenuCommand == 0)
            throw Invalid{f.path(QStringLiteral("function")),
                          tr("\"%1\" is not a function of the button menu; give its menuId")
                              .arg(f.string("function"))};
    } else {
        throw Invalid{f.path(QStringLiteral("menuId")), tr("is missing")};
    }
    const Integer row = rowOfCommand(e.MenuCommand);
    if (f.strict() && row < 0 && e.MenuCommand != 0)
        throw Invalid{f.path(QStringLiteral("menuId")),
                      tr("%1 is not an item of the button menu").arg(e.MenuCommand)};
    if (row >= 0) {
        e.FunctionIndex = static_cast<Word>(row);
        e.FunctionType = catalogueFunctionType(row);
        e.DeviceFunction = FunctionCatalogue[static_cast<std::size_t>(row)].DeviceFunction;
    }
    f.read("functionIndex", e.FunctionIndex);
    f.read("functionType", e.FunctionType);
    f.read("deviceFunction", e.DeviceFunction);
    e.ButtonIndex = static_cast<Word>(pos);
    f.read("buttonIndex", e.ButtonIndex);

    // The part the function needs comes from the document, or from the
    // fixed tables as an assignment from the menu would take it.
    const Part defined = definedPart(row);
    const int macroCount = usedMacros(p);
    if (f.has("key")) {
        e.SingleKeyInfo = {keyOf(f.value("key"), f.path(QStringLiteral("key")), 0xFFFF), 0};
        f.read("keyExtended", e.SingleKeyInfo.nKey1Extended);
    } else if (defined == Part::Key) {
        throw Invalid{f.path(QStringLiteral("key")), tr("is needed for a single key")};
    }
    if (f.has("combo")) {
        Fields c(f.value("combo"), f.path(QStringLiteral("combo")), false);
        TCOMBOKEYINFO &k = e.ComboKeyInfo;
        k = {};
        if (c.has("modifiers"))
            k.nModifier = modifiersOf(c.value("modifiers"), c.path(QStringLiteral("modifiers")));
        if (!c.has("key"))
            throw Invalid{c.path(QStringLiteral("key")), tr("is missing")};
        k.nKeyValue1 = keyOf(c.value("key"), c.path(QStringLiteral("key")), 0xFFFF);
        c.read("keyExtended", k.nKey1Extended);
        if (c.has("key2"))
            k.nKeyValue2 = keyOf(c.value("key2"), c.path(QStringLiteral("key2")), 0xFFFF);
        c.read("key2Extended", k.nKey2Extended);
        c.done();
    } else if (row == RowComboKey) {
        throw Invalid{f.path(QStringLiteral("combo")), tr("is needed for a key combination")};
    } else if (row >= RowFirstBasic && row <= RowLastBasic) {
        GetBasicComboKey(e.MenuCommand - FirstBasicCommand, e.ComboKeyInfo);
    } else if (row >= RowFirstAdvanced && row <= RowLastAdvanced) {
        GetAdvancedComboKey(e.MenuCommand - FirstAdvancedCommand, e.ComboKeyInfo);
    }
    if (f.has("hidCode")) {
        Fields h(f.value("hidCode"), f.path(QStringLiteral("hidCode")), false);
        e.HIDCodeInfo = {};
        h.read("usage1", e.HIDCodeInfo.nKeyValue1);
        h.read("usage2", e.HIDCodeInfo.nKeyValue2);
        h.read("modifier", e.HIDCodeInfo.nModifier);
        h.done();
    } else if (row >= RowFirstMedia && row <= RowLastMedia) {
        THID_CODE_INFO code{};
        GetMediaHIDCode(e.MenuCommand - FirstMediaCommand, code);
        e.HIDCodeInfo = {code.nKeyValue1, code.nKeyValue2, 0};
    } else if (defined == Part::HidCode) {
        e.HIDCodeInfo = {};
    }
    if (f.has("buttonMask")) {
        const auto mask = static_cast<unsigned>(f.integer("buttonMask", 0, 0xFFFFFF));
        for (int b = 0; b < 3; ++b)
            e.ButtonMask[b] = static_cast<Byte>(mask >> (8 * b));
    } else if (defined == Part::Mask) {
        for (int b = 0; b < 3; ++b)
            e.ButtonMask[b] =
                ButtonMaskTable[static_cast<std::size_t>(pos)][static_cast<std::size_t>(b) + 1];
    }
    auto copyListed = [&](int k, const QString &where) {
        if (k >= macroCount)
            throw Invalid{
                where, tr("names macro %1, but the profile has %2 macros").arg(k).arg(macroCount)};
        e.MacroKeyInfo = p.MacroKeyInfoList.MacroInfos[k];
        e.MacroKeyInfo.nMacroIndex = static_cast<Word>(k);
    };
    if (f.has("macro")) {
        const QJsonValue m = f.value("macro");
        if (m.isObject())
            readMacro(m, f.path(QStringLiteral("macro")), e.MacroKeyInfo, 0);
        else
            copyListed(static_cast<int>(f.integer("macro", 0, MacroListSlots - 1)),
                       f.path(QStringLiteral("macro")));
    } else if (row == RowMacro) {
        copyListed(e.MenuCommand - FirstMacroItemCommand, f.path(QStringLiteral("menuId")));
    } else if (row == RowMacroPlay) {
        GetFirstMacro(p, e.MacroKeyInfo);
        e.MacroKeyInfo.nMacroIndex = 0;
    }
    f.read("extParam1", e.ExtParam1);
    f.read("extParam2", e.ExtParam2);
    f.read("extParam3", e.ExtParam3);

    if (f.has("function")) {
        const char *caption = functionCaption(e);
        if (!caption || f.string("function") != QLatin1String(caption))
            throw Invalid{
                f.path(QStringLiteral("function")),
                tr("\"%1\" does not match menuId %2").arg(f.string("function")).arg(e.MenuCommand)};
    }
    f.done();
}

void readOtherBytes(const QJsonArray &runs, TMouseProfileInfo &p)
{
    auto *bytes = reinterpret_cast<Byte *>(&p);
    constexpr qint64 size = sizeof(TMouseProfileInfo);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        Fields run(runs[i], indexed(QStringLiteral("otherBytes"), i), false);
        const qint64 offset = run.integer("offset", 0, size - 1);
        const QString hex = run.string("hex");
        const QByteArray data = QByteArray::fromHex(hex.toLatin1());
        bool hexOnly = hex.size() % 2 == 0;
        for (QChar ch : hex)
            hexOnly = hexOnly && QStringLiteral("0123456789abcdefABCDEF").contains(ch);
        if (!hexOnly)
            throw Invalid{run.path(QStringLiteral("hex")),
                          tr("must be pairs of hexadecimal digits")};
        if (offset + data.size() > size)
            throw Invalid{run.path(QStringLiteral("hex")),
                          tr("reaches past the end of the record (%1 bytes)").arg(size)};
        std::memcpy(bytes + offset, data.constData(), static_cast<std::size_t>(data.size()));
        run.done();
    }
}

TProfileUIDData createdOf(const QString &text, const QString &path)
{
    TProfileUIDData uid{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char tail = 0;
    const QByteArray latin = text.toLatin1();
    if (std::sscanf(latin.constData(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s,
                    &ms, &tail) == 7 &&
        QString::asprintf(DateTimeFormat, y, mo, d, h, mi, s, ms) == text &&
        std::chrono::year_month_day(std::chrono::year{y},
                                    std::chrono::month(static_cast<unsigned>(mo)),
                                    std::chrono::day(static_cast<unsigned>(d)))
            .ok() &&
        h < 24 && mi < 60 && s < 60) {
        uid.DataTime = toDateTime(y, mo, d, h, mi, s, ms);
        return uid;
    }
    const QByteArray raw = QByteArray::fromHex(latin);
    if (text.size() == 16 && raw.size() == 8 && raw.toHex() == latin.toLower()) {
        std::memcpy(uid.RawData, raw.constData(), 8);
        return uid;
    }
    throw Invalid{path,
                  tr("must be a date and time (YYYY-MM-DDThh:mm:ss.zzz) or 16 hexadecimal digits")};
}

// The record a document describes, before any check of the whole.
void build(const QJsonObject &document, TMouseProfileInfo &p, bool strict)
{
    p = zeroedRecord<TMouseProfileInfo>();
    // What every profile holds, so a document need not say it.
    p.ProfileHeader.FFileVersion = ProfileRecordVersion;
    p.ConfigInfo.CPILevel = ProfileEdits::DpiLevels;
    p.ConfigInfo.ButtonCount = 7;

    Fields f(QJsonValue(document), QString(), strict);
    if (!f.has("format"))
        throw Invalid{QStringLiteral("format"), tr("is missing")};
    if (f.value("format").toDouble() != FormatVersion)
        throw Invalid{QStringLiteral("format"), tr("must be %1").arg(FormatVersion)};
    if (f.has("otherBytes"))
        readOtherBytes(f.array("otherBytes", sizeof(TMouseProfileInfo)), p);
    if (strict && p.ProfileHeader.FFileVersion != ProfileRecordVersion)
        throw Invalid{QStringLiteral("otherBytes"),
                      tr("must leave the record version at %1").arg(ProfileRecordVersion)};
    if (f.has("created"))
        p.ProfileHeader.FProfileUID = createdOf(f.string("created"), QStringLiteral("created"));

    TMOUSECONFIGINFO &c = p.ConfigInfo;
    using namespace ProfileEdits;
    if (f.has("dpiLevels")) {
        const QJsonArray levels = f.array("dpiLevels", DpiLevels);
        if (levels.size() != DpiLevels)
            throw Invalid{QStringLiteral("dpiLevels"), tr("must hold %1 levels").arg(DpiLevels)};
        for (int k = 0; k < DpiLevels; ++k) {
            Fields l(levels[k], indexed(QStringLiteral("dpiLevels"), k), strict);
            TCPISTATE &state = c.CPIState[k];
            l.read("x", state.CPIX);
            l.read("y", state.CPIY);
            l.flag("enabled", state.Enabled);
            l.flag("linkXY", c.UseDiffentXY[k]);
            for (const auto &[key, v] : {std::pair{"x", state.CPIX}, std::pair{"y", state.CPIY}}) {
                l.checkRange(key, v, MinCpi, MaxCpi);
                if (strict && v % CpiStep != 0)
                    throw Invalid{l.path(QString::fromLatin1(key)),
                                  tr("is %1; it must be a multiple of %2").arg(v).arg(CpiStep)};
            }
            l.checkRange("enabled", state.Enabled, 0, 1);
            l.done();
        }
    }
    if (f.has("currentDpiLevel")) {
        const qint64 level =
            f.integer("currentDpiLevel", qint64{std::numeric_limits<Integer>::min()} + 1,
                      qint64{std::numeric_limits<Integer>::max()} + 1);
        f.checkRange("currentDpiLevel", level, 1, DpiLevels);
        c.CurrentCPIIndex = static_cast<Integer>(level - 1);
    }
    if (f.has("pollingRate")) {
        f.read("pollingRate", c.ReportRate);
        if (strict && !isValidReportRate(c.ReportRate))
            throw Invalid{QStringLiteral("pollingRate"),
                          tr("is %1; allowed are 125, 250, 500 and 1000").arg(c.ReportRate)};
    }
    if (f.has("pointer")) {
        Fields pt(f.value("pointer"), QStringLiteral("pointer"), strict);
        const std::tuple<const char *, Word &, ControlRange> settings[] = {
            {"speed", c.PointerSpeed, PointerSpeedRange},
            {"acceleration", c.PointerAcceleration, AccelerationRange},
            {"scrollLines", c.VWheelSpeed, ScrollLinesRange},
            {"doubleClickTime", c.DoubleClickSpeed, DoubleClickRange},
        };
        for (const auto &[key, field, range] : settings) {
            pt.read(key, field);
            if (pt.has(key))
                pt.checkRange(key, field, range.low, range.high);
        }
        pt.done();
    }
    if (f.has("led")) {
        Fields l(f.value("led"), QStringLiteral("led"), strict);
        TLEDCONFIG &led = c.LEDConfig;
        if (l.has("color")) {
            const QString color = l.string("color");
            bool ok = color.size() == 6;
            const uint rgb = ok ? color.toUInt(&ok, 16) : 0;
            if (!ok)
                throw Invalid{l.path(QStringLiteral("color")),
                              tr("must be six hexadecimal digits (RRGGBB)")};
            led.R = static_cast<Byte>(rgb >> 16);
            led.G = static_cast<Byte>(rgb >> 8);
            led.B = static_cast<Byte>(rgb);
        }
        l.read("brightness", led.BRIGHT_LEVEL);
        l.read("breathing", led.BREATH_SPEED);
        l.read("breathSecond", led.BREATH_SECOND);
        l.checkRange("brightness", led.BRIGHT_LEVEL, LedLevelRange.low, LedLevelRange.high);
        l.checkRange("breathing", led.BREATH_SPEED, LedLevelRange.low, LedLevelRange.high);
        l.done();
    }
    if (f.has("macros")) {
        const QJsonArray macros = f.array("macros", MacroListSlots);
        p.MacroKeyInfoList.nMacroInfoCount = static_cast<Word>(macros.size());
        for (qsizetype k = 0; k < macros.size(); ++k)
            readMacro(macros[k], indexed(QStringLiteral("macros"), k),
                      p.MacroKeyInfoList.MacroInfos[k], static_cast<int>(k));
    }
    if (f.has("buttons")) {
        const QJsonArray buttons = f.array("buttons", WindowButtons);
        std::set<int> seen;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            readButton(buttons[i], indexed(QStringLiteral("buttons"), i), p, seen, strict);
    }
    f.done();
}

// The document's name of what a check of the whole profile found.
QString fieldOf(const ProfileCheck::Finding &finding)
{
    using ProfileCheck::Field;
    const QString level = indexed(QStringLiteral("dpiLevels"), finding.index);
    switch (finding.field) {
    case Field::DpiX:
        return level + QStringLiteral(".x");
    case Field::DpiY:
        return level + QStringLiteral(".y");
    case Field::DpiEnabled:
        return level + QStringLiteral(".enabled");
    case Field::PointerSpeed:
        return QStringLiteral("pointer.speed");
    case Field::Acceleration:
        return QStringLiteral("pointer.acceleration");
    case Field::ScrollLines:
        return QStringLiteral("pointer.scrollLines");
    case Field::DoubleClickTime:
        return QStringLiteral("pointer.doubleClickTime");
    case Field::Brightness:
        return QStringLiteral("led.brightness");
    case Field::Breathing:
        return QStringLiteral("led.breathing");
    case Field::Button:
        return QStringLiteral("buttons (position %1)").arg(finding.index);
    case Field::Macro:
        return indexed(QStringLiteral("macros"), finding.index);
    case Field::MacroCount:
        return QStringLiteral("macros");
    case Field::DpiLevelCount:
        return QStringLiteral("otherBytes");
    default:
        return QString::fromLatin1(ProfileCheck::fieldName(finding.field));
    }
}

} // namespace

bool isJsonFileName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String(Extension), Qt::CaseInsensitive) == 0;
}

QString Refusal::text() const
{
    return field.isEmpty() ? reason : field + QStringLiteral(": ") + reason;
}

QJsonObject toJson(const TMouseProfileInfo &profile)
{
    QJsonObject document = readableJson(profile);
    // Whatever the readable part does not reproduce goes along as bytes.
    auto described = std::make_unique<TMouseProfileInfo>();
    try {
        build(document, *described, false);
    } catch (const Invalid &) {
        // Not expected; the bytes alone still carry the whole record.
        document = QJsonObject{{QStringLiteral("format"), FormatVersion}};
        build(document, *described, false);
    }
    const auto *want = reinterpret_cast<const Byte *>(&profile);
    const auto *have = reinterpret_cast<const Byte *>(described.get());
    constexpr std::size_t size = sizeof(TMouseProfileInfo);
    constexpr std::size_t joinGap = 8; // shorter equal stretches stay inside one run
    QJsonArray runs;
    for (std::size_t i = 0; i < size;) {
        if (want[i] == have[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1, last = i + 1;
        while (end < size && end - last < joinGap) {
            if (want[end] != have[end])
                last = end + 1;
            ++end;
        }
        QJsonObject run;
        run[QStringLiteral("offset")] = static_cast<qint64>(i);
        run[QStringLiteral("hex")] = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(want + i), static_cast<qsizetype>(last - i))
                .toHex());
        runs.append(run);
        i = last;
    }
    if (!runs.isEmpty())
        document[QStringLiteral("otherBytes")] = runs;
    return document;
}

QByteArray toBytes(const TMouseProfileInfo &profile)
{
    return QJsonDocument(toJson(profile)).toJson(QJsonDocument::Indented);
}

bool fromJson(const QJsonObject &document, TMouseProfileInfo &profile, Refusal *refusal)
{
    auto built = std::make_unique<TMouseProfileInfo>();
    try {
        build(document, *built, true);
    } catch (const Invalid &invalid) {
        if (refusal)
            *refusal = {invalid.field, invalid.reason};
        return false;
    }
    const std::vector<ProfileCheck::Finding> findings = ProfileCheck::checkProfile(*built);
    if (!findings.empty()) {
        if (refusal)
            *refusal = {fieldOf(findings.front()), findings.front().text};
        return false;
    }
    profile = *built;
    return true;
}

bool fromBytes(const QByteArray &bytes, TMouseProfileInfo &profile, Refusal *refusal)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (refusal)
            *refusal = {
                QString(),
                tr("not valid JSON at byte %1: %2").arg(error.offset).arg(error.errorString())};
        return false;
    }
    if (!document.isObject()) {
        if (refusal)
            *refusal = {QString(), tr("the document must be a JSON object")};
        return false;
    }
    return fromJson(document.object(), profile, refusal);
}

} // namespace ProfileJson
