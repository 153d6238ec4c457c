#include "config/models/macromodels.h"

#include "platform/hooklib/hooklibrary.h"
#include "shared/records/keycode.h"

#include <QCoreApplication>

#include <algorithm>

namespace MacroEdit
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("TFrmMacro", text);
}

int delayOf(const TMACROKEY &action)
{
    return action.VALUE1 + 256 * action.VALUE2;
}

} // namespace

int clampDelay(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, MinDelay, MaxDelay));
}

QString mouseButtonText(int mouseKeyValue)
{
    // The fourth and fifth buttons get their own texts here: looked up as
    // virtual-key codes they would read as other keys.
    switch (mouseKeyValue) {
    case 1:
        return tr("Mouse Left Click");
    case 2:
        return tr("Mouse Right Click");
    case 4:
        return tr("Mouse Middle Click");
    case 8:
        return tr("Backward(Mouse)");
    case 16:
        return tr("Forward(Mouse)");
    default:
        return QString();
    }
}

std::vector<ActionRow> actionRows(const TMACROKEYINFO &macro)
{
    std::vector<ActionRow> rows;
    const int count = std::clamp<int>(macro.MacroListCount, 0, MaxMacroActions);
    for (int i = 0; i < count; ++i) {
        const TMACROKEY &a = macro.MacroList[i];
        switch (a.nKeyType) {
        case MacroKeyDelay:
            if (macro.nAutoAddDelay == 1)
                rows.push_back({RowKind::Delay, QString::number(delayOf(a)), i});
            break;
        case MacroKeyKeyboard:
            rows.push_back(
                {a.nKeyState == 1 ? RowKind::KeyDown : RowKind::KeyUp,
                 QLatin1Char(' ') + tr(VKCodeToKeyDescription(a.nKeyValue, a.nKeyExtended).c_str()),
                 i});
            break;
        case MacroKeyMouseButton:
            rows.push_back({a.nKeyState == 1 ? RowKind::MouseDown : RowKind::MouseUp,
                            QLatin1Char(' ') + mouseButtonText(a.MouseKeyValue), i});
            break;
        default:
            break;
        }
    }
    return rows;
}

TMACROKEYINFO convertRecording(const TMACROKEYINFO &macro, const TMacroKeyList &recorded,
                               const RecordOptions &options, int loopCount)
{
    TMACROKEYINFO result = macro;
    result.nLoopCount = static_cast<Word>(loopCount > 0 ? std::min(loopCount, MaxLoopCount) : 0);
    int made = 0;
    bool haveKey = false;
    TMACROKEYHOOK lastKey;
    for (int i = 0; i < recorded.count() && made < MaxRecordedActions; ++i) {
        const TMACROKEYHOOK &entry = recorded.object(i)->FMacroKey;
        TMACROKEY action{};
        if (entry.nKeyType == 1) {
            if (entry.nKeyValue == StopRecordingKey && entry.nKeyState == 1) {
                if (made > 0 && result.MacroList[made - 1].nKeyType == MacroKeyDelay)
                    --made;
                break;
            }
            if (haveKey && entry.nKeyValue == lastKey.nKeyValue &&
                entry.nKeyValueExtended == lastKey.nKeyValueExtended &&
                entry.nKeyState == lastKey.nKeyState)
                continue;
            haveKey = true;
            lastKey = entry;
            action.nKeyType = MacroKeyKeyboard;
            action.nKeyState = entry.nKeyState;
            action.nKeyValue = static_cast<Byte>(entry.nKeyValue);
            action.nKeyExtended = static_cast<Byte>(entry.nKeyValueExtended);
        } else {
            if (!options.autoDelay)
                continue;
            const int delay =
                clampDelay(options.customDelay ? options.customDelayValue : entry.nKeyValue);
            action.nKeyType = MacroKeyDelay;
            action.nKeyState = 0;
            action.DELAY_L = static_cast<Byte>(delay % 256);
            action.DELAY_H = static_cast<Byte>(delay / 256);
        }
        result.MacroList[made++] = action;
    }
    result.MacroListCount = made;
    result.nAutoAddDelay = options.autoDelay ? 1 : 0;
    return result;
}

WindowKey windowKeyFor(int qtKey, quint32 nativeScanCode, bool x11)
{
    if (x11 && nativeScanCode != 0) {
        // Num Lock is taken as on: the window only sees the resulting key.
        const HookLibrary::WindowsKey key =
            HookLibrary::windowsKeyForNativeKey(nativeScanCode, true);
        if (key.vkCode != 0)
            return {key.vkCode, key.extended};
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return {static_cast<quint32>(qtKey), false};
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return {static_cast<quint32>(0x70 + (qtKey - Qt::Key_F1)), false};
    struct Pair {
        int qt;
        quint32 vk;
        bool extended;
    };
    static constexpr Pair pairs[] = {
        {Qt::Key_Space, 0x20, false},    {Qt::Key_Return, 0x0D, false},
        {Qt::Key_Enter, 0x0D, true},     {Qt::Key_Escape, 0x1B, false},
        {Qt::Key_Tab, 0x09, false},      {Qt::Key_Backspace, 0x08, false},
        {Qt::Key_Shift, 0xA0, false},    {Qt::Key_Control, 0xA2, false},
        {Qt::Key_Alt, 0xA4, false},      {Qt::Key_Meta, 0x5B, true},
        {Qt::Key_Left, 0x25, true},      {Qt::Key_Up, 0x26, true},
        {Qt::Key_Right, 0x27, true},     {Qt::Key_Down, 0x28, true},
        {Qt::Key_Insert, 0x2D, true},    {Qt::Key_Delete, 0x2E, true},
        {Qt::Key_Home, 0x24, true},      {Qt::Key_End, 0x23, true},
        {Qt::Key_PageUp, 0x21, true},    {Qt::Key_PageDown, 0x22, true},
        {Qt::Key_CapsLock, 0x14, false},
    };
    for (const Pair &p : pairs) {
        if (p.qt == qtKey)
            return {p.vk, p.extended};
    }
    return {};
}

} // namespace MacroEdit

using namespace MacroEdit;

// ------------------------------------------------------------------ lists

MacroListModel::MacroListModel(const TuiMacroClass *macros, QObject *parent)
    : QAbstractListModel(parent), m_macros(macros)
{
}

int MacroListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_macros->MacroListCount();
}

QVariant MacroListModel::data(const QModelIndex &index, int role) const
{
    const auto macro = m_macros->GetMacroKeyInfoByIndex(index.row());
    if (!index.isValid() || !macro)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return TuiMacroClass::MacroName(*macro);
    case HasErrorsRole:
        return macro->HaveErrors >= 1;
    case ErrorCountRole:
        return macro->ErrorCount;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: // what the error sign says
        if (macro->HaveErrors >= 1)
            return QCoreApplication::translate(
                       "TFrmMacro", "%1 keys pressed without release or released without press")
                .arg(macro->ErrorCount);
        return {};
    default:
        return {};
    }
}

void MacroListModel::setMacros(const TuiMacroClass *macros)
{
    beginResetModel();
    m_macros = macros;
    endResetModel();
}

void MacroListModel::reload()
{
    beginResetModel();
    endResetModel();
}

void MacroListModel::refreshErrors()
{
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

MacroActionModel::MacroActionModel(QObject *parent) : QAbstractTableModel(parent) {}

int MacroActionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MacroActionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MacroActionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ActionRow &row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == KindRole)
        return static_cast<int>(row.kind);
    if (role == ActionIndexRole)
        return row.actionIndex;
    const bool delay = row.kind == RowKind::Delay;
    if (role == Qt::EditRole && index.column() == TimeColumn && delay)
        return row.text.toInt();
    // Arrows and delays sit under their centred column heads.
    if (role == Qt::TextAlignmentRole && index.column() != KeyColumn)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case StatusColumn:
        if (delay)
            return {};
        if (role == Qt::AccessibleTextRole)
            return QCoreApplication::translate(
                "TFrmMacro",
                row.kind == RowKind::KeyDown || row.kind == RowKind::MouseDown ? "Down" : "Up");
        return row.kind == RowKind::KeyDown || row.kind == RowKind::MouseDown
                   ? QStringLiteral("\u2193")
                   : QStringLiteral("\u2191");
    case KeyColumn:
        return delay ? QVariant() : QVariant(row.text.trimmed());
    case TimeColumn:
        return delay ? QVariant(row.text) : QVariant();
    default:
        return {};
    }
}

QVariant MacroActionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StatusColumn:
        return QCoreApplication::translate("TFrmMacro", "Status");
    case KeyColumn:
        return QCoreApplication::translate("TFrmMacro", "Button");
    case TimeColumn:
        return QCoreApplication::translate("TFrmMacro", "Elapsed time (ms)");
    default:
        return {};
    }
}

Qt::ItemFlags MacroActionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == TimeColumn && index.row() < rowCount()) {
        const ActionRow &row = m_rows[static_cast<std::size_t>(index.row())];
        if (row.kind == RowKind::Delay && row.actionIndex >= 0)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool MacroActionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    if (!ok)
        return false;
    emit delayEdited(index.row(), static_cast<int>(clampDelay(v)));
    return true;
}

void MacroActionModel::setRows(std::vector<ActionRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void MacroActionModel::insertPreviewRow(int position, const ActionRow &row)
{
    position = std::clamp(position, 0, rowCount());
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(m_rows.begin() + position, row);
    endInsertRows();
}

int MacroActionModel::rowOfAction(int actionIndex) const
{
    int best = -1;
    for (int r = 0; r < rowCount(); ++r) {
        const int a = m_rows[static_cast<std::size_t>(r)].actionIndex;
        if (a >= 0 && a <= actionIndex)
            best = r;
    }
    return best;
}

// ------------------------------------------------------------------ manager

MacroManagerModel::MacroManagerModel(QObject *parent)
    : QObject(parent), m_macros(TuiMacroClass::Create()), m_listModel(m_macros.get()),
      m_actionModel()
{
    connect(&m_actionModel, &MacroActionModel::delayEdited, this,
            [this](int row, int value) { setDelayAtRow(row, value); });
}

MacroManagerModel::~MacroManagerModel() = default;

void MacroManagerModel::load(const TMACROKEYINFOLIST &list, int macroIndex)
{
    m_macros = TuiMacroClass::CtlCreate(list);
    m_listModel.setMacros(m_macros.get());
    if (macroIndex >= 0 && macroIndex < m_macros->MacroListCount())
        m_macros->SetMacroListIndex(macroIndex);
    else if (!m_macros->IsEmpty())
        m_macros->SetMacroListIndex(0);
    m_listModel.reload();
    showActions();
    emit macrosChanged();
}

void MacroManagerModel::getList(TMACROKEYINFOLIST &list) const
{
    m_macros->GetMacroKeyInfoList(list);
}

void MacroManagerModel::selectMacro(int index)
{
    if (index < 0 || index >= m_macros->MacroListCount())
        return;
    m_macros->SetMacroListIndex(index);
    showActions();
}

int MacroManagerModel::actionIndexOfRow(int row) const
{
    if (row < 0 || row >= m_actionModel.rowCount())
        return -1;
    return m_actionModel.rows()[static_cast<std::size_t>(row)].actionIndex;
}

void MacroManagerModel::selectActionRow(int row)
{
    m_selectedRow = row;
    m_afterCounter = row;
    if (TuiActionsClass *editor = m_macros->CurrentMacroAction()) {
        const int action = actionIndexOfRow(row);
        if (action >= 0)
            editor->SetActionIndex(action);
    }
}

int MacroManagerModel::selectedActionRow() const
{
    return m_selectedRow;
}

MacroManagerModel::NewResult MacroManagerModel::newMacro(const QString &name)
{
    if (m_macros->IsFull())
        return NewResult::Full;
    if (name.isEmpty())
        return NewResult::Ignored;
    const QString stored = name.left(MacroNameLength);
    const int existing = m_macros->IndexOfMacroName(stored);
    if (existing >= 0) {
        selectMacro(existing);
        emit macrosChanged();
        return NewResult::Selected;
    }
    m_macros->CreateNewMacro(stored);
    m_macros->SetMacroListIndex(m_macros->MacroListCount() - 1);
    m_listModel.reload();
    showActions();
    emit macrosChanged();
    return NewResult::Created;
}

bool MacroManagerModel::deleteCurrentMacro()
{
    const auto current = m_macros->GetCurrentMacroKeyItem();
    if (!current || m_macros->MacroListIndex() < 0)
        return false;
    m_macros->DeleteMacro(TuiMacroClass::MacroName(*current));
    // The list keeps its index (lowered at the end); its editor must follow.
    if (m_macros->MacroListIndex() >= 0)
        m_macros->SetMacroListIndex(m_macros->MacroListIndex());
    m_listModel.reload();
    showActions();
    emit macrosChanged();
    return true;
}

void MacroManagerModel::applyTool(EditTool tool)
{
    TuiActionsClass *editor = m_macros->CurrentMacroAction();
    if (!editor)
        return;
    const int at = editor->ActionIndex();
    switch (tool) {
    case EditTool::Delete:
        editor->DeleteAction(at);
        break;
    case EditTool::MoveUp:
        editor->MoveUpAction(at);
        break;
    case EditTool::MoveDown:
        editor->MoveDownAction(at);
        break;
    case EditTool::Copy:
        editor->CopyAction(at);
        break;
    case EditTool::Cut:
        editor->CutAction(at);
        break;
    case EditTool::Paste:
        editor->PasteAction(at);
        break;
    }
    afterEdit();
}

int MacroManagerModel::delayAtRow(int row) const
{
    const TuiActionsClass *editor = m_macros->CurrentMacroAction();
    const int action = actionIndexOfRow(row);
    if (!editor || action < 0)
        return -1;
    return static_cast<int>(editor->GetDelayValue(action));
}

int MacroManagerModel::setDelayAtRow(int row, qint64 value)
{
    TuiActionsClass *editor = m_macros->CurrentMacroAction();
    const int action = actionIndexOfRow(row);
    if (!editor || action < 0 || m_recording)
        return -1;
    const int delay = clampDelay(value);
    editor->SetDelayValue(action, static_cast<Cardinal>(delay));
    showActions();
    return delay;
}

void MacroManagerModel::afterEdit()
{
    if (TuiActionsClass *editor = m_macros->CurrentMacroAction())
        editor->CheckErrors();
    m_listModel.refreshErrors();
    showActions();
}

void MacroManagerModel::showActions()
{
    const auto macro = m_macros->GetCurrentMacroKeyItem();
    if (!macro || m_macros->MacroListIndex() < 0) {
        m_actionModel.setRows({});
        m_selectedRow = -1;
        emit actionsChanged();
        return;
    }
    m_loopOn = macro->nLoopCount != 0;
    m_loopValue = macro->nLoopCount;
    m_actionModel.setRows(actionRows(*macro));
    m_options.autoDelay = macro->nAutoAddDelay == 1;
    if (!m_options.autoDelay)
        m_options.customDelay = false;
    const TuiActionsClass *editor = m_macros->CurrentMacroAction();
    m_selectedRow = editor ? m_actionModel.rowOfAction(editor->ActionIndex()) : -1;
    m_afterCounter = m_selectedRow;
    emit optionsChanged();
    emit actionsChanged();
}

void MacroManagerModel::setAutoDelay(bool on)
{
    m_options.autoDelay = on;
    if (!on)
        m_options.customDelay = false;
    emit optionsChanged();
}

void MacroManagerModel::setCustomDelay(bool on)
{
    m_options.customDelay = on;
    if (on)
        m_options.autoDelay = true;
    emit optionsChanged();
}

void MacroManagerModel::setCustomDelayValue(int value)
{
    m_options.customDelayValue = clampDelay(value);
    emit optionsChanged();
}

void MacroManagerModel::setLoopOn(bool on)
{
    m_loopOn = on;
    m_loopValue = on ? 1 : 0;
    setLoopValue(m_loopValue);
}

void MacroManagerModel::setLoopValue(int value)
{
    m_loopValue = std::clamp(value, 0, MaxLoopCount);
    const int index = m_macros->MacroListIndex();
    if (index >= 0 && !m_recording) {
        const int selected = m_selectedRow;
        m_macros->SetMacroLoopValue(index, static_cast<Word>(m_loopOn ? m_loopValue : 0));
        if (TuiActionsClass *editor = m_macros->CurrentMacroAction()) {
            const int action = actionIndexOfRow(selected);
            if (action >= 0)
                editor->SetActionIndex(action);
        }
    }
    emit optionsChanged();
}

bool MacroManagerModel::startRecording(RecordMode mode)
{
    if (m_recording || m_macros->MacroListIndex() < 0 || m_macros->IsEmpty())
        return false;
    m_mode = mode;
    setReachedMax(false);
    m_replaceCounter = 0;
    if (mode == RecordMode::Replace)
        m_actionModel.setRows({});
    else
        m_afterCounter = m_selectedRow;
    m_recording = true;
    emit recordingChanged(true);
    emit actionsChanged();
    return true;
}

void MacroManagerModel::setReachedMax(bool reached)
{
    if (m_reachedMax == reached)
        return;
    m_reachedMax = reached;
    emit reachedMaxChanged(reached);
}

void MacroManagerModel::addLiveKey(int state, const QString &keyText, quint32 totalTime)
{
    if (!m_recording)
        return;
    setReachedMax(false);
    if (m_actionModel.rowCount() >= MaxRecordedActions) {
        setReachedMax(true);
        return;
    }
    const auto nextPosition = [this] {
        return m_mode == RecordMode::Replace ? m_replaceCounter++ : ++m_afterCounter;
    };
    if (m_options.autoDelay && m_actionModel.rowCount() > 0 && totalTime < PreviewDelayLimit &&
        (totalTime != 0 || m_options.customDelay)) {
        const quint32 shown =
            m_options.customDelay ? static_cast<quint32>(m_options.customDelayValue) : totalTime;
        m_actionModel.insertPreviewRow(nextPosition(),
                                       {RowKind::Delay, QString::number(shown), -1});
    }
    m_actionModel.insertPreviewRow(nextPosition(),
                                   {state == 1 ? RowKind::KeyDown : RowKind::KeyUp, keyText, -1});
    emit actionsChanged();
}

void MacroManagerModel::finishRecording(const TMacroKeyList &recorded)
{
    if (!m_recording)
        return;
    m_recording = false;
    m_replaceCounter = 0;
    m_afterCounter = 0;
    emit recordingChanged(false);
    TuiActionsClass *editor = m_macros->CurrentMacroAction();
    const auto current = m_macros->GetCurrentMacroKeyItem();
    if (!editor || !current) {
        showActions();
        return;
    }
    const TMACROKEYINFO made =
        convertRecording(*current, recorded, m_options, m_loopOn ? m_loopValue : 0);
    if (m_mode == RecordMode::Replace) {
        editor->SetMacroKeyInfo(made);
    } else if (editor->IsEmpty()) {
        // Nothing to insert after: the recording becomes the actions, the
        // header (repeat count, delay flag) stays.
        TMACROKEYINFO merged = *current;
        std::copy(std::begin(made.MacroList), std::end(made.MacroList),
                  std::begin(merged.MacroList));
        merged.MacroListCount = made.MacroListCount;
        m_macros->SaveBackCurrentMacroKeyInfo(merged);
    } else {
        m_macros->InsertMacroAfter(made, editor->ActionIndex());
    }
    afterEdit();
}

quint32 MacroManagerModel::totalDelay() const
{
    const TuiActionsClass *editor = m_macros->CurrentMacroAction();
    return editor ? editor->TotalDelay() : 0;
}
