#include "shared/records/assignment.h"

#include "shared/records/catalogue.h"

#include <algorithm>
#include <cstddef>

namespace
{

// FunctionType written for each catalogue row.
// clang-format off
constexpr ButtonFunctionType RowFunctionType[FunctionCatalogueCount] = {
    // Click, Right Click, Middle Button, Forward, Backward
    FunctionTypeButton, FunctionTypeButton, FunctionTypeButton, FunctionTypeButton,
    FunctionTypeButton,
    FunctionTypeSingleKey, // Single Key
    FunctionTypeCombo,     // Combo Key
    // Basic (8), Advanced (6)
    FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo,
    FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo,
    FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo,
    FunctionTypeCombo, FunctionTypeCombo, FunctionTypeCombo,
    // Media keys (7)
    FunctionTypeHIDCode, FunctionTypeHIDCode, FunctionTypeHIDCode, FunctionTypeHIDCode,
    FunctionTypeHIDCode, FunctionTypeHIDCode, FunctionTypeHIDCode,
    FunctionTypeHost,      // Mute(Microphone)
    FunctionTypeMacro,     // Macro
    FunctionTypeDpi,       // DPI Switch
    FunctionTypeMacro,     // Macro Play
    FunctionTypeHost,      // Macro Record
    FunctionTypeDpi,       // DPI +
    FunctionTypeDpi,       // DPI -
    FunctionTypeButton,    // Profile Switch
    FunctionTypeHIDCode,   // Disable
};
// clang-format on

// Unlike FindCatalogueRow, -1 when no row carries the command.
Integer exactCatalogueRow(Integer menuCommand)
{
    for (const TFunctionCatalogueRow &row : FunctionCatalogue) {
        if (row.MenuCommand == menuCommand)
            return row.Row;
    }
    return -1;
}

// Distinct macro indexes on buttons 0..9, with `replacement` standing in for
// the entry at `position`.
int countDistinctMacros(const TMouseProfileInfo &profile, int position,
                        const TBTNFUNCINFO *replacement)
{
    Word seen[MacroLimitButtons];
    int distinct = 0;
    for (int i = 0; i < MacroLimitButtons; ++i) {
        const TBTNFUNCINFO &entry = (i == position && replacement != nullptr)
                                        ? *replacement
                                        : profile.ConfigInfo.ButtonFuncInfo[i];
        if (entry.FunctionType != FunctionTypeMacro)
            continue;
        const Word index = entry.MacroKeyInfo.nMacroIndex;
        if (std::find(seen, seen + distinct, index) == seen + distinct)
            seen[distinct++] = index;
    }
    return distinct;
}

void setButtonMask(TBTNFUNCINFO &entry, int position)
{
    const auto &row = ButtonMaskTable[static_cast<std::size_t>(position)];
    std::copy(row.begin() + 1, row.end(), entry.ButtonMask);
}

} // namespace

ButtonFunctionType catalogueFunctionType(Integer row)
{
    return RowFunctionType[row];
}

int CountAssignedMacros(const TMouseProfileInfo &profile)
{
    return countDistinctMacros(profile, -1, nullptr);
}

AssignResult assignButtonFunction(TMouseProfileInfo &profile, int position, Integer menuCommand,
                                  const CapturedKeys &captured)
{
    if (position < 0 || position >= ButtonEntryCount)
        return AssignResult::InvalidPosition;

    TBTNFUNCINFO work = profile.ConfigInfo.ButtonFuncInfo[position];
    Integer row = -1;

    const Integer macroItem = menuCommand - FirstMacroItemCommand;
    if (macroItem >= 0 && macroItem < MacroListSlots) {
        // Only macros the list holds have a menu item.
        const int listed = std::min<int>(profile.MacroKeyInfoList.nMacroInfoCount, MacroListSlots);
        if (macroItem >= listed)
            return AssignResult::NoSuchMacro;
        row = FindCatalogueRow(MacroMenuCommand);
        work.MacroKeyInfo = profile.MacroKeyInfoList.MacroInfos[macroItem];
        work.MacroKeyInfo.nMacroIndex = static_cast<Word>(macroItem);
    } else {
        row = exactCatalogueRow(menuCommand);
        // "Macro" itself only opens its submenu.
        if (row < 0 || row == RowMacro)
            return AssignResult::UnknownCommand;
        if (row == RowSingleKey) {
            if (!captured.singleKey)
                return AssignResult::NotConfirmed;
            work.SingleKeyInfo = *captured.singleKey;
        } else if (row == RowComboKey) {
            if (!captured.comboKey)
                return AssignResult::NotConfirmed;
            work.ComboKeyInfo = *captured.comboKey;
        } else if (row >= RowFirstBasic && row <= RowLastBasic) {
            GetBasicComboKey(menuCommand - FirstBasicCommand, work.ComboKeyInfo);
        } else if (row >= RowFirstAdvanced && row <= RowLastAdvanced) {
            GetAdvancedComboKey(menuCommand - FirstAdvancedCommand, work.ComboKeyInfo);
        } else if (row >= RowFirstMedia && row <= RowLastMedia) {
            THID_CODE_INFO code{};
            GetMediaHIDCode(menuCommand - FirstMediaCommand, code);
            work.HIDCodeInfo = {code.nKeyValue1, code.nKeyValue2, 0};
        } else if (row == RowMicrophoneMute || row == RowMacroRecord) {
            setButtonMask(work, position);
        } else if (row == RowMacroPlay) {
            GetFirstMacro(profile, work.MacroKeyInfo);
            work.MacroKeyInfo.nMacroIndex = 0;
        } else if (row == RowDisable) {
            work.HIDCodeInfo = {0, 0, 0};
        }
    }

    const auto &catalogueRow = FunctionCatalogue[static_cast<std::size_t>(row)];
    work.FunctionIndex = static_cast<Word>(row);
    work.FunctionType = RowFunctionType[row];
    work.DeviceFunction = catalogueRow.DeviceFunction;
    work.MenuCommand = menuCommand;

    // Every macro entry, "Macro Play" included, takes a slot in the mouse;
    // a sixth one would make the device image impossible to write.
    if (work.FunctionType == FunctionTypeMacro &&
        countDistinctMacros(profile, position, &work) > MaxAssignedMacros)
        return AssignResult::Refused5Macros;

    profile.ConfigInfo.ButtonFuncInfo[position] = work;
    return AssignResult::Assigned;
}

int IndexOfMacroName(const TMACROKEYINFOLIST &list, const TMACROKEYINFO &macro)
{
    const std::u16string name = readWide(macro.szMacroName);
    const int listed = std::min<int>(list.nMacroInfoCount, MacroListSlots);
    for (int i = 0; i < listed; ++i) {
        if (readWide(list.MacroInfos[i].szMacroName) == name)
            return i;
    }
    return -1;
}

void SetButtonDisabled(TBTNFUNCINFO &entry)
{
    entry.MenuCommand = 0;
    entry.FunctionIndex = RowDisable;
    entry.FunctionType = RowFunctionType[RowDisable];
    entry.DeviceFunction = FunctionCatalogue[RowDisable].DeviceFunction;
    entry.HIDCodeInfo = {0, 0, 0};
}

void RelinkMacroButtons(TMouseProfileInfo &profile)
{
    // A factory profile counts 7 buttons, yet 8 and 9 are assigned in the
    // window and written into the mouse as well.
    const int count = std::max(std::clamp<int>(profile.ConfigInfo.ButtonCount, 0, ButtonEntryCount),
                               AssignmentButtonCount);
    for (int i = 0; i < count; ++i) {
        TBTNFUNCINFO &entry = profile.ConfigInfo.ButtonFuncInfo[i];
        if (entry.FunctionIndex != FindCatalogueRow(MacroMenuCommand))
            continue;
        const int index = IndexOfMacroName(profile.MacroKeyInfoList, entry.MacroKeyInfo);
        if (index < 0) {
            SetButtonDisabled(entry);
            continue;
        }
        entry.MacroKeyInfo = profile.MacroKeyInfoList.MacroInfos[index];
        entry.MenuCommand = FirstMacroItemCommand + index;
    }
}

AssignResult adoptMacroManagerList(TMouseProfileInfo &profile, int position,
                                   const TMACROKEYINFOLIST &list, int currentMacro)
{
    if (position < 0 || position >= ButtonEntryCount)
        return AssignResult::InvalidPosition;
    profile.MacroKeyInfoList = list;
    const TMACROKEYINFO &first = list.MacroInfos[0];
    for (int i = 0; i < MacroLimitButtons; ++i) {
        TBTNFUNCINFO &entry = profile.ConfigInfo.ButtonFuncInfo[i];
        if (entry.FunctionIndex == RowMacroPlay) {
            entry.MacroKeyInfo = first;
            entry.FunctionType = FunctionTypeMacro;
            entry.MacroKeyInfo.nMacroIndex = 0;
        } else if (entry.FunctionIndex == RowMacro && entry.MacroKeyInfo.nMacroIndex == 0) {
            entry.MacroKeyInfo = first;
        }
    }
    AssignResult result = AssignResult::Assigned;
    if (currentMacro < 0)
        SetButtonDisabled(profile.ConfigInfo.ButtonFuncInfo[position]);
    else
        result = assignButtonFunction(profile, position, FirstMacroItemCommand + currentMacro);
    // Also after a refusal: buttons of a deleted or renamed macro must not
    // keep a macro the list no longer has.
    RelinkMacroButtons(profile);
    return result;
}
