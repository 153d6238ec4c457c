// TFrmMacro and ShowMacroManager: the configuration program's macro manager.
// The window edits a private copy of the profile's macro list (held by
// MacroManagerModel) and hands it back only on "OK"; it records keys with
// their timing through the hook's extended keyboard recording.
#pragma once

#include "config/models/macromodels.h"
#include "shared/input/tuihook.h"
#include "shared/records/records.h"
#include "ui/framelessdialog.h"

#include <QString>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLayout;
class QListView;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;
class HookLibraryHandle;

class TFrmMacro : public FramelessDialog, private HookHost
{
    Q_OBJECT

public:
    enum Result { ResultOK = 1, ResultCancel = 2 };

    // Records through hookLibrary, the program's share of the hook library
    // (null or not loaded: only keys that reach this window are recorded).
    explicit TFrmMacro(std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent = nullptr);
    ~TFrmMacro() override;

    // Loads the list to edit, makes AMacroIndex current (macro 0 when out of
    // range) and fills the window.
    void load(const TMACROKEYINFOLIST &list, int macroIndex, const QString &macroPath);

    MacroManagerModel &model() { return m_model; }
    TuiHook &hook() { return *m_hook; }
    // False where the hook cannot see the whole desktop (no hook library, a
    // Wayland session): then only keys that reach this window are recorded.
    bool systemWideCapture() const { return m_systemWide; }
    QString macroPath() const { return m_macroPath; }
    // Why the hook library is missing, when it is (empty otherwise).
    QString hookMessage() const { return m_hookMessage; }

    // The buttons' actions, also reachable by click and keyboard.
    void newMacro();
    void deleteMacro();
    void startRecording();
    void recordAfter();
    void stopRecording();
    void okClicked();
    void cancelClicked();

    // Escape asks like "Cancel".
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void translateTexts() override;

private:
    void showHookMessage(const QString &text, const QString &caption) override;
    void buildControls();
    QLayout *buildTitleBar();
    QLayout *buildMacroColumn();
    QLayout *buildActionColumn();
    void buildActionTable();
    QLayout *buildOptionColumn();
    QLayout *buildBottomButtons();
    void setKeyboardOrder();
    void connectMacroControls();
    void connectActionControls();
    void setRecordButtons(bool pressed);
    void showMacros();
    void showActions();
    void showOptions();
    void setLocked(bool locked);
    void updateDeleteButton(int row);
    void beginRecording(MacroManagerModel::RecordMode mode);
    void recordWindowKey(QKeyEvent *event, bool down);

    MacroManagerModel m_model;
    QString m_hookMessage; // before m_hook: set while m_hook is made
    TuiHook *m_hook;
    bool m_systemWide = false;
    QString m_macroPath;
    bool m_filtering = false;

    QLabel *m_title = nullptr;
    QToolButton *m_btnMin = nullptr;
    QToolButton *m_btnClose = nullptr;
    QLabel *m_labelMacroName = nullptr;
    QListView *m_macroList = nullptr;
    QToolButton *m_scrollUp = nullptr;
    QToolButton *m_scrollDown = nullptr;
    QPushButton *m_btnNew = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QLabel *m_labelEditor = nullptr;
    QTableView *m_actionList = nullptr;
    QLabel *m_labelTotalTime = nullptr;
    QLabel *m_allDelayTime = nullptr;
    QLabel *m_labelTimeUnit = nullptr;
    QLabel *m_labelTotalActions = nullptr;
    QLabel *m_totalActions = nullptr;
    QLabel *m_labelEntries = nullptr;
    QWidget *m_actionsFull = nullptr;
    QLabel *m_labelReachedMax = nullptr;
    QLabel *m_labelLocal = nullptr;
    QLabel *m_labelStopKey = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnStop = nullptr;
    QLabel *m_labelOption = nullptr;
    QCheckBox *m_btnAutoDelay = nullptr;
    QCheckBox *m_btnCustomDelay = nullptr;
    QSpinBox *m_numBoxDelay = nullptr;
    QLabel *m_labelDelayUnit = nullptr;
    QCheckBox *m_btnMacroLoop = nullptr;
    QSpinBox *m_boxMacroLoop = nullptr;
    QLabel *m_labelTool = nullptr;
    QPushButton *m_btnInsertAction = nullptr;
    QPushButton *m_btnToolDelete = nullptr;
    QPushButton *m_btnMoveUp = nullptr;
    QPushButton *m_btnMoveDown = nullptr;
    QPushButton *m_btnCopy = nullptr;
    QPushButton *m_btnCut = nullptr;
    QPushButton *m_btnPaste = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
};

// Opens the macro manager modally over `parent` on a copy of
// AMacroKeyInfoList with AMacroIndex current. Returns 1 for "OK", else 2.
// AMacroIndex receives the current macro (-1: none). On 1 the edited list is
// written back into AMacroKeyInfoList and every macro is saved as a file
// into AMacroPath; a file that cannot be written is reported in the message
// dialog (the list is still handed back). NeedUpdate is always false.
// hookLibrary: as for TFrmMacro.
int ShowMacroManager(TMACROKEYINFOLIST &AMacroKeyInfoList, int &AMacroIndex,
                     const QString &AMacroPath, bool &NeedUpdate,
                     std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent = nullptr);
