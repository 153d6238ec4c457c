// The monitor's About page in the suite's skin, in each language: every text
// fits its label, the page is dark and framed in red, the picture button has a
// name. Pictures go to $QX_SCREENSHOT_DIR when it is set.
#include "config/ui/skin.h"
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uitranslation.h"
#include "shared/session/profilesession.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Language {
    int storedIndex; // as the language box stores it
    const char *name;
    const char *heading; // the first heading in that language
};

class MonitorLook : public ::testing::TestWithParam<Language>
{
};

TEST_P(MonitorLook, AboutPageIsSkinnedAndEveryTextFits)
{
    ASSERT_TRUE(Skin::apply(*qApp));
    FakeRegistryStore registry;
    TDM::Environment environment;
    environment.osDefaultLang = [] {
        return QStringLiteral("0409");
    };
    ProfileSession session(registry, environment);
    session.dm().FAllProfileSettingInfo.CurrentLanguage = static_cast<Byte>(GetParam().storedIndex);
    session.dm().SaveBackAllProfileSettingInfo();

    TuiLanguage language(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
    ASSERT_EQ(language.languageCount(), 3);
    const ProgramConfig config(QByteArrayLiteral("[About]\nWebsite=https://vantor.example\n"));
    MonitorController controller(session, language, config, {});
    Skin::applyLanguageFont(*qApp, language.Lang());
    TQXMonMain window(controller, config);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto labels = window.findChildren<QLabel *>();
    bool headingSeen = false;
    for (const QLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        headingSeen |= label->text() == QString::fromUtf8(GetParam().heading);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width());
    }
    EXPECT_TRUE(headingSeen);
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty());
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width());
    }

    const QImage picture = window.grab().toImage();
    const QRgb inside = picture.pixel(picture.width() / 2, picture.height() - 8);
    EXPECT_LT(qGray(inside), 40) << "the page is dark";
    const QRgb edge = picture.pixel(0, picture.height() / 2);
    EXPECT_GT(qRed(edge), 2 * qGreen(edge)) << "the frame is red";

    const QString folder = qEnvironmentVariable("QX_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(QDir(folder).filePath(
            QStringLiteral("monitor-about-%1.png").arg(QString::fromLatin1(GetParam().name))));
    UiTranslation::setCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorLook,
                         ::testing::Values(Language{0, "en", "Hardware & Software Information:"},
                                           Language{1, "zh_CN", "硬件与软件信息："},
                                           Language{2, "zh_TW", "硬體與軟體資訊："}),
                         [](const auto &language) { return std::string(language.param.name); });

} // namespace
