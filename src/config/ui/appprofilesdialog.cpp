#include "config/ui/appprofilesdialog.h"

#include "platform/registry/registrystore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{

QComboBox *profileBox(const QString &objectName, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItem(QString(), 0);
    box->addItem(QString(), 1);
    return box;
}

void nameProfiles(QComboBox *box)
{
    for (int location = 0; location < 2; ++location)
        box->setItemText(location, AppProfilesModel::locationName(location));
}

} // namespace

AppProfilesDialog::AppProfilesDialog(RegistryStore &store, AppProfileSettings saved,
                                     RunningApplications running, QWidget *parent)
    : FramelessDialog(parent), m_store(store), m_running(std::move(running)),
      m_model(std::move(saved)), m_title(new QLabel(this)), m_unavailable(new QLabel(this)),
      m_list(new QTreeView(this)), m_ruleProfileLabel(new QLabel(this)),
      m_ruleProfile(profileBox(QStringLiteral("BoxRuleProfile"), this)),
      m_remove(new QPushButton(this)), m_idLabel(new QLabel(this)), m_id(new QComboBox(this)),
      m_newProfile(profileBox(QStringLiteral("BoxNewProfile"), this)), m_add(new QPushButton(this)),
      m_problem(new QLabel(this)), m_pause(new QCheckBox(this)), m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("AppProfilesDialog"));
    setProperty("role", QStringLiteral("applications"));
    setFixedSize(560, 470);

    m_title->setObjectName(QStringLiteral("LabelTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_unavailable->setObjectName(QStringLiteral("LabelUnavailable"));
    m_unavailable->setProperty("role", QStringLiteral("note"));
    m_unavailable->setWordWrap(true);
    m_unavailable->hide();

    m_list->setObjectName(QStringLiteral("ListRules"));
    m_list->setModel(&m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(AppProfilesModel::IdColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(AppProfilesModel::ProfileColumn, QHeaderView::Fixed);
    m_list->header()->resizeSection(AppProfilesModel::ProfileColumn, 130);
    m_list->header()->setSectionsMovable(false);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AppProfilesDialog::selectionChanged);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &AppProfilesDialog::selectionChanged);

    m_ruleProfileLabel->setBuddy(m_ruleProfile);
    // Whichever way the box changes (keys, its list, a screen reader), the
    // chosen rule follows.
    connect(m_ruleProfile, &QComboBox::currentIndexChanged, this,
            [this](int location) { m_model.setLocation(selectedRow(), location); });
    m_remove->setObjectName(QStringLiteral("BtnRemove"));
    connect(m_remove, &QPushButton::clicked, this, &AppProfilesDialog::removeSelected);

    m_idLabel->setObjectName(QStringLiteral("LabelId"));
    m_idLabel->setBuddy(m_id);
    m_id->setObjectName(QStringLiteral("BoxAppId"));
    m_id->setEditable(true);
    m_id->setInsertPolicy(QComboBox::NoInsert);
    m_id->setCompleter(nullptr);
    m_id->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_id->setMinimumContentsLength(12);
    // One more than an id may have: a pasted id that is too long is refused
    // with its reason instead of being cut without a word.
    m_id->lineEdit()->setMaxLength(AppProfileRules::MaxIdLength + 1);
    // Return in the id box adds the rule instead of pressing OK.
    m_id->installEventFilter(this);
    connect(m_id, &QComboBox::activated, this, &AppProfilesDialog::pickRunning);
    connect(m_id, &QComboBox::editTextChanged, this, [this] { showProblem({}); });
    m_add->setObjectName(QStringLiteral("BtnAdd"));
    connect(m_add, &QPushButton::clicked, this, &AppProfilesDialog::addTyped);
    m_problem->setObjectName(QStringLiteral("LabelProblem"));
    m_problem->setWordWrap(true);

    m_pause->setObjectName(QStringLiteral("CheckPause"));
    m_pause->setChecked(m_model.paused());
    // Toggled, not clicked: a screen reader's toggle does what a click does.
    connect(m_pause, &QCheckBox::toggled, this, [this](bool on) { m_model.setPaused(on); });

    m_ok->setObjectName(QStringLiteral("BTNOK"));
    m_cancel->setObjectName(QStringLiteral("BTNCANCEL"));
    // Return anywhere but in the id box and on another button is OK.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &AppProfilesDialog::commit);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *ruleRow = new QHBoxLayout;
    ruleRow->addWidget(m_ruleProfileLabel);
    ruleRow->addWidget(m_ruleProfile);
    ruleRow->addStretch(1);
    ruleRow->addWidget(m_remove);

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(m_idLabel);
    addRow->addWidget(m_id, 1);
    addRow->addWidget(m_newProfile);
    addRow->addWidget(m_add);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 16, 28, 20);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_unavailable);
    layout->addWidget(m_list, 1);
    layout->addLayout(ruleRow);
    layout->addSpacing(6);
    layout->addLayout(addRow);
    layout->addWidget(m_problem);
    layout->addWidget(m_pause);
    layout->addSpacing(4);
    layout->addLayout(DialogFrame::okCancelRow(m_ok, m_cancel));

    setTabOrder(m_list, m_ruleProfile);
    setTabOrder(m_ruleProfile, m_remove);
    setTabOrder(m_remove, m_id);
    setTabOrder(m_id, m_newProfile);
    setTabOrder(m_newProfile, m_add);
    setTabOrder(m_add, m_pause);
    setTabOrder(m_pause, m_ok);
    setTabOrder(m_ok, m_cancel);

    fillRunning();
    translateTexts();
    selectionChanged();
}

void AppProfilesDialog::translateTexts()
{
    m_title->setText(tr("Applications"));
    setWindowTitle(m_title->text());
    const QString reason = m_running.unavailableReason ? m_running.unavailableReason() : QString();
    m_unavailable->setText(reason);
    m_unavailable->setVisible(!reason.isEmpty());
    m_list->setAccessibleName(tr("Applications and their profiles"));
    m_ruleProfileLabel->setText(tr("Profile of the chosen application:"));
    m_ruleProfile->setAccessibleName(tr("Profile of the chosen application:"));
    nameProfiles(m_ruleProfile);
    m_remove->setText(tr("Remove"));
    m_idLabel->setText(tr("Application id:"));
    m_id->setAccessibleName(tr("Application id:"));
    m_id->lineEdit()->setAccessibleName(tr("Application id:"));
    m_id->lineEdit()->setPlaceholderText(tr("Type an id or pick a running application"));
    m_newProfile->setAccessibleName(tr("Profile of the new rule"));
    nameProfiles(m_newProfile);
    // "Add" alone is the name of the keypad's plus key.
    m_add->setText(tr("Add rule"));
    m_pause->setText(tr("Pause automatic switching"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    for (QPushButton *b : {m_remove, m_add, m_ok, m_cancel})
        b->setAccessibleName(b->text());
    m_pause->setAccessibleName(m_pause->text());
    m_model.retranslate();
}

void AppProfilesDialog::fillRunning()
{
    if (!m_running.list)
        return;
    const QString typed = m_id->currentText();
    QStringList seen;
    for (const FocusedApplication &app : m_running.list()) {
        for (const QString &id : app.ids) {
            // Ids that cannot name a rule (our own window) are not offered.
            if (seen.contains(id, Qt::CaseInsensitive) ||
                AppProfileRules::checkId(id) != AppIdProblem::Valid)
                continue;
            seen << id;
            const QString shown =
                app.title.isEmpty() ? id : QStringLiteral("%1 \u2014 %2").arg(id, app.title);
            m_id->addItem(shown, id);
            m_id->setItemData(m_id->count() - 1, app.title, Qt::ToolTipRole);
        }
    }
    // Nothing is picked until the user picks.
    m_id->setCurrentIndex(-1);
    m_id->setEditText(typed);
}

void AppProfilesDialog::pickRunning(int index)
{
    // The box shows the id with its title; the rule takes the id alone.
    const QString id = m_id->itemData(index).toString();
    if (!id.isEmpty())
        m_id->setEditText(id);
}

void AppProfilesDialog::addTyped()
{
    const AppProfilesModel::Added added =
        m_model.add(m_id->currentText(), m_newProfile->currentIndex());
    if (added.row < 0) {
        showProblem(added.problem);
        m_id->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_id->setCurrentIndex(-1);
    m_id->clearEditText();
    showProblem({});
    m_list->setCurrentIndex(m_model.index(added.row, AppProfilesModel::IdColumn));
    // An id that had a rule keeps its row: the profile box shows the change.
    selectionChanged();
}

void AppProfilesDialog::removeSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_model.remove(row);
    // The next rule (or the last) is chosen, so that Remove can go on.
    if (m_model.rowCount() > 0)
        m_list->setCurrentIndex(
            m_model.index(std::min(row, m_model.rowCount() - 1), AppProfilesModel::IdColumn));
}

void AppProfilesDialog::commit()
{
    try {
        m_model.commit(m_store);
    } catch (const RegistryError &error) {
        showProblem(QString::fromUtf8(error.what()));
        return;
    }
    accept();
}

int AppProfilesDialog::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString AppProfilesDialog::problem() const
{
    return m_problem->text();
}

void AppProfilesDialog::selectionChanged()
{
    const int row = selectedRow();
    const bool chosen = row >= 0;
    m_ruleProfile->setEnabled(chosen);
    m_ruleProfileLabel->setEnabled(chosen);
    m_remove->setEnabled(chosen);
    if (chosen) {
        const QSignalBlocker quiet(m_ruleProfile);
        m_ruleProfile->setCurrentIndex(m_model.location(row));
    }
}

void AppProfilesDialog::showProblem(const QString &text)
{
    m_problem->setText(text);
    m_problem->setAccessibleName(text);
}

void AppProfilesDialog::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    raise();
    activateWindow();
    (m_model.rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_id)
        ->setFocus(Qt::ActiveWindowFocusReason);
}

bool AppProfilesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_id && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();
            return true;
        }
    }
    return FramelessDialog::eventFilter(watched, event);
}

int ShowAppProfilesDialog(RegistryStore &store, RunningApplications running,
                          const std::function<void(const QString &text)> &showError,
                          QWidget *parent)
{
    AppProfileSettings saved;
    try {
        saved = AppProfileRules(store).load();
    } catch (const RegistryError &error) {
        if (showError)
            showError(QString::fromUtf8(error.what()));
        return QDialog::Rejected;
    }
    AppProfilesDialog dialog(store, std::move(saved), std::move(running), parent);
    return dialog.exec();
}
