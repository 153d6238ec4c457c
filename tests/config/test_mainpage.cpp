// The MAIN page on the offscreen platform: the function menu and what each of
// its choices stores, captions and hints, the macro limit, the macro manager
// item and relinking, message 7038, the pointer tracks and the polling rate.
#include "config/ui/configpages.h"
#include "config/ui/mainpage.h"
#include "config/ui/menuex.h"
#include "config/ui/qxcfgmain.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/pointer/fake/fakepointersettings.h"
#include "platform/pointer/pointerchoice.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/catalogue.h"
#include "shared/session/profilesession.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace
{

const QString UiLocal = QStringLiteral(QX_BIN_DIR "/ui.local");

TMACROKEYINFO namedMacro(const QString &name, int index)
{
    TMACROKEYINFO macro{};
    writeWide(macro.szMacroName, name.toStdU16String());
    macro.Version = 259;
    macro.nMacroIndex = static_cast<Word>(index);
    macro.MacroListCount = 1;
    macro.MacroList[0].nKeyType = 6; // a delay
    macro.MacroList[0].VALUE1 = static_cast<Byte>(10 + index);
    return macro;
}

QString nameOf(const TMACROKEYINFO &macro)
{
    return QString::fromStdU16String(readWide(macro.szMacroName));
}

bool sameEntry(const TBTNFUNCINFO &a, const TBTNFUNCINFO &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class MainPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Profile files of one test must not seed the next.
        TDM::Environment environment;
        environment.documentsFolder = m_dir.filePath(u"Documents"_qs);
        environment.osDefaultLang = [] {
            return u"0409"_qs;
        };
        m_profiles = std::make_unique<ProfileSession>(m_registry, environment);
        m_language = std::make_unique<TuiLanguage>(UiLocal, nullptr);
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        m_window.reset();
        m_language->setLang(u"en"_qs);
    }

    // The current profile gets these macros (index = position).
    void setMacros(const QStringList &names)
    {
        ASSERT_EQ(m_profiles->editCurrentProfile([&](TMouseProfileInfo &p) {
            p.MacroKeyInfoList = TMACROKEYINFOLIST{};
            for (int i = 0; i < names.size(); ++i)
                p.MacroKeyInfoList.MacroInfos[i] = namedMacro(names[i], i);
            p.MacroKeyInfoList.nMacroInfoCount = static_cast<Word>(names.size());
            return SessionResult::Done;
        }),
                  SessionResult::Done);
    }

    void makeWindow(bool withPointer = true)
    {
        TQXCfgMain::Services services;
        services.showDialog = [this](QWidget *, const QString &title, const QString &text) {
            m_dialogs.append({title, text});
            return 1;
        };
        services.open = [](const QString &) {
            return true;
        };
        services.programFolder = m_dir.path();
        if (withPointer)
            services.mainPage.pointerSettings = m_pointer;
        services.mainPage.pointerNotice = m_pointerNotice;
        services.mainPage.singleKeyDialog = [this](TSINGLEKEYINFO &key) {
            m_dialogRuns << u"single"_qs;
            if (m_singleKey)
                key = *m_singleKey;
            return m_dialogResult;
        };
        services.mainPage.comboKeyDialog = [this](TCOMBOKEYINFO &combo) {
            m_dialogRuns << u"combo"_qs;
            if (m_combo)
                combo = *m_combo;
            return m_dialogResult;
        };
        services.mainPage.macroManager = [this](TMACROKEYINFOLIST &list, int &index,
                                                const QString &path, bool &needUpdate) {
            m_managerIndexIn = index;
            m_managerPath = path;
            needUpdate = false;
            if (m_manager)
                return m_manager(list, index);
            return 2;
        };
        m_window = std::make_unique<TQXCfgMain>(*m_profiles, *m_language, std::move(services));
        m_page = m_window->pages()->mainPage();
        m_window->state().apply.SettingsChanged = false;
    }

    const TBTNFUNCINFO &entry(int k) const
    {
        return m_profiles->currentProfile().ConfigInfo.ButtonFuncInfo[k];
    }

    // Clicks assignment button k and chooses menu item id.
    void choose(int k, int id)
    {
        QTest::mouseClick(m_page->assignmentButton(k), Qt::LeftButton);
        TuiMenuEx *menu = m_window->functionMenu();
        ASSERT_TRUE(menu->isOpen());
        TuiMenuItemEx *item = menu->Items()->FindByID(quint32(id));
        ASSERT_NE(item, nullptr) << id;
        menu->closeMenu();
        menu->executeItem(item);
    }

    QString caption(int k) const { return m_page->assignmentButton(k)->text(); }

    QTemporaryDir m_dir;
    FakeRegistryStore m_registry;
    std::unique_ptr<ProfileSession> m_profiles;
    std::unique_ptr<TuiLanguage> m_language;
    std::shared_ptr<FakePointerSettings> m_pointer = std::make_shared<FakePointerSettings>();
    std::unique_ptr<TQXCfgMain> m_window;
    MainPage *m_page = nullptr;
    QList<QPair<QString, QString>> m_dialogs;
    QStringList m_dialogRuns;
    std::optional<TSINGLEKEYINFO> m_singleKey;
    std::optional<TCOMBOKEYINFO> m_combo;
    int m_dialogResult = 1;
    std::function<QString()> m_pointerNotice = [] {
        return u"Pointer settings are not supported here."_qs;
    };
    std::function<int(TMACROKEYINFOLIST &, int &)> m_manager;
    int m_managerIndexIn = -99;
    QString m_managerPath;
};

} // namespace

TEST_F(MainPageTest, MenuTreeCarriesEveryItemWithItsIdentifier)
{
    setMacros({u"Alpha"_qs, u"Beta"_qs});
    makeWindow();
    TuiMenuItemsEx *top = m_window->functionMenu()->Items();
    ASSERT_EQ(top->Count(), 18);
    const QStringList captions = {u"Click"_qs,      u"Right Click"_qs,    u"Middle Button"_qs,
                                  u"Forward"_qs,    u"Backward"_qs,       u"Single Key"_qs,
                                  u"Combo Key"_qs,  u"Basic"_qs,          u"Advanced"_qs,
                                  u"Media"_qs,      u"Macro"_qs,          u"DPI Switch"_qs,
                                  u"Macro Play"_qs, u"Macro Record"_qs,   u"DPI +"_qs,
                                  u"DPI -"_qs,      u"Profile Switch"_qs, u"Disable"_qs};
    for (int n = 1; n <= 18; ++n) {
        EXPECT_EQ(top->Items(n - 1)->ItemID(), quint32(n));
        EXPECT_EQ(top->Items(n - 1)->Caption(), captions[n - 1]);
    }
    const std::pair<int, QStringList> subs[] = {
        {8,
         {u"Cut"_qs, u"Copy"_qs, u"Paste"_qs, u"Select All"_qs, u"Find"_qs, u"New"_qs, u"Print"_qs,
          u"Save"_qs}},
        {9,
         {u"Switch Window"_qs, u"Close Window"_qs, u"Open Explorer"_qs, u"Run"_qs,
          u"Show Desktop"_qs, u"Lock PC"_qs}},
        {10,
         {u"Play/Pause"_qs, u"Stop"_qs, u"Previous"_qs, u"Next"_qs, u"Volume Up"_qs,
          u"Volume Down"_qs, u"Mute"_qs, u"Mute(Microphone)"_qs}},
        {11, {u"Macro Manager"_qs, u"Macro #1 <Alpha>"_qs, u"Macro #2 <Beta>"_qs}},
    };
    for (const auto &[parent, names] : subs) {
        TuiMenuItemsEx *level = top->Items(parent - 1)->SubItems();
        ASSERT_EQ(level->Count(), names.size()) << parent;
        for (int m = 1; m <= names.size(); ++m) {
            EXPECT_EQ(level->Items(m - 1)->ItemID(), quint32(parent * 100 + m));
            EXPECT_EQ(level->Items(m - 1)->Caption(), names[m - 1]);
        }
    }
    EXPECT_EQ(m_window->functionMenu()->Parameters().ItemHeight, 30);

    // The submenu follows the profile's macros each time the menu opens; an
    // empty list leaves only the manager entry.
    setMacros({});
    QTest::mouseClick(m_page->assignmentButton(0), Qt::LeftButton);
    EXPECT_EQ(top->Items(10)->SubItems()->Count(), 1);
    m_window->functionMenu()->closeMenu();
}

// Every row of the assignment table: the menu choice and the fields stored.
TEST_F(MainPageTest, EveryMenuChoiceStoresItsFields)
{
    setMacros({u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs});
    makeWindow();
    struct Case {
        int button;
        int id;
        int dialogResult; // for 6 and 7
        int row;          // -1: the entry must stay as it was
        int type;
        int device;
        QString caption;
        std::function<void(const TBTNFUNCINFO &)> check;
    };
    auto combo = [](Word mod, Word key) {
        return [mod, key](const TBTNFUNCINFO &e) {
            EXPECT_EQ(e.ComboKeyInfo.nModifier, mod);
            EXPECT_EQ(e.ComboKeyInfo.nKeyValue1, key);
            EXPECT_EQ(e.ComboKeyInfo.nKeyValue2, 0);
        };
    };
    auto media = [](Word usage) {
        return [usage](const TBTNFUNCINFO &e) {
            EXPECT_EQ(e.HIDCodeInfo.nKeyValue1, usage);
            EXPECT_EQ(e.HIDCodeInfo.nKeyValue2, 0);
            EXPECT_EQ(e.HIDCodeInfo.nModifier, 0);
        };
    };
    auto mask = [](Byte b0, Byte b1, Byte b2) {
        return [=](const TBTNFUNCINFO &e) {
            EXPECT_EQ(e.ButtonMask[0], b0);
            EXPECT_EQ(e.ButtonMask[1], b1);
            EXPECT_EQ(e.ButtonMask[2], b2);
        };
    };
    auto macro = [](const QString &name, Word index) {
        return [=](const TBTNFUNCINFO &e) {
            EXPECT_EQ(nameOf(e.MacroKeyInfo), name);
            EXPECT_EQ(e.MacroKeyInfo.nMacroIndex, index);
        };
    };
    auto none = [](const TBTNFUNCINFO &) {
    };
    const Case cases[] = {
        {0, 1, 1, 0, 1, 1, u"Click"_qs, none},
        {1, 2, 1, 1, 1, 2, u"Right Click"_qs, none},
        {2, 3, 1, 2, 1, 3, u"Middle Button"_qs, none},
        {3, 4, 1, 3, 1, 5, u"Forward"_qs, none},
        {4, 5, 1, 4, 1, 4, u"Backward"_qs, none},
        {5, 6, 1, 5, 8, 16, u"F5"_qs,
         [](const TBTNFUNCINFO &e) {
             EXPECT_EQ(e.SingleKeyInfo.nKeyValue1, 0x74);
             EXPECT_EQ(e.SingleKeyInfo.nKey1Extended, 0);
         }},
        {5, 6, 2, -1, 0, 0, u"F5"_qs, none}, // cancelled: nothing stored
        {6, 7, 1, 6, 3, 15, u"Ctrl+Shif..."_qs, combo(6, 0x74)},
        {6, 7, 2, -1, 0, 0, u"Ctrl+Shif..."_qs, none},
        {0, 801, 1, 7, 3, 15, u"Cut"_qs, combo(2, 0x58)},
        {1, 802, 1, 8, 3, 15, u"Copy"_qs, combo(2, 0x43)},
        {2, 803, 1, 9, 3, 15, u"Paste"_qs, combo(2, 0x56)},
        {3, 804, 1, 10, 3, 15, u"Select All"_qs, combo(2, 0x41)},
        {4, 805, 1, 11, 3, 15, u"Find"_qs, combo(2, 0x46)},
        {5, 806, 1, 12, 3, 15, u"New"_qs, combo(2, 0x4E)},
        {6, 807, 1, 13, 3, 15, u"Print"_qs, combo(2, 0x50)},
        {7, 808, 1, 14, 3, 15, u"Save"_qs, combo(2, 0x53)},
        {8, 901, 1, 15, 3, 15, u"Switch Window"_qs, combo(1, 0x09)},
        {0, 902, 1, 16, 3, 15, u"Close Window"_qs, combo(1, 0x73)},
        {1, 903, 1, 17, 3, 15, u"Open Explorer"_qs, combo(8, 0x45)},
        {2, 904, 1, 18, 3, 15, u"Run"_qs, combo(8, 0x52)},
        {3, 905, 1, 19, 3, 15, u"Show Desktop"_qs, combo(8, 0x44)},
        {4, 906, 1, 20, 3, 15, u"Lock PC"_qs, combo(8, 0x4C)},
        {5, 1001, 1, 21, 10, 14, u"Play/Pause"_qs, media(0xCD)},
        {6, 1002, 1, 22, 10, 14, u"Stop"_qs, media(0xB7)},
        {7, 1003, 1, 23, 10, 14, u"Previous"_qs, media(0xB6)},
        {8, 1004, 1, 24, 10, 14, u"Next"_qs, media(0xB5)},
        {0, 1005, 1, 25, 10, 14, u"Volume Up"_qs, media(0xE9)},
        {1, 1006, 1, 26, 10, 14, u"Volume Down"_qs, media(0xEA)},
        {2, 1007, 1, 27, 10, 14, u"Mute"_qs, media(0xE2)},
        {8, 1008, 1, 28, 11, 19, u"Mute(Microphone)"_qs, mask(0x00, 0x01, 0x00)},
        {3, 12, 1, 30, 0, 8, u"DPI Switch"_qs, none},
        {4, 13, 1, 31, 4, 17, u"Macro Play"_qs, macro(u"Alpha"_qs, 0)},
        {7, 14, 1, 32, 11, 19, u"Macro Record"_qs, mask(0x80, 0x00, 0x00)},
        {5, 15, 1, 33, 0, 10, u"DPI +"_qs, none},
        {6, 16, 1, 34, 0, 9, u"DPI -"_qs, none},
        {0, 17, 1, 35, 1, 13, u"Profile Switch"_qs, none},
        {1, 18, 1, 36, 10, 14, u"Disable"_qs, media(0)},
        {2, 1102, 1, 29, 4, 17, u"Macro #1"_qs, macro(u"Alpha"_qs, 0)},
        {3, 1104, 1, 29, 4, 17, u"Macro #3"_qs, macro(u"Gamma"_qs, 2)},
    };
    m_singleKey = TSINGLEKEYINFO{0x74, 0};         // F5
    m_combo = TCOMBOKEYINFO{0x74, 0, 0, 0, 2 | 4}; // Ctrl+Shift+F5
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " on button " << c.button);
        const TBTNFUNCINFO before = entry(c.button);
        m_dialogResult = c.dialogResult;
        m_window->state().apply.SettingsChanged = false;
        choose(c.button, c.id);
        // Every choice counts as a change, a cancelled dialog too.
        EXPECT_TRUE(m_window->state().apply.SettingsChanged);
        const TBTNFUNCINFO &e = entry(c.button);
        if (c.row < 0) {
            EXPECT_TRUE(sameEntry(e, before));
        } else {
            EXPECT_EQ(e.FunctionIndex, c.row);
            EXPECT_EQ(e.FunctionType, c.type);
            EXPECT_EQ(e.DeviceFunction, c.device);
            EXPECT_EQ(e.MenuCommand, c.id);
            c.check(e);
        }
        EXPECT_EQ(caption(c.button), c.caption);
    }
    EXPECT_EQ(m_dialogRuns, (QStringList{u"single"_qs, u"single"_qs, u"combo"_qs, u"combo"_qs}));
    EXPECT_EQ(m_window->state().FCurrentMacro, 2);
    // In the working copy; a save of the window puts the last choices into
    // the settings store.
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done);
    TDM stored(m_registry);
    for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(sameEntry(stored.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[k], entry(k)))
            << k;
}

TEST_F(MainPageTest, CaptionsAndHints)
{
    setMacros({u"Alpha"_qs, u"Beta"_qs});
    makeWindow();
    m_singleKey = TSINGLEKEYINFO{0x41, 0};
    choose(0, 6);
    EXPECT_EQ(caption(0), u"A"_qs);
    EXPECT_EQ(m_page->assignmentButton(0)->toolTip(), u"A"_qs);

    // 12 characters are shown whole, 13 are cut to 9 and "..."; the hint
    // always has the whole combination, in the order Alt, Ctrl, Shift, WIN.
    m_combo = TCOMBOKEYINFO{0x7B, 0, 0, 0, 1 | 2}; // Alt+Ctrl+F12
    choose(1, 7);
    EXPECT_EQ(caption(1), u"Alt+Ctrl+F12"_qs);
    m_combo = TCOMBOKEYINFO{0x74, 0, 0x41, 0, 2 | 4}; // Ctrl+Shift+F5+A
    choose(1, 7);
    EXPECT_EQ(caption(1), u"Ctrl+Shif..."_qs);
    EXPECT_EQ(m_page->assignmentButton(1)->toolTip(), u"Ctrl+Shift+F5+A"_qs);

    choose(2, 1103);
    EXPECT_EQ(caption(2), u"Macro #2"_qs);
    EXPECT_EQ(m_page->assignmentButton(2)->toolTip(), u"Macro #2 <Beta >"_qs);
    choose(3, 1001);
    EXPECT_TRUE(m_page->assignmentButton(3)->toolTip().isEmpty());

    // MenuCommand 0 shows the item of the catalogue row; an unknown row the
    // initial caption.
    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        p.ConfigInfo.ButtonFuncInfo[4].MenuCommand = 0;
        p.ConfigInfo.ButtonFuncInfo[4].FunctionIndex = RowDpiSwitch;
        p.ConfigInfo.ButtonFuncInfo[5].MenuCommand = 0;
        p.ConfigInfo.ButtonFuncInfo[5].FunctionIndex = 77;
        return SessionResult::Done;
    }),
              SessionResult::Done);
    m_window->RefreshAll();
    EXPECT_EQ(caption(4), u"DPI Switch"_qs);
    EXPECT_EQ(caption(5), u"Default"_qs);
    EXPECT_EQ(caption(1), u"Ctrl+Shif..."_qs);

    // Captions and the menu follow the language.
    m_window->setLanguageBoxIndex(1);
    EXPECT_NE(caption(4), u"DPI Switch"_qs);
    EXPECT_EQ(caption(4), QCoreApplication::translate("TQXCfgMain", "DPI Switch"));
    EXPECT_NE(caption(3), u"Play/Pause"_qs);
    EXPECT_TRUE(caption(2).startsWith(QCoreApplication::translate("TQXCfgMain", "Macro")));
}

TEST_F(MainPageTest, AtMostFiveDistinctMacrosOnTheButtons)
{
    setMacros({u"M0"_qs, u"M1"_qs, u"M2"_qs, u"M3"_qs, u"M4"_qs, u"M5"_qs, u"M6"_qs});
    makeWindow();
    choose(6, 12); // the factory "Macro Play" leaves button 6
    for (int k = 0; k < 5; ++k)
        choose(k, 1103 + k); // macros 1..5
    EXPECT_TRUE(m_dialogs.isEmpty());

    // A sixth distinct macro is refused with the warning; the entry stays.
    const TBTNFUNCINFO before = entry(5);
    const QString captionBefore = caption(5);
    choose(5, 1108);
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].first, u"Warning!"_qs);
    EXPECT_EQ(m_dialogs[0].second, u"You can assign macros to buttons shall not exceed 5 ."_qs);
    EXPECT_TRUE(sameEntry(entry(5), before));
    EXPECT_EQ(caption(5), captionBefore);
    {
        TDM stored(m_registry);
        EXPECT_TRUE(sameEntry(stored.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[5], before));
    }

    // A macro already on another button adds no distinct index.
    choose(5, 1103);
    EXPECT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(entry(5).MenuCommand, 1103);

    // "Macro Play" is macro index 0: a sixth one as well.
    choose(6, 13);
    EXPECT_EQ(m_dialogs.size(), 2);
    EXPECT_NE(entry(6).FunctionIndex, RowMacroPlay);
    // Freeing one slot lets it in; then macro 0 on a "Macro" button is the
    // same macro as "Macro Play".
    choose(1, 1); // macro 2 was only on button 1
    choose(6, 13);
    EXPECT_EQ(entry(6).FunctionIndex, RowMacroPlay);
    choose(7, 1102);
    EXPECT_EQ(m_dialogs.size(), 2);
    EXPECT_EQ(entry(7).MenuCommand, 1102);
}

TEST_F(MainPageTest, MacroManagerItemRelinksTheButtons)
{
    setMacros({u"Alpha"_qs, u"Beta"_qs, u"Gamma"_qs});
    makeWindow();
    choose(1, 1103); // Beta
    choose(2, 1104); // Gamma
    choose(3, 13);   // Macro Play: Alpha
    choose(0, 1104); // Gamma
    const TMouseProfileInfo before = m_profiles->currentProfile();

    // Cancel: nothing changes; the manager opened on the button's macro in
    // the profile's macro folder.
    m_manager = [](TMACROKEYINFOLIST &list, int &index) {
        list.nMacroInfoCount = 0;
        index = -1;
        return 2;
    };
    m_window->state().apply.SettingsChanged = false;
    choose(0, 1101);
    EXPECT_EQ(m_managerIndexIn, 2);
    EXPECT_EQ(m_managerPath, m_profiles->currentMacroFolder());
    EXPECT_FALSE(m_managerPath.isEmpty());
    EXPECT_EQ(std::memcmp(&before, &m_profiles->currentProfile(), sizeof before), 0);
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);

    // OK after deleting Beta and putting "Zeta" first, with Zeta chosen for
    // button 0: Beta's button becomes Disable, Gamma's follows it to its new
    // place, "Macro Play" plays the new first macro.
    m_manager = [](TMACROKEYINFOLIST &list, int &index) {
        TMACROKEYINFOLIST edited{};
        edited.MacroInfos[0] = namedMacro(u"Zeta"_qs, 0);
        edited.MacroInfos[1] = list.MacroInfos[0]; // Alpha
        edited.MacroInfos[2] = list.MacroInfos[2]; // Gamma
        edited.MacroInfos[1].nMacroIndex = 1;
        edited.MacroInfos[2].nMacroIndex = 2;
        edited.nMacroInfoCount = 3;
        list = edited;
        index = 0;
        return 1;
    };
    choose(0, 1101);
    EXPECT_EQ(nameOf(m_profiles->currentProfile().MacroKeyInfoList.MacroInfos[0]), u"Zeta"_qs);
    EXPECT_EQ(entry(0).MenuCommand, 1102);
    EXPECT_EQ(nameOf(entry(0).MacroKeyInfo), u"Zeta"_qs);
    EXPECT_EQ(caption(0), u"Macro #1"_qs);
    EXPECT_EQ(entry(1).FunctionIndex, RowDisable);
    EXPECT_EQ(entry(1).MenuCommand, 0);
    EXPECT_EQ(entry(1).FunctionType, 10);
    EXPECT_EQ(entry(1).DeviceFunction, 14);
    EXPECT_EQ(caption(1), u"Disable"_qs);
    EXPECT_EQ(entry(2).MenuCommand, 1104);
    EXPECT_EQ(nameOf(entry(2).MacroKeyInfo), u"Gamma"_qs);
    EXPECT_EQ(entry(3).FunctionIndex, RowMacroPlay);
    EXPECT_EQ(nameOf(entry(3).MacroKeyInfo), u"Zeta"_qs);
    EXPECT_EQ(entry(3).MacroKeyInfo.nMacroIndex, 0);
    TuiMenuItemsEx *macros = m_window->functionMenu()->Items()->Items(10)->SubItems();
    ASSERT_EQ(macros->Count(), 4);
    EXPECT_EQ(macros->Items(1)->Caption(), u"Macro #1 <Zeta>"_qs);

    // Renaming Gamma has the same effect as deleting it.
    m_manager = [](TMACROKEYINFOLIST &list, int &index) {
        writeWide(list.MacroInfos[2].szMacroName, u"Delta");
        index = 1;
        return 1;
    };
    choose(5, 1101);
    EXPECT_EQ(entry(2).FunctionIndex, RowDisable);
    EXPECT_EQ(entry(5).MenuCommand, 1103);
    EXPECT_EQ(nameOf(entry(5).MacroKeyInfo), u"Alpha"_qs);

    // OK with no macro selected: the button becomes Disable.
    m_manager = [](TMACROKEYINFOLIST &list, int &index) {
        list = TMACROKEYINFOLIST{};
        index = -1;
        return 1;
    };
    choose(4, 1101);
    EXPECT_EQ(entry(4).FunctionIndex, RowDisable);
    EXPECT_EQ(entry(0).FunctionIndex, RowDisable); // Zeta is gone too
    EXPECT_EQ(m_window->functionMenu()->Items()->Items(10)->SubItems()->Count(), 1);
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done); // the window's save
    TDM stored(m_registry);
    EXPECT_EQ(stored.FCurrentProfileInfo.MacroKeyInfoList.nMacroInfoCount, 0);
    EXPECT_EQ(stored.FCurrentProfileInfo.ConfigInfo.ButtonFuncInfo[4].FunctionIndex, RowDisable);
}

TEST_F(MainPageTest, MacroManagerRefusingASixthMacroKeepsTheButton)
{
    setMacros({u"M0"_qs, u"M1"_qs, u"M2"_qs, u"M3"_qs, u"M4"_qs, u"M5"_qs});
    makeWindow();
    for (int k = 0; k < 5; ++k)
        choose(k, 1102 + k);
    const TBTNFUNCINFO before = entry(8);
    m_manager = [](TMACROKEYINFOLIST &, int &index) {
        index = 5;
        return 1;
    };
    choose(8, 1101);
    ASSERT_EQ(m_dialogs.size(), 1);
    EXPECT_EQ(m_dialogs[0].first, u"Warning!"_qs);
    EXPECT_TRUE(sameEntry(entry(8), before));
    EXPECT_EQ(caption(8), u"DPI Switch"_qs);
}

TEST_F(MainPageTest, MacroRecordedByTheMonitorReachesTheMenuNotTheCaptions)
{
    setMacros({u"Alpha"_qs});
    makeWindow();
    choose(0, 13);   // Macro Play
    choose(1, 1102); // Alpha
    const QString captions[2] = {caption(0), caption(1)};
    m_window->state().apply.SettingsChanged = false;

    // The monitor stores its recording; then message 7038 arrives.
    {
        ProfileSession monitor(m_registry);
        TMACROKEYINFO recorded = namedMacro(u"x"_qs, 0);
        recorded.MacroListCount = 2;
        ASSERT_EQ(monitor.storeRecordedMacro(7, recorded), SessionResult::Done);
    }
    m_window->macroRecorded();
    EXPECT_EQ(nameOf(m_profiles->currentProfile().MacroKeyInfoList.MacroInfos[0]),
              u"User Recorded"_qs);
    EXPECT_EQ(nameOf(entry(0).MacroKeyInfo), u"User Recorded"_qs);
    EXPECT_EQ(entry(1).MenuCommand, 0);
    EXPECT_EQ(caption(0), captions[0]);
    EXPECT_EQ(caption(1), captions[1]);
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
    EXPECT_EQ(m_window->functionMenu()->Items()->FindByID(1102)->Caption(),
              u"Macro #1 <User Recorded>"_qs);
    EXPECT_EQ(m_page->assignmentButton(1)->toolTip(), u"Macro #1 <User Recorded >"_qs);
}

TEST_F(MainPageTest, PointerTracksStoreTheirValuesAndTheDoubleClickTimeGoesOutAtOnce)
{
    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        p.ConfigInfo.DoubleClickSpeed = 350;
        p.ConfigInfo.PointerSpeed = 7;
        p.ConfigInfo.VWheelSpeed = 4;
        p.ConfigInfo.PointerAcceleration = 2;
        return SessionResult::Done;
    }),
              SessionResult::Done);
    makeWindow();
    // The refresh shows the values and gives the double-click time out.
    EXPECT_EQ(m_page->TrackMouseDBClick->value(), 350);
    EXPECT_EQ(m_page->TrackPointSpeed->value(), 7);
    EXPECT_EQ(m_page->TrackScrollSpeed->value(), 4);
    EXPECT_EQ(m_page->TrackAccele->value(), 2);
    using S = FakePointerSettings::Setting;
    ASSERT_FALSE(m_pointer->calls().empty());
    EXPECT_EQ(m_pointer->calls().back(), (FakePointerSettings::Call{S::DoubleClickTime, {350}}));
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);

    // The shortest time (the track's right end), given out at once.
    m_pointer->clear();
    m_page->TrackMouseDBClick->setValue(200);
    EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.DoubleClickSpeed, 200);
    EXPECT_EQ(m_pointer->calls(),
              (std::vector<FakePointerSettings::Call>{{S::DoubleClickTime, {200}}}));
    EXPECT_EQ(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 200);
    m_page->TrackMouseDBClick->setValue(900);
    EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.DoubleClickSpeed, 900);
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);

    // The others reach the desktop only through Apply: stored and cached.
    m_pointer->clear();
    m_page->TrackPointSpeed->setValue(20);
    m_page->TrackScrollSpeed->setValue(10);
    m_page->TrackAccele->setValue(3);
    EXPECT_TRUE(m_pointer->calls().empty());
    const TMOUSECONFIGINFO &config = m_profiles->currentProfile().ConfigInfo;
    EXPECT_EQ(config.PointerSpeed, 20);
    EXPECT_EQ(config.VWheelSpeed, 10);
    EXPECT_EQ(config.PointerAcceleration, 3);
    const TPointerSettingsCache &cache = m_window->state().apply.PointerSettingsCache;
    EXPECT_EQ(cache.PointerSpeed, 20);
    EXPECT_EQ(cache.WheelScrollLines, 10);
    EXPECT_EQ(cache.AccelerationLevel, 3);
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done); // the window's save
    TDM stored(m_registry);
    EXPECT_EQ(stored.FCurrentProfileInfo.ConfigInfo.VWheelSpeed, 10);
    EXPECT_EQ(stored.FCurrentProfileInfo.ConfigInfo.DoubleClickSpeed, 900);
    EXPECT_TRUE(m_page->pointerNote().isEmpty());

    // A double click on the test picture turns it once.
    QWidget *test = m_window->findChild<QWidget *>(u"ListBoxMouseTest"_qs);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->property("RotateAngle").toDouble(), 0.0);
    QTest::mouseDClick(test, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test->property("RotateAngle").toDouble() > 0; }));
}

TEST_F(MainPageTest, WithoutPointerSettingsTheNoticeIsShownOnceQuietly)
{
    makeWindow(false);
    EXPECT_EQ(m_page->pointerNote(), u"Pointer settings are not supported here."_qs);
    m_window->RefreshAll();
    m_window->RefreshAll();
    m_page->TrackMouseDBClick->setValue(500);
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.DoubleClickSpeed, 500);

    // A desktop that refuses the setting says so the same way, one line per
    // reason it gives; one that gives none gets a general line.
    m_window.reset();
    m_pointer->failSetting(FakePointerSettings::Setting::Speed);
    m_pointer->failSetting(FakePointerSettings::Setting::DoubleClickTime);
    makeWindow(true);
    EXPECT_EQ(m_page->pointerNote(), u"speed is refused\ndouble-click is refused"_qs);
    m_window.reset();
    m_pointer = std::make_shared<FakePointerSettings>();
    m_pointer->failSetting(FakePointerSettings::Setting::DoubleClickTime, false);
    makeWindow(true);
    EXPECT_EQ(m_page->pointerNote(), u"The desktop did not take the double-click time"_qs);
    EXPECT_TRUE(m_dialogs.isEmpty());
}

TEST_F(MainPageTest, PollingRateIsOneValueForAllProfiles)
{
    makeWindow();
    QRadioButton *radio500 = m_page->RadioPolling[2];
    QTest::mouseClick(radio500, Qt::LeftButton);
    ASSERT_TRUE(radio500->isChecked());
    EXPECT_TRUE(m_window->state().apply.ReportRateChanged);
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done); // the window's save
    TDM stored(m_registry);
    for (int i = 0; i < 5; ++i) {
        TMouseProfileInfo p{};
        ASSERT_TRUE(stored.ReadProfileInfo(p, i));
        EXPECT_EQ(p.ConfigInfo.ReportRate, 500) << i;
    }
    // Another profile shows it too.
    QTest::mouseClick(m_window->findChild<QPushButton *>(u"BtnProfile2"_qs), Qt::LeftButton);
    EXPECT_EQ(m_profiles->dm().FProfileIndex, 1);
    EXPECT_TRUE(radio500->isChecked());
    // A value of no radio checks none.
    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        p.ConfigInfo.ReportRate = 333;
        return SessionResult::Done;
    }),
              SessionResult::Done);
    m_window->RefreshAll();
    for (QRadioButton *r : m_page->RadioPolling)
        EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
}

namespace
{

QAccessibleInterface *childNamed(QAccessibleInterface *parent, const QString &name)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        QAccessibleInterface *c = parent->child(i);
        if (c && c->text(QAccessible::Name) == name)
            return c;
    }
    return nullptr;
}

void press(QAccessibleInterface *iface)
{
    ASSERT_NE(iface, nullptr);
    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

TEST_F(MainPageTest, TheFunctionMenuCanBeWalkedAndPressedThroughTheAccessibilityInterface)
{
    setMacros({u"A"_qs});
    int managerRuns = 0;
    m_manager = [&](TMACROKEYINFOLIST &, int &) {
        ++managerRuns;
        return 2;
    };
    makeWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());

    // The pointer is elsewhere: a screen reader presses "Button 5".
    QPushButton *button = m_page->assignmentButton(4);
    QCursor::setPos(m_window->mapToGlobal(QPoint(5, 630)));
    press(QAccessible::queryAccessibleInterface(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->functionMenu()->isOpen(); }));

    // The menu, where the focus went, is a popup menu whose children are
    // its items.
    QAccessibleInterface *menu =
        QAccessible::queryAccessibleInterface(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 18);
    EXPECT_EQ(menu->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), u"Click"_qs);
    EXPECT_EQ(menu->indexOfChild(menu->child(5)), 5);
    EXPECT_EQ(menu->child(5)->parent()->object(), menu->object());

    // Opened without the pointer, it stands next to its button.
    const QRect popup = static_cast<QWidget *>(menu->object())->geometry();
    const QRect target(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(popup.left() == target.right() + 1 || popup.right() + 1 == target.left())
        << popup.left() << " " << popup.right() << " " << target.left() << " " << target.right();
    // Level with it, or moved up as far as the screen needs.
    EXPECT_LE(popup.top(), target.top());
    EXPECT_GE(popup.bottom(), target.bottom());

    // "Macro" opens its submenu, found as the item's child.
    QAccessibleInterface *macro = childNamed(menu, u"Macro"_qs);
    ASSERT_NE(macro, nullptr);
    EXPECT_TRUE(macro->state().hasPopup);
    EXPECT_EQ(macro->childCount(), 0);
    press(macro);
    ASSERT_EQ(macro->childCount(), 1);
    QAccessibleInterface *submenu = macro->child(0);
    EXPECT_EQ(submenu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(submenu->text(QAccessible::Name), u"Macro"_qs);
    ASSERT_EQ(submenu->childCount(), 2);
    EXPECT_EQ(submenu->child(1)->text(QAccessible::Name), u"Macro #1 <A>"_qs);

    // "Macro Manager" runs the manager for button 5, as a click would.
    press(childNamed(submenu, u"Macro Manager"_qs));
    EXPECT_EQ(managerRuns, 1);
    EXPECT_FALSE(m_window->functionMenu()->isOpen());
    EXPECT_EQ(m_window->state().FPlaceButtonTag, 4);
}

TEST_F(MainPageTest, TheStartUpNoticeAboutPointerSettingsFollowsTheLanguage)
{
    // What the platform says at start when the desktop has no pointer
    // settings; the note on the page is asked again after a switch.
    PointerSession session;
    session.override = u"none"_qs;
    PointerReason why;
    ASSERT_EQ(choosePointerBackend(session, &why), PointerBackendKind::None);
    m_pointerNotice = [why] {
        return why.text();
    };
    makeWindow(false);
    m_page->TrackMouseDBClick->setValue(450);
    EXPECT_EQ(m_page->pointerNote(), u"Pointer settings are switched off by QXMOUSE_POINTER"_qs);
    m_window->setLanguageBoxIndex(1);
    EXPECT_EQ(m_page->pointerNote(), u"指针设置已被 QXMOUSE_POINTER 关闭"_qs);
    m_window->setLanguageBoxIndex(2);
    EXPECT_EQ(m_page->pointerNote(), u"指標設定已被 QXMOUSE_POINTER 關閉"_qs);
}

TEST_F(MainPageTest, DoubleClickTrackExposesTheTimeAndThePointerNoteFollowsTheLanguage)
{
    ASSERT_EQ(m_profiles->editCurrentProfile([](TMouseProfileInfo &p) {
        p.ConfigInfo.DoubleClickSpeed = 530;
        return SessionResult::Done;
    }),
              SessionResult::Done);
    m_pointer->failSetting(FakePointerSettings::Setting::DoubleClickTime, false);
    makeWindow();
    QAccessibleInterface *track = QAccessible::queryAccessibleInterface(m_page->TrackMouseDBClick);
    ASSERT_NE(track, nullptr);
    QAccessibleValueInterface *value = track->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 530);
    EXPECT_EQ(value->minimumValue().toInt(), 200);
    EXPECT_EQ(value->maximumValue().toInt(), 900);
    // The right end is still the shortest time; Right moves towards it.
    EXPECT_TRUE(m_page->TrackMouseDBClick->invertedAppearance());
    m_page->TrackMouseDBClick->setFocus();
    QTest::keyClick(m_page->TrackMouseDBClick, Qt::Key_Right);
    EXPECT_EQ(m_profiles->currentProfile().ConfigInfo.DoubleClickSpeed, 529);

    EXPECT_EQ(m_page->pointerNote(), u"The desktop did not take the double-click time"_qs);
    m_window->setLanguageBoxIndex(1);
    EXPECT_EQ(m_page->pointerNote(), u"桌面未接受双击时间"_qs);
    m_window->setLanguageBoxIndex(2);
    EXPECT_EQ(m_page->pointerNote(), u"桌面未接受按兩下時間"_qs);
}
