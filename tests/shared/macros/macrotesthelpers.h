// Small builders for macro actions and records used by the macro tests.
#pragma once

#include "shared/macros/uimacroclass.h"

#include <initializer_list>
#include <vector>

namespace macrotest
{

inline TMACROKEY action(Word type, Word state, Byte v1, Byte v2)
{
    TMACROKEY a{};
    a.nKeyType = type;
    a.nKeyState = state;
    a.VALUE1 = v1;
    a.VALUE2 = v2;
    return a;
}

inline TMACROKEY keyDown(Byte vk, Byte extended = 0)
{
    return action(MacroKeyKeyboard, 1, vk, extended);
}
inline TMACROKEY keyUp(Byte vk, Byte extended = 0)
{
    return action(MacroKeyKeyboard, 0, vk, extended);
}
inline TMACROKEY mouseDown(Byte bit, Byte index)
{
    return action(MacroKeyMouseButton, 1, bit, index);
}
inline TMACROKEY mouseUp(Byte bit, Byte index)
{
    return action(MacroKeyMouseButton, 0, bit, index);
}
inline TMACROKEY delay(unsigned ms)
{
    return action(MacroKeyDelay, 0, static_cast<Byte>(ms & 0xFF), static_cast<Byte>(ms >> 8));
}

inline TMACROKEYINFO macroWith(const QString &name, const std::vector<TMACROKEY> &actions)
{
    TMACROKEYINFO info = zeroedRecord<TMACROKEYINFO>();
    TuiMacroClass::SetMacroName(info, name);
    info.Version = MacroRecordVersion;
    info.MacroListCount = static_cast<Integer>(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i)
        info.MacroList[i] = actions[i];
    return info;
}

inline TMACROKEYINFOLIST listOf(const std::vector<TMACROKEYINFO> &macros)
{
    TMACROKEYINFOLIST list = zeroedRecord<TMACROKEYINFOLIST>();
    list.nMacroInfoCount = static_cast<Word>(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        list.MacroInfos[i] = macros[i];
        list.MacroInfos[i].nMacroIndex = static_cast<Word>(i);
    }
    return list;
}

// Distinguishable actions: key down of 'A' + n.
inline TMACROKEY tagged(int n)
{
    return keyDown(static_cast<Byte>('A' + n));
}

// The n value of each tagged action, or -1 for any other action.
inline std::vector<int> tagsOf(const TMACROKEYINFO &info)
{
    std::vector<int> tags;
    for (int i = 0; i < info.MacroListCount; ++i) {
        const TMACROKEY &a = info.MacroList[i];
        tags.push_back(a.nKeyType == MacroKeyKeyboard && a.nKeyState == 1 ? a.VALUE1 - 'A' : -1);
    }
    return tags;
}

inline std::vector<TMACROKEY> taggedActions(std::initializer_list<int> tags)
{
    std::vector<TMACROKEY> actions;
    for (int t : tags)
        actions.push_back(tagged(t));
    return actions;
}

inline std::vector<TMACROKEY> taggedRange(int count)
{
    std::vector<TMACROKEY> actions;
    for (int i = 0; i < count; ++i)
        actions.push_back(tagged(i % 26));
    return actions;
}

inline bool sameBytes(const TMACROKEYINFO &a, const TMACROKEYINFO &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace macrotest
