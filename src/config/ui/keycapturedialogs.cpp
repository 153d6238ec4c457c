#include "config/ui/keycapturedialogs.h"

#include "config/models/buttonmodels.h"
#include "config/models/macromodels.h"
#include "platform/hooklib/uihookabi.h"
#include "ui/framelessdialog.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The modifier keys' virtual-key codes, left and right.
constexpr std::uint32_t VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
                        VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
                        VK_CONTROL = 0x11, VK_RETURN = 0x0D, VK_BACK = 0x08;
constexpr quint16 ModifierCtrl = 2;

bool isCtrl(std::uint32_t vk)
{
    return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL;
}

} // namespace

// --- the shared frame -------------------------------------------------------------

KeyCaptureDialog::KeyCaptureDialog(const char *objectName,
                                   std::shared_ptr<HookLibraryHandle> hookLibrary,
                                   HookCallback windowProc, QWidget *parent)
    : FramelessDialog(parent), m_hook(new TuiHook(std::move(hookLibrary), this, this)),
      m_windowProc(windowProc), m_title(new QLabel(this)), m_instruction(new QLabel(this)),
      m_field(new QLineEdit(this)), m_localNote(new QLabel(this)), m_keysNote(new QLabel(this)),
      m_ok(new QPushButton(this)), m_cancel(new QPushButton(this))
{
    setObjectName(QString::fromLatin1(objectName));
    setProperty("role", QStringLiteral("capture"));
    setFixedSize(478, 292);
    m_systemWide = DialogFrame::systemWideCapture(m_hook->DLLLoaded());

    m_title->setObjectName(QStringLiteral("LabelTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_instruction->setObjectName(QStringLiteral("LabelText"));
    m_instruction->setWordWrap(true);
    m_field->setReadOnly(true);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFocusPolicy(Qt::NoFocus);
    m_localNote->setObjectName(QStringLiteral("LabelLocal"));
    m_localNote->setProperty("role", QStringLiteral("note"));
    m_localNote->setWordWrap(true);
    m_localNote->setVisible(!m_systemWide);
    m_keysNote->setObjectName(QStringLiteral("LabelKeys"));
    m_keysNote->setProperty("role", QStringLiteral("note"));
    m_keysNote->setAlignment(Qt::AlignCenter);
    m_ok->setObjectName(QStringLiteral("BTNOK"));
    m_cancel->setObjectName(QStringLiteral("BTNCANCEL"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(ResultOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 18, 32, 22);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(m_instruction);
    layout->addStretch(1);
    layout->addWidget(m_field);
    layout->addWidget(m_localNote);
    layout->addStretch(1);
    layout->addWidget(m_keysNote);
    layout->addLayout(DialogFrame::okCancelRow(m_ok, m_cancel));
    setTabOrder(m_ok, m_cancel);

    // Where only this dialog's keys are seen, the modifiers come with them.
    if (!m_systemWide)
        m_hook->setKeyStateSource([this](std::uint32_t vk) {
            switch (vk) {
            case VK_LCONTROL:
            case VK_RCONTROL:
                return bool(m_windowModifiers & Qt::ControlModifier);
            case VK_LMENU:
            case VK_RMENU:
                return bool(m_windowModifiers & Qt::AltModifier);
            case VK_LWIN:
            case VK_RWIN:
                return bool(m_windowModifiers & Qt::MetaModifier);
            case VK_LSHIFT:
            case VK_RSHIFT:
                return bool(m_windowModifiers & Qt::ShiftModifier);
            default:
                return false;
            }
        });
}

void KeyCaptureDialog::setTexts(const QString &title, const QString &instruction)
{
    m_title->setText(title);
    m_instruction->setText(instruction);
    m_field->setAccessibleName(title);
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    m_localNote->setText(tr("System-wide key capture is not available here: only keys typed "
                            "into this window are captured."));
    m_localNote->setToolTip(m_hookMessage);
    m_keysNote->setText(tr("Ctrl+Enter: OK    Ctrl+Backspace: Cancel"));
    setWindowTitle(title);
    setAccessibleDescription(instruction.trimmed() + QLatin1Char(' ') + m_keysNote->text());
}

void KeyCaptureDialog::showEvent(QShowEvent *event)
{
    FramelessDialog::showEvent(event);
    if (m_capturing)
        return;
    m_capturing = true;
    if (!m_systemWide)
        qApp->installEventFilter(this);
    startCapture();
    raise();
    activateWindow();
    m_ok->setFocus(Qt::ActiveWindowFocusReason);
}

void KeyCaptureDialog::endCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    if (!m_systemWide)
        qApp->removeEventFilter(this);
    stopCapture();
}

void KeyCaptureDialog::done(int result)
{
    endCapture();
    QDialog::done(result);
}

void KeyCaptureDialog::reject()
{
    done(ResultCancel);
}

bool KeyCaptureDialog::ctrlHeld()
{
    return (m_windowModifiers & Qt::ControlModifier) || m_hook->keyDown(VK_LCONTROL) ||
           m_hook->keyDown(VK_RCONTROL) || m_hook->keyDown(VK_CONTROL);
}

bool KeyCaptureDialog::finishByKeys(std::uint32_t vk, bool held)
{
    if (!held || !m_capturing || (vk != VK_RETURN && vk != VK_BACK))
        return false;
    const int result = vk == VK_RETURN ? ResultOK : ResultCancel;
    m_finishing = true;
    // Not from inside the hook's call: closing ends the capture.
    QMetaObject::invokeMethod(
        this, [this, result] { done(result); }, Qt::QueuedConnection);
    return true;
}

bool KeyCaptureDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_capturing && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            const auto *key = static_cast<QKeyEvent *>(event);
            m_windowModifiers = key->modifiers();
            if (captureWindowKey(key, event->type() == QEvent::KeyPress))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool KeyCaptureDialog::captureWindowKey(const QKeyEvent *event, bool down)
{
    // The key in the form the hook library delivers, through the same
    // callback.
    const MacroEdit::WindowKey key =
        MacroEdit::windowKeyFor(event->key(), event->nativeScanCode(),
                                QGuiApplication::platformName() == QLatin1String("xcb"));
    if (key.vkCode == 0)
        return false;
    KBDLLHOOKSTRUCT hookEvent{};
    hookEvent.vkCode = key.vkCode;
    hookEvent.scanCode = event->nativeScanCode();
    hookEvent.flags = (key.extended ? LLKHF_EXTENDED : 0u) | (down ? 0u : LLKHF_UP);
    hookEvent.time = static_cast<std::uint32_t>(event->timestamp());
    bool blocked = false;
    m_windowProc(m_hook, 0, down ? WM_KEYDOWN : WM_KEYUP, &hookEvent, &blocked);
    return blocked;
}

void KeyCaptureDialog::showHookMessage(const QString &text, const QString &)
{
    // The note in the dialog says what this means; the reason goes with it.
    m_hookMessage = text;
}

// --- single key -----------------------------------------------------------------

TFrmSingleKey::TFrmSingleKey(std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent)
    : KeyCaptureDialog("TFrmSingleKey", std::move(hookLibrary), &TuiHook::RecordSingleKeyProc,
                       parent)
{
    TextField()->setObjectName(QStringLiteral("TextSingle"));
    connect(&hook(), &TuiHook::OnRecordKeyboardSingleKey, this,
            [this](quint32 key, quint32, int state, int extended, const QString &text, bool &) {
                keyEvent(key, state == 1, extended, text);
            });
    translateTexts();
}

void TFrmSingleKey::keyEvent(quint32 key, bool down, int extended, const QString &text)
{
    if (finishing())
        return;
    if (isCtrl(key)) {
        if (down && !m_ctrlDown)
            m_beforeCtrl = FSingleKey;
        m_ctrlDown = down;
    } else if (down) {
        const bool held = m_ctrlDown || ctrlHeld();
        if (!m_ctrlDown)
            m_beforeCtrl = FSingleKey;
        // The Ctrl that came with Ctrl+Return is not the key chosen.
        if (finishByKeys(key, held)) {
            setKey(m_beforeCtrl);
            return;
        }
    }
    // Down and up of every key, modifiers too; nothing is blocked.
    FSingleKey.nKeyValue1 = static_cast<Word>(key);
    FSingleKey.nKey1Extended = static_cast<Word>(extended);
    TextField()->setText(text.isEmpty() ? text : tr(qPrintable(text)));
}

void TFrmSingleKey::translateTexts()
{
    setTexts(tr("Single Key Setting"),
             tr("    Please enter a single key, it can be a any key on the keyboard"));
    setKey(FSingleKey);
}

void TFrmSingleKey::setKey(const TSINGLEKEYINFO &key)
{
    FSingleKey = key;
    TextField()->setText(ButtonModels::keyText(key.nKeyValue1, key.nKey1Extended));
}

void TFrmSingleKey::startCapture()
{
    hook().RecordKeyboardSingleKey();
}

void TFrmSingleKey::stopCapture()
{
    hook().StopRecordKeyboardSingleKey();
}

// --- combination ----------------------------------------------------------------

TFrmCombo::TFrmCombo(std::shared_ptr<HookLibraryHandle> hookLibrary, QWidget *parent)
    : KeyCaptureDialog("TFrmCombo", std::move(hookLibrary), &TuiHook::RecordComboKeyProc, parent)
{
    TextField()->setObjectName(QStringLiteral("TextCombo"));
    connect(&hook(), &TuiHook::OnRecordKeyboardComboKey, this,
            [this](quint16 key1, quint16 key1Extended, quint16 key2, quint16 key2Extended,
                   quint16 modifier, const QString &) {
                if (finishing() ||
                    (key2 == 0 && modifier == ModifierCtrl && finishByKeys(key1, true)))
                    return;
                FComboKey = TCOMBOKEYINFO{key1, key1Extended, key2, key2Extended, modifier};
                TextField()->setText(ButtonModels::capturedComboText(FComboKey));
            });
    translateTexts();
}

void TFrmCombo::translateTexts()
{
    setTexts(tr("Combo Key Setting"),
             tr("    Please enter the key combination, it can be a Win, Ctrl, Shift, Alt + any "
                "of the keyboard keys."));
    if (!hook().ComboKeyString().isEmpty())
        TextField()->setText(ButtonModels::capturedComboText(FComboKey));
    else
        setCombo(FComboKey);
}

void TFrmCombo::setCombo(const TCOMBOKEYINFO &combo)
{
    FComboKey = combo;
    // A stored combination shows its modifiers as Alt, Ctrl, Shift, WIN.
    TextField()->setText(ButtonModels::comboText(combo));
}

void TFrmCombo::startCapture()
{
    hook().RecordKeyboardComboKey();
}

void TFrmCombo::stopCapture()
{
    hook().StopRecordKeyboardComboKey();
}

// --- the functions ----------------------------------------------------------------

int ShowSingleKeyDialog(TSINGLEKEYINFO &AKey, std::shared_ptr<HookLibraryHandle> hookLibrary,
                        QWidget *parent)
{
    TFrmSingleKey dialog(std::move(hookLibrary), parent);
    dialog.setKey(AKey);
    const int result = dialog.exec();
    AKey = dialog.key();
    return result;
}

int ShowComboKeyDialog(TCOMBOKEYINFO &ACombo, std::shared_ptr<HookLibraryHandle> hookLibrary,
                       QWidget *parent)
{
    TFrmCombo dialog(std::move(hookLibrary), parent);
    dialog.setCombo(ACombo);
    const int result = dialog.exec();
    ACombo = dialog.combo();
    return result;
}
