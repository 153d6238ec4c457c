// Feeds arbitrary bytes to the macro model as a stored macro record (the
// first 892 bytes, as read from a .macro file or a profile) followed by a
// script of edits. Nothing may crash, indexes stay inside their lists, the
// list always holds the editor's state, and the macro's file name stays a
// plain name inside the macro folder.
#include "shared/macros/uimacroclass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkFileName(const TMACROKEYINFO &info)
{
    const QString file = TuiMacroClass::MacroFileName(TuiMacroClass::MacroName(info));
    check(file.endsWith(QStringLiteral(".macro")));
    const QString base = file.chopped(6);
    check(!base.isEmpty() && base != QStringLiteral(".") && base != QStringLiteral(".."));
    check(!base.endsWith(u'.') && !base.endsWith(u' '));
    for (QChar c : file)
        check(c.unicode() >= 0x20 && c != u'/' && c != u'\\' && c != u':');
}

void checkInvariants(const TuiMacroClass &list)
{
    check(list.MacroListIndex() >= -1 && list.MacroListIndex() < list.MacroListCount());
    const TuiActionsClass *editor = list.CurrentMacroAction();
    if (editor == nullptr)
        return;
    check(editor->MacroListCount() <= MaxMacroActions);
    check(editor->ActionIndex() >= -1 && editor->ActionIndex() < editor->MacroListCount());
    const auto stored = list.GetMacroKeyInfoByIndex(editor->MacroIndex());
    if (!stored)
        return;
    const TMACROKEYINFO edited = editor->GetMacroKeyInfo();
    // A stored count beyond the array is read as the array.
    check(std::clamp<Integer>(stored->MacroListCount, 0, MaxMacroActions) == edited.MacroListCount);
    check(std::memcmp(stored->MacroList, edited.MacroList,
                      sizeof(TMACROKEY) * static_cast<std::size_t>(edited.MacroListCount)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TMACROKEYINFO info = zeroedRecord<TMACROKEYINFO>();
    const std::size_t recordBytes = std::min(size, sizeof info);
    std::memcpy(&info, data, recordBytes);
    checkFileName(info);

    TMACROKEYINFOLIST record = zeroedRecord<TMACROKEYINFOLIST>();
    record.MacroInfos[0] = info;
    record.MacroInfos[1] = info;
    record.nMacroInfoCount = 2;
    TuiMacroClass list(record);
    list.CheckAllErrors();
    list.SetMacroListIndex(0);

    // Each further pair of bytes is one edit: operation and index.
    for (std::size_t i = recordBytes; i + 1 < size; i += 2) {
        const int index = static_cast<int>(data[i + 1]) - 2;
        TuiActionsClass *editor = list.CurrentMacroAction();
        TMACROKEY action{};
        std::memcpy(&action, data + i, std::min<std::size_t>(2, sizeof action));
        switch (data[i] % 20) {
        case 0:
            list.SetMacroListIndex(index);
            break;
        case 1:
            list.CreateNewMacro(QString(index & 63, u'.'));
            break;
        case 2:
            list.DeleteMacro(index);
            break;
        case 3:
            list.MoveUpMacro(index);
            break;
        case 4:
            list.MoveDownMacro(index);
            break;
        case 5:
            list.InsertMacro(info, index);
            break;
        case 6:
            list.InsertMacroAfter(info, index);
            break;
        case 7:
            list.SetMacroLoopValue(index, static_cast<Word>(data[i + 1]));
            break;
        case 8:
            list.ReNameMacro(QStringLiteral("x/.."), index);
            break;
        case 9:
            list.CheckAllErrors();
            break;
        case 10:
            editor ? editor->InsertAction(action, index) : void();
            break;
        case 11:
            editor ? editor->InsertActionAfter(action, index) : void();
            break;
        case 12:
            editor ? editor->DeleteAction(index) : void();
            break;
        case 13:
            editor ? editor->MoveUpAction(index) : void();
            break;
        case 14:
            editor ? editor->MoveDownAction(index) : void();
            break;
        case 15:
            editor ? editor->CopyAction(index) : void();
            break;
        case 16:
            editor ? editor->CutAction(index) : void();
            break;
        case 17:
            editor ? editor->PasteAction(index) : void();
            break;
        case 18:
            editor ? editor->SetDelayValue(index, data[i]) : void();
            break;
        default:
            editor ? void(editor->CheckErrors()) : void();
            break;
        }
        checkInvariants(list);
    }
    TMACROKEYINFOLIST out = zeroedRecord<TMACROKEYINFOLIST>();
    list.GetMacroKeyInfoList(out);
    check(out.nMacroInfoCount <= MacroListSlots);
    return 0;
}
