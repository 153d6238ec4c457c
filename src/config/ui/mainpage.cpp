#include "config/ui/mainpage.h"

#include "config/models/buttonmodels.h"
#include "config/models/windowstate.h"
#include "config/ui/keycapturedialogs.h"
#include "config/ui/macromanager.h"
#include "config/ui/menuex.h"
#include "platform/pointer/pointersettings.h"
#include "shared/profiles/profileedits.h"
#include "shared/records/assignment.h"
#include "shared/records/catalogue.h"
#include "shared/session/profilesession.h"
#include "ui/composedpicture.h"
#include "ui/skin.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace ButtonModels;

namespace
{

constexpr int PageWidth = 682;
constexpr int PageHeight = 327;
constexpr int ReportRates[4] = {125, 250, 500, 1000};

QLabel *label(const char *role, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QString::fromLatin1(role));
    return l;
}

// The mouse with its numbered buttons, stretched over the widget. Its pixels
// are kept where the services say, so a later start copies them rather than
// drawing the picture and its numbers again.
class MousePicture : public QWidget
{
public:
    MousePicture(QWidget *parent, const QString &cacheFolder)
        : QWidget(parent),
          m_picture(Skin::imagePath(QStringLiteral("mousebuttons")),
                    cacheFolder.isEmpty()
                        ? QString()
                        : QDir(cacheFolder).filePath(QStringLiteral("mousebuttons.pixels")))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_picture.paint(painter, rect(), event->region());
    }

private:
    Skin::ComposedPicture m_picture;
};

// The double-click test: a picture larger than its 50 x 50 box that turns
// once when the desktop sees a double click at the current double-click time.
// Every paint centres it, so no first-paint bookkeeping is needed.
class MouseTestArea : public QWidget
{
public:
    explicit MouseTestArea(QWidget *parent)
        : QWidget(parent), m_picture(Skin::imagePath(QStringLiteral("dbltest")), this),
          m_turn(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("ListBoxMouseTest"));
        setFixedSize(50, 50);
        setCursor(Qt::PointingHandCursor);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1200);
        m_turn->setEasingCurve(QEasingCurve::InOutBounce);
        QObject::connect(m_turn, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &angle) {
                             setProperty("RotateAngle", angle);
                             update();
                         });
        setProperty("RotateAngle", 0.0);
    }

    bool turning() const { return m_turn->state() == QAbstractAnimation::Running; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // ImageTestDblClick: one turn per recognised double click.
        if (!turning())
            m_turn->start();
        event->accept();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        painter.translate(rect().center() + QPointF(0.5, 0.5));
        painter.rotate(property("RotateAngle").toDouble());
        // Centred, and cut by the box: the picture is 64 x 64.
        m_picture.render(&painter, QRectF(-32, -32, 64, 64));
    }

private:
    QSvgRenderer m_picture;
    QVariantAnimation *m_turn;
};

} // namespace

MainPage::MainPage(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    auto *page = new QFrame;
    page->setObjectName(QStringLiteral("PageMain"));
    page->setProperty("role", QStringLiteral("page"));
    page->setFixedSize(PageWidth, PageHeight);
    m_page = page;

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto *picture = new MousePicture(page, m_context.mainPage.pictureCache);
    picture->setObjectName(QStringLiteral("ImageMouse"));
    picture->setFixedSize(180, 270);
    layout->addWidget(picture, 0, Qt::AlignVCenter);
    layout->addWidget(buildButtons(), 0);
    layout->addWidget(buildPointer(), 1);

    buildMenu();
}

const TMouseProfileInfo &MainPage::profile() const
{
    return m_context.profiles->currentProfile();
}

QWidget *MainPage::buildButtons()
{
    auto *column = new QFrame(m_page);
    column->setObjectName(QStringLiteral("PanelButtons"));
    column->setProperty("role", QStringLiteral("panel"));
    auto *grid = new QGridLayout(column);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    TextButtons = label("heading", column);
    grid->addWidget(TextButtons, 0, 0, 1, 2);
    const char *names[] = {"BtnSet1", "BtnSet2", "BtnSet3", "BtnSet4", "BtnSet5",
                           "BtnSet6", "BtnSet7", "BtnSet8", "Btnset9"};
    for (int k = 0; k < 9; ++k) {
        QLabel *marker = label("marker", column);
        marker->setText(QString::number(k + 1));
        marker->setAlignment(Qt::AlignCenter);
        marker->setFixedSize(20, 20);
        m_markers[std::size_t(k)] = marker;
        auto *button = new QPushButton(tr("Default"), column);
        button->setObjectName(QString::fromLatin1(names[k]));
        button->setProperty("role", QStringLiteral("assign"));
        button->setProperty("tag", k);
        button->setFixedSize(152, 26);
        button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, k] { BtnSet1Click(k); });
        BtnSet[std::size_t(k)] = button;
        grid->addWidget(marker, k + 1, 0);
        grid->addWidget(button, k + 1, 1);
    }
    grid->setRowStretch(10, 1);
    return column;
}

QWidget *MainPage::buildPointer()
{
    auto *panel = new QFrame(m_page);
    panel->setObjectName(QStringLiteral("PanelPointer"));
    panel->setProperty("role", QStringLiteral("panel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    auto track = [&](const char *name, int low, int high, int value, QLabel *&title,
                     QLabel *&valueText, int row) {
        title = label("caption", panel);
        valueText = label("value", panel);
        valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *slider = new QSlider(Qt::Horizontal, panel);
        slider->setObjectName(QString::fromLatin1(name));
        slider->setRange(low, high);
        slider->setValue(value);
        slider->setSingleStep(1);
        slider->setPageStep(std::max(1, (high - low) / 10));
        // The profile changes when the value is let go; the text follows the
        // drag.
        slider->setTracking(false);
        connect(slider, &QSlider::sliderMoved, this, [this, slider] { showTrackValue(slider); });
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            showTrackValue(slider);
            TrackScrollSpeedChange(slider);
        });
        grid->addWidget(title, row, 0);
        grid->addWidget(valueText, row, 1, 1, 2);
        grid->addWidget(slider, row + 1, 0, 1, 3);
        return slider;
    };
    TrackPointSpeed = track("TrackPointSpeed", 1, 20, 10, TextPointSpeed, ValuePointSpeed, 0);
    TrackAccele = track("TrackAccele", 0, 3, 0, TextAcceleration, ValueAcceleration, 2);
    TrackScrollSpeed = track("TrackScrollSpeed", 1, 10, 3, TextScrollSpeed, ValueScrollSpeed, 4);
    TrackMouseDBClick = track("TrackMouseDBClick", 200, 900, 500, TextDBSpeed, ValueDBSpeed, 6);
    // Its value is the time itself (what a screen reader reads); the right
    // end, and the Right key, give the shortest time.
    TrackMouseDBClick->setInvertedAppearance(true);
    TrackMouseDBClick->setInvertedControls(true);
    // The test picture sits beside the double-click track; the value goes
    // next to the track so that the long title keeps its width.
    grid->removeWidget(TextDBSpeed);
    grid->addWidget(TextDBSpeed, 6, 0, 1, 2);
    grid->removeWidget(ValueDBSpeed);
    grid->addWidget(ValueDBSpeed, 7, 1);
    grid->removeWidget(TrackMouseDBClick);
    grid->addWidget(TrackMouseDBClick, 7, 0);
    ListBoxMouseTest = new MouseTestArea(panel);
    grid->addWidget(ListBoxMouseTest, 6, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);

    TextPollingRate = label("caption", panel);
    grid->addWidget(TextPollingRate, 8, 0, 1, 3);
    auto *radios = new QHBoxLayout;
    radios->setSpacing(2);
    RadioGroupPolling = new QButtonGroup(this);
    const char *names[] = {"Radio125", "Radio250", "Radio500", "Radio1000"};
    for (int tag = 0; tag < 4; ++tag) {
        auto *radio = new QRadioButton(QStringLiteral("%1Hz").arg(ReportRates[tag]), panel);
        radio->setObjectName(QString::fromLatin1(names[tag]));
        RadioGroupPolling->addButton(radio, tag);
        connect(radio, &QRadioButton::toggled, this,
                [this, tag](bool checked) { Radio125Change(tag, checked); });
        RadioPolling[std::size_t(tag)] = radio;
        radios->addWidget(radio);
    }
    radios->addStretch(1);
    grid->addLayout(radios, 9, 0, 1, 3);

    TextPointerNote = label("note", panel);
    TextPointerNote->setObjectName(QStringLiteral("TextPointerNote"));
    TextPointerNote->setWordWrap(true);
    TextPointerNote->hide();
    grid->addWidget(TextPointerNote, 10, 0, 1, 3);
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(0, 1);
    return panel;
}

void MainPage::buildMenu()
{
    TuiMenuEx *menu = m_context.functionMenu;
    if (!menu)
        return;
    menu->setUseCustomMenuParams(true);
    menu->Parameters().ItemHeight = 30;
    // The tree in order: top-level item n has identifier n, its sub-item m
    // n * 100 + m.
    for (Integer id = 1; id <= 18; ++id) {
        TuiMenuItemEx *item = menu->Items()->Add();
        item->setCaption(QString::fromLatin1(menuItemCaption(id)));
        for (Integer sub = id * 100 + 1; menuItemCaption(sub); ++sub)
            item->SubItems()->Add()->setCaption(QString::fromLatin1(menuItemCaption(sub)));
    }
    connect(menu, &TuiMenuEx::OnItemsClick, this,
            [this](QObject *, const QString &, quint32 id, const void *, qint32) {
                uiMenuEx1ItemsClick(id);
            });
    RefreshMacroMenu();
}

// --- texts ---------------------------------------------------------------------

void MainPage::retranslate()
{
    TextButtons->setText(tr("Button"));
    TextPointSpeed->setText(tr("Mouse Point Speed"));
    TextAcceleration->setText(tr("Acceleration"));
    TextScrollSpeed->setText(tr("Mouse Scroll Speed"));
    TextDBSpeed->setText(tr("Mouse Double Click Speed"));
    TextPollingRate->setText(tr("POLLING RATE"));
    for (QSlider *t : {TrackPointSpeed, TrackAccele, TrackScrollSpeed, TrackMouseDBClick})
        showTrackValue(t);
    TrackPointSpeed->setAccessibleName(tr("Mouse Point Speed"));
    TrackAccele->setAccessibleName(tr("Acceleration"));
    TrackScrollSpeed->setAccessibleName(tr("Mouse Scroll Speed"));
    TrackMouseDBClick->setAccessibleName(tr("Mouse Double Click Speed"));
    for (QRadioButton *radio : RadioPolling)
        radio->setAccessibleName(tr("POLLING RATE") + QLatin1Char(' ') + radio->text());
    ListBoxMouseTest->setToolTip(tr("Double-click test"));
    ListBoxMouseTest->setAccessibleName(tr("Double-click test"));
    for (int k = 0; k < 9; ++k)
        m_markers[std::size_t(k)]->setAccessibleName(tr("Button %1").arg(k + 1));
    // Every assignment button shows its caption in the new language, also
    // those beyond ButtonCount.
    RefreshMacroMenu();
    refreshButtons();
    if (m_pointerNote != PointerNote::None) {
        TextPointerNote->setText(pointerNoteText());
        TextPointerNote->setToolTip(TextPointerNote->text());
    }
}

void MainPage::showTrackValue(QSlider *track)
{
    const int v = track->isSliderDown() ? track->sliderPosition() : track->value();
    if (track == TrackPointSpeed)
        ValuePointSpeed->setText(QString::number(v));
    else if (track == TrackScrollSpeed)
        ValueScrollSpeed->setText(QString::number(v));
    else if (track == TrackAccele)
        ValueAcceleration->setText(QString::number(v));
    else if (track == TrackMouseDBClick)
        ValueDBSpeed->setText(QStringLiteral("%1 ms").arg(v));
    const QLabel *value = track == TrackPointSpeed    ? ValuePointSpeed
                          : track == TrackScrollSpeed ? ValueScrollSpeed
                          : track == TrackAccele      ? ValueAcceleration
                                                      : ValueDBSpeed;
    track->setAccessibleDescription(value->text());
}

QList<QWidget *> MainPage::focusChain() const
{
    QList<QWidget *> chain;
    for (QPushButton *b : BtnSet)
        chain << b;
    chain << TrackPointSpeed << TrackAccele << TrackScrollSpeed << TrackMouseDBClick;
    for (QRadioButton *r : RadioPolling)
        chain << r;
    return chain;
}

QPushButton *MainPage::assignmentButton(int k) const
{
    return k >= 0 && k < 9 ? BtnSet[std::size_t(k)] : nullptr;
}

// --- assignment ------------------------------------------------------------------

void MainPage::refreshButtons()
{
    // "SetButton": every assignment button, whatever ButtonCount says.
    for (int k = 0; k < AssignmentButtons; ++k)
        SetButtonCaption(k, shownMenuId(profile().ConfigInfo.ButtonFuncInfo[k]));
}

void MainPage::RefreshButtonCaptions()
{
    RefreshMacroMenu();
    // All nine: a factory profile's ButtonCount of 7 would leave buttons 8
    // and 9 with stale captions.
    for (int k = 0; k < AssignmentButtons; ++k)
        SetButtonCaption(k, shownMenuId(profile().ConfigInfo.ButtonFuncInfo[k]));
}

void MainPage::SetButtonCaption(int k, int id)
{
    QPushButton *button = assignmentButton(k);
    if (!button)
        return;
    const TBTNFUNCINFO &entry = profile().ConfigInfo.ButtonFuncInfo[k];
    button->setText(buttonCaption(entry, id));
    button->setAccessibleName(tr("Button %1").arg(k + 1) + QStringLiteral(": ") + button->text());
    SetButtonHint(k);
}

void MainPage::SetButtonHint(int k)
{
    if (QPushButton *button = assignmentButton(k))
        button->setToolTip(buttonHint(profile().ConfigInfo.ButtonFuncInfo[k]));
}

void MainPage::RefreshMacroMenu()
{
    TuiMenuEx *menu = m_context.functionMenu;
    TuiMenuItemEx *macro = menu ? menu->Items()->FindByID(MacroMenuCommand) : nullptr;
    if (!macro)
        return;
    TuiMenuItemsEx *level = macro->SubItems();
    level->Clear();
    // Item 1101 opens the manager; 1102 + i is macro i of the list.
    for (const QString &caption : macroMenuCaptions(profile().MacroKeyInfoList))
        level->Add()->setCaption(caption);
}

void MainPage::BtnSet1Click(int tag)
{
    QPushButton *button = assignmentButton(tag);
    if (!button || !m_context.functionMenu)
        return;
    m_context.state->FPlaceButtonTag = tag;
    // The submenu always shows the profile's macros as they are now.
    RefreshMacroMenu();
    const int selected = shownMenuId(profile().ConfigInfo.ButtonFuncInfo[tag]);
    // At the pointer after a click; opened from the keyboard or a screen
    // reader, next to its button.
    const bool byPointer = button->rect().contains(button->mapFromGlobal(QCursor::pos()));
    m_context.functionMenu->ShowMainMenu(quint32(std::max(selected, 0)), button,
                                         byPointer ? vgPlacementMouse : vgPlacementRight);
}

void MainPage::uiMenuEx1ItemsClick(quint32 menuItemID)
{
    // The choice stays with the profile it was made for, whatever arrives
    // while its dialogs are open.
    m_context.state->choosing = true;
    ApplyMenuChoice(int(menuItemID));
    m_context.state->choosing = false;
    // Also when a dialog was cancelled.
    m_context.state->apply.SettingsChanged = true;
    if (m_context.dialogsClosed)
        m_context.dialogsClosed();
}

void MainPage::ApplyMenuChoice(int id)
{
    const int k = m_context.state->FPlaceButtonTag;
    if (k < 0 || k >= AssignmentButtons)
        return;
    if (id == MacroManagerCommand) {
        runMacroManager(k);
        return;
    }
    const TBTNFUNCINFO &entry = profile().ConfigInfo.ButtonFuncInfo[k];
    CapturedKeys captured;
    if (id == SingleKeyCommand) {
        TSINGLEKEYINFO key = entry.SingleKeyInfo;
        const int result =
            m_context.mainPage.singleKeyDialog
                ? m_context.mainPage.singleKeyDialog(key)
                : ShowSingleKeyDialog(key, m_context.mainPage.hookLibrary, m_context.window);
        if (result != 1)
            return;
        captured.singleKey = key;
    } else if (id == ComboKeyCommand) {
        TCOMBOKEYINFO combo = entry.ComboKeyInfo;
        const int result =
            m_context.mainPage.comboKeyDialog
                ? m_context.mainPage.comboKeyDialog(combo)
                : ShowComboKeyDialog(combo, m_context.mainPage.hookLibrary, m_context.window);
        if (result != 1)
            return;
        captured.comboKey = combo;
    }
    if (id >= FirstMacroItemCommand && id / 100 == MacroMenuCommand)
        m_context.state->FCurrentMacro = id % 100 - 2;

    AssignResult assigned = AssignResult::UnknownCommand;
    const SessionOutcome outcome = m_context.edit([&](TMouseProfileInfo &p) {
        assigned = assignButtonFunction(p, k, id, captured);
        return assigned == AssignResult::Assigned ? SessionResult::Done : SessionResult::OutOfRange;
    });
    if (assigned == AssignResult::Refused5Macros) {
        warnMacroLimit();
        return;
    }
    if (assigned != AssignResult::Assigned || !outcome.ok())
        return;
    SetButtonCaption(k, id);
}

void MainPage::runMacroManager(int k)
{
    ConfigWindowState &state = *m_context.state;
    const TMouseProfileInfo &p = profile();
    state.FCurrentMacro =
        IndexOfMacroName(p.MacroKeyInfoList, p.ConfigInfo.ButtonFuncInfo[k].MacroKeyInfo);
    TMACROKEYINFOLIST list = p.MacroKeyInfoList;
    state.FMacroPath = m_context.profiles->currentMacroFolder();
    bool needUpdate = false;
    int index = state.FCurrentMacro;
    const int result =
        m_context.mainPage.macroManager
            ? m_context.mainPage.macroManager(list, index, state.FMacroPath, needUpdate)
            : ShowMacroManager(list, index, state.FMacroPath, needUpdate,
                               m_context.mainPage.hookLibrary, m_context.window);
    state.FCurrentMacro = index;
    if (result != 1)
        return; // nothing changed: entry and captions stay

    AssignResult assigned = AssignResult::Assigned;
    const SessionOutcome saved = m_context.edit([&](TMouseProfileInfo &edited) {
        assigned = adoptMacroManagerList(edited, k, list, index);
        return SessionResult::Done;
    });
    if (!saved.ok())
        return;
    RefreshButtonCaptions();
    if (assigned == AssignResult::Refused5Macros)
        warnMacroLimit();
}

void MainPage::macroRecorded()
{
    // Captions stay as they are; the submenu and the hints show the new
    // first macro.
    RefreshMacroMenu();
    for (int k = 0; k < AssignmentButtons; ++k)
        SetButtonHint(k);
}

void MainPage::warnMacroLimit()
{
    if (m_context.showDialog)
        m_context.showDialog(tr("Warning!"),
                             tr("You can assign macros to buttons shall not exceed 5 ."));
}

bool MainPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        for (int k = 0; k < AssignmentButtons; ++k)
            if (watched == BtnSet[std::size_t(k)])
                SetButtonHint(k); // BtnSet1MouseEnter
    }
    return QObject::eventFilter(watched, event);
}

// --- pointer -------------------------------------------------------------------------

void MainPage::refreshMouseParam()
{
    const TMOUSECONFIGINFO &config = profile().ConfigInfo;
    for (QSlider *t : {TrackPointSpeed, TrackAccele, TrackScrollSpeed, TrackMouseDBClick}) {
        const QSignalBlocker quiet(t);
        if (t == TrackScrollSpeed)
            t->setValue(config.VWheelSpeed);
        else if (t == TrackPointSpeed)
            t->setValue(config.PointerSpeed);
        else if (t == TrackAccele)
            t->setValue(config.PointerAcceleration);
        else
            t->setValue(config.DoubleClickSpeed);
        showTrackValue(t);
    }
}

void MainPage::TrackScrollSpeedChange(QSlider *track)
{
    const int v = track->value();
    TPointerSettingsCache &cache = m_context.state->apply.PointerSettingsCache;
    ProfileEdits::Result edited = ProfileEdits::Result::Done;
    const SessionOutcome outcome = m_context.edit([&](TMouseProfileInfo &p) {
        if (track == TrackScrollSpeed)
            edited = ProfileEdits::setScrollLines(p, v);
        else if (track == TrackPointSpeed)
            edited = ProfileEdits::setPointerSpeed(p, v);
        else if (track == TrackAccele)
            edited = ProfileEdits::setAcceleration(p, v);
        else
            edited = ProfileEdits::setDoubleClickTime(p, v);
        return sessionResult(edited);
    });
    if (!outcome.ok())
        return;
    if (track == TrackScrollSpeed)
        cache.WheelScrollLines = v;
    else if (track == TrackPointSpeed)
        cache.PointerSpeed = v;
    else if (track == TrackAccele)
        cache.AccelerationLevel = v;
    else
        giveDoubleClickTime(profile().ConfigInfo.DoubleClickSpeed);
}

void MainPage::giveDoubleClickTime(int ms)
{
    // The window's own double clicks (the test picture) follow at once.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    if (!m_context.mainPage.pointerSettings)
        notePointerOnce(PointerNote::Notice);
    else if (!m_context.mainPage.pointerSettings->setDoubleClickTime(ms))
        notePointerOnce(PointerNote::Refused);
}

QString MainPage::pointerNoteText() const
{
    switch (m_pointerNote) {
    case PointerNote::None:
        break;
    case PointerNote::Notice:
        return m_context.mainPage.pointerNotice ? m_context.mainPage.pointerNotice() : QString();
    case PointerNote::Refused: {
        // One line per reason the desktop gives, asked again so that the
        // lines follow the language.
        const QStringList reasons = m_context.mainPage.pointerSettings->unsupported();
        return reasons.isEmpty() ? tr("The desktop did not take the double-click time")
                                 : reasons.join(u'\n');
    }
    }
    return QString();
}

void MainPage::notePointerOnce(PointerNote kind)
{
    if (m_pointerNote != PointerNote::None)
        return;
    m_pointerNote = kind;
    const QString text = pointerNoteText();
    if (text.isEmpty()) {
        m_pointerNote = PointerNote::None;
        return;
    }
    TextPointerNote->setText(text);
    TextPointerNote->setToolTip(text);
    TextPointerNote->show();
}

QString MainPage::pointerNote() const
{
    return TextPointerNote->isHidden() ? QString() : TextPointerNote->text();
}

void MainPage::refreshReport()
{
    const int rate = profile().ConfigInfo.ReportRate;
    // Any other value checks none.
    RadioGroupPolling->setExclusive(false);
    for (int tag = 0; tag < 4; ++tag) {
        const QSignalBlocker quiet(RadioPolling[std::size_t(tag)]);
        RadioPolling[std::size_t(tag)]->setChecked(ReportRates[tag] == rate);
    }
    RadioGroupPolling->setExclusive(true);
    tabToCheckedRate();
}

void MainPage::tabToCheckedRate()
{
    // Tab enters the group at the chosen rate (the first one when none is);
    // the arrow keys move within it.
    const QAbstractButton *checked = RadioGroupPolling->checkedButton();
    for (QRadioButton *radio : RadioPolling) {
        const bool entry = checked ? radio == checked : radio == RadioPolling[0];
        radio->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void MainPage::Radio125Change(int tag, bool checked)
{
    // A radio that is unchecked because another was chosen changes nothing.
    if (!checked || tag < 0 || tag > 3)
        return;
    tabToCheckedRate();
    // One value for all five profiles; remembered until the next apply.
    if (!m_context.succeeded(m_context.profiles->setReportRate(ReportRates[tag])))
        return;
    m_context.state->apply.ReportRateChanged = true;
    m_context.state->apply.SettingsChanged = true;
}
