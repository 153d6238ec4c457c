// The macro manager's state without widgets: the macro list and action list
// models, the recording preview, the conversion of a recorded key list into
// macro actions, the edit tools and the options. The window only shows this
// state and forwards the user's and the hook's events to it.
#pragma once

#include "shared/input/tuihook.h"
#include "shared/macros/uimacroclass.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace MacroEdit
{

inline constexpr int MinDelay = 10;
inline constexpr int MaxDelay = 65535;
// Rows the live preview shows, and actions a recording keeps.
inline constexpr int MaxRecordedActions = 127;
// Pauses this long or longer are stored but not previewed.
inline constexpr quint32 PreviewDelayLimit = 10000;
inline constexpr int MaxLoopCount = 255;
// Escape ends a recording from the keyboard (the hook takes every other
// key); it never becomes an action.
inline constexpr quint32 StopRecordingKey = 0x1B;

enum class RowKind { Delay, KeyDown, KeyUp, MouseDown, MouseUp };

struct ActionRow {
    RowKind kind = RowKind::Delay;
    QString text;         // the key's or button's text, or the delay in ms
    int actionIndex = -1; // the action this row shows; -1 for a preview row
    bool operator==(const ActionRow &) const = default;
};

struct RecordOptions {
    bool autoDelay = true;    // "Record delays between action"
    bool customDelay = false; // "Insert default delay"
    int customDelayValue = MinDelay;
};

// 10..65535.
int clampDelay(qint64 value);

// The translated text of a mouse button action (MouseKeyValue 1, 2, 4, 8,
// 16); empty for other values.
QString mouseButtonText(int mouseKeyValue);

// One row per shown action, in order: delays only when the macro records
// delays (nAutoAddDelay 1), keys and mouse buttons always, other kinds not.
std::vector<ActionRow> actionRows(const TMACROKEYINFO &macro);

// The recorded list as macro actions on top of `macro`'s header: at most
// 127 actions, a key entry equal to the previous kept key entry skipped,
// delays only with autoDelay (custom value when customDelay), never below
// 10 ms. The walk ends at a press of StopRecordingKey, without the delay
// before it. Sets MacroListCount, nAutoAddDelay and nLoopCount.
TMACROKEYINFO convertRecording(const TMACROKEYINFO &macro, const TMacroKeyList &recorded,
                               const RecordOptions &options, int loopCount);

// Windows virtual-key code and extended flag of a key that reached a window.
struct WindowKey {
    quint32 vkCode = 0; // 0: no such key
    bool extended = false;
};
// From the X keycode when there is one (nativeScanCode on X11), else from
// the Qt key for the keys that have one obvious code.
WindowKey windowKeyFor(int qtKey, quint32 nativeScanCode, bool x11);

} // namespace MacroEdit

// The macros of the edited list, one row each.
class MacroListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { HasErrorsRole = Qt::UserRole + 1, ErrorCountRole };

    explicit MacroListModel(const TuiMacroClass *macros, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setMacros(const TuiMacroClass *macros);
    void reload();
    // Error marks changed (no rows added or removed).
    void refreshErrors();

private:
    const TuiMacroClass *m_macros;
};

// The action list: the current macro's rows, or the preview while recording.
// Columns: status (down/up arrow), key or button, elapsed time (ms).
class MacroActionModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { KindRole = Qt::UserRole + 1, ActionIndexRole };
    enum Columns { StatusColumn, KeyColumn, TimeColumn, ColumnCount };

    explicit MacroActionModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Editing the time of a delay row asks `delayEdited` to store the value.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    const std::vector<MacroEdit::ActionRow> &rows() const { return m_rows; }
    void setRows(std::vector<MacroEdit::ActionRow> rows);
    void insertPreviewRow(int position, const MacroEdit::ActionRow &row);
    // The row showing the action, or the nearest row before it; -1 if none.
    int rowOfAction(int actionIndex) const;

signals:
    void delayEdited(int row, int value);

private:
    std::vector<MacroEdit::ActionRow> m_rows;
};

// The manager's whole state: the private copy of the macro list, the current
// macro, the options and the recording.
class MacroManagerModel : public QObject
{
    Q_OBJECT
public:
    enum class RecordMode { Replace = 0, After = 2 };
    enum class NewResult { Full, Ignored, Selected, Created };
    enum class EditTool { Delete, MoveUp, MoveDown, Copy, Cut, Paste };

    explicit MacroManagerModel(QObject *parent = nullptr);
    ~MacroManagerModel() override;

    // Loads a copy of the list and makes AMacroIndex current (macro 0 when
    // out of range and the list is not empty).
    void load(const TMACROKEYINFOLIST &list, int macroIndex);
    void getList(TMACROKEYINFOLIST &list) const;

    TuiMacroClass &macros() { return *m_macros; }
    const TuiMacroClass &macros() const { return *m_macros; }
    MacroListModel *macroListModel() { return &m_listModel; }
    MacroActionModel *actionModel() { return &m_actionModel; }

    int currentMacro() const { return m_macros->MacroListIndex(); }
    void selectMacro(int index);
    // The action row the user selected (-1: none).
    void selectActionRow(int row);
    int selectedActionRow() const;

    NewResult newMacro(const QString &name);
    // Deletes the first macro named like the current one.
    bool deleteCurrentMacro();
    void applyTool(EditTool tool);
    // Stores the clamped delay of the action shown in `row`; returns it, or
    // -1 when the row shows no action.
    int setDelayAtRow(int row, qint64 value);
    int delayAtRow(int row) const;

    // Options.
    const MacroEdit::RecordOptions &options() const { return m_options; }
    void setAutoDelay(bool on);
    void setCustomDelay(bool on);
    void setCustomDelayValue(int value);
    bool loopOn() const { return m_loopOn; }
    int loopValue() const { return m_loopValue; }
    void setLoopOn(bool on);
    void setLoopValue(int value);

    // Recording.
    bool recording() const { return m_recording; }
    RecordMode recordMode() const { return m_mode; }
    bool reachedMax() const { return m_reachedMax; }
    // False (and nothing starts) when no macro is current.
    bool startRecording(RecordMode mode);
    // One key of the hook's extended keyboard recording.
    void addLiveKey(int state, const QString &keyText, quint32 totalTime);
    // The recorded list, when the recording stops.
    void finishRecording(const TMacroKeyList &recorded);

    quint32 totalDelay() const;
    int totalActions() const { return m_actionModel.rowCount(); }

signals:
    void macrosChanged();
    void actionsChanged();
    void optionsChanged();
    void recordingChanged(bool recording);
    void reachedMaxChanged(bool reached);

private:
    void showActions();
    void afterEdit();
    void setReachedMax(bool reached);
    int actionIndexOfRow(int row) const;

    std::unique_ptr<TuiMacroClass> m_macros;
    MacroListModel m_listModel;
    MacroActionModel m_actionModel;
    MacroEdit::RecordOptions m_options;
    bool m_loopOn = false;
    int m_loopValue = 1;
    bool m_recording = false;
    RecordMode m_mode = RecordMode::Replace;
    int m_replaceCounter = 0;
    int m_afterCounter = 0;
    int m_selectedRow = -1;
    bool m_reachedMax = false;
};
