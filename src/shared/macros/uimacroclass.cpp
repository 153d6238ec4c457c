#include "shared/macros/uimacroclass.h"

#include <algorithm>
#include <bitset>
#include <utility>

namespace
{

// Counts stored in records come from outside (registry, files): never trust
// them beyond the record's own array.
int clampedActionCount(const TMACROKEYINFO &info)
{
    return std::clamp<Integer>(info.MacroListCount, 0, MaxMacroActions);
}

Cardinal valueOf(const TMACROKEY &action)
{
    return Cardinal{action.VALUE1} + 256u * Cardinal{action.VALUE2};
}

} // namespace

// --- TuiActionsClass ------------------------------------------------------------

TuiActionsClass::TuiActionsClass() : m_orgMacroKeyInfo(zeroedRecord<TMACROKEYINFO>()) {}

TuiActionsClass::TuiActionsClass(const TMACROKEYINFO &AMacroKeyInfo, TuiMacroClass *AMacroClass,
                                 int AMacroIndex)
    : TuiActionsClass()
{
    loadActions(AMacroKeyInfo);
    m_orgMacroKeyInfo = AMacroKeyInfo;
    m_macroClass = AMacroClass;
    m_macroIndex = AMacroIndex;
}

std::unique_ptr<TuiActionsClass> TuiActionsClass::Create()
{
    return std::make_unique<TuiActionsClass>();
}

std::unique_ptr<TuiActionsClass> TuiActionsClass::CtrlCreate(const TMACROKEYINFO &AMacroKeyInfo,
                                                             TuiMacroClass *AMacroClass,
                                                             int AMacroIndex)
{
    return std::make_unique<TuiActionsClass>(AMacroKeyInfo, AMacroClass, AMacroIndex);
}

void TuiActionsClass::loadActions(const TMACROKEYINFO &info)
{
    const int count = clampedActionCount(info);
    m_actions.assign(info.MacroList, info.MacroList + count);
    m_actionsIndex = m_actions.empty() ? -1 : 0;
}

TMACROKEYINFO TuiActionsClass::GetMacroKeyInfo() const
{
    TMACROKEYINFO info = m_orgMacroKeyInfo;
    info.MacroListCount = MacroListCount();
    // Slots beyond the count keep whatever they held.
    std::copy(m_actions.begin(), m_actions.end(), info.MacroList);
    return info;
}

void TuiActionsClass::SetMacroKeyInfo(const TMACROKEYINFO &AMacroKeyInfo)
{
    loadActions(AMacroKeyInfo);
    m_orgMacroKeyInfo = AMacroKeyInfo;
    SaveBack();
}

void TuiActionsClass::SaveBack()
{
    // A detached editor (its macro was deleted, or it never had a list) keeps
    // its changes to itself rather than writing over another macro.
    if (m_macroClass == nullptr || !m_macroClass->isValidIndex(m_macroIndex))
        return;
    TMACROKEYINFO &stored = m_macroClass->m_macros[m_macroClass->at(m_macroIndex)];
    stored = GetMacroKeyInfo();
    m_orgMacroKeyInfo = stored;
}

void TuiActionsClass::SetActionIndex(int AValue)
{
    if (isValidIndex(AValue))
        m_actionsIndex = AValue;
}

void TuiActionsClass::InsertAction(const TMACROKEY &AAction, int AIndex)
{
    if (IsFull() || !isValidIndex(AIndex))
        return;
    m_actions.insert(m_actions.begin() + AIndex, AAction);
    // The current action moved one down; keep it current.
    if (AIndex == m_actionsIndex)
        m_actionsIndex = AIndex + 1;
    SaveBack();
}

void TuiActionsClass::InsertActionAfter(const TMACROKEY &AAction, int AIndex)
{
    if (IsFull())
        return;
    if (isValidIndex(AIndex))
        m_actions.insert(m_actions.begin() + AIndex + 1, AAction);
    else if (AIndex == MacroListCount())
        m_actions.push_back(AAction);
    else
        return;
    SaveBack();
}

void TuiActionsClass::DeleteAction(int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    m_actions.erase(m_actions.begin() + AIndex);
    if (m_actionsIndex >= MacroListCount())
        m_actionsIndex = MacroListCount() - 1;
    SaveBack();
}

void TuiActionsClass::MoveUpAction(int AIndex)
{
    if (!isValidIndex(AIndex) || AIndex == 0)
        return;
    std::swap(m_actions[static_cast<std::size_t>(AIndex)],
              m_actions[static_cast<std::size_t>(AIndex - 1)]);
    if (m_actionsIndex == AIndex)
        m_actionsIndex = AIndex - 1;
    else if (m_actionsIndex == AIndex - 1)
        m_actionsIndex = AIndex;
    SaveBack();
}

void TuiActionsClass::MoveDownAction(int AIndex)
{
    if (!isValidIndex(AIndex) || AIndex == MacroListCount() - 1)
        return;
    std::swap(m_actions[static_cast<std::size_t>(AIndex)],
              m_actions[static_cast<std::size_t>(AIndex + 1)]);
    if (m_actionsIndex == AIndex)
        m_actionsIndex = AIndex + 1;
    else if (m_actionsIndex == AIndex + 1)
        m_actionsIndex = AIndex;
    SaveBack();
}

void TuiActionsClass::CopyAction(int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    m_savedActions.assign(1, m_actions[static_cast<std::size_t>(AIndex)]);
    m_cutOperationFlag = false;
    SaveBack();
}

void TuiActionsClass::CutAction(int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    m_savedActions.assign(1, m_actions[static_cast<std::size_t>(AIndex)]);
    DeleteAction(AIndex);
    m_cutOperationFlag = true;
}

void TuiActionsClass::PasteAction(int AIndex)
{
    if (m_savedActions.empty())
        return;
    InsertAction(m_savedActions.front(), AIndex);
    // A cut action is pasted once, even when this insert did nothing.
    if (m_cutOperationFlag) {
        m_savedActions.clear();
        m_cutOperationFlag = false;
    }
}

Cardinal TuiActionsClass::GetDelayValue(int AIndex) const
{
    if (!isValidIndex(AIndex))
        return 0;
    return valueOf(m_actions[static_cast<std::size_t>(AIndex)]);
}

void TuiActionsClass::SetDelayValue(int AIndex, Cardinal ADelay)
{
    if (!isValidIndex(AIndex))
        return;
    TMACROKEY &action = m_actions[static_cast<std::size_t>(AIndex)];
    action.VALUE1 = static_cast<Byte>(ADelay % 256);
    action.VALUE2 = static_cast<Byte>((ADelay / 256) % 256);
    SaveBack();
}

Cardinal TuiActionsClass::GetTotalDelay() const
{
    Cardinal total = 0;
    for (const TMACROKEY &action : m_actions) {
        if (action.nKeyType == MacroKeyDelay)
            total += valueOf(action);
    }
    return total;
}

int TuiActionsClass::CheckErrors()
{
    // One "down" flag per 16-bit value, shared by buttons, keys and media
    // keys; only keyboard keys count when left down at the end.
    std::bitset<65536> down;
    std::bitset<65536> keyboardKeys;
    int errors = 0;
    for (const TMACROKEY &action : m_actions) {
        if (action.nKeyType != MacroKeyMouseButton && action.nKeyType != MacroKeyKeyboard &&
            action.nKeyType != MacroKeyMedia)
            continue;
        const std::size_t v = valueOf(action);
        if (action.nKeyState == 1) {
            if (down[v])
                ++errors;
            else
                down[v] = true;
        } else {
            if (!down[v])
                ++errors;
            else
                down[v] = false;
        }
        if (action.nKeyType == MacroKeyKeyboard)
            keyboardKeys[v] = true;
    }
    errors += static_cast<int>((down & keyboardKeys).count());

    // The result goes into the list only; the editor's header copy keeps its
    // old flags.
    if (m_macroClass != nullptr && m_macroClass->isValidIndex(m_macroIndex)) {
        TMACROKEYINFO &stored = m_macroClass->m_macros[m_macroClass->at(m_macroIndex)];
        stored.HaveErrors = errors > 0 ? 1 : 0;
        stored.ErrorCount = errors > 0 ? errors : 0;
    }
    return errors;
}

// --- TuiMacroClass ----------------------------------------------------------------

TuiMacroClass::TuiMacroClass() = default;

TuiMacroClass::TuiMacroClass(const TMACROKEYINFOLIST &AMacroKeyInfoList)
{
    SetMacroKeyInfoList(AMacroKeyInfoList);
}

TuiMacroClass::~TuiMacroClass() = default;

std::unique_ptr<TuiMacroClass> TuiMacroClass::Create()
{
    return std::make_unique<TuiMacroClass>();
}

std::unique_ptr<TuiMacroClass> TuiMacroClass::CtlCreate(const TMACROKEYINFOLIST &AMacroKeyInfoList)
{
    return std::make_unique<TuiMacroClass>(AMacroKeyInfoList);
}

void TuiMacroClass::SetMacroKeyInfoList(const TMACROKEYINFOLIST &AMacroKeyInfoList)
{
    const int count = std::min<int>(AMacroKeyInfoList.nMacroInfoCount, MacroListSlots);
    m_macros.insert(m_macros.end(), AMacroKeyInfoList.MacroInfos,
                    AMacroKeyInfoList.MacroInfos + count);
    if (!m_macros.empty())
        m_macroListIndex = 0;
}

void TuiMacroClass::GetMacroKeyInfoList(TMACROKEYINFOLIST &AMacroKeyInfoList) const
{
    // The record has 21 slots; a longer list cannot be stored whole.
    const std::size_t count = std::min<std::size_t>(m_macros.size(), MacroListSlots);
    AMacroKeyInfoList.nMacroInfoCount = static_cast<Word>(count);
    std::copy_n(m_macros.begin(), count, AMacroKeyInfoList.MacroInfos);
}

std::optional<TMACROKEYINFO> TuiMacroClass::GetMacroKeyInfoByIndex(int AIndex) const
{
    if (!isValidIndex(AIndex))
        return std::nullopt;
    return m_macros[at(AIndex)];
}

std::optional<TMACROKEYINFO> TuiMacroClass::GetCurrentMacroKeyItem() const
{
    return GetMacroKeyInfoByIndex(m_macroListIndex);
}

void TuiMacroClass::SetMacroListIndex(int Value)
{
    if (!isValidIndex(Value))
        return;
    m_macroListIndex = Value;
    SetCurrentMacroAction(Value);
}

void TuiMacroClass::SetCurrentMacroAction(int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    // Built from the macro it will write to, so an editor never writes one
    // macro's actions over another's.
    m_currentMacroAction = std::make_unique<TuiActionsClass>(m_macros[at(AIndex)], this, AIndex);
}

void TuiMacroClass::RenumberMacros()
{
    for (std::size_t i = 0; i < m_macros.size(); ++i)
        m_macros[i].nMacroIndex = static_cast<Word>(i);
}

void TuiMacroClass::CreateNewMacro(const QString &AMacroName)
{
    m_macroListIndex = MacroListCount();
    TMACROKEYINFO info = zeroedRecord<TMACROKEYINFO>();
    info.nMacroIndex = static_cast<Word>(m_macros.size());
    info.MacroListCount = 0;
    SetMacroName(info, AMacroName);
    m_macros.push_back(info);
    RenumberMacros();
}

void TuiMacroClass::ReNameMacro(const QString &AMacroName, int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    SetMacroName(m_macros[at(AIndex)], AMacroName);
    // The editor writes its header copy back on every edit; keep the new name
    // there too so the next edit does not undo the rename.
    if (m_currentMacroAction && m_currentMacroAction->m_macroIndex == AIndex)
        SetMacroName(m_currentMacroAction->m_orgMacroKeyInfo, AMacroName);
}

void TuiMacroClass::DeleteMacro(int AIndex)
{
    if (!isValidIndex(AIndex))
        return;
    m_macros.erase(m_macros.begin() + AIndex);
    RenumberMacros();
    if (m_macros.empty())
        m_macroListIndex = -1;
    else if (m_macroListIndex >= MacroListCount())
        m_macroListIndex = MacroListCount() - 1;

    // The editor stays, but it must keep writing to its own macro: it follows
    // the macro's new position, or stops writing when its macro is gone.
    if (m_currentMacroAction) {
        int &edited = m_currentMacroAction->m_macroIndex;
        if (edited == AIndex)
            edited = -1;
        else if (edited > AIndex)
            --edited;
    }
}

void TuiMacroClass::DeleteMacro(const QString &AMacroName)
{
    const int index = IndexOfMacroName(AMacroName);
    if (index >= 0)
        DeleteMacro(index);
}

void TuiMacroClass::MoveUpMacro(int AIndex)
{
    if (!isValidIndex(AIndex) || AIndex == 0)
        return;
    // Swapping a macro with the one above is moving the one above down.
    MoveDownMacro(AIndex - 1);
}

void TuiMacroClass::MoveDownMacro(int AIndex)
{
    if (!isValidIndex(AIndex) || AIndex == MacroListCount() - 1)
        return;
    const int other = AIndex + 1;
    std::swap(m_macros[at(AIndex)], m_macros[at(other)]);
    auto follow = [&](int &index) {
        if (index == AIndex)
            index = other;
        else if (index == other)
            index = AIndex;
    };
    follow(m_macroListIndex);
    if (m_currentMacroAction)
        follow(m_currentMacroAction->m_macroIndex);
    RenumberMacros();
}

bool TuiMacroClass::MacroExists(const QString &AMacroName) const
{
    return IndexOfMacroName(AMacroName) >= 0;
}

int TuiMacroClass::IndexOfMacroName(const QString &AMacroName) const
{
    for (std::size_t i = 0; i < m_macros.size(); ++i) {
        if (MacroName(m_macros[i]) == AMacroName)
            return static_cast<int>(i);
    }
    return -1;
}

void TuiMacroClass::insertActionsInto(const TMACROKEYINFO &source, int index, bool after)
{
    if (!isValidIndex(m_macroListIndex))
        return;
    // The inserts go through the editor of the current macro; make sure there
    // is one and that it edits the current macro.
    if (!m_currentMacroAction || m_currentMacroAction->m_macroIndex != m_macroListIndex)
        SetCurrentMacroAction(m_macroListIndex);
    TuiActionsClass &editor = *m_currentMacroAction;

    // An index outside the action list inserts nothing at all, rather than
    // dropping the first actions and inserting the rest.
    const int count = editor.MacroListCount();
    const bool validStart = after ? (index >= 0 && index <= count) : (index >= 0 && index < count);
    if (validStart) {
        const int n = clampedActionCount(source);
        for (int i = 0; i < n; ++i) {
            if (after)
                editor.InsertActionAfter(source.MacroList[i], index + i);
            else
                editor.InsertAction(source.MacroList[i], index + i);
        }
    }
    SetCurrentMacroAction(m_macroListIndex);
}

void TuiMacroClass::InsertMacro(const TMACROKEYINFO &AMacroKeyInfo, int AIndex)
{
    insertActionsInto(AMacroKeyInfo, AIndex, false);
}

void TuiMacroClass::InsertMacroAfter(const TMACROKEYINFO &AMacroKeyInfo, int AIndex)
{
    insertActionsInto(AMacroKeyInfo, AIndex, true);
}

void TuiMacroClass::SaveBackCurrentMacroKeyInfo(const TMACROKEYINFO &AMacroKeyInfo)
{
    if (!isValidIndex(m_macroListIndex))
        return;
    m_macros[at(m_macroListIndex)] = AMacroKeyInfo;
    SetCurrentMacroAction(m_macroListIndex);
}

void TuiMacroClass::SetMacroLoopValue(int AIndex, Word ALoopValue)
{
    if (!isValidIndex(AIndex))
        return;
    m_macros[at(AIndex)].nLoopCount = ALoopValue;
    SetCurrentMacroAction(AIndex);
}

void TuiMacroClass::CheckAllErrors()
{
    for (int i = 0; i < MacroListCount(); ++i) {
        TuiActionsClass checker(m_macros[at(i)], this, i);
        checker.CheckErrors();
    }
}

QString TuiMacroClass::MacroName(const TMACROKEYINFO &AMacroKeyInfo)
{
    const std::u16string name = readWide(AMacroKeyInfo.szMacroName);
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

void TuiMacroClass::SetMacroName(TMACROKEYINFO &AMacroKeyInfo, const QString &AMacroName)
{
    const QStringView view(AMacroName);
    writeWide(AMacroKeyInfo.szMacroName,
              std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}
