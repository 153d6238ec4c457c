// The main window with fakes around it, for the window's widget tests: a
// private registry and profile session, the real language file, a fake or an
// in-process simulated mouse, and dialogs that answer as the test says.
#pragma once

#include "config/ui/qxcfgmain.h"
#include "platform/hid/fake/fakehidbackend.h"
#include "platform/hotplug/fake/fakehotplugsource.h"
#include "platform/pointer/fake/fakepointersettings.h"
#include "platform/registry/fake/fakeregistrystore.h"
#include "sessionsetup.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilefiles.h"
#include "shared/profiles/profilemanager.h"
#include "shared/session/profilesession.h"
#include "sim/siminprocessbackend.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace
{

const QString UiLocal = QStringLiteral(QX_BIN_DIR "/ui.local");

class FakeLauncher : public MonitorLauncher
{
public:
    explicit FakeLauncher(QStringList *starts) : m_starts(starts) {}
    bool isMonitorRunning() override { return running; }
    bool startMonitor(const QString &program, const QString &) override
    {
        m_starts->append(program);
        return true;
    }
    bool running = false;

private:
    QStringList *m_starts;
};

// The file dialogs answer with the paths the test gives.
class FakeFileDialogs : public ProfileFileDialogs
{
public:
    QString openFile(const QString &folder) override
    {
        folders << folder;
        if (whileOpen)
            whileOpen();
        return openAnswer;
    }
    QString saveFile(const QString &folder) override
    {
        folders << folder;
        return saveAnswer;
    }
    void showMessage(const QString &text) override { messages << text; }

    QString openAnswer;
    QString saveAnswer;
    // Runs while the open dialog would be on screen.
    std::function<void()> whileOpen;
    QStringList folders;
    QStringList messages;
};

inline HidCollectionInfo vendorCollection()
{
    HidCollectionInfo c;
    c.path = u"/dev/fake-mouse"_qs;
    c.hardwareIds = {u"HID\\VID_1234&PID_ABCD&MI_01"_qs};
    c.usagePage = 0xFFA0;
    c.usage = 1;
    c.featureReportLength = 4096;
    c.inputReportLength = 8;
    return c;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Profile files of one test never reach the next.
        ASSERT_TRUE(m_dir.isValid());
        TDM::Environment environment;
        environment.documentsFolder = m_dir.filePath(u"Documents"_qs);
        environment.osDefaultLang = [] {
            return u"0409"_qs;
        };
        m_profiles = std::make_unique<ProfileSession>(m_registry, environment);
        m_dm = &setupDm(*m_profiles);
        m_language = std::make_unique<TuiLanguage>(UiLocal, nullptr);
        ASSERT_EQ(m_language->languageCount(), 3);
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        m_window.reset();
        m_language->setLang(u"en"_qs);
    }

    // The simulated mouse instead of the fake backend (before makeWindow).
    void useSimMouse()
    {
        m_sim = std::make_shared<InProcessSimMouse>();
        m_backend = createInProcessSimBackend(m_sim);
    }

    void makeWindow(bool monitorRunning = false)
    {
        TQXCfgMain::Services services;
        auto launcher = std::make_unique<FakeLauncher>(&m_starts);
        launcher->running = monitorRunning;
        services.launcher = std::move(launcher);
        services.hidBackend = m_backend ? m_backend : m_hid;
        auto hotplug = std::make_unique<FakeHotplugSource>();
        m_hotplug = hotplug.get();
        services.hotplug = std::move(hotplug);
        services.showDialog = [this](QWidget *, const QString &title, const QString &text) {
            m_dialogs.append({title, text});
            m_lockDepthAtDialog << m_registry.exclusiveLockDepth();
            return m_answer;
        };
        services.open = [this](const QString &what) {
            m_opened << what;
            return true;
        };
        services.terminate = [this] {
            ++m_terminated;
        };
        services.programFolder = m_dir.path();
        services.website = u"https://vantor.example"_qs;
        services.supportEmail = m_supportEmail;
        services.supportPhone = m_supportPhone;
        services.helpFiles = m_helpFiles;
        services.mainPage.pointerSettings = m_pointer;
        services.checkDrift = m_checkDrift;
        services.runningApplications = m_running;
        services.mainPage.macroManager = m_macroManager;
        auto files = std::make_unique<FakeFileDialogs>();
        m_files = files.get();
        services.fileDialogs = std::move(files);
        services.pickColor = [this](const QColor &initial, QWidget *) {
            m_pickedFrom << initial;
            return m_pickAnswer;
        };
        m_window = std::make_unique<TQXCfgMain>(*m_profiles, *m_language, std::move(services));
        // The tests reach every page's controls from the start, unless
        // they look at the building of pages itself.
        if (m_buildAllPages)
            m_window->buildAllPages();
    }

    template <typename T = QWidget> T *child(const char *name)
    {
        T *w = m_window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    // The simulated mouse's host reports ("set ..." lines), in order.
    QStringList simSets() const
    {
        QStringList sets;
        m_sim->withModel([&](SimMouseModel &model) {
            for (const SimLogEntry &e : model.log())
                if (e.kind == SimLogKind::Set)
                    sets << QString::fromStdString(simLogLine(e)).mid(4);
            return 0;
        });
        return sets;
    }
    // The same without the read requests (the level, the read-back): the
    // commands and writes.
    QStringList simCommands() const
    {
        QStringList commands = simSets();
        commands.removeIf([](const QString &set) { return set.startsWith(u"0203"_qs); });
        return commands;
    }
    void clearSimLog()
    {
        m_sim->withModel([](SimMouseModel &model) {
            model.clearLog();
            return 0;
        });
    }

    QTemporaryDir m_dir;
    FakeRegistryStore m_registry;
    std::unique_ptr<ProfileSession> m_profiles;
    TDM *m_dm = nullptr; // the session's, for setting up
    std::unique_ptr<TuiLanguage> m_language;
    std::shared_ptr<FakeHidBackend> m_hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<InProcessSimMouse> m_sim;
    std::shared_ptr<HidBackend> m_backend;
    std::shared_ptr<FakePointerSettings> m_pointer = std::make_shared<FakePointerSettings>();
    FakeHotplugSource *m_hotplug = nullptr;
    FakeFileDialogs *m_files = nullptr;
    std::unique_ptr<TQXCfgMain> m_window;
    QStringList m_starts;
    QList<QPair<QString, QString>> m_dialogs;
    // The store's lock depth while each dialog was open.
    QList<int> m_lockDepthAtDialog;
    QStringList m_opened;
    QStringList m_helpFiles;
    QString m_supportEmail;
    QString m_supportPhone;
    QList<QColor> m_pickedFrom;
    QColor m_pickAnswer;
    // The macro manager; unset: the real one.
    std::function<int(TMACROKEYINFOLIST &list, int &index, const QString &macroPath,
                      bool &needUpdate)>
        m_macroManager;
    // The Applications dialog's view of the desktop.
    RunningApplications m_running;
    int m_answer = 1;
    bool m_checkDrift = false;
    int m_terminated = 0;
    bool m_buildAllPages = true;
};

} // namespace
