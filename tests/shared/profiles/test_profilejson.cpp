// The profile as JSON: exact round trips, refusals that name the field, and
// documents that follow data/profile.schema.json.
#include "shared/macros/uimacroclass.h"
#include "shared/profiles/profilecheck.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profilejson.h"
#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"
#include "shared/records/keycode.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace
{

using Profile = std::unique_ptr<TMouseProfileInfo>;

const QString SchemaFile = QStringLiteral(QX_SOURCE_DIR "/data/profile.schema.json");

Profile factoryProfile()
{
    auto p = std::make_unique<TMouseProfileInfo>(zeroedRecord<TMouseProfileInfo>());
    TProfileUIDData uid{};
    uid.DataTime = toDateTime(2026, 12, 14, 21, 27, 50, 123);
    ProfileDefaults::restoreProfile(*p, uid, QStringLiteral("Default Macro"));
    return p;
}

bool sameBytes(const TMouseProfileInfo &a, const TMouseProfileInfo &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// First differing offset, for the failure message.
std::size_t firstDifference(const TMouseProfileInfo &a, const TMouseProfileInfo &b)
{
    const auto *x = reinterpret_cast<const Byte *>(&a);
    const auto *y = reinterpret_cast<const Byte *>(&b);
    std::size_t i = 0;
    while (i < sizeof a && x[i] == y[i])
        ++i;
    return i;
}

// A profile the window could have made, with everything a stored record
// carries besides: reserved areas and padding filled with noise, actions
// left behind beyond a macro's count, text after a name's terminator, stale
// key and macro data on buttons, a time stamp that is any double.
class RandomProfile
{
public:
    explicit RandomProfile(unsigned seed) : m_rng(seed) {}

    Profile make()
    {
        Profile p = factoryProfile();
        TMOUSECONFIGINFO &c = p->ConfigInfo;
        auto *bytes = reinterpret_cast<Byte *>(p.get());
        // Reserved areas and padding first: the readable part must not
        // depend on them.
        const std::pair<std::size_t, std::size_t> reserved[] = {
            {4, 60},                             // header: type, name, size
            {60, 4},                             // padding
            {72, 800},                           // FunctionList
            {872 + 56580, 7544 * 2 + 2 * 8 + 2}, // wheel entries, wheel type/speed
            {872 + offsetof(TMOUSECONFIGINFO, ApplicationList), 10260},
            {872 + offsetof(TMOUSECONFIGINFO, ProfilePath), 2052},
            {84992, 1600},       // wheel function lists
            {105328, 4464 + 24}, // MacroInfoToDevice, OtherConfig
        };
        for (const auto &[offset, size] : reserved)
            if (chance(3))
                noise(bytes + offset, size);
        if (chance(2))
            c.Sensorlift.SensorLift = static_cast<Byte>(number(0, 32));
        c.UseSystemPointerSpeedSetting = static_cast<Word>(number(0, 3));
        c.padding71686[0] = static_cast<Byte>(number(0, 255));
        c.MinCPI = static_cast<Word>(number(0, 65535));
        for (int entry = 9; entry < ButtonEntryCount; ++entry)
            if (chance(3))
                noise(reinterpret_cast<Byte *>(&c.ButtonFuncInfo[entry]), sizeof(TBTNFUNCINFO));
        for (int k = 4; k < CPIStateCount; ++k)
            if (chance(4))
                c.CPIState[k] = {static_cast<Word>(number(0, 8200)), 0, 1};
        if (chance(2))
            std::memcpy(&p->ProfileHeader.FProfileUID, randomBytes(8).data(), 8);

        for (int k = 0; k < 4; ++k) {
            c.CPIState[k] = {static_cast<Word>(50 * number(1, 164)),
                             static_cast<Word>(50 * number(1, 164)),
                             static_cast<Word>(number(0, 1))};
            c.UseDiffentXY[k] = static_cast<Word>(number(0, 1));
        }
        c.CurrentCPIIndex = number(0, 3);
        const int rates[] = {125, 250, 500, 1000};
        c.ReportRate = static_cast<Word>(rates[number(0, 3)]);
        c.PointerSpeed = static_cast<Word>(number(1, 20));
        c.PointerAcceleration = static_cast<Word>(number(0, 3));
        c.VWheelSpeed = static_cast<Word>(number(1, 10));
        c.DoubleClickSpeed = static_cast<Word>(number(200, 900));
        c.LEDConfig = {static_cast<Byte>(number(0, 255)), static_cast<Byte>(number(0, 255)),
                       static_cast<Byte>(number(0, 255)), static_cast<Byte>(number(0, 3)),
                       static_cast<Byte>(number(0, 3)),   static_cast<Byte>(number(0, 4))};

        randomMacros(*p);
        randomButtons(*p);
        return p;
    }

private:
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(int oneIn) { return number(1, oneIn) == 1; }
    std::vector<Byte> randomBytes(std::size_t n)
    {
        std::vector<Byte> v(n);
        for (Byte &b : v)
            b = static_cast<Byte>(number(0, 255));
        return v;
    }
    void noise(Byte *at, std::size_t size)
    {
        // A few scattered runs, as old data would leave them.
        for (int runs = number(1, 6); runs > 0; --runs) {
            const std::size_t start =
                static_cast<std::size_t>(number(0, static_cast<int>(size) - 1));
            const std::size_t length =
                std::min(size - start, static_cast<std::size_t>(number(1, 40)));
            const auto data = randomBytes(length);
            std::copy(data.begin(), data.end(), at + start);
        }
    }

    // A key the mouse can send: one with a HID usage of one byte.
    Byte sendableKey()
    {
        for (;;) {
            const int vk = number(1, 254);
            const int usage = VKCodeToHIDCode(static_cast<unsigned>(vk), 0);
            if (usage > 0 && usage < 256)
                return static_cast<Byte>(vk);
        }
    }

    TMACROKEY action()
    {
        TMACROKEY a{};
        switch (number(0, 6)) {
        case 0:
            a.nKeyType = MacroKeyDelay;
            a.DELAY_L = static_cast<Byte>(number(0, 255));
            a.DELAY_H = static_cast<Byte>(number(0, 255));
            break;
        case 1: {
            a.nKeyType = MacroKeyMouseButton;
            a.nKeyState = static_cast<Word>(number(0, 1));
            const int i = number(0, 4);
            a.MouseKeyValue = static_cast<Byte>(1 << i);
            a.MouseKey_Index = static_cast<Byte>(i + 1);
            break;
        }
        case 2:
            a.nKeyType = MacroKeyWheel;
            a.WHEEL_VALUE = chance(2) ? 1 : 255;
            a.WHEEL_Index = a.WHEEL_VALUE == 1 ? 6 : 7;
            break;
        case 3:
            a.nKeyType = MacroKeyPointerMove;
            a.MOUSE_X = static_cast<Byte>(number(0, 255));
            a.MOUSE_Y = static_cast<Byte>(number(0, 255));
            break;
        case 4:
            a.nKeyType = MacroKeyMedia;
            a.nKeyState = static_cast<Word>(number(0, 1));
            a.MediaKey_L = static_cast<Byte>(number(0, 255));
            a.MediaKey_H = static_cast<Byte>(number(0, 3));
            break;
        case 5: // a state the mouse sends as nothing
            a.nKeyType = static_cast<Word>(number(1, 6));
            a.nKeyState = static_cast<Word>(number(2, 9));
            a.VALUE1 = static_cast<Byte>(number(0, 255));
            break;
        default:
            a.nKeyType = MacroKeyKeyboard;
            a.nKeyState = static_cast<Word>(number(0, 1));
            a.nKeyValue = sendableKey();
            break;
        }
        return a;
    }

    void randomMacro(TMACROKEYINFO &m, int index)
    {
        m = zeroedRecord<TMACROKEYINFO>();
        // Actions left behind by an earlier, longer macro.
        for (int i = 0; i < MaxMacroActions; ++i)
            if (chance(8))
                m.MacroList[i] = action();
        m.nLoopCount = static_cast<Word>(chance(2) ? 0 : number(1, 255));
        m.MacroListCount = number(0, m.nLoopCount > 0 ? MaxMacroActions - 1 : MaxMacroActions);
        for (int i = 0; i < m.MacroListCount; ++i)
            m.MacroList[i] = action();
        m.nAutoAddDelay = static_cast<Word>(number(0, 1));
        m.nMacroIndex = static_cast<Word>(index);
        m.MacroUse = static_cast<Byte>(chance(4) ? number(1, 255) : 0);
        m.Version = chance(2) ? MacroRecordVersion : 0;
        m.ErrorCount = chance(3) ? number(1, 20) : 0;
        m.HaveErrors = m.ErrorCount > 0 ? 1 : 0;
        // Names of every length, non-Latin text, and bytes after the
        // terminator that an older, longer name left.
        std::u16string name;
        const int length = number(0, MacroNameLength);
        for (int i = 0; i < length; ++i)
            name += chance(3) ? static_cast<char16_t>(number(0x4E00, 0x9FFF))
                              : static_cast<char16_t>(number(0x20, 0x7E));
        const auto old = randomBytes(sizeof m.szMacroName);
        std::memcpy(m.szMacroName, old.data(), old.size());
        std::copy(name.begin(), name.end(), m.szMacroName);
        if (name.size() < MacroNameLength)
            m.szMacroName[name.size()] = 0;
        if (length > 0 && chance(10)) // half a surrogate pair: not text JSON can carry
            m.szMacroName[number(0, length - 1)] = 0xD800;
    }

    void randomMacros(TMouseProfileInfo &p)
    {
        TMACROKEYINFOLIST &list = p.MacroKeyInfoList;
        const int count = number(1, MaxMacroCount);
        for (int k = 0; k < MacroListSlots; ++k) {
            randomMacro(list.MacroInfos[k], k);
            if (k >= count && chance(2)) // a deleted macro's bytes stay
                list.MacroInfos[k] = zeroedRecord<TMACROKEYINFO>();
        }
        list.nMacroInfoCount = static_cast<Word>(count);
    }

    void randomButtons(TMouseProfileInfo &p)
    {
        std::vector<Integer> commands = {1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18};
        for (Integer c = 801; c <= 808; ++c)
            commands.push_back(c);
        for (Integer c = 901; c <= 906; ++c)
            commands.push_back(c);
        for (Integer c = 1001; c <= 1008; ++c)
            commands.push_back(c);
        for (int k = 0; k < p.MacroKeyInfoList.nMacroInfoCount; ++k)
            commands.push_back(FirstMacroItemCommand + k);
        for (int pos = 0; pos < 9; ++pos) {
            TBTNFUNCINFO &e = p.ConfigInfo.ButtonFuncInfo[pos];
            if (chance(3)) // an earlier assignment's keys stay behind
                e.ComboKeyInfo = {sendableKey(), 0, 0, 0, static_cast<Word>(number(0, 15))};
            if (chance(4))
                noise(e.reserved928, sizeof e.reserved928);
            if (chance(6))
                e.ExtParam3 = number(-100000, 100000);
            CapturedKeys keys;
            keys.singleKey = TSINGLEKEYINFO{sendableKey(), static_cast<Word>(chance(2) ? 0 : 1)};
            keys.comboKey =
                TCOMBOKEYINFO{sendableKey(), 0, static_cast<Word>(chance(2) ? 0 : sendableKey()), 0,
                              static_cast<Word>(number(0, 15))};
            // A sixth macro is refused; the button then keeps its function.
            assignButtonFunction(p, pos,
                                 commands[static_cast<std::size_t>(
                                     number(0, static_cast<int>(commands.size()) - 1))],
                                 keys);
            if (chance(5))
                e.ButtonIndex = static_cast<Word>(number(0, 20));
        }
        // A macro function given up, its copy left behind.
        if (chance(2)) {
            TBTNFUNCINFO &e = p.ConfigInfo.ButtonFuncInfo[number(0, 8)];
            if (e.FunctionType != FunctionTypeMacro)
                randomMacro(e.MacroKeyInfo, number(0, 30));
        }
    }

    std::mt19937 m_rng;
};

ProfileJson::Refusal refusalOf(const QJsonObject &document, const TMouseProfileInfo &before)
{
    auto profile = std::make_unique<TMouseProfileInfo>(before);
    ProfileJson::Refusal refusal;
    EXPECT_FALSE(ProfileJson::fromJson(document, *profile, &refusal));
    EXPECT_TRUE(sameBytes(*profile, before)) << "a refused document changed the profile";
    return refusal;
}

TEST(ProfileJson, FactoryProfileReadsAsWordsAndComesBackByteForByte)
{
    const Profile factory = factoryProfile();
    const QJsonObject doc = ProfileJson::toJson(*factory);

    EXPECT_EQ(doc.value(QStringLiteral("format")).toInt(), 1);
    EXPECT_EQ(doc.value(QStringLiteral("created")).toString(),
              QStringLiteral("2026-12-14T21:27:50.123"));
    // Everything the factory sets is said in words: no bytes left over.
    EXPECT_FALSE(doc.contains(QStringLiteral("otherBytes")))
        << QJsonDocument(doc.value(QStringLiteral("otherBytes")).toArray()).toJson().toStdString();
    const QJsonArray buttons = doc.value(QStringLiteral("buttons")).toArray();
    ASSERT_EQ(buttons.size(), 9);
    EXPECT_EQ(buttons[0].toObject().value(QStringLiteral("function")).toString(),
              QStringLiteral("Click"));
    EXPECT_EQ(buttons[3].toObject().value(QStringLiteral("key")).toString(),
              QStringLiteral("VK_LCONTROL"));
    EXPECT_EQ(buttons[6].toObject().value(QStringLiteral("menuId")).toInt(), 13);
    EXPECT_EQ(buttons[6].toObject().value(QStringLiteral("macro")).toInt(-1), 0);
    EXPECT_EQ(buttons[7].toObject().value(QStringLiteral("buttonMask")).toInt(), 0x80);
    const QJsonObject macro = doc.value(QStringLiteral("macros")).toArray()[0].toObject();
    EXPECT_EQ(macro.value(QStringLiteral("name")).toString(), QStringLiteral("Default Macro"));
    const QJsonArray actions = macro.value(QStringLiteral("actions")).toArray();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0].toObject(),
              (QJsonObject{{QStringLiteral("mouse"), QStringLiteral("left")},
                           {QStringLiteral("action"), QStringLiteral("press")}}));
    EXPECT_EQ(actions[1].toObject(), (QJsonObject{{QStringLiteral("delay"), 6}}));
    EXPECT_EQ(doc.value(QStringLiteral("led")).toObject().value(QStringLiteral("color")).toString(),
              QStringLiteral("FF0000"));

    auto back = std::make_unique<TMouseProfileInfo>();
    ProfileJson::Refusal refusal;
    ASSERT_TRUE(ProfileJson::fromBytes(ProfileJson::toBytes(*factory), *back, &refusal))
        << refusal.text().toStdString();
    EXPECT_TRUE(sameBytes(*back, *factory))
        << "first difference at " << firstDifference(*back, *factory);
}

TEST(ProfileJson, RandomValidProfilesComeBackByteForByte)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        const Profile p = RandomProfile(seed).make();
        ASSERT_TRUE(ProfileCheck::checkProfile(*p).empty())
            << ProfileCheck::checkProfile(*p).front().text.toStdString();
        const QByteArray text = ProfileJson::toBytes(*p);
        auto back = std::make_unique<TMouseProfileInfo>();
        ProfileJson::Refusal refusal;
        ASSERT_TRUE(ProfileJson::fromBytes(text, *back, &refusal)) << refusal.text().toStdString();
        ASSERT_TRUE(sameBytes(*back, *p)) << "first difference at " << firstDifference(*back, *p);
    }
}

// The readable fields win over "otherBytes": editing a value in words takes
// effect even though the bytes came along.
TEST(ProfileJson, EditedFieldsTakeEffectAndTheRestStays)
{
    const Profile p = RandomProfile(7).make();
    QJsonObject doc = ProfileJson::toJson(*p);
    QJsonObject pointer = doc.value(QStringLiteral("pointer")).toObject();
    pointer[QStringLiteral("speed")] = 17;
    doc[QStringLiteral("pointer")] = pointer;
    QJsonArray buttons = doc.value(QStringLiteral("buttons")).toArray();
    // A function by its name alone takes its keystroke from the menu's table.
    buttons[2] = QJsonObject{{QStringLiteral("position"), 2},
                             {QStringLiteral("function"), QStringLiteral("Lock PC")}};
    doc[QStringLiteral("buttons")] = buttons;

    auto back = std::make_unique<TMouseProfileInfo>();
    ProfileJson::Refusal refusal;
    ASSERT_TRUE(ProfileJson::fromJson(doc, *back, &refusal)) << refusal.text().toStdString();
    EXPECT_EQ(back->ConfigInfo.PointerSpeed, 17);
    const TBTNFUNCINFO &lock = back->ConfigInfo.ButtonFuncInfo[2];
    EXPECT_EQ(lock.MenuCommand, 906);
    EXPECT_EQ(lock.FunctionIndex, 20);
    EXPECT_EQ(lock.DeviceFunction, 15);
    EXPECT_EQ(lock.ComboKeyInfo.nKeyValue1, 0x4C);
    EXPECT_EQ(lock.ComboKeyInfo.nModifier, 8);
    back->ConfigInfo.PointerSpeed = p->ConfigInfo.PointerSpeed;
    back->ConfigInfo.ButtonFuncInfo[2] = p->ConfigInfo.ButtonFuncInfo[2];
    EXPECT_TRUE(sameBytes(*back, *p)) << "first difference at " << firstDifference(*back, *p);
}

TEST(ProfileJson, WheelStepsAreNamedAsTheyArePlayed)
{
    // Index 6 is played as a notch toward the user, 7 away from the user.
    const struct {
        Byte value;
        Byte index;
        const char *name;
    } cases[] = {{1, 6, "down"}, {255, 7, "up"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Profile p = RandomProfile(3).make();
        TMACROKEYINFO &macro = p->MacroKeyInfoList.MacroInfos[0];
        p->MacroKeyInfoList.nMacroInfoCount = 1;
        macro.MacroListCount = 1;
        macro.MacroList[0] = zeroedRecord<TMACROKEY>();
        macro.MacroList[0].nKeyType = MacroKeyWheel;
        macro.MacroList[0].WHEEL_VALUE = c.value;
        macro.MacroList[0].WHEEL_Index = c.index;
        const QJsonObject doc = ProfileJson::toJson(*p);
        const QJsonObject step = doc.value(QStringLiteral("macros"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QStringLiteral("actions"))
                                     .toArray()
                                     .at(0)
                                     .toObject();
        EXPECT_EQ(step.value(QStringLiteral("wheel")).toString(), QLatin1String(c.name));

        auto back = std::make_unique<TMouseProfileInfo>();
        ProfileJson::Refusal refusal;
        ASSERT_TRUE(ProfileJson::fromJson(doc, *back, &refusal)) << refusal.text().toStdString();
        EXPECT_EQ(back->MacroKeyInfoList.MacroInfos[0].MacroList[0].WHEEL_Index, c.index);
        EXPECT_EQ(back->MacroKeyInfoList.MacroInfos[0].MacroList[0].WHEEL_VALUE, c.value);
    }
}

TEST(ProfileJson, RefusalsNameTheFieldAndChangeNothing)
{
    const Profile factory = factoryProfile();
    const QJsonObject good = ProfileJson::toJson(*factory);
    using Edit = std::function<void(QJsonObject &)>;
    auto at = [](QJsonObject &doc, const char *list, int i, const char *key, const QJsonValue &v) {
        QJsonArray a = doc.value(QLatin1String(list)).toArray();
        QJsonObject o = a[i].toObject();
        o[QLatin1String(key)] = v;
        a[i] = o;
        doc[QLatin1String(list)] = a;
    };
    auto inObject = [](QJsonObject &doc, const char *object, const char *key, const QJsonValue &v) {
        QJsonObject o = doc.value(QLatin1String(object)).toObject();
        o[QLatin1String(key)] = v;
        doc[QLatin1String(object)] = o;
    };
    auto macroAction = [](QJsonObject &doc, const QJsonValue &action) {
        QJsonArray macros = doc.value(QStringLiteral("macros")).toArray();
        QJsonObject m = macros[0].toObject();
        QJsonArray actions = m.value(QStringLiteral("actions")).toArray();
        actions[0] = action;
        m[QStringLiteral("actions")] = actions;
        macros[0] = m;
        doc[QStringLiteral("macros")] = macros;
    };
    const struct {
        const char *field;
        Edit edit;
    } cases[] = {
        {"format",
         [](QJsonObject &d) {
             d[QStringLiteral("format")] = 2;
         }},
        {"pollingRate",
         [](QJsonObject &d) {
             d[QStringLiteral("pollingRate")] = 300;
         }},
        {"pollingrate",
         [](QJsonObject &d) {
             d[QStringLiteral("pollingrate")] = 500;
         }},
        {"currentDpiLevel",
         [](QJsonObject &d) {
             d[QStringLiteral("currentDpiLevel")] = 5;
         }},
        {"pointer.speed",
         [&](QJsonObject &d) {
             inObject(d, "pointer", "speed", 21);
         }},
        {"pointer.doubleClickTime",
         [&](QJsonObject &d) {
             inObject(d, "pointer", "doubleClickTime", 550.5);
         }},
        {"led.color",
         [&](QJsonObject &d) {
             inObject(d, "led", "color", QStringLiteral("red"));
         }},
        {"led.brightness",
         [&](QJsonObject &d) {
             inObject(d, "led", "brightness", 4);
         }},
        {"dpiLevels[1].x",
         [&](QJsonObject &d) {
             at(d, "dpiLevels", 1, "x", 75);
         }},
        {"dpiLevels[3].y",
         [&](QJsonObject &d) {
             at(d, "dpiLevels", 3, "y", 8250);
         }},
        {"buttons[2].menuId",
         [&](QJsonObject &d) {
             at(d, "buttons", 2, "menuId", 9999);
         }},
        {"buttons[0].function",
         [&](QJsonObject &d) {
             at(d, "buttons", 0, "function", QStringLiteral("Copy"));
         }},
        {"buttons[3].key",
         [&](QJsonObject &d) {
             at(d, "buttons", 3, "key", QStringLiteral("VK_NOSUCH"));
         }},
        {"buttons[4].position",
         [&](QJsonObject &d) {
             at(d, "buttons", 4, "position", 3);
         }},
        {"buttons[1].menuId",
         [&](QJsonObject &d) {
             at(d, "buttons", 1, "menuId", FirstMacroItemCommand + 3);
         }},
        {"macros[0].name",
         [&](QJsonObject &d) {
             at(d, "macros", 0, "name", QString(51, QLatin1Char('x')));
         }},
        {"macros[0].actions[0].delay",
         [&](QJsonObject &d) {
             macroAction(d, QJsonObject{{QStringLiteral("delay"), 70000}});
         }},
        {"macros[0].actions[0].mouse",
         [&](QJsonObject &d) {
             macroAction(d, QJsonObject{{QStringLiteral("mouse"), QStringLiteral("sixth")},
                                        {QStringLiteral("action"), QStringLiteral("press")}});
         }},
        {"macros[0].actions[0].action",
         [&](QJsonObject &d) {
             macroAction(d, QJsonObject{{QStringLiteral("key"), QStringLiteral("VK_A")},
                                        {QStringLiteral("action"), QStringLiteral("hold")}});
         }},
        {"otherBytes[0].hex",
         [](QJsonObject &d) {
             d[QStringLiteral("otherBytes")] = QJsonArray{QJsonObject{
                 {QStringLiteral("offset"), 100}, {QStringLiteral("hex"), QStringLiteral("abc")}}};
         }},
        {"otherBytes[0].hex",
         [](QJsonObject &d) {
             d[QStringLiteral("otherBytes")] =
                 QJsonArray{QJsonObject{{QStringLiteral("offset"), 109815},
                                        {QStringLiteral("hex"), QStringLiteral("0102")}}};
         }},
        // The record version is not the document's to change.
        {"otherBytes",
         [](QJsonObject &d) {
             d[QStringLiteral("otherBytes")] = QJsonArray{QJsonObject{
                 {QStringLiteral("offset"), 0}, {QStringLiteral("hex"), QStringLiteral("04")}}};
         }},
        // Six different macros on the buttons: the mouse has five slots. The
        // mouse numbers buttons 4 and 5 the other way round, so button 4 is
        // the sixth it meets.
        {"buttons (position 4)",
         [](QJsonObject &d) {
             QJsonArray macros;
             for (int k = 0; k < 6; ++k)
                 macros.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("m%1").arg(k)},
                                           {QStringLiteral("actions"), QJsonArray{}}});
             d[QStringLiteral("macros")] = macros;
             QJsonArray buttons;
             for (int pos = 0; pos < 6; ++pos)
                 buttons.append(
                     QJsonObject{{QStringLiteral("position"), pos},
                                 {QStringLiteral("menuId"), FirstMacroItemCommand + pos}});
             d[QStringLiteral("buttons")] = buttons;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        QJsonObject doc = good;
        c.edit(doc);
        const ProfileJson::Refusal refusal = refusalOf(doc, *factory);
        EXPECT_EQ(refusal.field, QString::fromLatin1(c.field)) << refusal.text().toStdString();
        EXPECT_FALSE(refusal.reason.isEmpty());
    }

    auto profile = std::make_unique<TMouseProfileInfo>(*factory);
    ProfileJson::Refusal refusal;
    // Settings left out are zero: the first the window would refuse is named.
    EXPECT_FALSE(ProfileJson::fromBytes("{\"format\": 1}", *profile, &refusal));
    EXPECT_EQ(refusal.field, QStringLiteral("dpiLevels[0].x")) << refusal.text().toStdString();
    EXPECT_FALSE(ProfileJson::fromBytes("{\"format\": 1,", *profile, &refusal));
    EXPECT_TRUE(refusal.field.isEmpty());
    EXPECT_TRUE(refusal.reason.contains(QStringLiteral("JSON"))) << refusal.reason.toStdString();
    EXPECT_FALSE(ProfileJson::fromBytes("[1, 2]", *profile, &refusal));
    EXPECT_TRUE(sameBytes(*profile, *factory));
}

// Every document written follows the published schema, checked by a
// JSON Schema validator (python3-jsonschema). Debian's own interpreter, where
// that package installs: another python3 earlier on PATH may lack it.
TEST(ProfileJson, DocumentsFollowTheSchema)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    auto write = [&](const TMouseProfileInfo &p, const QString &name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProfileJson::toBytes(p));
        files << file.fileName();
    };
    write(*factoryProfile(), QStringLiteral("factory.json"));
    for (unsigned seed = 1; seed <= 20; ++seed)
        write(*RandomProfile(seed).make(), QStringLiteral("random%1.json").arg(seed));
    // A document that breaks the schema must be caught, or the check proves
    // nothing.
    QFile broken(dir.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(R"({"format": 1, "pollingRate": 300})");
    broken.close();

    const QString script = QStringLiteral(R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
bad = 0
for path in sys.argv[2:]:
    for error in validator.iter_errors(json.load(open(path))):
        print(path, "/".join(map(str, error.absolute_path)), error.message[:200])
        bad += 1
        break
sys.exit(1 if bad else 0)
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script, SchemaFile} + files);
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAll().toStdString();

    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral("-c"), script, SchemaFile, broken.fileName()});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 1) << check.readAll().toStdString();
}

} // namespace
