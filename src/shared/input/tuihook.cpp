#include "shared/input/tuihook.h"

#include "platform/hooklib/hooklibrary.h"
#include "shared/records/keycode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QtDebug>

#include <algorithm>

const std::array<TMouseButtonString, 7> MouseButtonStrings = {{
    {TMouseButtons::LCLICK, "Mouse Click"},
    {TMouseButtons::RCLICK, "Mouse Right Click"},
    {TMouseButtons::MCLICK, "Mouse Middle Click"},
    {TMouseButtons::XCLICK4, "Backward(Mouse) "},
    {TMouseButtons::XCLICK5, "Forward(Mouse)"},
    {TMouseButtons::WHEELUP, "Wheel up(Mouse)"},
    {TMouseButtons::WHEELDOWN, "Wheel Down(Mouse)"},
}};

QString GetMouseButtonString(TMouseButtons button)
{
    for (const TMouseButtonString &row : MouseButtonStrings) {
        if (row.MouseButton == button)
            return QString::fromLatin1(row.ButtonDescription);
    }
    return {};
}

namespace
{

// Longest delay a keyboard or mouse entry can hold.
constexpr std::uint32_t MaxDelay = 65535;
// Keyboard recording ends taking keys once the list holds more than this.
constexpr int MaxMacroEntries = 500;
// A second key joins a combination when it goes down this soon after the
// previous one.
constexpr std::uint32_t ComboWindow = 100;

constexpr std::uint32_t VK_LSHIFT = 0xA0;
constexpr std::uint32_t VK_RSHIFT = 0xA1;
constexpr std::uint32_t VK_LCONTROL = 0xA2;
constexpr std::uint32_t VK_RCONTROL = 0xA3;
constexpr std::uint32_t VK_LMENU = 0xA4;
constexpr std::uint32_t VK_RMENU = 0xA5;
constexpr std::uint32_t VK_LWIN = 0x5B;
constexpr std::uint32_t VK_RWIN = 0x5C;

QString keyDescription(std::uint32_t vkCode, int extended)
{
    return QString::fromStdString(VKCodeToKeyDescription(vkCode, extended));
}

bool isKeyUp(const TKBDLLHOOKSTRUCT &event)
{
    return (event.flags & LLKHF_UP) != 0;
}

int extendedFlag(const TKBDLLHOOKSTRUCT &event)
{
    return (event.flags & LLKHF_EXTENDED) ? 1 : 0;
}

bool isModifierKey(std::uint32_t vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

// Distance between two 32-bit millisecond stamps, either order, across the
// wrap of the counter.
std::uint32_t timeDistance(std::uint32_t a, std::uint32_t b)
{
    return std::min(a - b, b - a);
}

bool isButtonUp(std::uintptr_t message)
{
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP ||
           message == WM_XBUTTONUP;
}

std::int16_t highWordSigned(std::uint32_t mouseData)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(mouseData >> 16));
}

// The button of a mouse message. The two modes name the wheel directions
// oppositely: recording calls a negative delta (toward the user) WHEELUP,
// watching calls it WHEELDOWN.
TMouseButtons mouseButton(std::uintptr_t message, std::uint32_t mouseData, bool recordingNames)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return TMouseButtons::LCLICK;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return TMouseButtons::RCLICK;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return TMouseButtons::MCLICK;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        switch (mouseData >> 16) {
        case XBUTTON1:
            return TMouseButtons::XCLICK4;
        case XBUTTON2:
            return TMouseButtons::XCLICK5;
        default:
            return TMouseButtons::BUTTON_NONE;
        }
    case WM_MOUSEWHEEL: {
        const std::int16_t delta = highWordSigned(mouseData);
        if (delta == 0)
            return TMouseButtons::BUTTON_NONE;
        const bool negative = delta < 0;
        return negative == recordingNames ? TMouseButtons::WHEELUP : TMouseButtons::WHEELDOWN;
    }
    default:
        return TMouseButtons::BUTTON_NONE;
    }
}

std::int16_t low16(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

QString stateText(bool down)
{
    return down ? QStringLiteral("Down") : QStringLiteral("Up");
}

TuiHook *component(void *context)
{
    return static_cast<TuiHook *>(context);
}

} // namespace

QString TuiHook::missingLibraryText(const HookLibraryHandle *library)
{
    const QString name = QString::fromLatin1(LibraryName);
    const QString file = library ? library->fileName() : HookLibrary::platformFileName(name);
    const QStringList searched =
        library ? library->searchedPaths() : HookLibrary::searchPaths(name);
    QStringList places;
    for (const QString &path : searched) {
        const QString place =
            path.contains(QLatin1Char('/'))
                ? QDir::toNativeSeparators(QFileInfo(path).absolutePath())
                : QCoreApplication::translate("TuiHook", "the system's library folders");
        if (!places.contains(place))
            places << place;
    }
    return QCoreApplication::translate(
               "TuiHook",
               "The keyboard and mouse hook is not available: %1 can not be found in %2.")
        .arg(file, places.join(QLatin1String(", ")));
}

TuiHook::TuiHook(std::shared_ptr<HookLibraryHandle> library, HookHost *host, QObject *owner)
    : QObject(owner), m_library(std::move(library))
{
    const HookLibrary::LoadResult result =
        m_library ? m_library->result() : HookLibrary::LoadResult::LibraryMissing;
    switch (result) {
    case HookLibrary::LoadResult::Loaded:
        FDLLLoaded = true;
        break;
    case HookLibrary::LoadResult::LibraryMissing: {
        const QString text = missingLibraryText(m_library.get());
        const QString caption = QCoreApplication::translate("TuiHook", "Error");
        if (host)
            host->showHookMessage(text, caption);
        else
            qWarning().noquote() << caption + QLatin1String(": ") + text;
        break;
    }
    case HookLibrary::LoadResult::EntryPointMissing:
        // Said nowhere: the library is there but unusable.
        break;
    }
}

TuiHook::~TuiHook()
{
    if (!FDLLLoaded)
        return;
    // The library must not call into a component that is gone, and other
    // components may still use the library.
    if (HookLibrary::keyboardHookContext() == this)
        HookLibrary::disableKeyboardHook();
    if (HookLibrary::mouseHookContext() == this)
        HookLibrary::disableMouseHook();
    // Our share of the library goes with m_library.
}

template <typename Signal> bool TuiHook::hasHandler(Signal signal) const
{
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void TuiHook::enableKeyboard(HookCallback proc)
{
    if (FDLLLoaded)
        HookLibrary::enableKeyboardHook(proc, this);
}

void TuiHook::disableKeyboard()
{
    if (FDLLLoaded)
        HookLibrary::disableKeyboardHook();
}

void TuiHook::enableMouse(HookCallback proc)
{
    if (FDLLLoaded)
        HookLibrary::enableMouseHook(proc, this);
}

void TuiHook::disableMouse()
{
    if (FDLLLoaded)
        HookLibrary::disableMouseHook();
}

// Operations

void TuiHook::RecordKeyboardSingleKey()
{
    disableKeyboard();
    enableKeyboard(&TuiHook::RecordSingleKeyProc);
}

void TuiHook::StopRecordKeyboardSingleKey()
{
    disableKeyboard();
}

void TuiHook::RecordKeyboardComboKey()
{
    disableKeyboard();
    enableKeyboard(&TuiHook::RecordComboKeyProc);
    FLastTimeKeyboardCombo = 0;
}

void TuiHook::StopRecordKeyboardComboKey()
{
    disableKeyboard();
    FLastTimeKeyboardCombo = 0;
}

void TuiHook::RecordKeyboardMacroKeyEx()
{
    FLastMacroKey = TKBDLLHOOKSTRUCT{};
    FTotalMacroTime = 0;
    FAllKeyState.fill(0);
    FMacroKeyList.clear();
    disableKeyboard();
    enableKeyboard(&TuiHook::RecordMacroKeyExProc);
}

void TuiHook::StopRecordKeyboardMacroKeyEx()
{
    StopRecordKeyboardMacroKey();
}

void TuiHook::RecordKeyboardMacroKey()
{
    FMacroKeyList.clear();
    // A new recording starts its timing afresh.
    FLastTimeKeyboardMacro = 0;
    disableKeyboard();
    enableKeyboard(&TuiHook::RecordMacroKeyProc);
}

void TuiHook::StopRecordKeyboardMacroKey()
{
    disableKeyboard();
    emit OnStopRecordKeyboardMacroKey(FMacroKeyList);
    FMacroKeyList.clear();
}

void TuiHook::RecordMouseMacro()
{
    FMouseMacroKeyList.clear();
    disableMouse();
    enableMouse(&TuiHook::RecordMouseMacroProc);
    FLastTimeMouseMacro = 0;
}

void TuiHook::StopRecordMouseMacro()
{
    disableMouse();
    emit OnStopRecordMouseMacroKey(FMouseMacroKeyList);
}

void TuiHook::StartHookKeyboard()
{
    disableKeyboard();
    enableKeyboard(&TuiHook::KeyboardHookProc);
}

void TuiHook::StopHookKeyboard()
{
    disableKeyboard();
}

void TuiHook::StartHookMouse()
{
    disableMouse();
    enableMouse(&TuiHook::MouseHookProc);
}

void TuiHook::StopHookMouse()
{
    disableMouse();
}

void TuiHook::AddKeyboardHookObject(std::unique_ptr<TKeyBoardHookDetailObject> AObject)
{
    if (!AObject)
        return;
    const QString name = QString::number(AObject->FKeyBoardHookDetail.KeyboardVKKey);
    FKeyboardHookObjectList.append(name, std::move(AObject));
}

void TuiHook::RemoveAllKeyboardHookObject()
{
    FKeyboardHookObjectList.clear();
}

void TuiHook::AddMouseHookObject(std::unique_ptr<TMouseHookDetailObject> AObject)
{
    if (!AObject)
        return;
    const QString name = QString::number(static_cast<int>(AObject->FMouseHookDetail.MouseButton));
    FMouseHookObjectList.append(name, std::move(AObject));
}

void TuiHook::RemoveAllMouseHookObject()
{
    FMouseHookObjectList.clear();
}

// Callbacks

void TuiHook::RecordSingleKeyProc(void *context, std::int32_t, std::uintptr_t, void *event,
                                  bool *ABlocked)
{
    component(context)->recordSingleKey(*static_cast<const TKBDLLHOOKSTRUCT *>(event), *ABlocked);
}

void TuiHook::RecordComboKeyProc(void *context, std::int32_t, std::uintptr_t, void *event,
                                 bool *ABlocked)
{
    component(context)->recordComboKey(*static_cast<const TKBDLLHOOKSTRUCT *>(event), *ABlocked);
}

void TuiHook::RecordMacroKeyExProc(void *context, std::int32_t, std::uintptr_t, void *event,
                                   bool *ABlocked)
{
    component(context)->recordMacroKeyEx(*static_cast<const TKBDLLHOOKSTRUCT *>(event), *ABlocked);
}

void TuiHook::RecordMacroKeyProc(void *context, std::int32_t, std::uintptr_t, void *event,
                                 bool *ABlocked)
{
    component(context)->recordMacroKey(*static_cast<const TKBDLLHOOKSTRUCT *>(event), *ABlocked);
}

void TuiHook::RecordMouseMacroProc(void *context, std::int32_t, std::uintptr_t message, void *event,
                                   bool *)
{
    component(context)->recordMouseMacro(message, *static_cast<const MSLLHOOKSTRUCT *>(event));
}

void TuiHook::KeyboardHookProc(void *context, std::int32_t code, std::uintptr_t, void *event,
                               bool *ABlocked)
{
    component(context)->hookKeyboard(code, *static_cast<const TKBDLLHOOKSTRUCT *>(event),
                                     *ABlocked);
}

void TuiHook::MouseHookProc(void *context, std::int32_t, std::uintptr_t message, void *event,
                            bool *ABlocked)
{
    component(context)->hookMouse(message, *static_cast<const MSLLHOOKSTRUCT *>(event), *ABlocked);
}

// Jobs

void TuiHook::recordSingleKey(const TKBDLLHOOKSTRUCT &event, bool &blocked)
{
    if (!hasHandler(&TuiHook::OnRecordKeyboardSingleKey))
        return;
    const int state = isKeyUp(event) ? 0 : 1;
    const int extended = extendedFlag(event);
    emit OnRecordKeyboardSingleKey(event.vkCode, event.scanCode, state, extended,
                                   keyDescription(event.vkCode, extended), blocked);
}

bool TuiHook::keyDown(std::uint32_t vkCode) const
{
    return m_keyState ? m_keyState(vkCode) : HookLibrary::keyState(vkCode);
}

void TuiHook::recordComboKey(const TKBDLLHOOKSTRUCT &event, bool &blocked)
{
    // Modifiers pass through to the system and are read from its key state.
    if (!hasHandler(&TuiHook::OnRecordKeyboardComboKey) || isKeyUp(event) ||
        isModifierKey(event.vkCode))
        return;

    TCOMBOKEY &combo = FComboKeyInfo;
    FComboKeyString.clear();
    combo.nModifier = 0;
    if (combo.nKeyValue1 != 0 && combo.nKeyValue2 != 0)
        combo = TCOMBOKEY{};

    // Text order Ctrl, Alt, Win, Shift whatever the bit values.
    if (keyDown(VK_LCONTROL) || keyDown(VK_RCONTROL)) {
        combo.nModifier |= 2;
        FComboKeyString += QLatin1String("Ctrl+");
    }
    if (keyDown(VK_LMENU) || keyDown(VK_RMENU)) {
        combo.nModifier |= 1;
        FComboKeyString += QLatin1String("Alt+");
    }
    if (keyDown(VK_LWIN) || keyDown(VK_RWIN)) {
        combo.nModifier |= 8;
        FComboKeyString += QLatin1String("Win+");
    }
    if (keyDown(VK_LSHIFT) || keyDown(VK_RSHIFT)) {
        combo.nModifier |= 4;
        FComboKeyString += QLatin1String("Shift+");
    }

    const auto key = static_cast<std::uint16_t>(event.vkCode);
    const auto extended = static_cast<std::uint16_t>(extendedFlag(event));
    if (timeDistance(event.time, FLastTimeKeyboardCombo) > ComboWindow) {
        combo.nKeyValue1 = key;
        combo.nKeyValue1Extended = extended;
        combo.nKeyValue2 = 0;
        combo.nKeyValue2Extended = 0;
    } else if (combo.nKeyValue1 == 0 || (combo.nKeyValue2 == 0 && key == combo.nKeyValue1)) {
        combo.nKeyValue1 = key;
        combo.nKeyValue1Extended = extended;
    } else if (combo.nKeyValue2 == 0) {
        combo.nKeyValue2 = key;
        combo.nKeyValue2Extended = extended;
    }
    FLastTimeKeyboardCombo = event.time;

    if (combo.nKeyValue1 != 0) {
        QString keyText = keyDescription(combo.nKeyValue1, combo.nKeyValue1Extended);
        if (combo.nKeyValue2 != 0)
            keyText +=
                QLatin1Char('+') + keyDescription(combo.nKeyValue2, combo.nKeyValue2Extended);
        if (!keyText.isEmpty()) {
            FComboKeyString += keyText;
            emit OnRecordKeyboardComboKey(combo.nKeyValue1, combo.nKeyValue1Extended,
                                          combo.nKeyValue2, combo.nKeyValue2Extended,
                                          combo.nModifier, FComboKeyString);
        }
    }
    blocked = true;
}

void TuiHook::appendMacroKey(std::uint16_t type, std::uint16_t state, std::uint16_t value,
                             std::uint16_t extended)
{
    auto entry = std::make_unique<TMacroKeyObject>();
    entry->FMacroKey.nKeyType = type;
    entry->FMacroKey.nKeyState = state;
    entry->FMacroKey.nKeyValue = value;
    entry->FMacroKey.nKeyValueExtended = extended;
    FMacroKeyList.append(QString::number(FMacroKeyList.count()), std::move(entry));
}

void TuiHook::recordMacroKeyEx(const TKBDLLHOOKSTRUCT &event, bool &blocked)
{
    // Past the limit keys are neither recorded nor swallowed: they reach the
    // focused application again.
    if (!hasHandler(&TuiHook::OnRecordKeyboardMacroKeyEx) ||
        FMacroKeyList.count() > MaxMacroEntries || event.vkCode >= FAllKeyState.size())
        return;

    const bool down = !isKeyUp(event);
    const int extended = extendedFlag(event);
    bool delayDue = false;
    if (FLastMacroKey.vkCode == 0) {
        FLastMacroKey = event;
        FTotalMacroTime = 0;
    } else if (event.vkCode == FLastMacroKey.vkCode && extended == extendedFlag(FLastMacroKey) &&
               down && !isKeyUp(FLastMacroKey)) {
        // Auto-repeat of a held key: the time keeps counting from its first
        // key-down.
        FTotalMacroTime = event.time - FLastMacroKey.time;
    } else {
        FTotalMacroTime = event.time - FLastMacroKey.time;
        FLastMacroKey = event;
        if (!down)
            FAllKeyState[event.vkCode] = 0;
        delayDue = true;
    }

    if (delayDue && FTotalMacroTime > 0) {
        FTotalMacroTime = std::min(FTotalMacroTime, MaxDelay);
        appendMacroKey(0, 0, static_cast<std::uint16_t>(FTotalMacroTime), 0);
    }

    if (FAllKeyState[event.vkCode] == 0) {
        if (down)
            FAllKeyState[event.vkCode] = 1;
        const auto state = static_cast<std::uint16_t>(down ? 1 : 0);
        appendMacroKey(1, state, static_cast<std::uint16_t>(event.vkCode),
                       static_cast<std::uint16_t>(extended));
        emit OnRecordKeyboardMacroKeyEx(1, event.vkCode, state, extended, event.time,
                                        FTotalMacroTime, keyDescription(event.vkCode, extended),
                                        stateText(down), FMacroKeyList);
    }
    blocked = true;
}

void TuiHook::recordMacroKey(const TKBDLLHOOKSTRUCT &event, bool &blocked)
{
    if (!hasHandler(&TuiHook::OnRecordKeyboardMacroKey))
        return;

    if (FLastTimeKeyboardMacro == 0) {
        FLastTimeKeyboardMacro = event.time;
    } else {
        const std::uint32_t dt = event.time - FLastTimeKeyboardMacro;
        if (dt > 10 && dt < 2000) {
            appendMacroKey(0, 0, static_cast<std::uint16_t>(dt), 0);
            emit OnRecordKeyboardMacroKey(0, dt, 0, 0, event.time, QString::number(dt),
                                          QStringLiteral("ms"), FMacroKeyList);
        }
        FLastTimeKeyboardMacro = event.time;
    }

    // An event without a key has nothing to record.
    if (event.vkCode != 0) {
        const bool down = !isKeyUp(event);
        const int extended = extendedFlag(event);
        const int state = down ? 1 : 0;
        appendMacroKey(1, static_cast<std::uint16_t>(state),
                       static_cast<std::uint16_t>(event.vkCode),
                       static_cast<std::uint16_t>(extended));
        emit OnRecordKeyboardMacroKey(1, event.vkCode, state, extended, event.time,
                                      keyDescription(event.vkCode, extended), stateText(down),
                                      FMacroKeyList);
    }
    blocked = true;
}

void TuiHook::recordMouseMacro(std::uintptr_t message, const MSLLHOOKSTRUCT &event)
{
    // Never blocks: the user's clicks must still work while recording.
    if (!hasHandler(&TuiHook::OnRecordMouseMacroKey) || (event.flags & LLMHF_INJECTED))
        return;

    const int state = isButtonUp(message) ? 0 : 1;
    const TMouseButtons button = mouseButton(message, event.mouseData, true);
    const std::int16_t x = low16(event.pt.x);
    const std::int16_t y = low16(event.pt.y);

    std::uint16_t timeValue = 0;
    if (FLastTimeMouseMacro == 0) {
        FLastTimeMouseMacro = event.time;
    } else if (FLastTimeMouseMacro > event.time) {
        // The clock went back (wrap): drop the event and restart the timing.
        FLastTimeMouseMacro = event.time;
        return;
    } else {
        const std::uint32_t dt = event.time - FLastTimeMouseMacro;
        FLastTimeMouseMacro = event.time;
        timeValue = static_cast<std::uint16_t>(std::min(dt, MaxDelay));
        auto entry = std::make_unique<TMOUSEMacroKeyObject>();
        entry->FMOUSEMacroKey.nKeyType = 0;
        entry->FMOUSEMacroKey.nKeyState = 0;
        entry->FMOUSEMacroKey.MouseButton = TMouseButtons::BUTTON_NONE;
        entry->FMOUSEMacroKey.X = x;
        entry->FMOUSEMacroKey.Y = y;
        entry->FMOUSEMacroKey.TimeValue = timeValue;
        FMouseMacroKeyList.append(QString::number(FMouseMacroKeyList.count()), std::move(entry));
        emit OnRecordMouseMacroKey(0, TMouseButtons::BUTTON_NONE, 0, x, y, event.time,
                                   QString::number(dt), QStringLiteral("ms"), FMouseMacroKeyList);
    }

    if (button == TMouseButtons::BUTTON_NONE)
        return;
    auto entry = std::make_unique<TMOUSEMacroKeyObject>();
    entry->FMOUSEMacroKey.nKeyType = 1;
    entry->FMOUSEMacroKey.nKeyState = static_cast<std::uint16_t>(state);
    entry->FMOUSEMacroKey.MouseButton = button;
    entry->FMOUSEMacroKey.X = x;
    entry->FMOUSEMacroKey.Y = y;
    entry->FMOUSEMacroKey.TimeValue = timeValue;
    FMouseMacroKeyList.append(QString::number(FMouseMacroKeyList.count()), std::move(entry));
    emit OnRecordMouseMacroKey(1, button, state, x, y, event.time, GetMouseButtonString(button),
                               stateText(state == 1), FMouseMacroKeyList);
}

void TuiHook::hookKeyboard(std::int32_t code, const TKBDLLHOOKSTRUCT &event, bool &blocked)
{
    if (code != static_cast<std::int32_t>(HC_ACTION))
        return;
    const int state = isKeyUp(event) ? 0 : 1;
    const int extended = extendedFlag(event);
    if (hasHandler(&TuiHook::OnHookKeyboardAllKey))
        emit OnHookKeyboardAllKey(event.vkCode, state, extended, blocked, event.scanCode);
    if (!hasHandler(&TuiHook::OnHookKeyboardKey))
        return;
    for (int i = 0; i < FKeyboardHookObjectList.count(); ++i) {
        const TKeyBoardHookDetail &rule = FKeyboardHookObjectList.object(i)->FKeyBoardHookDetail;
        if (rule.KeyboardVKKey == -1)
            return;
        const bool sameExtended = rule.KeyExtended == extended;
        const bool byVk = rule.KeyboardVKKey != 0 &&
                          static_cast<std::int64_t>(rule.KeyboardVKKey) == event.vkCode;
        const bool byScan = rule.KeyboardSCANKey != 0 &&
                            static_cast<std::int64_t>(rule.KeyboardSCANKey) == event.scanCode;
        if ((byVk || byScan) && sameExtended) {
            if (rule.block == 1)
                blocked = true;
            emit OnHookKeyboardKey(event.vkCode, state, extended, blocked, event.scanCode);
            return;
        }
    }
}

void TuiHook::hookMouse(std::uintptr_t message, const MSLLHOOKSTRUCT &event, bool &blocked)
{
    const bool isInjected = (event.flags & LLMHF_INJECTED) != 0;
    if (message == WM_MOUSEMOVE) {
        if (hasHandler(&TuiHook::OnHookMouseMove) && !isInjected) {
            emit OnHookMouseMove(event.pt.x, event.pt.y, event.time);
            blocked = false;
        }
        return;
    }
    if (isInjected)
        return;

    const int state = isButtonUp(message) ? 0 : 1;
    const TMouseButtons button = mouseButton(message, event.mouseData, false);
    std::int16_t exValue = 0;
    if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_MOUSEWHEEL)
        exValue = highWordSigned(event.mouseData);

    if (hasHandler(&TuiHook::OnHookMouseAllButton))
        emit OnHookMouseAllButton(button, state, exValue, blocked);
    if (!hasHandler(&TuiHook::OnHookMouseButton) || message < WM_MOUSEMOVE ||
        message > WM_MOUSEMOVE + 15)
        return;
    const auto member = static_cast<TMouseButtonStates>(message - WM_MOUSEMOVE);
    for (int i = 0; i < FMouseHookObjectList.count(); ++i) {
        const TMouseHookDetail &rule = FMouseHookObjectList.object(i)->FMouseHookDetail;
        if (!rule.MouseStateSet.contains(member) ||
            static_cast<int>(rule.MouseButton) < static_cast<int>(button))
            continue;
        // A rule that maps the button to itself changes nothing.
        if (rule.ModifiedFunction != button)
            emit OnHookMouseButton(button, state, blocked);
        return;
    }
}
