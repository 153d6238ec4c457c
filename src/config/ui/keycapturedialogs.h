// TFrmSingleKey and TFrmCombo: the dialogs that capture the key or the key
// combination a mouse button is to send. While open they capture through
// the hook component, system-wide where the hook library can see the whole
// desktop; elsewhere (no hook library, a Wayland session) they say so and
// capture the keys typed into the dialog itself, through the same rules.
#pragma once

#include "shared/input/tuihook.h"
#include "shared/records/records.h"
#include "ui/framelessdialog.h"

#include <QString>

#include <memory>

class HookLibraryHandle;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class KeyCaptureDialog : public FramelessDialog, private HookHost
{
    Q_OBJECT

public:
    enum Result { ResultOK = 1, ResultCancel = 2 };

    QLabel *LabelTitle() const { return m_title; }
    QLabel *LabelText() const { return m_instruction; }
    QLineEdit *TextField() const { return m_field; }
    QLabel *LabelLocal() const { return m_localNote; }
    // Says how to leave the dialog from the keyboard.
    QLabel *LabelKeys() const { return m_keysNote; }
    QPushButton *BTNOK() const { return m_ok; }
    QPushButton *BTNCANCEL() const { return m_cancel; }
    TuiHook &hook() { return *m_hook; }
    // False where only the keys typed into this dialog are captured.
    bool systemWideCapture() const { return m_systemWide; }
    // Why the hook library is missing, when it is.
    QString hookMessage() const { return m_hookMessage; }

    // Stops the capture whichever way the dialog closes.
    void done(int result) override;
    // Escape is "Cancel".
    void reject() override;

protected:
    // windowProc: the hook callback of the capture, also fed the dialog's
    // own keys where the desktop's are not seen.
    KeyCaptureDialog(const char *objectName, std::shared_ptr<HookLibraryHandle> hookLibrary,
                     HookCallback windowProc, QWidget *parent);

    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
    void translateTexts() override = 0;
    void setTexts(const QString &title, const QString &instruction);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Ctrl+Return confirms and Ctrl+Backspace cancels: the keyboard's way
    // out, since every single key is captured. True when vk (pressed while
    // ctrlHeld) is one of them; the dialog then closes once the hook call
    // has returned.
    bool finishByKeys(std::uint32_t vk, bool ctrlHeld);
    bool ctrlHeld();
    // True once finishByKeys has started the close: later keys change nothing.
    bool finishing() const { return m_finishing; }

    // The modifiers of the last key event of this dialog, as the key state
    // of the combination capture.
    Qt::KeyboardModifiers m_windowModifiers;

private:
    void showHookMessage(const QString &text, const QString &caption) override;
    void endCapture();
    // Hands a key of this dialog to the capture; true when it is swallowed.
    bool captureWindowKey(const QKeyEvent *event, bool down);

    QString m_hookMessage; // before m_hook: set while m_hook is made
    TuiHook *m_hook;
    HookCallback m_windowProc;
    bool m_systemWide = false;
    bool m_capturing = false;
    bool m_finishing = false;
    QLabel *m_title;
    QLabel *m_instruction;
    QLineEdit *m_field;
    QLabel *m_localNote;
    QLabel *m_keysNote;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

class TFrmSingleKey : public KeyCaptureDialog
{
    Q_OBJECT

public:
    explicit TFrmSingleKey(std::shared_ptr<HookLibraryHandle> hookLibrary,
                           QWidget *parent = nullptr);

    void setKey(const TSINGLEKEYINFO &key);
    TSINGLEKEYINFO key() const { return FSingleKey; }
    QLineEdit *TextSingle() const { return TextField(); }

protected:
    void startCapture() override;
    void stopCapture() override;
    void translateTexts() override;

private:
    void keyEvent(quint32 key, bool down, int extended, const QString &text);

    TSINGLEKEYINFO FSingleKey{};
    // The key shown before Ctrl went down: Ctrl+Return keeps it.
    TSINGLEKEYINFO m_beforeCtrl{};
    bool m_ctrlDown = false;
};

class TFrmCombo : public KeyCaptureDialog
{
    Q_OBJECT

public:
    explicit TFrmCombo(std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent = nullptr);

    void setCombo(const TCOMBOKEYINFO &combo);
    TCOMBOKEYINFO combo() const { return FComboKey; }
    QLineEdit *TextCombo() const { return TextField(); }

protected:
    void startCapture() override;
    void stopCapture() override;
    void translateTexts() override;

private:
    TCOMBOKEYINFO FComboKey{};
};

// Open the dialog modally over parent with the given key or combination and
// return 1 ("OK") or 2; the key or combination shown when it closed is
// copied out whatever the result (callers use it only for 1).
int ShowSingleKeyDialog(TSINGLEKEYINFO &AKey, std::shared_ptr<HookLibraryHandle> hookLibrary,
                        QWidget *parent = nullptr);
int ShowComboKeyDialog(TCOMBOKEYINFO &ACombo, std::shared_ptr<HookLibraryHandle> hookLibrary,
                       QWidget *parent = nullptr);
