// The monitor's About page in the suite's skin, in each language: every text
// fits its label, the page is dark and framed in red, the picture button has a
// name. Its messages come in the suite's own message dialog, and a missing
// hook library at start never as a box. Pictures go to $QX_SCREENSHOT_DIR
// when it is set.
#include "monitor/monitorcontroller.h"
#include "monitor/monitorwindow.h"
#include "platform/hooklib/hooklibrary.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "sessionsetup.h"
#include "shared/common/programconfig.h"
#include "shared/lang/uilanguage.h"
#include "shared/lang/uitranslation.h"
#include "shared/session/profilesession.h"
#include "testhome.h"
#include "ui/messagedialog.h"
#include "ui/skin.h"
#include "whenmodal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace
{

struct Language {
    int storedIndex; // as the language box stores it
    const char *name;
    const char *heading; // the first heading in that language
    const char *warning; // the message dialog's title
};

// Profiles in a registry of the test's own, in a stored language.
struct MonitorProfiles {
    explicit MonitorProfiles(int storedLanguage)
    {
        TDM &dm = setupDm(session);
        dm.FAllProfileSettingInfo.CurrentLanguage = static_cast<Byte>(storedLanguage);
        dm.SaveBackAllProfileSettingInfo();
    }
    static TDM::Environment environment()
    {
        TDM::Environment environment;
        environment.osDefaultLang = [] {
            return QStringLiteral("0409");
        };
        environment.documentsFolder = qxtest::processDocuments();
        return environment;
    }
    FakeRegistryStore registry;
    ProfileSession session{registry, environment()};
};

class MonitorLook : public ::testing::TestWithParam<Language>
{
};

TEST_P(MonitorLook, AboutPageIsSkinnedAndEveryTextFits)
{
    ASSERT_TRUE(Skin::apply(*qApp));
    MonitorProfiles profiles(GetParam().storedIndex);
    ProfileSession &session = profiles.session;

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

TEST_P(MonitorLook, MessagesComeInTheSuitesDialog)
{
    ASSERT_TRUE(Skin::apply(*qApp));
    MonitorProfiles profiles(GetParam().storedIndex);
    TuiLanguage language(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
    ASSERT_EQ(language.languageCount(), 3);
    const ProgramConfig config;
    MonitorController controller(profiles.session, language, config, {});
    Skin::applyLanguageFont(*qApp, language.Lang());
    TQXMonMain window(controller, config);

    const QString text = QCoreApplication::translate(
                             "MonitorController", "The configuration program cannot be started: %1")
                             .arg(QStringLiteral("/opt/vantor/qxcfg"));
    bool shown = false;
    qxtest::whenModal<TFrmDialog>([&](TFrmDialog &dialog) {
        shown = true;
        EXPECT_EQ(dialog.LabelTitle()->text(), QString::fromUtf8(GetParam().warning));
        EXPECT_EQ(dialog.LabelText()->text(), text);
        EXPECT_TRUE(dialog.LabelText()->text().contains(QStringLiteral("/opt/vantor/qxcfg")));
        const QString folder = qEnvironmentVariable("QX_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            dialog.grab().save(QDir(folder).filePath(
                QStringLiteral("monitor-dialog-%1.png").arg(QString::fromLatin1(GetParam().name))));
        dialog.BTNOK()->click();
    });
    emit controller.configStartFailed(text);
    EXPECT_TRUE(shown);
    UiTranslation::setCurrent(nullptr);
}

// Catches what fd 2 receives while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QString take()
    {
        restore();
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

TEST(MonitorStart, AMissingHookLibraryIsOneLineWithoutATrayAndNeverABox)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    MonitorProfiles profiles(0);
    TuiLanguage language(QStringLiteral(QX_BIN_DIR "/ui.local"), nullptr);
    const ProgramConfig config;
    qputenv(HookLibrary::OverrideVariable, "/nonexistent/libuiHook.so");
    MonitorController::Services services;
    services.hookLibrary = HookLibraryHandle::load(QString::fromLatin1(HookLibrary::LibraryName));
    qunsetenv(HookLibrary::OverrideVariable);
    MonitorController controller(profiles.session, language, config, std::move(services));
    TQXMonMain window(controller, config);

    // A box would be modal: whatever is modal while the hook is made is
    // noted and closed, so the test never waits on it.
    QStringList modal;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *widget = QApplication::activeModalWidget()) {
            modal << QString::fromLatin1(widget->metaObject()->className());
            widget->close();
        }
    });
    closer.start(10);
    StderrCapture capture;
    controller.createHook();
    QTest::qWait(100);
    const QString said = capture.take();
    closer.stop();

    EXPECT_TRUE(modal.isEmpty()) << modal.join(u' ').toStdString();
    const QString line = QStringLiteral("qxmon: The keyboard and mouse hook is not available: "
                                        "libuiHook.so can not be found in /nonexistent.\n");
    EXPECT_EQ(said.count(line), 1) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("uiHook.dll")));
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorLook,
                         ::testing::Values(Language{0, "en",
                                                    "Hardware & Software Information:", "Warning"},
                                           Language{1, "zh_CN", "硬件与软件信息：", "警告"},
                                           Language{2, "zh_TW", "硬體與軟體資訊：", "警告"}),
                         [](const auto &language) { return std::string(language.param.name); });

} // namespace
