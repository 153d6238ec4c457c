#include "config/ui/qxcfgmain.h"

#include "config/models/helpmanual.h"
#include "config/models/languagechoices.h"
#include "config/ui/configpages.h"
#include "config/ui/cursors.h"
#include "config/ui/mainpage.h"
#include "config/ui/menuex.h"
#include "config/ui/profilefiledialogs.h"
#include "config/ui/startuptrace.h"
#include "platform/hid/hidbackend.h"
#include "platform/hotplug/hotplugsource.h"
#include "platform/ipc/windowmessenger.h"
#include "shared/apply/applypointer.h"
#include "shared/commands/uicommandsetting.h"
#include "shared/device/link/driftcheck.h"
#include "shared/device/link/mouselink.h"
#include "shared/device/link/tuihidevent.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profilemanager.h"
#include "ui/fontmap.h"
#include "ui/skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QWindow>

Q_LOGGING_CATEGORY(lcConfig, "qx.config")

namespace
{

constexpr int WindowWidth = 800;
constexpr int WindowHeight = 638;
constexpr int PageLeft = 59;
constexpr int PageTop = 116;

const QString WindowClass = QString::fromLatin1(ConfigClassName);
const QString WindowCaption = QString::fromLatin1(ConfigCaption);
const QString MonitorWindowClass = QString::fromLatin1(MonitorClassName);

QPushButton *pictureButton(const QString &objectName, const QString &image, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("role", QStringLiteral("picture"));
    button->setIcon(Skin::icon(image));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(22, 22);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *commandButton(const QString &objectName, QWidget *parent, int width = 104)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(width, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TQXCfgMain::TQXCfgMain(ProfileSession &profiles, TuiLanguage &language, Services services,
                       QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), m_profiles(profiles),
      m_language(language), m_services(std::move(services))
{
    // The window edits a working copy; Apply, OK, a Yes to the save
    // question and the profile commands save it.
    m_profiles.keepEditsUntilCommit();
    setObjectName(QStringLiteral("QXCfgMain"));
    // The taskbar shows the product's name (set with the texts) and icon;
    // the monitor finds the window by its class and caption alias
    // ("QX_CONFIG_EX"), which the message endpoint keeps.
    // The desktop's icon theme may draw it its own way; that is looked up
    // after the first frame (see afterFirstFrame).
    setWindowIcon(Skin::icon(QStringLiteral("vantor-mouse")));
    setFixedSize(WindowWidth, WindowHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The window's one link to the mouse, for its session.
    m_mouse = std::make_unique<MouseLink>(m_services.hidBackend, m_services.hidFilter,
                                          tr("The mouse cannot be reached from this program."));
    m_profiles.setMouse(m_mouse.get());
    m_drift = std::make_unique<DriftCheck>(*m_mouse);
    connect(m_drift.get(), &DriftCheck::finished, this,
            [this](bool differs, const QString &) { showDrift(differs); });
    uiHIDEvent1 = std::make_unique<TuiHIDEvent>(std::move(m_services.hotplug));
    connect(uiHIDEvent1.get(), &TuiHIDEvent::OnDeviceArrival, this,
            &TQXCfgMain::uiHIDEvent1DeviceArrival);
    connect(uiHIDEvent1.get(), &TuiHIDEvent::OnDeviceRemove, this, &TQXCfgMain::updateConnection);
    connect(&m_profiles, &ProfileSession::profileChanged, this, [this] {
        // The recorded macro goes onto the buttons that play it; their
        // captions stay as the user chose them.
        if (!m_takingRecording)
            RefreshAll();
    });
    connect(&m_language, &TuiLanguage::OnLanguageChanged, this,
            [this](QObject *, const QString &code, const QString &) {
                uiLanguage1LanguageChanged(code);
            });

    // The button function menu; its items come with the MAIN page's
    // assignment buttons.
    uiMenuEx1 = new TuiMenuEx(this);
    uiMenuEx1->Parameters() = TMenuParams::darkSkin();
    setMenuFont(m_menuFontFamily);

    StartupTrace::mark("window: services");
    buildTitleBar();
    StartupTrace::mark("window: title bar");
    buildTabs();
    StartupTrace::mark("window: pages");
    buildBottomBar();
    buildCommands();
    buildTabOrder();
    StartupTrace::mark("window: bottom bar");
    FormCreate();
    StartupTrace::mark("window: created");
}

TQXCfgMain::~TQXCfgMain()
{
    m_drift.reset();
    // Unless a later window has handed the session its own link already.
    if (m_profiles.mouse() == m_mouse.get())
        m_profiles.setMouse(nullptr);
}

bool TQXCfgMain::isCheckingDrift() const
{
    return m_drift->isRunning();
}

// --- building ------------------------------------------------------------------

void TQXCfgMain::buildTitleBar()
{
    ImageLogo = new QLabel(this);
    ImageLogo->setPixmap(Skin::icon(QStringLiteral("logo")).pixmap(QSize(40, 32)));
    ImageLogo->setGeometry(20, 14, 40, 32);
    TextBrand = new QLabel(QStringLiteral("VANTOR"), this);
    TextBrand->setProperty("role", QStringLiteral("brand"));
    TextBrand->setGeometry(68, 10, 140, 26);
    TextTitle = new QLabel(this);
    TextTitle->setObjectName(QStringLiteral("TextTitle"));
    TextTitle->setProperty("role", QStringLiteral("caption"));
    TextTitle->setGeometry(70, 36, 300, 16);

    PopBoxLanguage = new QComboBox(this);
    PopBoxLanguage->setObjectName(QStringLiteral("PopBoxLanguage"));
    PopBoxLanguage->setGeometry(604, 19, 100, 20);
    PopBoxLanguage->setEditable(false);
    // Keys never change the language: only choosing an item does.
    PopBoxLanguage->installEventFilter(this);
    connect(PopBoxLanguage, &QComboBox::activated, this, &TQXCfgMain::PopBoxLanguageChange);

    BtnHelp = pictureButton(QStringLiteral("BtnHelp"), QStringLiteral("help"), this);
    BTNMIN = pictureButton(QStringLiteral("BTNMIN"), QStringLiteral("minimise"), this);
    BtnClose = pictureButton(QStringLiteral("BtnClose"), QStringLiteral("close"), this);
    BtnHelp->move(714, 18);
    BTNMIN->move(740, 18);
    BtnClose->move(766, 18);
    connect(BtnHelp, &QPushButton::clicked, this, &TQXCfgMain::BtnHelpClick);
    connect(BTNMIN, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TQXCfgMain::buildTabs()
{
    const char *names[] = {"BtnMain", "BtnDpi", "BtnLight", "BtnInfo"};
    for (int tag = 0; tag < 4; ++tag) {
        QPushButton *tab = commandButton(QString::fromLatin1(names[tag]), this, 164);
        tab->setProperty("role", QStringLiteral("tab"));
        tab->setFixedHeight(36);
        tab->setCheckable(true);
        tab->move(PageLeft + tag * 172, 74);
        // The tab stays pressed: a click on the chosen tab keeps it chosen.
        // Toggled, not clicked: a screen reader's toggle action does what a
        // click does.
        connect(tab, &QPushButton::toggled, this, [this, tag] { ShowPage(tag); });
        BtnMainConfig[tag] = tab;
    }
    TabControl = new QStackedWidget(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setGeometry(PageLeft, PageTop, 682, 327);
    m_pages = new ConfigPages(pageContext(), TabControl, this);
    connect(m_pages, &ConfigPages::pageBuilt, this, &TQXCfgMain::pageBuilt);
    m_pages->setWebsite(m_services.website);
    m_pages->setContact(m_services.supportEmail, m_services.supportPhone);
}

void TQXCfgMain::pageBuilt(int index)
{
    if (index == 3) {
        connect(m_pages->openManualButton(), &QPushButton::clicked, this,
                &TQXCfgMain::BtnHelpClick);
        connect(m_pages->openWebsiteButton(), &QPushButton::clicked, this,
                &TQXCfgMain::openWebsite);
    }
    buildTabOrder();
}

void TQXCfgMain::buildAllPages()
{
    m_pages->buildAll();
}

PageContext TQXCfgMain::pageContext()
{
    PageContext context;
    context.profiles = &m_profiles;
    context.state = &m_state;
    context.window = this;
    context.showDialog = [this](const QString &title, const QString &text) {
        return showDialog(title, text);
    };
    context.functionMenu = uiMenuEx1;
    context.mainPage = m_services.mainPage;
    context.showFailure = [this](const SessionOutcome &outcome) {
        succeeded(outcome);
    };
    context.dialogsClosed = [this] {
        runDeferredMessages();
    };
    context.pickColor = m_services.pickColor;
    if (!context.pickColor)
        context.pickColor = [](const QColor &initial, QWidget *parent) {
            return QColorDialog::getColor(initial, parent, tr("CUSTOM LIGHT COLOR"));
        };
    return context;
}

void TQXCfgMain::buildBottomBar()
{
    const int row1 = PageTop + 327 + 18;
    const int row2 = row1 + 46;
    BtnProfile1 = commandButton(QStringLiteral("BtnProfile1"), this, 112);
    BtnProfile2 = commandButton(QStringLiteral("BtnProfile2"), this, 112);
    for (QPushButton *b : {BtnProfile1, BtnProfile2})
        b->setCheckable(true);
    BtnProfile1->move(PageLeft, row1);
    BtnProfile2->move(PageLeft + 120, row1);
    // Toggled, as the tabs: a click on the pressed button switches again.
    connect(BtnProfile1, &QPushButton::toggled, this, [this] { BtnProfileClick(0); });
    connect(BtnProfile2, &QPushButton::toggled, this, [this] { BtnProfileClick(1); });
    // Between the profile buttons and Save As, with the bar's 8-pixel gaps.
    BtnApplications = commandButton(QStringLiteral("BtnApplications"), this, 106);
    BtnApplications->move(PageLeft + 240, row1);
    connect(BtnApplications, &QPushButton::clicked, this, &TQXCfgMain::BtnApplicationsClick);

    BtnSave = commandButton(QStringLiteral("BtnSave"), this);
    BtnLoad = commandButton(QStringLiteral("BtnLoad"), this);
    BtnRestor = commandButton(QStringLiteral("BtnRestor"), this);
    BtnOK = commandButton(QStringLiteral("BtnOK"), this);
    BtnCancel = commandButton(QStringLiteral("BtnCancel"), this);
    BtnApply = commandButton(QStringLiteral("BtnApply"), this);
    BtnOK->setProperty("role", QStringLiteral("primary"));
    BtnApply->setProperty("role", QStringLiteral("primary"));
    const int right = PageLeft + 682;
    QPushButton *top[] = {BtnSave, BtnLoad, BtnRestor};
    QPushButton *bottom[] = {BtnOK, BtnCancel, BtnApply};
    for (int i = 0; i < 3; ++i) {
        top[i]->move(right - (3 - i) * 112 + 8, row1);
        bottom[i]->move(right - (3 - i) * 112 + 8, row2);
    }
    connect(BtnCancel, &QPushButton::clicked, this, &TQXCfgMain::BtnCancelClick);
    connect(BtnApply, &QPushButton::clicked, this, &TQXCfgMain::BtnApplyClick);
    connect(BtnOK, &QPushButton::clicked, this, &TQXCfgMain::BtnOKClick);
    connect(BtnRestor, &QPushButton::clicked, this, &TQXCfgMain::BtnRestorMouseUp);
    connect(BtnLoad, &QPushButton::clicked, this, &TQXCfgMain::BtnLoadMouseUp);
    connect(BtnSave, &QPushButton::clicked, this, &TQXCfgMain::BtnSaveMouseUp);

    ConnectionDot = new QLabel(this);
    ConnectionDot->setObjectName(QStringLiteral("ConnectionDot"));
    ConnectionDot->setGeometry(PageLeft + 2, row2 + 11, 10, 10);
    TextConnection = new QLabel(this);
    TextConnection->setObjectName(QStringLiteral("TextConnection"));
    TextConnection->setProperty("role", QStringLiteral("caption"));
    TextConnection->setGeometry(PageLeft + 20, row2 + 6, 300, 20);
    TextDrift = new QLabel(this);
    TextDrift->setObjectName(QStringLiteral("TextDrift"));
    TextDrift->setProperty("role", QStringLiteral("caption"));
    TextDrift->setGeometry(PageLeft + 20, row2 + 26, 330, 20);
    TextDrift->setTextFormat(Qt::RichText);
    TextDrift->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    TextDrift->hide();
    connect(TextDrift, &QLabel::linkActivated, this, [this] {
        if (BtnApply->isEnabled())
            BtnApplyClick();
    });
    TextStoreNote = new QLabel(this);
    TextStoreNote->setObjectName(QStringLiteral("TextStoreNote"));
    TextStoreNote->setProperty("role", QStringLiteral("note"));
    TextStoreNote->setWordWrap(true);
    TextStoreNote->setGeometry(PageLeft + 20, row2 + 24, 340, 28);
    TextStoreNote->hide();
    // Another program's save is noticed within a second; reading the
    // revision is one small query.
    m_storeWatch = new QTimer(this);
    m_storeWatch->setInterval(1000);
    connect(m_storeWatch, &QTimer::timeout, this, &TQXCfgMain::followStore);
    m_storeWatch->start();

    ProgressBarTime = new QProgressBar(this);
    ProgressBarTime->setObjectName(QStringLiteral("ProgressBarTime"));
    ProgressBarTime->setGeometry(56, row2 + 50, 688, 8);
    ProgressBarTime->setRange(0, 100);
    ProgressBarTime->setValue(50);
    ProgressBarTime->setTextVisible(false);
    ProgressBarTime->hide();
    TimerProcess = new QTimer(this);
    TimerProcess->setInterval(100);
    connect(TimerProcess, &QTimer::timeout, this, &TQXCfgMain::TimerProcessTimer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &TQXCfgMain::Timer2Timer);

    TextFooter = new QLabel(this);
    TextFooter->setProperty("role", QStringLiteral("footer"));
    TextFooter->setAlignment(Qt::AlignCenter);
    TextFooter->setGeometry(296, 606, 208, 20);
}

void TQXCfgMain::buildCommands()
{
    uiCommandSetting1 = new TuiCommandSetting(this);
    TuiCommands &commands = uiCommandSetting1->Commands();
    const TMouseProfileInfo &profile = m_profiles.currentProfile();
    commands.Add(QStringLiteral("SetButton")).OnExecute = [this, &profile](TuiGetSet, void *,
                                                                           quint32) {
        m_pages->refreshButtons(profile);
    };
    commands.Add(QStringLiteral("SetCPI")).OnExecute = [this, &profile](TuiGetSet, void *,
                                                                        quint32) {
        m_pages->refreshCpi(profile);
    };
    commands.Add(QStringLiteral("SetMouseParam")).OnExecute = [this, &profile](TuiGetSet, void *,
                                                                               quint32) {
        m_pages->refreshMouseParam(profile);
    };
    commands.Add(QStringLiteral("SetProfileBtn")).OnExecute = [this](TuiGetSet, void *, quint32) {
        const int index = m_profiles.dm().FProfileIndex;
        const QSignalBlocker quiet1(BtnProfile1), quiet2(BtnProfile2);
        BtnProfile1->setChecked(index == 0);
        BtnProfile2->setChecked(index == 1);
    };
    commands.Add(QStringLiteral("SetReport")).OnExecute = [this, &profile](TuiGetSet, void *,
                                                                           quint32) {
        m_pages->refreshReport(profile);
    };
    commands.Add(QStringLiteral("SetLED")).OnExecute = [this, &profile](TuiGetSet, void *,
                                                                        quint32) {
        m_pages->refreshLed(profile);
    };
}

void TQXCfgMain::buildTabOrder()
{
    QList<QWidget *> chain;
    for (QPushButton *tab : BtnMainConfig)
        chain << tab;
    chain << m_pages->focusChain();
    chain << BtnProfile1 << BtnProfile2 << BtnApplications << BtnSave << BtnLoad << BtnRestor
          << BtnOK << BtnCancel << BtnApply << PopBoxLanguage << BtnHelp << BTNMIN << BtnClose;
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// --- creation and showing ---------------------------------------------------------

void TQXCfgMain::FormCreate()
{
    m_state.FCurrentMacro = 0;
    BtnMainConfig[0]->setChecked(true);
    ShowPage(0);
    m_state.loadCaches(m_profiles.currentProfile());
    FillLanguageList();
    TranslateFixedTexts();
    {
        const QSignalBlocker detached(PopBoxLanguage);
        PopBoxLanguage->setCurrentIndex(m_profiles.dm().FAllProfileSettingInfo.CurrentLanguage);
    }
    m_state.FProfilePath = m_profiles.currentProfileFolder();
    m_state.FMacroPath = m_profiles.currentMacroFolder();
    RefreshAll();
    m_pages->giveOutside(m_profiles.currentProfile());
    // The cursors (LoadCursors) come after the first frame.
    m_state.apply.SettingsChanged = false;
    m_state.apply.ReportRateChanged = false;
    updateConnection();
}

void TQXCfgMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TQXCfgMain::FormShow()
{
    m_state.apply.ReportRateChanged = false;
    if (m_services.launcher) {
        const QString folder = m_services.monitorFolder.isEmpty() ? m_services.programFolder
                                                                  : m_services.monitorFolder;
        m_monitorStart = MonitorStart::ensureMonitor(*m_services.launcher, folder);
        if (m_monitorStart == MonitorStart::Outcome::StartFailed && !m_shownOnce)
            qCWarning(lcConfig).noquote() << tr("The monitor cannot be started: %1")
                                                 .arg(MonitorStart::monitorProgram(folder));
    }
    m_shownOnce = true;
}

void TQXCfgMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background.at(size(), devicePixelRatioF()));
    if (!m_painted) {
        m_painted = true;
        QMetaObject::invokeMethod(this, &TQXCfgMain::firstFramePainted, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TQXCfgMain::afterFirstFrame, Qt::QueuedConnection);
    }
}

void TQXCfgMain::afterFirstFrame()
{
    StartupTrace::mark("first frame");
    LoadCursors(m_services.programFolder);
    StartupTrace::mark("cursors loaded");
    // Looking through the icon theme reads its folders and index files:
    // longer than the first frame should wait.
    const QIcon themed = QIcon::fromTheme(QStringLiteral("vantor-mouse"));
    if (!themed.isNull())
        setWindowIcon(themed);
    StartupTrace::mark("theme icon");
}

// --- pages -------------------------------------------------------------------------

void TQXCfgMain::ShowPage(int index)
{
    if (index < 0 || index >= TabControl->count())
        return;
    m_pages->ensureBuilt(index);
    TabControl->setCurrentIndex(index);
    for (int tag = 0; tag < 4; ++tag) {
        const QSignalBlocker quiet(BtnMainConfig[tag]);
        BtnMainConfig[tag]->setChecked(tag == index);
    }
}

int TQXCfgMain::currentPage() const
{
    return TabControl->currentIndex();
}

void TQXCfgMain::RefreshAll()
{
    // A refresh stores what the controls took (the DPI levels as the tracks
    // show them): that change is shown by one more pass, not by a refresh
    // inside this one.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    for (int pass = 0; pass < 2; ++pass) {
        m_refreshAgain = false;
        // The handlers do not read the record; the window's TDM is read-only.
        auto all = std::make_unique<TALLGAMESINFO>(m_profiles.dm().FAllProfileSettingInfo);
        uiCommandSetting1->SetData(all.get(), sizeof *all);
        if (!m_refreshAgain)
            break;
    }
    m_refreshing = false;
}

// --- language -----------------------------------------------------------------------

void TQXCfgMain::FillLanguageList()
{
    const QSignalBlocker detached(PopBoxLanguage);
    PopBoxLanguage->clear();
    for (const LanguageChoice &choice : LanguageChoices::fill(m_language))
        PopBoxLanguage->addItem(choice.displayName, choice.code);
}

void TQXCfgMain::TranslateFixedTexts()
{
    const int stored = m_profiles.dm().FAllProfileSettingInfo.CurrentLanguage;
    if (m_language.currentLanguageIndex() != stored) {
        const QString code = m_language.GetLanguageShortIDByIndex(stored);
        if (!code.isEmpty())
            m_language.setLang(code);
    }
    QApplication::setApplicationDisplayName(tr("Mouse Config"));
    setWindowTitle(tr("Mouse Config"));
    TextTitle->setText(tr("Mouse Config"));
    BtnProfile1->setText(tr("Profile 1"));
    BtnProfile2->setText(tr("Profile 2"));
    BtnApplications->setText(tr("Applications…"));
    const char *tabs[] = {"MAIN", "DPI", "LIGHT", "INFO"};
    for (int tag = 0; tag < 4; ++tag)
        BtnMainConfig[tag]->setText(tr(tabs[tag]));
    BtnSave->setText(tr("Save As"));
    BtnLoad->setText(tr("Load File"));
    BtnRestor->setText(tr("Restore"));
    BtnOK->setText(tr("OK"));
    BtnCancel->setText(tr("Cancel"));
    BtnApply->setText(tr("Apply"));
    BtnHelp->setToolTip(tr("Help"));
    BTNMIN->setToolTip(tr("Minimise"));
    BtnClose->setToolTip(tr("Close"));
    PopBoxLanguage->setToolTip(tr("Language"));
    TextFooter->setText(tr("Vantor Gaming Mouse"));
    TextStoreNote->setText(
        tr("Saved settings were changed by another program; Apply or Save will replace them"));
    // Accessible names: the visible text, or a short description.
    for (QPushButton *b : {BtnProfile1, BtnProfile2, BtnApplications, BtnSave, BtnLoad, BtnRestor,
                           BtnOK, BtnCancel, BtnApply})
        b->setAccessibleName(b->text());
    for (QPushButton *tab : BtnMainConfig)
        tab->setAccessibleName(tab->text());
    BtnHelp->setAccessibleName(tr("Help"));
    BTNMIN->setAccessibleName(tr("Minimise"));
    BtnClose->setAccessibleName(tr("Close"));
    PopBoxLanguage->setAccessibleName(tr("Language"));
    ProgressBarTime->setAccessibleName(tr("Apply"));
    m_pages->retranslate();
    updateConnection();
    showDrift(m_mouseDiffers);
}

void TQXCfgMain::setLanguageBoxIndex(int index)
{
    PopBoxLanguage->setCurrentIndex(index);
    PopBoxLanguageChange(index);
}

void TQXCfgMain::PopBoxLanguageChange(int index)
{
    const QString code = m_language.GetLanguageShortIDByIndex(index);
    // Stored first: the retranslation that setLang starts reads it back.
    succeeded(m_profiles.setLanguage(index));
    m_language.setLang(code);
    Skin::applyLanguageFont(*qApp, code);
    TranslateFixedTexts();
    setMenuFont(FontMap::menuFontAfterLanguageBox(code, m_menuFontFamily));
    notifyMonitor(WindowMessages::LanguageChanged, index, 0);
    m_state.apply.SettingsChanged = true;
}

void TQXCfgMain::uiLanguage1LanguageChanged(const QString &code)
{
    setMenuFont(FontMap::menuFontOnLanguageChanged(code, m_menuFontFamily));
}

void TQXCfgMain::setMenuFont(const QString &windowsFamily)
{
    m_menuFontFamily = windowsFamily;
    if (uiMenuEx1)
        uiMenuEx1->Parameters().ItemFont.setFamilies(FontMap::installedFamilies(windowsFamily));
}

void TQXCfgMain::changeEvent(QEvent *event)
{
    // Another part of the program switched the language.
    if (event->type() == QEvent::LanguageChange && TextTitle)
        TranslateFixedTexts();
    // Coming back to the window shows what was saved meanwhile at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followStore();
    QWidget::changeEvent(event);
}

// --- help ---------------------------------------------------------------------------

void TQXCfgMain::BtnHelpClick()
{
    const QString code = m_language.Lang();
    const QString manual =
        HelpManual::manualPath(m_services.helpFiles, code, m_services.programFolder);
    if (manual.isEmpty())
        return; // no entry or no file: nothing happens
    if (m_services.open)
        m_services.open(manual);
}

void TQXCfgMain::openWebsite()
{
    if (!m_services.website.isEmpty() && m_services.open)
        m_services.open(m_services.website);
}

// --- closing -------------------------------------------------------------------------

int TQXCfgMain::showDialog(const QString &title, const QString &text)
{
    return m_services.showDialog ? m_services.showDialog(this, title, text) : 2;
}

bool TQXCfgMain::AskSaveChanges()
{
    if (!m_state.apply.SettingsChanged)
        return false;
    if (showDialog(tr("Warning"),
                   tr("The settings was changed, save the current setting anyway?")) != 1)
        return false;
    // Say so rather than close as if all went well.
    return succeeded(m_profiles.saveAll());
}

void TQXCfgMain::BtnCancelClick()
{
    close();
}

void TQXCfgMain::closeEvent(QCloseEvent *event)
{
    // The mouse is half-written: the window closes once the apply is over.
    if (m_applying) {
        m_closeAfterApply = true;
        event->ignore();
        return;
    }
    // Close button, Cancel and the window manager all ask; the monitor's
    // quit message does not.
    if (!m_terminating && !m_closeAsked) {
        m_closeAsked = true;
        AskSaveChanges();
    }
    event->accept();
}

void TQXCfgMain::closeFromMonitor()
{
    m_terminating = true;
    if (m_services.terminate)
        m_services.terminate();
    else
        QCoreApplication::quit();
}

// --- messages ----------------------------------------------------------------------

bool TQXCfgMain::startMessaging()
{
    m_messenger = std::make_unique<WindowMessenger>();
    const QSet<quint32> accepted = {WindowMessages::CloseConfig, WindowMessages::MacroRecorded,
                                    WindowMessages::SwitchProfile, WindowMessages::ShowConfig};
    return m_messenger->listen(
        WindowClass, WindowCaption, accepted,
        [this](quint32 message, qint64 wParam, qint64) -> qint64 {
            monitorMessage(message, wParam);
            return 0;
        },
        &m_error);
}

void TQXCfgMain::monitorMessage(quint32 message, qint64 wParam)
{
    if (busy())
        m_deferredMessages.append({message, wParam});
    else
        handleMonitorMessage(message, wParam);
}

void TQXCfgMain::handleMonitorMessage(quint32 message, qint64 wParam)
{
    switch (message) {
    case WindowMessages::CloseConfig:
        closeFromMonitor();
        break;
    case WindowMessages::MacroRecorded:
        macroRecorded();
        break;
    case WindowMessages::SwitchProfile:
        switchProfile(wParam);
        break;
    case WindowMessages::ShowConfig:
        bringForward();
        break;
    default:
        break;
    }
}

void TQXCfgMain::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TQXCfgMain::macroRecorded()
{
    m_takingRecording = true;
    const SessionOutcome taken = m_profiles.takeRecordedMacro();
    m_takingRecording = false;
    if (!taken.ok())
        qCWarning(lcConfig).noquote() << resultText(taken);
    m_pages->mainPage()->macroRecorded();
}

void TQXCfgMain::switchProfile(qint64 wParam)
{
    BtnProfileClick(wParam == 0 ? 0 : 1);
}

void TQXCfgMain::notifyMonitor(quint32 message, qint64 wParam, qint64 lParam)
{
    // Without a monitor the message goes nowhere.
    WindowMessenger::send(MonitorWindowClass, message, wParam, lParam);
}

// --- profile buttons ------------------------------------------------------------------

void TQXCfgMain::BtnProfileClick(int group)
{
    // Without the mouse only the stored choice changes; the window shows it.
    const SessionOutcome result = m_profiles.switchProfileGroup(group, *this);
    if (result != SessionResult::SwitchedWithoutMouse)
        succeeded(result);
    currentProfileReplaced();
}

void TQXCfgMain::notifyMonitor(std::int64_t wParam, std::int64_t lParam)
{
    // Posted: the monitor reloads the profiles on its own time, and the
    // window never waits for another program.
    WindowMessenger::post(MonitorWindowClass, WindowMessages::ProfilesChanged, wParam, lParam);
}

// --- the window as its session's host: every wait runs the event loop (timers,
// painting, other programs' messages) while the user's input waits until the
// operation is over, so the window never freezes and nothing the user does can
// change the profiles half-way through a write.

void TQXCfgMain::showWarning(const QString &title, const QString &text)
{
    showDialog(title, text);
}

void TQXCfgMain::blockWritten(int, int)
{
    // The bar follows its own timer.
}

void TQXCfgMain::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TQXCfgMain::sleepMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TQXCfgMain::startPointerSettings(const TPointerSettingsCache &settings)
{
    // What this desktop cannot set was said once when the program started.
    if (m_services.mainPage.pointerSettings)
        startApplyPointerSettings(settings, m_services.mainPage.pointerSettings);
}

void TQXCfgMain::disableApply()
{
    BtnApply->setEnabled(false);
}

bool TQXCfgMain::succeeded(const SessionOutcome &outcome)
{
    if (outcome.ok())
        return true;
    showDialog(tr("Error"), resultText(outcome));
    return false;
}

// --- another program's saves ----------------------------------------------------------

void TQXCfgMain::followStore()
{
    // Never under an open dialog or an apply: they work on the profile as
    // it was when they began.
    if (busy() || QApplication::activeModalWidget())
        return;
    switch (m_profiles.followStore()) {
    case ProfileSession::StoreFollow::Refreshed:
        m_state.FProfilePath = m_profiles.currentProfileFolder();
        m_state.FMacroPath = m_profiles.currentMacroFolder();
        currentProfileReplaced();
        TextStoreNote->hide();
        break;
    case ProfileSession::StoreFollow::EditsKept:
        TextStoreNote->show();
        break;
    case ProfileSession::StoreFollow::Unchanged:
        // Nothing new, or a commit of this window has replaced the other
        // program's save.
        TextStoreNote->hide();
        break;
    }
}

QString TQXCfgMain::storeNote() const
{
    return TextStoreNote->isHidden() ? QString() : TextStoreNote->text();
}

// --- device -------------------------------------------------------------------------

void TQXCfgMain::startDriftCheck()
{
    if (!m_services.checkDrift)
        return;
    if (m_drift->start(m_profiles.savedLocations()))
        ++m_driftChecks;
}

void TQXCfgMain::showDrift(bool differs)
{
    m_mouseDiffers = differs;
    TextDrift->setText(tr("The mouse holds other settings than the saved profiles") +
                       QStringLiteral(" <a href=\"apply\">%1</a>").arg(tr("Apply")));
    TextDrift->setAccessibleName(tr("The mouse holds other settings than the saved profiles"));
    TextDrift->setVisible(differs);
}

void TQXCfgMain::uiHIDEvent1DeviceArrival()
{
    BtnApply->setEnabled(true);
    updateConnection();
    // Once per connection.
    startDriftCheck();
}

void TQXCfgMain::updateConnection()
{
    const bool present = m_mouse->isPresent();
    m_connectionState = !present                    ? QStringLiteral("absent")
                        : m_services.simulatedMouse ? QStringLiteral("simulated")
                                                    : QStringLiteral("connected");
    ConnectionDot->setProperty("state", m_connectionState);
    Skin::repolish(ConnectionDot);
    if (!present && m_mouseDiffers)
        showDrift(false);
    const QString text = !present                    ? tr("Mouse not connected")
                         : m_services.simulatedMouse ? tr("Simulated mouse connected")
                                                     : tr("Mouse connected");
    TextConnection->setText(text);
    ConnectionDot->setAccessibleName(text);
}

// --- input --------------------------------------------------------------------------

void TQXCfgMain::mousePressEvent(QMouseEvent *event)
{
    // The background and title area move the window (also on Wayland).
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove())
        return;
    QWidget::mousePressEvent(event);
}

void TQXCfgMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TQXCfgMain::eventFilter(QObject *watched, QEvent *event)
{
    // The language box cannot be typed into: only the keys that open its
    // list (and leave it) pass, so a language is always chosen from the list.
    if (watched == PopBoxLanguage && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Space:
        case Qt::Key_F4:
            return false;
        case Qt::Key_Down:
        case Qt::Key_Up:
            return !alt;
        default:
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Apply, OK and the progress display -----------------------------------------------

void TQXCfgMain::BtnApplyClick()
{
    // Disabling the button moves the keyboard focus on; it comes back.
    const bool focused = BtnApply->hasFocus();
    BtnApply->setEnabled(false);
    ApplySettings();
    BtnApply->setEnabled(true);
    if (focused)
        BtnApply->setFocus(Qt::OtherFocusReason);
}

void TQXCfgMain::BtnOKClick()
{
    BtnOK->setEnabled(false);
    // The window closes once the progress bar has gone.
    if (ApplySettings())
        Timer2->start();
    BtnOK->setEnabled(true);
}

bool TQXCfgMain::ApplySettings()
{
    if (m_applying)
        return false;
    m_applying = true;
    const SessionOutcome result = m_profiles.apply(*this, m_state.apply);
    m_applying = false;

    if (result.ok() && m_mouseDiffers)
        showDrift(false); // the mouse holds what was just read back
    if (!result.ok()) {
        // The bar only ever shows a write that went through.
        if (ProgressBarTime->isVisible())
            stopProgress();
        // No mouse: the sequence has said so already.
        if (result == SessionResult::MouseUnreachable)
            showDialog(tr("Warning"), resultText(result));
        else if (result != SessionResult::NoMouse)
            succeeded(result);
    }
    runDeferredMessages();
    if (std::exchange(m_closeAfterApply, false))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return result.ok();
}

bool TQXCfgMain::busy() const
{
    return m_applying || m_state.choosing;
}

void TQXCfgMain::runDeferredMessages()
{
    // What came in meanwhile, in order.
    while (!busy() && !m_deferredMessages.isEmpty()) {
        const auto [message, wParam] = m_deferredMessages.takeFirst();
        handleMonitorMessage(message, wParam);
    }
}

void TQXCfgMain::startProgress(int intervalMs)
{
    TimerProcess->stop();
    TimerProcess->setInterval(intervalMs);
    TimerProcess->start();
    ProgressBarTime->show();
}

void TQXCfgMain::stopProgress()
{
    TimerProcess->stop();
    ProgressBarTime->hide();
    ProgressBarTime->setValue(0);
}

void TQXCfgMain::TimerProcessTimer()
{
    const int value = ProgressBarTime->value();
    if (value != 90) {
        if (value + 10 >= 100)
            stopProgress();
        else
            ProgressBarTime->setValue(value + 10);
        return;
    }
    // The last step stays a second on the bar.
    TimerProcess->stop();
    TimerProcess->setInterval(1000);
    TimerProcess->start();
    ProgressBarTime->setValue(91);
}

void TQXCfgMain::Timer2Timer()
{
    if (ProgressBarTime->isVisible() || m_applying)
        return;
    Timer2->stop();
    close();
}

// --- application rules ------------------------------------------------------------------

void TQXCfgMain::BtnApplicationsClick()
{
    // The rules live beside the profiles but are no part of them: OK writes
    // them at once, and the profile's working copy stays as it is.
    ShowAppProfilesDialog(
        m_profiles.registry(), m_services.runningApplications,
        [this](const QString &text) { showDialog(tr("Error"), text); }, this);
}

// --- Restore, Load File, Save As ------------------------------------------------------

void TQXCfgMain::currentProfileReplaced()
{
    m_state.loadCaches(m_profiles.currentProfile());
    // The function menu's macro submenu lists the new profile's macros.
    m_pages->mainPage()->RefreshMacroMenu();
    m_pages->giveOutside(m_profiles.currentProfile());
}

void TQXCfgMain::BtnRestorMouseUp()
{
    if (showDialog(tr("Reset This Profile"), tr("Are you sure you want to reset this profile ?")) !=
        1)
        return;
    // Shown whatever the store said: the window shows what it holds.
    if (!succeeded(m_profiles.restoreCurrentProfile()))
        RefreshAll();
    currentProfileReplaced();
    // Nothing reaches the mouse until Apply.
    m_state.apply.SettingsChanged = true;
}

ProfileFileDialogs &TQXCfgMain::fileDialogs()
{
    if (!m_services.fileDialogs)
        m_services.fileDialogs = std::make_unique<QtProfileFileDialogs>(
            this, [this](const QString &text) { showDialog(tr("Warning"), text); });
    return *m_services.fileDialogs;
}

void TQXCfgMain::BtnLoadMouseUp()
{
    const SessionOutcome result = m_profiles.importProfile(fileDialogs(), m_state.FProfilePath);
    switch (result.result) {
    case SessionResult::Done:
        currentProfileReplaced();
        break;
    case SessionResult::VersionIncorrect:
        showDialog(tr("Warning"), tr("Gaming Mouse Profile Version Incorrect!"));
        break;
    case SessionResult::Cancelled:
        break;
    default:
        succeeded(result);
        break;
    }
}

void TQXCfgMain::BtnSaveMouseUp()
{
    const SessionOutcome result = m_profiles.exportProfile(fileDialogs(), m_state.FProfilePath);
    // Cancelled, or the folder's message has been shown by the dialogs.
    if (result != SessionResult::Cancelled && result != SessionResult::NoPermission)
        succeeded(result);
}
