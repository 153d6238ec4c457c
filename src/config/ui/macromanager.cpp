#include "config/ui/macromanager.h"

#include "config/ui/createmacrodialog.h"
#include "platform/hooklib/uihookabi.h"
#include "shared/input/tuihook.h"
#include "ui/framelessdialog.h"
#include "ui/messagedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using MacroEdit::RowKind;

namespace
{

constexpr char MacroSkin[] = R"(
#TFrmMacro {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1b1b1f, stop:1 #0b0b0d);
    border: 1px solid #7a0e1c;
}
#TFrmMacro QLabel, #TFrmMacro QCheckBox { color: #e6e6ea; background: transparent; }
#TFrmMacro QLabel#LabelTitle { color: #ffffff; }
#TFrmMacro QLabel[heading="true"] {
    color: #ff4a5e;
    border-bottom: 1px solid #5a0c16;
    padding-bottom: 3px;
}
#TFrmMacro QLabel#LabelReachedMax { color: #ff4a5e; }
#TFrmMacro QLabel#LabelLocalRecording { color: #f2b13a; }
#TFrmMacro QListView, #TFrmMacro QTableView {
    color: #e6e6ea;
    background: #0e0e11;
    border: 1px solid #3a0a12;
    selection-background-color: #8c0c1c;
    selection-color: #ffffff;
    gridline-color: #1e1e24;
}
#TFrmMacro QListView:disabled, #TFrmMacro QTableView:disabled { color: #77777f; }
#TFrmMacro QHeaderView::section {
    color: #c8c8ce;
    background: #1e1e24;
    border: none;
    border-right: 1px solid #0b0b0d;
    padding: 3px 6px;
}
#TFrmMacro QPushButton, #TFrmMacro QToolButton {
    color: #f0f0f2;
    min-height: 26px;
    padding: 0 10px;
    border: 1px solid #5a0c16;
    border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a2a30, stop:1 #141417);
}
#TFrmMacro QPushButton:hover, #TFrmMacro QPushButton:focus,
#TFrmMacro QToolButton:hover, #TFrmMacro QToolButton:focus {
    border-color: #d41a30;
}
#TFrmMacro QPushButton:pressed, #TFrmMacro QPushButton:checked {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d41a30, stop:1 #6e0814);
}
#TFrmMacro QPushButton:disabled, #TFrmMacro QToolButton:disabled {
    color: #66666c;
    border-color: #2a2a30;
}
#TFrmMacro QSpinBox {
    color: #ffffff;
    background: #101014;
    border: 1px solid #5a0c16;
    padding: 2px 4px;
}
#TFrmMacro QSpinBox:disabled { color: #66666c; border-color: #2a2a30; }
#TFrmMacro QCheckBox::indicator {
    width: 13px;
    height: 13px;
    border: 1px solid #d41a30;
    background: #101014;
}
#TFrmMacro QCheckBox::indicator:checked { background: #d41a30; }
#TFrmMacro QCheckBox::indicator:disabled { border-color: #3a3a40; }
#TFrmMacro QScrollBar:vertical { background: #141417; width: 10px; margin: 0; }
#TFrmMacro QScrollBar::handle:vertical { background: #5a0c16; min-height: 24px; }
#TFrmMacro QScrollBar::add-line:vertical, #TFrmMacro QScrollBar::sub-line:vertical {
    height: 0;
}
)";

// Macro rows: the name, and the error icon when the macro is faulty.
class MacroRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
        option->decorationPosition = QStyleOptionViewItem::Right;
        if (index.data(MacroListModel::HasErrorsRole).toBool())
            option->icon = QIcon(DialogFrame::warningPixmap(16, 2.0));
        else
            option->icon = QIcon(); // the icon's place stays, hidden
    }
};

// The inline delay editor: a spin box that stores on Enter (values below 10
// become 10) and is dropped without storing when it loses the focus.
class DelayDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *box = new QSpinBox(parent);
        box->setObjectName(QStringLiteral("TextEditDelay"));
        // From 0, so that a typed 5 is taken (and stored as 10) rather than
        // dropped as an unfinished entry.
        box->setRange(0, MacroEdit::MaxDelay);
        box->setAccessibleName(QCoreApplication::translate("TFrmMacro", "Elapsed time (ms)"));
        box->setFrame(false);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *box = static_cast<QSpinBox *>(editor);
        box->interpretText();
        model->setData(index, box->value(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            auto *editor = qobject_cast<QWidget *>(object);
            if (editor && !editor->isAncestorOf(QApplication::focusWidget())) {
                emit const_cast<DelayDelegate *>(this)->closeEditor(editor, NoHint);
                return false;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

void named(QWidget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
}

QLabel *heading(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("heading", true);
    QFont f = label->font();
    f.setPointSize(11);
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TFrmMacro::TFrmMacro(std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent)
    : FramelessDialog(parent), m_hook(new TuiHook(std::move(hookLibrary), this, this))
{
    setObjectName(QStringLiteral("TFrmMacro"));
    setFixedSize(980, 620);
    setStyleSheet(QString::fromLatin1(MacroSkin));
    m_systemWide = DialogFrame::systemWideCapture(m_hook->DLLLoaded());

    buildControls();
    translateTexts();

    connect(m_hook, &TuiHook::OnRecordKeyboardMacroKeyEx, this,
            [this](int, quint32 key, int state, int, double, quint32 totalTime, const QString &text,
                   const QString &, const TMacroKeyList &) {
                if (key == MacroEdit::StopRecordingKey) {
                    // Not from inside the hook's call: stopping ends it.
                    if (state == 1)
                        QMetaObject::invokeMethod(this, &TFrmMacro::stopRecording,
                                                  Qt::QueuedConnection);
                    return;
                }
                m_model.addLiveKey(state, text, totalTime);
                m_actionList->scrollToBottom();
            });
    connect(m_hook, &TuiHook::OnStopRecordKeyboardMacroKey, this,
            [this](const TMacroKeyList &list) { m_model.finishRecording(list); });
    connect(&m_model, &MacroManagerModel::actionsChanged, this, &TFrmMacro::showActions);
    connect(&m_model, &MacroManagerModel::optionsChanged, this, &TFrmMacro::showOptions);
    connect(&m_model, &MacroManagerModel::reachedMaxChanged, m_actionsFull, &QWidget::setVisible);
    connect(&m_model, &MacroManagerModel::macrosChanged, this, &TFrmMacro::showMacros);
}

TFrmMacro::~TFrmMacro()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void TFrmMacro::buildControls()
{
    QLayout *titleBar = buildTitleBar();
    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    columns->addLayout(buildMacroColumn(), 24);
    columns->addLayout(buildActionColumn(), 44);
    columns->addLayout(buildOptionColumn(), 32);
    QLayout *bottom = buildBottomButtons();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 16);
    layout->addLayout(titleBar);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    setKeyboardOrder();
    connectMacroControls();
    connectActionControls();
}

// The title, minimise and close.
QLayout *TFrmMacro::buildTitleBar()
{
    m_title = new QLabel(this);
    named(m_title, "LabelTitle");
    QFont titleFont = font();
    titleFont.setPointSize(15);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_btnMin = new QToolButton(this);
    named(m_btnMin, "BTNMIN");
    m_btnMin->setText(QStringLiteral("\u2013"));
    m_btnClose = new QToolButton(this);
    named(m_btnClose, "BTNCLOSE");
    m_btnClose->setText(QStringLiteral("\u2715"));
    auto *titleBar = new QHBoxLayout;
    titleBar->addWidget(m_title, 1);
    titleBar->addWidget(m_btnMin);
    titleBar->addWidget(m_btnClose);
    return titleBar;
}

// Left column: the macros, with New and Delete.
QLayout *TFrmMacro::buildMacroColumn()
{
    m_labelMacroName = heading(this);
    m_macroList = new QListView(this);
    named(m_macroList, "ListBoxMacroList");
    m_macroList->setModel(m_model.macroListModel());
    m_macroList->setItemDelegate(new MacroRowDelegate(m_macroList));
    m_macroList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_macroList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_macroList->setUniformItemSizes(true);
    m_scrollUp = new QToolButton(this);
    named(m_scrollUp, "IMGMACROLISTSCROLLUP");
    m_scrollUp->setText(QStringLiteral("\u25B2"));
    m_scrollDown = new QToolButton(this);
    named(m_scrollDown, "IMGMACROLISTSCROLLDOWN");
    m_scrollDown->setText(QStringLiteral("\u25BC"));
    m_btnNew = new QPushButton(this);
    named(m_btnNew, "BSBTNNEWMACRO");
    m_btnDelete = new QPushButton(this);
    named(m_btnDelete, "BSBTNDELETEMACRO");
    auto *left = new QVBoxLayout;
    left->addWidget(m_labelMacroName);
    left->addWidget(m_scrollUp);
    left->addWidget(m_macroList, 1);
    left->addWidget(m_scrollDown);
    auto *macroButtons = new QHBoxLayout;
    macroButtons->addWidget(m_btnNew);
    macroButtons->addWidget(m_btnDelete);
    left->addLayout(macroButtons);
    return left;
}

// The action list: one row per action, the delay editable in place.
void TFrmMacro::buildActionTable()
{
    m_actionList = new QTableView(this);
    named(m_actionList, "ListBoxMacroKey");
    m_actionList->setModel(m_model.actionModel());
    m_actionList->setItemDelegateForColumn(MacroActionModel::TimeColumn,
                                           new DelayDelegate(m_actionList));
    m_actionList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_actionList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_actionList->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Tab leaves the table; the arrow keys move between its rows.
    m_actionList->setTabKeyNavigation(false);
    m_actionList->verticalHeader()->hide();
    m_actionList->verticalHeader()->setDefaultSectionSize(24);
    m_actionList->setShowGrid(false);
    m_actionList->horizontalHeader()->setSectionResizeMode(MacroActionModel::StatusColumn,
                                                           QHeaderView::ResizeToContents);
    m_actionList->horizontalHeader()->setSectionResizeMode(MacroActionModel::KeyColumn,
                                                           QHeaderView::Stretch);
    m_actionList->horizontalHeader()->setSectionResizeMode(MacroActionModel::TimeColumn,
                                                           QHeaderView::ResizeToContents);
}

// Middle column: the actions, their totals and the record buttons.
QLayout *TFrmMacro::buildActionColumn()
{
    m_labelEditor = heading(this);
    buildActionTable();
    m_labelTotalTime = new QLabel(this);
    m_allDelayTime = new QLabel(this);
    named(m_allDelayTime, "LabelAllDelayTime");
    m_labelTimeUnit = new QLabel(this);
    m_labelTotalActions = new QLabel(this);
    m_totalActions = new QLabel(this);
    named(m_totalActions, "lableTotalActions");
    m_labelEntries = new QLabel(this);
    m_actionsFull = new QWidget(this);
    named(m_actionsFull, "LayoutActionsFull");
    auto *dot = new QLabel(m_actionsFull);
    dot->setText(QStringLiteral("\u25CF"));
    dot->setStyleSheet(QStringLiteral("color: #ff2030;"));
    m_labelReachedMax = new QLabel(m_actionsFull);
    named(m_labelReachedMax, "LabelReachedMax");
    auto *fullLayout = new QHBoxLayout(m_actionsFull);
    fullLayout->setContentsMargins(0, 0, 0, 0);
    fullLayout->addWidget(dot);
    fullLayout->addWidget(m_labelReachedMax);
    m_actionsFull->hide();
    m_labelLocal = new QLabel(this);
    named(m_labelLocal, "LabelLocalRecording");
    m_labelLocal->setWordWrap(true);
    m_labelLocal->hide();
    m_labelStopKey = new QLabel(this);
    named(m_labelStopKey, "LabelStopKey");
    m_labelStopKey->hide();
    m_btnStart = new QPushButton(this);
    named(m_btnStart, "BtnMacroStart");
    m_btnStart->setCheckable(true);
    m_btnStop = new QPushButton(this);
    named(m_btnStop, "BtnMacroStop");
    m_btnStop->setCheckable(true);
    m_btnStop->setEnabled(false);

    auto *totals = new QGridLayout;
    totals->addWidget(m_labelTotalTime, 0, 0);
    totals->addWidget(m_allDelayTime, 0, 1, Qt::AlignRight);
    totals->addWidget(m_labelTimeUnit, 0, 2);
    totals->addWidget(m_labelTotalActions, 1, 0);
    totals->addWidget(m_totalActions, 1, 1, Qt::AlignRight);
    totals->addWidget(m_labelEntries, 1, 2);
    totals->addWidget(m_actionsFull, 1, 3);
    totals->setColumnStretch(4, 1);
    auto *recordButtons = new QHBoxLayout;
    recordButtons->addWidget(m_btnStart);
    recordButtons->addWidget(m_btnStop);
    auto *middle = new QVBoxLayout;
    middle->addWidget(m_labelEditor);
    middle->addWidget(m_actionList, 1);
    middle->addLayout(totals);
    middle->addWidget(m_labelLocal);
    middle->addWidget(m_labelStopKey);
    middle->addLayout(recordButtons);
    return middle;
}

// Right column: the recording options and the edit tools.
QLayout *TFrmMacro::buildOptionColumn()
{
    m_labelOption = heading(this);
    m_btnAutoDelay = new QCheckBox(this);
    named(m_btnAutoDelay, "BtnAutoDelay");
    m_btnAutoDelay->setChecked(true);
    m_btnCustomDelay = new QCheckBox(this);
    named(m_btnCustomDelay, "BtnCustomDelay");
    m_numBoxDelay = new QSpinBox(this);
    named(m_numBoxDelay, "NumBoxDelay");
    m_numBoxDelay->setRange(MacroEdit::MinDelay, MacroEdit::MaxDelay);
    m_numBoxDelay->setValue(MacroEdit::MinDelay);
    m_numBoxDelay->setEnabled(false);
    m_labelDelayUnit = new QLabel(this);
    m_btnMacroLoop = new QCheckBox(this);
    named(m_btnMacroLoop, "BtnMacroLoop");
    m_boxMacroLoop = new QSpinBox(this);
    named(m_boxMacroLoop, "BoxMacroLoop");
    m_boxMacroLoop->setRange(0, MacroEdit::MaxLoopCount);
    m_boxMacroLoop->setValue(1);
    m_boxMacroLoop->setEnabled(false);
    m_labelTool = heading(this);
    m_btnInsertAction = new QPushButton(this);
    named(m_btnInsertAction, "BSBTNInsertAction");
    m_btnToolDelete = new QPushButton(this);
    named(m_btnToolDelete, "BSBTNDeleteAction");
    m_btnMoveUp = new QPushButton(this);
    named(m_btnMoveUp, "BSBTNMoveUpAction");
    m_btnMoveDown = new QPushButton(this);
    named(m_btnMoveDown, "BSBTNMoveDownAction");
    m_btnCopy = new QPushButton(this);
    named(m_btnCopy, "BSBTNCopyAction");
    m_btnCut = new QPushButton(this);
    named(m_btnCut, "BSBTNCutAction");
    m_btnPaste = new QPushButton(this);
    named(m_btnPaste, "BSBTNPasteAction");

    auto *delayRow = new QHBoxLayout;
    delayRow->addSpacing(24);
    delayRow->addWidget(m_numBoxDelay);
    delayRow->addWidget(m_labelDelayUnit);
    delayRow->addStretch(1);
    auto *loopRow = new QHBoxLayout;
    loopRow->addWidget(m_btnMacroLoop);
    loopRow->addWidget(m_boxMacroLoop);
    auto *loopLabel = new QLabel(this);
    named(loopLabel, "LabelLoops");
    loopLabel->setWordWrap(true);
    loopLabel->setBuddy(m_boxMacroLoop);
    loopRow->addWidget(loopLabel, 1);
    auto *tools = new QGridLayout;
    tools->addWidget(m_btnInsertAction, 0, 0, 1, 2);
    tools->addWidget(m_btnToolDelete, 1, 0);
    tools->addWidget(m_btnMoveUp, 2, 0);
    tools->addWidget(m_btnMoveDown, 2, 1);
    tools->addWidget(m_btnCopy, 3, 0);
    tools->addWidget(m_btnCut, 3, 1);
    tools->addWidget(m_btnPaste, 1, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_labelOption);
    right->addWidget(m_btnAutoDelay);
    right->addWidget(m_btnCustomDelay);
    right->addLayout(delayRow);
    right->addLayout(loopRow);
    right->addSpacing(12);
    right->addWidget(m_labelTool);
    right->addLayout(tools);
    right->addStretch(1);
    return right;
}

// OK and Cancel; no button of the window is a default button.
QLayout *TFrmMacro::buildBottomButtons()
{
    m_btnOK = new QPushButton(this);
    named(m_btnOK, "BTNOK");
    m_btnCancel = new QPushButton(this);
    named(m_btnCancel, "BTNCANCEL");
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_btnOK);
    bottom->addSpacing(24);
    bottom->addWidget(m_btnCancel);
    return bottom;
}

// Keyboard order: by column, top to bottom.
void TFrmMacro::setKeyboardOrder()
{
    const QList<QWidget *> order = {
        m_macroList,    m_btnNew,          m_btnDelete,      m_actionList,  m_btnStart,
        m_btnStop,      m_btnAutoDelay,    m_btnCustomDelay, m_numBoxDelay, m_btnMacroLoop,
        m_boxMacroLoop, m_btnInsertAction, m_btnToolDelete,  m_btnPaste,    m_btnMoveUp,
        m_btnMoveDown,  m_btnCopy,         m_btnCut,         m_btnOK,       m_btnCancel,
        m_scrollUp,     m_scrollDown,      m_btnMin,         m_btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The window, the macro list and its buttons.
void TFrmMacro::connectMacroControls()
{
    connect(m_btnMin, &QToolButton::clicked, this, [this] {
        QWidget *main = parentWidget() ? parentWidget()->window() : this;
        main->showMinimized();
    });
    connect(m_btnClose, &QToolButton::clicked, this, [this] {
        if (m_model.recording())
            stopRecording();
        done(ResultCancel);
    });
    const auto scrollBy = [this](int rows) {
        QScrollBar *bar = m_macroList->verticalScrollBar();
        const int rowHeight =
            m_macroList->sizeHintForRow(0) > 0 ? m_macroList->sizeHintForRow(0) : 20;
        bar->setValue(bar->value() + rows * (bar->singleStep() > 1 ? rowHeight : 1));
    };
    connect(m_scrollUp, &QToolButton::clicked, this, [scrollBy] { scrollBy(-1); });
    connect(m_scrollDown, &QToolButton::clicked, this, [scrollBy] { scrollBy(1); });
    connect(m_macroList, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_model.selectMacro(index.row()); });
    connect(m_macroList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                updateDeleteButton(current.isValid() ? current.row() : -1);
                if (current.isValid() && current.row() > 0 &&
                    current.row() != m_model.currentMacro())
                    m_model.selectMacro(current.row());
            });
    connect(m_actionList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_model.recording())
                    m_model.selectActionRow(current.isValid() ? current.row() : -1);
            });
    connect(m_btnNew, &QPushButton::clicked, this, &TFrmMacro::newMacro);
    connect(m_btnDelete, &QPushButton::clicked, this, &TFrmMacro::deleteMacro);
}

// Recording, the edit tools, the options, OK and Cancel.
void TFrmMacro::connectActionControls()
{
    // Toggled, not clicked: the accessible toggle action does what a click
    // does. The window sets both buttons itself with their signals held.
    connect(m_btnStart, &QPushButton::toggled, this, &TFrmMacro::startRecording);
    connect(m_btnStop, &QPushButton::toggled, this, &TFrmMacro::stopRecording);
    connect(m_btnInsertAction, &QPushButton::clicked, this, &TFrmMacro::recordAfter);
    using Tool = MacroManagerModel::EditTool;
    const std::pair<QPushButton *, Tool> toolButtons[] = {
        {m_btnToolDelete, Tool::Delete}, {m_btnMoveUp, Tool::MoveUp},
        {m_btnMoveDown, Tool::MoveDown}, {m_btnCopy, Tool::Copy},
        {m_btnCut, Tool::Cut},           {m_btnPaste, Tool::Paste}};
    for (const auto &[button, tool] : toolButtons)
        connect(button, &QPushButton::clicked, this, [this, t = tool] { m_model.applyTool(t); });
    connect(m_btnAutoDelay, &QCheckBox::toggled, &m_model, &MacroManagerModel::setAutoDelay);
    connect(m_btnCustomDelay, &QCheckBox::toggled, &m_model, &MacroManagerModel::setCustomDelay);
    connect(m_numBoxDelay, &QSpinBox::valueChanged, &m_model,
            &MacroManagerModel::setCustomDelayValue);
    connect(m_btnMacroLoop, &QCheckBox::toggled, &m_model, &MacroManagerModel::setLoopOn);
    connect(m_boxMacroLoop, &QSpinBox::valueChanged, &m_model, &MacroManagerModel::setLoopValue);
    connect(m_btnOK, &QPushButton::clicked, this, &TFrmMacro::okClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &TFrmMacro::cancelClicked);
}

void TFrmMacro::translateTexts()
{
    m_title->setText(tr("Macro Manager"));
    setWindowTitle(m_title->text());
    m_btnMin->setAccessibleName(tr("Minimize"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnClose->setAccessibleName(tr("Close"));
    m_btnClose->setToolTip(tr("Close"));
    m_labelMacroName->setText(tr("Macro Name:"));
    m_macroList->setAccessibleName(tr("Macro Name:"));
    m_scrollUp->setAccessibleName(tr("Scroll up"));
    m_scrollDown->setAccessibleName(tr("Scroll down"));
    m_btnNew->setText(tr("New"));
    m_btnDelete->setText(tr("Delete"));
    // Two buttons read "Delete": their accessible names say which.
    m_btnDelete->setAccessibleName(tr("Delete macro"));
    m_labelEditor->setText(tr("Macro Action Editor:"));
    m_actionList->setAccessibleName(tr("Macro Action Editor:"));
    m_labelTotalTime->setText(tr("Total Elapsed Time"));
    m_labelTimeUnit->setText(tr("ms"));
    m_labelTotalActions->setText(tr("Total Actions"));
    m_labelEntries->setText(tr("Entries"));
    m_labelReachedMax->setText(tr("Reached Max"));
    m_labelLocal->setText(
        tr("System-wide key capture is not available here: only keys typed into this window "
           "are recorded."));
    m_labelLocal->setToolTip(m_hookMessage);
    m_btnStart->setText(tr("Start"));
    m_btnStop->setText(tr("Stop"));
    m_labelStopKey->setText(tr("Esc stops the recording."));
    m_btnStop->setToolTip(m_labelStopKey->text());
    m_btnStop->setAccessibleDescription(m_labelStopKey->text());
    m_labelOption->setText(tr("Option:"));
    m_btnAutoDelay->setText(tr("Record delays between action"));
    m_btnCustomDelay->setText(tr("Insert default delay"));
    m_numBoxDelay->setAccessibleName(tr("Insert default delay"));
    m_labelDelayUnit->setText(tr("ms"));
    m_btnMacroLoop->setAccessibleName(tr("Number of loops(1-255)"));
    m_boxMacroLoop->setAccessibleName(tr("Number of loops(1-255)"));
    if (auto *loops = findChild<QLabel *>(QStringLiteral("LabelLoops")))
        loops->setText(tr("Number of loops(1-255)"));
    m_labelTool->setText(tr("Action Edit Tool:"));
    m_btnInsertAction->setText(tr("Record After"));
    m_btnToolDelete->setText(tr("Delete"));
    m_btnToolDelete->setAccessibleName(tr("Delete action"));
    m_btnMoveUp->setText(tr("Move Up"));
    m_btnMoveDown->setText(tr("Move Down"));
    m_btnCopy->setText(tr("Copy"));
    m_btnCut->setText(tr("Cut"));
    m_btnPaste->setText(tr("Paste"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_model.actionModel()->headerDataChanged(Qt::Horizontal, 0, MacroActionModel::ColumnCount - 1);
}

void TFrmMacro::load(const TMACROKEYINFOLIST &list, int macroIndex, const QString &macroPath)
{
    m_macroPath = macroPath;
    m_model.load(list, macroIndex);
}

void TFrmMacro::showMacros()
{
    const bool empty = m_model.macros().IsEmpty();
    m_macroList->setEnabled(!empty && !m_model.recording());
    const int current = m_model.currentMacro();
    if (current >= 0) {
        const QModelIndex index = m_model.macroListModel()->index(current);
        m_macroList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_macroList->scrollTo(index);
    } else {
        m_macroList->selectionModel()->clear();
        updateDeleteButton(-1);
    }
}

void TFrmMacro::showActions()
{
    const int total = m_model.totalActions();
    m_totalActions->setText(QString::number(total));
    if (!m_model.recording()) {
        m_allDelayTime->setText(QString::number(m_model.totalDelay()));
        const int row = m_model.selectedActionRow();
        if (row >= 0) {
            QSignalBlocker block(m_actionList->selectionModel());
            m_actionList->selectionModel()->setCurrentIndex(m_model.actionModel()->index(row, 0),
                                                            QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        }
    }
    m_model.macroListModel()->refreshErrors();
}

void TFrmMacro::showOptions()
{
    const QSignalBlocker b1(m_btnAutoDelay);
    const QSignalBlocker b2(m_btnCustomDelay);
    const QSignalBlocker b3(m_numBoxDelay);
    const QSignalBlocker b4(m_btnMacroLoop);
    const QSignalBlocker b5(m_boxMacroLoop);
    const MacroEdit::RecordOptions &o = m_model.options();
    m_btnAutoDelay->setChecked(o.autoDelay);
    m_btnCustomDelay->setChecked(o.customDelay);
    m_numBoxDelay->setValue(o.customDelayValue);
    m_numBoxDelay->setEnabled(o.customDelay);
    m_btnMacroLoop->setChecked(m_model.loopOn());
    m_boxMacroLoop->setValue(m_model.loopValue());
    m_boxMacroLoop->setEnabled(m_model.loopOn());
}

void TFrmMacro::updateDeleteButton(int row)
{
    // The first macro cannot be deleted once the selection moved to it.
    m_btnDelete->setEnabled(row > 0 && !m_model.recording());
}

void TFrmMacro::newMacro()
{
    if (m_model.macros().IsFull()) {
        ShowDialog(tr("Warning"), tr("You can create macros shall not exceed 20 ."), QString(),
                   this);
        return;
    }
    QString name;
    if (ShowCreateMacroDialog(name, m_macroPath, this) != TFrmCreat::ResultOK || name.isEmpty())
        return;
    m_model.newMacro(name);
}

void TFrmMacro::deleteMacro()
{
    if (m_model.currentMacro() < 0)
        return;
    if (ShowDialog(tr("Delete"), tr("Are your sure you want to delete this macro?"), QString(),
                   this) == TFrmDialog::ResultCancel)
        return;
    m_model.deleteCurrentMacro();
}

void TFrmMacro::setLocked(bool locked)
{
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (button != m_btnStop)
            button->setEnabled(!locked);
    }
    m_macroList->setEnabled(!locked && !m_model.macros().IsEmpty());
    m_actionList->setEnabled(!locked);
    if (!locked) {
        const QModelIndex current = m_macroList->currentIndex();
        updateDeleteButton(current.isValid() ? current.row() : -1);
    }
}

void TFrmMacro::beginRecording(MacroManagerModel::RecordMode mode)
{
    if (!m_model.startRecording(mode)) {
        setRecordButtons(false);
        return;
    }
    m_actionsFull->hide();
    m_labelStopKey->show();
    m_hook->RecordKeyboardMacroKeyEx();
    setLocked(true);
    setRecordButtons(true);
    m_btnStop->setEnabled(true);
    if (!m_systemWide) {
        m_labelLocal->show();
        qApp->installEventFilter(this);
        m_filtering = true;
        m_btnStop->setFocus();
    }
}

void TFrmMacro::setRecordButtons(bool pressed)
{
    // Set by the window, not by the user: no handler runs.
    const QSignalBlocker quietStart(m_btnStart), quietStop(m_btnStop);
    m_btnStart->setChecked(pressed);
    m_btnStop->setChecked(pressed);
}

void TFrmMacro::startRecording()
{
    beginRecording(MacroManagerModel::RecordMode::Replace);
}

void TFrmMacro::recordAfter()
{
    beginRecording(MacroManagerModel::RecordMode::After);
}

void TFrmMacro::stopRecording()
{
    if (!m_model.recording()) {
        setRecordButtons(false);
        return;
    }
    setRecordButtons(false);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    m_labelLocal->hide();
    m_labelStopKey->hide();
    // Delivers the recorded list to the model (OnStopRecordKeyboardMacroKey).
    m_hook->StopRecordKeyboardMacroKeyEx();
    setLocked(false);
    m_btnStop->setEnabled(false);
    showOptions();
}

bool TFrmMacro::eventFilter(QObject *watched, QEvent *event)
{
    if (m_filtering && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            recordWindowKey(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyPress);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmMacro::recordWindowKey(QKeyEvent *event, bool down)
{
    const MacroEdit::WindowKey key =
        MacroEdit::windowKeyFor(event->key(), event->nativeScanCode(),
                                QGuiApplication::platformName() == QLatin1String("xcb"));
    if (key.vkCode == 0)
        return;
    KBDLLHOOKSTRUCT e{};
    e.vkCode = key.vkCode;
    e.flags = (key.extended ? LLKHF_EXTENDED : 0u) | (down ? 0u : LLKHF_UP);
    e.time = static_cast<std::uint32_t>(event->timestamp());
    bool blocked = false;
    // The same path the hook library calls for a key of the desktop.
    TuiHook::RecordMacroKeyExProc(m_hook, 0, down ? WM_KEYDOWN : WM_KEYUP, &e, &blocked);
}

void TFrmMacro::okClicked()
{
    stopRecording();
    const QModelIndex current = m_macroList->currentIndex();
    if (current.isValid())
        m_model.selectMacro(current.row());
    done(ResultOK);
}

void TFrmMacro::cancelClicked()
{
    stopRecording();
    if (ShowDialog(tr("Warning"), tr("Do you want to leave macro manager without saving?"),
                   QString(), this) == TFrmDialog::ResultOK)
        done(ResultCancel);
}

void TFrmMacro::reject()
{
    cancelClicked();
}

void TFrmMacro::showHookMessage(const QString &text, const QString &)
{
    // Called while the window is being made; the notice shown while recording
    // says what this means for the user, the library's own reason goes with it.
    m_hookMessage = text;
}

int ShowMacroManager(TMACROKEYINFOLIST &AMacroKeyInfoList, int &AMacroIndex,
                     const QString &AMacroPath, bool &NeedUpdate,
                     std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent)
{
    TFrmMacro window(std::move(hookLibrary), parent);
    window.load(AMacroKeyInfoList, AMacroIndex, AMacroPath);
    const int result = window.exec();
    NeedUpdate = false;
    AMacroIndex = window.model().currentMacro();
    if (result == TFrmMacro::ResultOK) {
        window.model().getList(AMacroKeyInfoList);
        AMacroIndex = window.model().currentMacro();
        try {
            TuiMacroClass::SaveMacroKeyInfoListToMacroFiles(AMacroKeyInfoList, AMacroPath);
        } catch (const MacroFileError &error) {
            ShowDialog(QCoreApplication::translate("TFrmMacro", "Error"), error.message(),
                       QString(), parent);
        }
    }
    return result;
}
