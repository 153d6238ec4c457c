// The DPI and LIGHT pages of the main window, driven as a user would: level
// buttons, "Link XY", the tracks, the refresh rounding; swatches, the colour
// picker, brightness and breathing, and what reaches the mouse.
#include "mainwindowfixture.h"

#include "config/ui/lightpage.h"
#include "shared/profiles/profileedits.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

namespace
{

class PagesTest : public MainWindowTest
{
protected:
    QSlider *track(int level, char axis)
    {
        return child<QSlider>(QStringLiteral("TrackCPI%1%2")
                                  .arg(level)
                                  .arg(QLatin1Char(axis))
                                  .toLatin1()
                                  .constData());
    }
    QString valueText(int level, char axis)
    {
        return child<QLabel>(QStringLiteral("TxtCPI%1%2Num")
                                 .arg(level)
                                 .arg(QLatin1Char(axis))
                                 .toLatin1()
                                 .constData())
            ->text();
    }
    QPushButton *levelButton(int level)
    {
        return child<QPushButton>(QStringLiteral("BtnCPI%1").arg(level).toLatin1().constData());
    }
    const TCPISTATE &stored(int level) const
    {
        return m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[level - 1];
    }
    // LED preview reports the simulated mouse got (report 2, command 4).
    QStringList previews()
    {
        QStringList found;
        for (const QString &set : simSets())
            if (set.startsWith(u"0204"_qs))
                found << set;
        return found;
    }
};

} // namespace

TEST_F(PagesTest, LevelButtonsSwitchLevelsButNeverTheLastOneOff)
{
    makeWindow();
    m_window->show();
    m_window->ShowPage(1);
    struct Step {
        int level;   // the button clicked, 1..4
        bool on;     // the level afterwards
        int current; // CurrentCPIIndex afterwards
    };
    // From the factory's four levels on: off, off, off, then the last one
    // that is on refuses; back on.
    const Step steps[] = {{1, false, 1}, {3, false, 1}, {4, false, 1},
                          {2, true, 1},  {1, true, 0},  {2, false, 0}};
    for (const Step &s : steps) {
        QTest::mouseClick(levelButton(s.level), Qt::LeftButton);
        EXPECT_EQ(stored(s.level).Enabled == 1, s.on) << s.level;
        EXPECT_EQ(levelButton(s.level)->isChecked(), s.on) << s.level;
        EXPECT_EQ(track(s.level, 'X')->isEnabled(), s.on) << s.level;
        EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.CurrentCPIIndex, s.current) << s.level;
        EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.CPILevel, 4);
    }
    EXPECT_TRUE(m_dialogs.isEmpty());
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
    // In the window's working copy until it is saved.
    EXPECT_EQ(TDM(m_registry).FCurrentProfileInfo.ConfigInfo.CPIState[1].Enabled, 1);
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done);
    TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.CPIState[1].Enabled, 0);
}

TEST_F(PagesTest, TracksStoreRoundedValuesAndFollowTheLink)
{
    makeWindow();
    m_window->show();
    m_window->ShowPage(1);
    struct Case {
        bool linked;
        char axis;
        int value;
        int x, y; // stored and shown afterwards; level 2 starts at 2000/2000
    };
    const Case cases[] = {
        {true, 'X', 1600, 1600, 1600},
        {true, 'Y', 1630, 1650, 1650},
        {false, 'X', 800, 800, 2000},
        {false, 'Y', 7725, 2000, 7750},
    };
    for (const Case &c : cases) {
        m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[1].CPIX = 2000;
        m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[1].CPIY = 2000;
        m_dm->SaveBackToCurrentProfileInfo();
        m_window->RefreshAll();
        auto *link = child<QCheckBox>("CheckCPI2");
        if (link->isChecked() != c.linked)
            link->click();
        EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.UseDiffentXY[1], c.linked ? 1 : 0);
        track(2, c.axis)->setValue(c.value);
        EXPECT_EQ(stored(2).CPIX, c.x) << c.value;
        EXPECT_EQ(stored(2).CPIY, c.y) << c.value;
        EXPECT_EQ(track(2, 'X')->value(), c.x) << c.value;
        EXPECT_EQ(track(2, 'Y')->value(), c.y) << c.value;
        EXPECT_EQ(valueText(2, 'X'), QString::number(c.x)) << c.value;
        EXPECT_EQ(valueText(2, 'Y'), QString::number(c.y)) << c.value;
    }
    // The keyboard moves a track by one step of 50.
    track(3, 'X')->setFocus();
    const int before = track(3, 'X')->value();
    QTest::keyClick(track(3, 'X'), Qt::Key_Up);
    EXPECT_EQ(stored(3).CPIX, before + 50);
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
}

TEST_F(PagesTest, ARefreshShowsValuesAsTheTracksTakeThemAndStoresThemBack)
{
    m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[0].CPIX = 1630;
    m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[0].CPIY = 9000;
    m_dm->FCurrentProfileInfo.ConfigInfo.CPIState[2].Enabled = 0;
    m_dm->FCurrentProfileInfo.ConfigInfo.UseDiffentXY[3] = 1;
    m_dm->SaveBackToCurrentProfileInfo();
    makeWindow();
    EXPECT_EQ(valueText(1, 'X'), u"1650"_qs);
    EXPECT_EQ(valueText(1, 'Y'), u"8200"_qs);
    EXPECT_EQ(stored(1).CPIX, 1650);
    EXPECT_EQ(stored(1).CPIY, 8200);
    EXPECT_FALSE(levelButton(3)->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckCPI3")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("CheckCPI4")->isChecked());
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
    ASSERT_EQ(m_profiles->saveAll(), SessionResult::Done);
    TDM reloaded(m_registry);
    EXPECT_EQ(reloaded.FCurrentProfileInfo.ConfigInfo.CPIState[0].CPIX, 1650);
}

TEST_F(PagesTest, SwatchesAndThePickerSetTheColourAndPreviewItInverted)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    m_window->ShowPage(2);
    m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig.BREATH_SECOND = 5;
    m_dm->SaveBackToCurrentProfileInfo();
    struct Case {
        const char *control; // a swatch, or the colour box with m_pickAnswer
        QColor picked;
        QString stored;  // R G B stored
        QString preview; // the report: ID, command, 255 - R, G, B, brightness, breathing
    };
    // The factory brightness and breathing are 2 and 2.
    const Case cases[] = {
        {"Rectangle13",
         {},
         u"ff6b01"_qs,
         u"0204"
         "00"
         "94"
         "fe"
         "02"
         "02"
         "0000"_qs},
        {"Rectangle10",
         {},
         u"b90001"_qs,
         u"0204"
         "46"
         "ff"
         "fe"
         "02"
         "02"
         "0000"_qs},
        {"Rectangle42",
         {},
         u"d90a7e"_qs,
         u"0204"
         "26"
         "f5"
         "81"
         "02"
         "02"
         "0000"_qs},
        {"ComboColorSelect", QColor(0x12, 0x34, 0x56), u"123456"_qs,
         u"0204"
         "ed"
         "cb"
         "a9"
         "02"
         "02"
         "0000"_qs},
    };
    for (const Case &c : cases) {
        clearSimLog();
        m_pickAnswer = c.picked;
        click(c.control);
        const TLEDCONFIG &led = m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig;
        EXPECT_EQ(QStringLiteral("%1%2%3")
                      .arg(led.R, 2, 16, QLatin1Char('0'))
                      .arg(led.G, 2, 16, QLatin1Char('0'))
                      .arg(led.B, 2, 16, QLatin1Char('0')),
                  c.stored)
            << c.control;
        EXPECT_EQ(led.BREATH_SECOND, 0) << c.control;
        // One preview per choice.
        EXPECT_EQ(simSets(), QStringList{c.preview + QString(2 * (16 - 9), u'0')}) << c.control;
        EXPECT_EQ(m_window->findChild<MousePicture *>(u"logopath"_qs)->logoColour(),
                  QColor(u"#"_qs + c.stored))
            << c.control;
    }
    EXPECT_EQ(m_pickedFrom, QList<QColor>{QColor(0xd9, 0x0a, 0x7e)});
    // A cancelled picker changes nothing.
    clearSimLog();
    m_pickAnswer = QColor();
    click("ComboColorSelect");
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_EQ(m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig.G, 0x34);
    EXPECT_TRUE(m_window->state().apply.SettingsChanged);
}

TEST_F(PagesTest, BrightnessAndBreathingAreOnlyStored)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    m_window->ShowPage(2);
    const TLEDCONFIG before = m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig;
    struct Case {
        const char *radio;
        int bright, breath;
    };
    const Case cases[] = {{"RadioLevelHigh", 3, before.BREATH_SPEED},
                          {"RadioSPLow", 3, 1},
                          {"RadioLevelClose", 0, 1},
                          {"RadioSPClose", 0, 0}};
    clearSimLog();
    for (const Case &c : cases) {
        QTest::mouseClick(child<QRadioButton>(c.radio), Qt::LeftButton);
        const TLEDCONFIG &led = m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig;
        EXPECT_EQ(led.BRIGHT_LEVEL, c.bright) << c.radio;
        EXPECT_EQ(led.BREATH_SPEED, c.breath) << c.radio;
        EXPECT_EQ(led.R, before.R);
        EXPECT_EQ(led.G, before.G);
        EXPECT_EQ(led.B, before.B);
    }
    EXPECT_TRUE(simSets().isEmpty());
}

TEST_F(PagesTest, AProfileSwitchShowsAndPreviewsTheOtherLightingWithoutChangingIt)
{
    useSimMouse();
    makeWindow();
    m_window->show();
    ASSERT_EQ(m_profiles->editProfile(1,
                                      [](TMouseProfileInfo &p) {
                                          return sessionResult(ProfileEdits::setLedConfig(
                                              p, TLEDCONFIG{0x10, 0x20, 0x30, 1, 3, 0}));
                                      }),
              SessionResult::Done);
    clearSimLog();
    click("BtnProfile2");
    const TLEDCONFIG &led = m_dm->FCurrentProfileInfo.ConfigInfo.LEDConfig;
    EXPECT_EQ(std::vector<int>({led.R, led.G, led.B, led.BRIGHT_LEVEL, led.BREATH_SPEED}),
              std::vector<int>({0x10, 0x20, 0x30, 1, 3}));
    EXPECT_TRUE(child<QRadioButton>("RadioLevelLow")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("RadioSPHigh")->isChecked());
    EXPECT_EQ(child<QLabel>("TextColorValue")->text(), u"#102030"_qs);
    // The location byte, the mode command, then the new colour's preview.
    const QStringList sets = simSets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_TRUE(sets[0].startsWith(u"020240000100fafa01"_qs));
    EXPECT_TRUE(sets[1].startsWith(u"020101"_qs));
    EXPECT_TRUE(sets[2].startsWith(u"0204efdfcf0103"_qs)) << sets[2].toStdString();
    EXPECT_FALSE(m_window->state().apply.SettingsChanged);
}
