// The global keyboard and mouse hook component. It receives every key and
// mouse event of the desktop from the hook library (uiHook) and turns them
// into the notifications of one job at a time: single key capture, key
// combination capture, keyboard macro recording (two modes), mouse macro
// recording, or watching keys and buttons with blocking rules.
//
// The library calls back on the thread that started a job; the callbacks
// read and change the component there and emit the events synchronously.
// Events that carry a `bool &ABlocked` must be connected directly
// (Qt::DirectConnection, or the default within one thread).
#pragma once

#include "platform/hooklib/hooklibrary.h"
#include "platform/hooklib/uihookabi.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using TKBDLLHOOKSTRUCT = KBDLLHOOKSTRUCT;

// The key combination being captured. Key values are virtual-key codes,
// extended values 0 or 1, nModifier the set 1 Alt, 2 Ctrl, 4 Shift, 8 Win.
struct TCOMBOKEY {
    std::uint16_t nKeyValue1 = 0;
    std::uint16_t nKeyValue1Extended = 0;
    std::uint16_t nKeyValue2 = 0;
    std::uint16_t nKeyValue2Extended = 0;
    std::uint16_t nModifier = 0;
};

// One recorded keyboard entry: a key (nKeyType 1; nKeyState 1 down, 0 up)
// or a delay (nKeyType 0; nKeyValue = milliseconds).
struct TMACROKEYHOOK {
    std::uint16_t nKeyType = 0;
    std::uint16_t nKeyState = 0;
    std::uint16_t nKeyValue = 0;
    std::uint16_t nKeyValueExtended = 0;
    double Time = 0;             // 0 in stored entries
    QString MacroKeyString;      // empty in stored entries
    QString MacroKeyStateString; // empty in stored entries
};

struct TMacroKeyObject {
    TMACROKEYHOOK FMacroKey;
};

enum class TMouseButtons : int {
    BUTTON_NONE,
    LCLICK,
    RCLICK,
    MCLICK,
    XCLICK4,
    XCLICK5,
    WHEELUP,
    WHEELDOWN,
    BUTTONX1,
    BUTTONX2,
    BUTTONX3,
};

// Member n stands for the Windows mouse message 0x200 + n.
enum class TMouseButtonStates : int {
    MOUSEMOVE,
    LBUTTONDOWN,
    LBUTTONUP,
    LBUTTONDBLCLK,
    RBUTTONDOWN,
    RBUTTONUP,
    RBUTTONDBLCLK,
    MBUTTONDOWN,
    MBUTTONUP,
    MBUTTONDBLCLK,
    MOUSEWHEEL,
    XBUTTONDOWN,
    XBUTTONUP,
    XBUTTONDBLCLK,
    MOUSEHWHEEL,
    OTHERFUNCTION,
};

// A 16-bit set of TMouseButtonStates.
struct TMouseButtonStateSet {
    std::uint16_t bits = 0;

    TMouseButtonStateSet() = default;
    TMouseButtonStateSet(std::initializer_list<TMouseButtonStates> members)
    {
        for (TMouseButtonStates m : members)
            include(m);
    }
    void include(TMouseButtonStates m)
    {
        bits = static_cast<std::uint16_t>(bits | (1u << static_cast<unsigned>(m)));
    }
    bool contains(TMouseButtonStates m) const { return (bits >> static_cast<unsigned>(m)) & 1u; }
};

enum class TMouseStatesToHook : int { HOOK_DOWN, HOOK_UP };

// One recorded mouse entry: a button or wheel step (nKeyType 1) or a delay
// (nKeyType 0). X and Y are the low 16 bits of the screen position;
// TimeValue the milliseconds since the previous event.
struct TMOUSEMACROKEY {
    std::uint16_t nKeyType = 0;
    std::uint16_t nKeyState = 0;
    TMouseButtons MouseButton = TMouseButtons::BUTTON_NONE;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t TimeValue = 0;
    double Time = 0;
    QString MacroKeyString;
    QString MacroKeyStateString;
};

struct TMOUSEMacroKeyObject {
    TMOUSEMACROKEY FMOUSEMacroKey;
};

// A keyboard watching rule: match by virtual-key code (if not 0) or scan
// code (if not 0) with the given extended flag; block = 1 swallows the key.
// KeyboardVKKey = -1 ends the rules.
struct TKeyBoardHookDetail {
    std::int32_t KeyboardVKKey = 0;
    std::int32_t KeyboardSCANKey = 0;
    std::int32_t KeyExtended = 0;
    std::int32_t block = 0;
};

struct TKeyBoardHookDetailObject {
    TKeyBoardHookDetail FKeyBoardHookDetail;
};

struct TMouseHookDetail {
    TMouseButtons MouseButton = TMouseButtons::BUTTON_NONE;
    TMouseButtonStateSet MouseStateSet;
    TMouseButtons ModifiedFunction = TMouseButtons::BUTTON_NONE;
    TMouseStatesToHook MouseStateToHook = TMouseStatesToHook::HOOK_DOWN;
};

struct TMouseHookDetailObject {
    TMouseHookDetail FMouseHookDetail;
};

struct TMouseButtonString {
    TMouseButtons MouseButton;
    const char *ButtonDescription; // source text; translated where shown
};

extern const std::array<TMouseButtonString, 7> MouseButtonStrings;
// The button's text from MouseButtonStrings; empty for a button without a row.
QString GetMouseButtonString(TMouseButtons button);

// A list of strings, each with an owned object (the component's lists).
template <typename T> class TuiHookList
{
public:
    TuiHookList() = default;
    TuiHookList(const TuiHookList &) = delete;
    TuiHookList &operator=(const TuiHookList &) = delete;

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const QString &string(int index) const
    {
        return m_items.at(static_cast<std::size_t>(index)).first;
    }
    T *object(int index) const { return m_items.at(static_cast<std::size_t>(index)).second.get(); }
    void append(const QString &string, std::unique_ptr<T> object)
    {
        m_items.emplace_back(string, std::move(object));
    }
    // Releases every object.
    void clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<T>>> m_items;
};

using TMacroKeyList = TuiHookList<TMacroKeyObject>;
using TMouseMacroKeyList = TuiHookList<TMOUSEMacroKeyObject>;
using TKeyboardHookObjectList = TuiHookList<TKeyBoardHookDetailObject>;
using TMouseHookObjectList = TuiHookList<TMouseHookDetailObject>;

class HookLibraryHandle;

// What the hook component needs from the program: a message box for the
// one message it shows (text and caption, already translated).
class HookHost
{
public:
    virtual ~HookHost() = default;
    virtual void showHookMessage(const QString &text, const QString &caption) = 0;
};

class TuiHook : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DLLLoaded READ DLLLoaded)

public:
    // The library's name as the programs know it.
    static constexpr const char *LibraryName = HookLibrary::LibraryName;

    // Works through library, the program's share of the hook library (see
    // HookLibraryHandle). Without a loaded library the component works
    // without hooks and DLLLoaded is false; a missing library is shown
    // through host (or logged when there is none).
    explicit TuiHook(std::shared_ptr<HookLibraryHandle> library, HookHost *host = nullptr,
                     QObject *owner = nullptr);
    // Withdraws a job of this component still registered with the library
    // and drops this component's share of the library.
    ~TuiHook() override;

    bool DLLLoaded() const { return FDLLLoaded; }
    // What a missing library is said with (translated): the file looked for
    // and the folders it was looked for in.
    static QString missingLibraryText(const HookLibraryHandle *library);

    void RecordKeyboardSingleKey();
    void StopRecordKeyboardSingleKey();
    void RecordKeyboardComboKey();
    void StopRecordKeyboardComboKey();
    void RecordKeyboardMacroKeyEx();
    void StopRecordKeyboardMacroKeyEx();
    void RecordKeyboardMacroKey();
    void StopRecordKeyboardMacroKey();
    void RecordMouseMacro();
    void StopRecordMouseMacro();
    void StartHookKeyboard();
    void StopHookKeyboard();
    void StartHookMouse();
    void StopHookMouse();
    // The list takes ownership.
    void AddKeyboardHookObject(std::unique_ptr<TKeyBoardHookDetailObject> AObject);
    void RemoveAllKeyboardHookObject();
    void AddMouseHookObject(std::unique_ptr<TMouseHookDetailObject> AObject);
    void RemoveAllMouseHookObject();

    // Where the combination capture reads whether a modifier key is down:
    // the desktop's key state through the hook library unless set. A window
    // that feeds the callbacks its own key events sets its own.
    void setKeyStateSource(std::function<bool(std::uint32_t vkCode)> source)
    {
        m_keyState = std::move(source);
    }
    // Whether the key is down as that source sees it.
    bool keyDown(std::uint32_t vkCode) const;

    const TCOMBOKEY &ComboKeyInfo() const { return FComboKeyInfo; }
    const QString &ComboKeyString() const { return FComboKeyString; }
    const TMacroKeyList &MacroKeyList() const { return FMacroKeyList; }
    const TMouseMacroKeyList &MouseMacroKeyList() const { return FMouseMacroKeyList; }
    const TKeyboardHookObjectList &KeyboardHookObjectList() const
    {
        return FKeyboardHookObjectList;
    }
    const TMouseHookObjectList &MouseHookObjectList() const { return FMouseHookObjectList; }

    // The callbacks handed to the library, one per job; context is the
    // component.
    static void RecordSingleKeyProc(void *context, std::int32_t code, std::uintptr_t message,
                                    void *event, bool *ABlocked);
    static void RecordComboKeyProc(void *context, std::int32_t code, std::uintptr_t message,
                                   void *event, bool *ABlocked);
    static void RecordMacroKeyExProc(void *context, std::int32_t code, std::uintptr_t message,
                                     void *event, bool *ABlocked);
    static void RecordMacroKeyProc(void *context, std::int32_t code, std::uintptr_t message,
                                   void *event, bool *ABlocked);
    static void RecordMouseMacroProc(void *context, std::int32_t code, std::uintptr_t message,
                                     void *event, bool *ABlocked);
    static void KeyboardHookProc(void *context, std::int32_t code, std::uintptr_t message,
                                 void *event, bool *ABlocked);
    static void MouseHookProc(void *context, std::int32_t code, std::uintptr_t message, void *event,
                              bool *ABlocked);

signals:
    void OnRecordKeyboardSingleKey(quint32 Key, quint32 ScanKey, int AState, int AKeyExtended,
                                   const QString &SingleKeyString, bool &ABlocked);
    void OnRecordKeyboardComboKey(quint16 Key1, quint16 Key1Extended, quint16 Key2,
                                  quint16 Key2Extended, quint16 Modifier,
                                  const QString &ComboKeyString);
    void OnRecordKeyboardMacroKey(int MacroType, quint32 Key1, int AState, int Extended,
                                  double Time, const QString &MacroKeyString,
                                  const QString &MacroKeyStateString, const TMacroKeyList &KeyList);
    void OnRecordKeyboardMacroKeyEx(int MacroType, quint32 Key1, int AState, int Extended,
                                    double Time, quint32 TotalTime, const QString &MacroKeyString,
                                    const QString &MacroKeyStateString,
                                    const TMacroKeyList &KeyList);
    void OnStopRecordKeyboardMacroKey(const TMacroKeyList &KeyoboardRecordList);
    void OnRecordMouseMacroKey(int MacroType, TMouseButtons AButton, int AState, qint16 X, qint16 Y,
                               double Time, const QString &MacroKeyString,
                               const QString &MacroKeyStateString,
                               const TMouseMacroKeyList &MouseRecordList);
    void OnStopRecordMouseMacroKey(const TMouseMacroKeyList &MouseRecordList);
    void OnHookKeyboardAllKey(quint32 Key, int AState, int AKeyExtended, bool &ABlocked,
                              quint32 AScanKey);
    void OnHookKeyboardKey(quint32 Key, int AState, int AKeyExtended, bool &ABlocked,
                           quint32 AScanKey);
    void OnHookMouseAllButton(TMouseButtons AuiButton, int AState, qint16 AExValue, bool &ABlocked);
    void OnHookMouseButton(TMouseButtons AuiButton, int AState, bool &ABlocked);
    void OnHookMouseMove(int X, int Y, double Time);

private:
    template <typename Signal> bool hasHandler(Signal signal) const;
    void enableKeyboard(HookCallback proc);
    void disableKeyboard();
    void enableMouse(HookCallback proc);
    void disableMouse();

    void recordSingleKey(const TKBDLLHOOKSTRUCT &event, bool &blocked);
    void recordComboKey(const TKBDLLHOOKSTRUCT &event, bool &blocked);
    void recordMacroKeyEx(const TKBDLLHOOKSTRUCT &event, bool &blocked);
    void recordMacroKey(const TKBDLLHOOKSTRUCT &event, bool &blocked);
    void recordMouseMacro(std::uintptr_t message, const MSLLHOOKSTRUCT &event);
    void hookKeyboard(std::int32_t code, const TKBDLLHOOKSTRUCT &event, bool &blocked);
    void hookMouse(std::uintptr_t message, const MSLLHOOKSTRUCT &event, bool &blocked);

    void appendMacroKey(std::uint16_t type, std::uint16_t state, std::uint16_t value,
                        std::uint16_t extended);

    std::shared_ptr<HookLibraryHandle> m_library;
    std::function<bool(std::uint32_t)> m_keyState;
    bool FDLLLoaded = false;
    TCOMBOKEY FComboKeyInfo;
    QString FComboKeyString;
    TMacroKeyList FMacroKeyList;
    TMouseMacroKeyList FMouseMacroKeyList;
    TKeyboardHookObjectList FKeyboardHookObjectList;
    TMouseHookObjectList FMouseHookObjectList;
    std::uint32_t FLastTimeKeyboardMacro = 0;
    std::uint32_t FLastTimeKeyboardCombo = 0;
    std::uint32_t FLastTimeMouseMacro = 0;
    std::uint32_t FTotalMacroTime = 0;
    TKBDLLHOOKSTRUCT FLastMacroKey{};
    std::array<std::uint8_t, 256> FAllKeyState{};
};
