#include "macrotesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace macrotest;

namespace
{

QString name(int i)
{
    return QStringLiteral("M%1").arg(i);
}

// A list of `count` macros named M0.. whose single action is tagged with the
// macro's position.
void fill(TuiMacroClass &list, int count)
{
    std::vector<TMACROKEYINFO> macros;
    for (int i = 0; i < count; ++i)
        macros.push_back(macroWith(name(i), {tagged(i)}));
    list.SetMacroKeyInfoList(listOf(macros));
}

std::vector<QString> namesOf(const TuiMacroClass &list)
{
    std::vector<QString> names;
    for (int i = 0; i < list.MacroListCount(); ++i) {
        const auto info = list.GetMacroKeyInfoByIndex(i);
        names.push_back(TuiMacroClass::MacroName(*info));
        EXPECT_EQ(info->nMacroIndex, i) << "macro " << i << " not renumbered";
    }
    return names;
}

std::vector<QString> names(std::initializer_list<int> positions)
{
    std::vector<QString> result;
    for (int p : positions)
        result.push_back(name(p));
    return result;
}

std::vector<int> storedTags(const TuiMacroClass &list, int index)
{
    return tagsOf(*list.GetMacroKeyInfoByIndex(index));
}

// --- macro list -----------------------------------------------------------------

TEST(MacroList, NewMacroIsCurrentByIndexButHasNoEditorUntilSelected)
{
    TuiMacroClass list;
    EXPECT_EQ(list.MacroListIndex(), -1);
    EXPECT_EQ(list.CurrentMacroAction(), nullptr);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetCurrentMacroKeyItem().has_value());
    EXPECT_FALSE(list.GetMacroKeyInfoByIndex(0).has_value());

    list.CreateNewMacro(QStringLiteral("A"));
    EXPECT_EQ(list.MacroListIndex(), 0);
    EXPECT_EQ(list.CurrentMacroAction(), nullptr);
    const auto created = list.CurrentMacroKeyInfo();
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(TuiMacroClass::MacroName(*created), QStringLiteral("A"));
    EXPECT_EQ(created->Version, 0u);
    EXPECT_EQ(created->MacroListCount, 0);
    EXPECT_FALSE(TuiMacroClass::IsValidMacroVersion(*created));

    list.SetMacroListIndex(0);
    TuiActionsClass *editor = list.CurrentMacroAction();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->MacroIndex(), 0);

    // Out of range: neither the index nor the editor changes.
    list.SetMacroListIndex(1);
    list.SetMacroListIndex(-1);
    EXPECT_EQ(list.MacroListIndex(), 0);
    EXPECT_EQ(list.CurrentMacroAction(), editor);
}

TEST(MacroList, TwentyFirstMacroIsAcceptedButTheListIsFullFromTwenty)
{
    TuiMacroClass list;
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(list.IsFull(), i >= 20) << "before macro " << i;
        list.CreateNewMacro(name(i));
        EXPECT_EQ(list.MacroListIndex(), i);
    }
    EXPECT_EQ(list.MacroListCount(), 21);
    EXPECT_TRUE(list.IsFull());
    EXPECT_EQ(namesOf(list).back(), name(20));

    auto record = zeroedRecord<TMACROKEYINFOLIST>();
    list.GetMacroKeyInfoList(record);
    EXPECT_EQ(record.nMacroInfoCount, 21);
    EXPECT_EQ(TuiMacroClass::MacroName(record.MacroInfos[20]), name(20));
}

TEST(MacroList, ListRecordNeverOverflowsItsTwentyOneSlots)
{
    // 22 macros in the model (nothing stops CreateNewMacro) and a stored count
    // far beyond the slots: only 21 macros ever cross the record boundary.
    TuiMacroClass list;
    for (int i = 0; i < 22; ++i)
        list.CreateNewMacro(name(i));
    auto record = zeroedRecord<TMACROKEYINFOLIST>();
    list.GetMacroKeyInfoList(record);
    EXPECT_EQ(record.nMacroInfoCount, 21);
    EXPECT_EQ(TuiMacroClass::MacroName(record.MacroInfos[20]), name(20));

    record.nMacroInfoCount = 0xFFFF;
    TuiMacroClass loaded(record);
    EXPECT_EQ(loaded.MacroListCount(), 21);
}

TEST(MacroList, NamesAreCutToFiftyUnitsWithoutTerminator)
{
    const QString sixty = QString(60, u'x').replace(49, 1, u'Y');
    TuiMacroClass list;
    list.CreateNewMacro(sixty);
    auto info = *list.GetMacroKeyInfoByIndex(0);
    EXPECT_EQ(info.szMacroName[49], u'Y');
    EXPECT_EQ(TuiMacroClass::MacroName(info), sixty.left(50));
    EXPECT_EQ(info.Version, 0u); // the field after the name is untouched

    list.ReNameMacro(QStringLiteral("Z"), 0);
    info = *list.GetMacroKeyInfoByIndex(0);
    EXPECT_EQ(TuiMacroClass::MacroName(info), QStringLiteral("Z"));
    for (int i = 1; i < MacroNameLength; ++i)
        EXPECT_EQ(info.szMacroName[i], 0) << "unit " << i << " left from the old name";

    list.ReNameMacro(sixty, 0);
    EXPECT_EQ(TuiMacroClass::MacroName(*list.GetMacroKeyInfoByIndex(0)), sixty.left(50));
    list.ReNameMacro(QStringLiteral("ignored"), 1);
    EXPECT_EQ(list.MacroListCount(), 1);
}

TEST(MacroList, SetAppendsAndGetFillsOnlyTheUsedSlots)
{
    TuiMacroClass list;
    fill(list, 3);
    EXPECT_EQ(list.MacroListIndex(), 0);
    EXPECT_EQ(list.CurrentMacroAction(), nullptr);
    fill(list, 2); // appended, not replaced
    EXPECT_EQ(list.MacroListCount(), 5);

    TMACROKEYINFOLIST record;
    std::memset(&record, 0xAB, sizeof record);
    list.GetMacroKeyInfoList(record);
    EXPECT_EQ(record.nMacroInfoCount, 5);
    EXPECT_EQ(TuiMacroClass::MacroName(record.MacroInfos[3]), name(0));
    EXPECT_TRUE(sameBytes(record.MacroInfos[4], *list.GetMacroKeyInfoByIndex(4)));
    EXPECT_EQ(reinterpret_cast<const Byte *>(&record.MacroInfos[5])[0], 0xAB);
    EXPECT_EQ(reinterpret_cast<const Byte *>(&record.MacroInfos[20])[891], 0xAB);
}

struct DeleteCase {
    const char *what;
    int count;
    int current;
    int deleteIndex;
    int expectedCurrent;
    std::vector<QString> expectedNames;
};

TEST(MacroList, DeleteKeepsTheCurrentIndexInsideTheList)
{
    const std::vector<DeleteCase> cases = {
        {"current last macro", 3, 2, 2, 1, names({0, 1})},
        {"only macro", 1, 0, 0, -1, {}},
        {"macro before current", 4, 2, 0, 2, names({1, 2, 3})},
        {"macro after current", 3, 0, 2, 0, names({0, 1})},
        {"index past the end", 3, 1, 3, 1, names({0, 1, 2})},
        {"negative index", 3, 1, -1, 1, names({0, 1, 2})},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiMacroClass list;
        fill(list, c.count);
        list.SetMacroListIndex(c.current);
        list.DeleteMacro(c.deleteIndex);
        EXPECT_EQ(list.MacroListIndex(), c.expectedCurrent);
        EXPECT_EQ(namesOf(list), c.expectedNames);
    }
}

TEST(MacroList, DeleteByNameRemovesTheFirstExactMatch)
{
    TuiMacroClass list;
    for (const char16_t *n : {u"A", u"B", u"A", u"a"})
        list.CreateNewMacro(QString::fromUtf16(n));
    EXPECT_EQ(list.IndexOfMacroName(QStringLiteral("a")), 3);
    EXPECT_FALSE(list.MacroExists(QStringLiteral("b")));

    list.DeleteMacro(QStringLiteral("A"));
    list.DeleteMacro(QStringLiteral("x"));
    std::vector<QString> expected = {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("a")};
    EXPECT_EQ(namesOf(list), expected);
    EXPECT_EQ(list.IndexOfMacroName(QStringLiteral("A")), 1);
    EXPECT_EQ(list.IndexOfMacroName(QStringLiteral("x")), -1);
}

struct MoveCase {
    const char *what;
    int current;
    bool up;
    int index;
    int expectedCurrent;
    std::vector<QString> expectedNames;
};

TEST(MacroList, MovesLetTheCurrentIndexFollowItsMacro)
{
    const std::vector<MoveCase> cases = {
        {"current up", 2, true, 2, 1, names({0, 2, 1, 3})},
        {"macro above current down", 2, false, 1, 1, names({0, 2, 1, 3})},
        {"current down", 1, false, 1, 2, names({0, 2, 1, 3})},
        {"macro below current up", 1, true, 2, 2, names({0, 2, 1, 3})},
        {"unrelated macros", 0, true, 3, 0, names({0, 1, 3, 2})},
        {"first up", 0, true, 0, 0, names({0, 1, 2, 3})},
        {"last down", 3, false, 3, 3, names({0, 1, 2, 3})},
        {"up past the end", 1, true, 4, 1, names({0, 1, 2, 3})},
        {"down from -1", 1, false, -1, 1, names({0, 1, 2, 3})},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiMacroClass list;
        fill(list, 4);
        list.SetMacroListIndex(c.current);
        if (c.up)
            list.MoveUpMacro(c.index);
        else
            list.MoveDownMacro(c.index);
        EXPECT_EQ(list.MacroListIndex(), c.expectedCurrent);
        EXPECT_EQ(namesOf(list), c.expectedNames);
    }
}

TEST(MacroList, EditorWritesOnlyToItsOwnMacroAfterListChanges)
{
    TuiMacroClass list;
    fill(list, 3);
    list.SetMacroListIndex(1);
    TuiActionsClass *editor = list.CurrentMacroAction();

    // Moved up: the editor follows M1 to position 0.
    list.MoveUpMacro(1);
    EXPECT_EQ(editor->MacroIndex(), 0);
    editor->InsertActionAfter(tagged(9), 1);
    EXPECT_EQ(storedTags(list, 0), (std::vector<int>{1, 9}));
    EXPECT_EQ(storedTags(list, 1), (std::vector<int>{0}));

    // Renamed while edited: the next edit keeps the new name.
    list.ReNameMacro(QStringLiteral("Renamed"), 0);
    editor->DeleteAction(1);
    EXPECT_EQ(TuiMacroClass::MacroName(*list.GetMacroKeyInfoByIndex(0)), QStringLiteral("Renamed"));

    // An earlier macro deleted: the editor's position shifts down with it.
    list.MoveDownMacro(0); // M0, Renamed, M2
    list.DeleteMacro(0);   // Renamed, M2
    EXPECT_EQ(editor->MacroIndex(), 0);

    // Its own macro deleted: further edits reach no macro at all.
    list.DeleteMacro(0);
    EXPECT_EQ(editor->MacroIndex(), -1);
    editor->InsertActionAfter(tagged(7), 0);
    editor->CheckErrors();
    EXPECT_EQ(namesOf(list), names({2}));
    const auto m2 = *list.GetMacroKeyInfoByIndex(0);
    EXPECT_EQ(tagsOf(m2), (std::vector<int>{2}));
    EXPECT_EQ(m2.HaveErrors, 0);
}

struct InsertBlockCase {
    const char *what;
    std::vector<TMACROKEY> initial;
    bool after;
    int index;
    std::vector<int> expected;
};

TEST(MacroList, InsertMacroPlacesTheWholeBlockOrNothing)
{
    const auto block = macroWith(QStringLiteral("block"), taggedActions({7, 8}));
    const std::vector<InsertBlockCase> cases = {
        {"before action 1", taggedActions({0, 1, 2}), false, 1, {0, 7, 8, 1, 2}},
        {"before action 0", taggedActions({0, 1, 2}), false, 0, {7, 8, 0, 1, 2}},
        {"after action 1", taggedActions({0, 1, 2}), true, 1, {0, 1, 7, 8, 2}},
        {"after the last action", taggedActions({0, 1, 2}), true, 2, {0, 1, 2, 7, 8}},
        {"after index = count", taggedActions({0, 1, 2}), true, 3, {0, 1, 2, 7, 8}},
        {"before index = count", taggedActions({0, 1, 2}), false, 3, {0, 1, 2}},
        {"before -1", taggedActions({0, 1, 2}), false, -1, {0, 1, 2}},
        {"after -1", taggedActions({0, 1, 2}), true, -1, {0, 1, 2}},
        {"after past the end", taggedActions({0, 1, 2}), true, 4, {0, 1, 2}},
        {"before into an empty macro", {}, false, 0, {}},
        {"after into an empty macro", {}, true, 0, {7, 8}},
    };
    for (const InsertBlockCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiMacroClass list;
        list.SetMacroKeyInfoList(listOf({macroWith(QStringLiteral("other"), taggedActions({5})),
                                         macroWith(QStringLiteral("edited"), c.initial)}));
        // Macro 1 current by index only (no editor yet): deleting a new last
        // macro lowers the index to 1. The insert must still reach macro 1.
        list.CreateNewMacro(QStringLiteral("tmp"));
        list.DeleteMacro(2);
        ASSERT_EQ(list.CurrentMacroAction(), nullptr);
        ASSERT_EQ(list.MacroListIndex(), 1);
        if (c.after)
            list.InsertMacroAfter(block, c.index);
        else
            list.InsertMacro(block, c.index);
        EXPECT_EQ(storedTags(list, 1), c.expected);
        EXPECT_EQ(storedTags(list, 0), (std::vector<int>{5}));
        ASSERT_NE(list.CurrentMacroAction(), nullptr);
        EXPECT_EQ(list.CurrentMacroAction()->MacroIndex(), 1);
        EXPECT_EQ(tagsOf(list.CurrentMacroAction()->GetMacroKeyInfo()), c.expected);
    }
}

TEST(MacroList, InsertMacroSkipsActionsThatFindTheListFull)
{
    TuiMacroClass list;
    list.SetMacroKeyInfoList(listOf({macroWith(QStringLiteral("m"), taggedRange(126))}));
    list.SetMacroListIndex(0);
    list.InsertMacroAfter(macroWith(QStringLiteral("b"), taggedActions({20, 21, 22, 23})), 0);
    const auto tags = storedTags(list, 0);
    ASSERT_EQ(tags.size(), 128u);
    EXPECT_EQ(tags[1], 20);
    EXPECT_EQ(tags[2], 21);
    EXPECT_EQ(tags[3], 1);
    EXPECT_TRUE(list.CurrentMacroAction()->IsFull());
}

TEST(MacroList, SaveBackAndLoopValueReplaceTheEditor)
{
    TuiMacroClass list;
    fill(list, 2);
    list.SetMacroListIndex(1);
    list.CurrentMacroAction()->CopyAction(0);
    ASSERT_TRUE(list.CurrentMacroAction()->HasSavedAction());

    list.SetMacroLoopValue(1, 5);
    EXPECT_EQ(list.GetMacroKeyInfoByIndex(1)->nLoopCount, 5);
    EXPECT_EQ(list.CurrentMacroAction()->GetMacroKeyInfo().nLoopCount, 5);
    EXPECT_FALSE(list.CurrentMacroAction()->HasSavedAction());
    list.SetMacroLoopValue(2, 9);
    EXPECT_EQ(list.GetMacroKeyInfoByIndex(0)->nLoopCount, 0);

    auto replacement = macroWith(QStringLiteral("new"), taggedActions({3, 4, 5}));
    replacement.nMacroIndex = 1;
    list.SaveBackCurrentMacroKeyInfo(replacement);
    EXPECT_TRUE(sameBytes(*list.GetMacroKeyInfoByIndex(1), replacement));
    EXPECT_EQ(list.CurrentMacroAction()->MacroListCount(), 3);
    EXPECT_EQ(list.CurrentMacroAction()->ActionIndex(), 0);

    TuiMacroClass empty;
    empty.SaveBackCurrentMacroKeyInfo(replacement);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(MacroList, CheckAllErrorsMarksEveryMacro)
{
    auto clean = macroWith(QStringLiteral("clean"), {keyDown('A'), keyUp('A')});
    clean.HaveErrors = 1;
    clean.ErrorCount = 9;
    TuiMacroClass list;
    list.SetMacroKeyInfoList(listOf({clean, macroWith(QStringLiteral("held"), {keyDown('A')}),
                                     macroWith(QStringLiteral("ups"), {keyUp('A'), keyUp('B')})}));
    list.CheckAllErrors();
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        const auto info = *list.GetMacroKeyInfoByIndex(i);
        EXPECT_EQ(info.HaveErrors, expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(info.ErrorCount, expected[static_cast<std::size_t>(i)].second) << i;
    }
}

// --- action editor ----------------------------------------------------------------

class ActionEditor : public ::testing::Test
{
protected:
    // One macro in the list, tagged actions, selected with the given current
    // action.
    TuiActionsClass &edit(const std::vector<TMACROKEY> &actions, int current = 0)
    {
        list = TuiMacroClass::CtlCreate(listOf({macroWith(QStringLiteral("edited"), actions)}));
        list->SetMacroListIndex(0);
        TuiActionsClass &editor = *list->CurrentMacroAction();
        editor.SetActionIndex(current);
        return editor;
    }
    TMACROKEYINFO stored() const { return *list->GetMacroKeyInfoByIndex(0); }
    // The list always holds the editor's state.
    void expectTags(const TuiActionsClass &editor, const std::vector<int> &tags) const
    {
        EXPECT_EQ(tagsOf(stored()), tags);
        EXPECT_EQ(tagsOf(editor.GetMacroKeyInfo()), tags);
    }

    std::unique_ptr<TuiMacroClass> list;
};

struct ActionEditCase {
    const char *what;
    std::vector<TMACROKEY> initial;
    int current;
    int index;
    std::vector<int> expected;
    int expectedCurrent;
};

TEST_F(ActionEditor, InsertActionKeepsTheCurrentActionCurrent)
{
    const std::vector<ActionEditCase> cases = {
        {"at the current action", taggedActions({0, 1, 2}), 1, 1, {0, 9, 1, 2}, 2},
        {"before the current action", taggedActions({0, 1, 2, 3}), 2, 0, {9, 0, 1, 2, 3}, 2},
        {"after the current action", taggedActions({0, 1, 2}), 0, 2, {0, 1, 9, 2}, 0},
        {"at index = count", taggedActions({0, 1, 2}), 1, 3, {0, 1, 2}, 1},
        {"at -1", taggedActions({0, 1, 2}), 1, -1, {0, 1, 2}, 1},
        {"into an empty macro", {}, -1, 0, {}, -1},
    };
    for (const ActionEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiActionsClass &editor = edit(c.initial, c.current);
        editor.InsertAction(tagged(9), c.index);
        expectTags(editor, c.expected);
        EXPECT_EQ(editor.ActionIndex(), c.expectedCurrent);
    }
}

TEST_F(ActionEditor, InsertActionAfterAppendsAtCountAndLeavesTheIndex)
{
    const std::vector<ActionEditCase> cases = {
        {"after action 1", taggedActions({0, 1, 2}), 1, 1, {0, 1, 9, 2}, 1},
        {"after the last action", taggedActions({0, 1, 2}), 1, 2, {0, 1, 2, 9}, 1},
        {"at index = count", taggedActions({0, 1, 2}), 0, 3, {0, 1, 2, 9}, 0},
        {"past the end", taggedActions({0, 1, 2}), 0, 4, {0, 1, 2}, 0},
        {"at -1", taggedActions({0, 1, 2}), 0, -1, {0, 1, 2}, 0},
        {"into an empty macro", {}, -1, 0, {9}, -1},
    };
    for (const ActionEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiActionsClass &editor = edit(c.initial, c.current);
        editor.InsertActionAfter(tagged(9), c.index);
        expectTags(editor, c.expected);
        EXPECT_EQ(editor.ActionIndex(), c.expectedCurrent);
    }
}

TEST_F(ActionEditor, InsertsIntoAFullListDoNothing)
{
    TuiActionsClass &editor = edit(taggedRange(128));
    EXPECT_TRUE(editor.IsFull());
    editor.InsertAction(delay(10), 0);
    editor.InsertActionAfter(delay(10), 5);
    editor.InsertActionAfter(delay(10), 128);
    EXPECT_EQ(stored().MacroListCount, 128);
    EXPECT_EQ(editor.TotalDelay(), 0u);
}

TEST_F(ActionEditor, DeleteActionKeepsTheIndexInRangeAndLeavesOldSlots)
{
    const std::vector<ActionEditCase> cases = {
        {"current last action", taggedActions({0, 1, 2}), 2, 2, {0, 1}, 1},
        {"only action", taggedActions({0}), 0, 0, {}, -1},
        {"before the current action", taggedActions({0, 1, 2, 3}), 2, 0, {1, 2, 3}, 2},
        {"past the end", taggedActions({0, 1, 2}), 1, 3, {0, 1, 2}, 1},
    };
    for (const ActionEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiActionsClass &editor = edit(c.initial, c.current);
        const TMACROKEYINFO before = stored();
        editor.DeleteAction(c.index);
        expectTags(editor, c.expected);
        EXPECT_EQ(editor.ActionIndex(), c.expectedCurrent);
        // Slots past the new count are not cleared.
        const TMACROKEYINFO after = stored();
        for (int i = after.MacroListCount; i < before.MacroListCount; ++i)
            EXPECT_EQ(std::memcmp(&after.MacroList[i], &before.MacroList[i], sizeof(TMACROKEY)), 0);
    }
}

TEST_F(ActionEditor, MovesLetTheCurrentIndexFollowItsAction)
{
    struct MoveActionCase {
        const char *what;
        int current;
        bool up;
        int index;
        std::vector<int> expected;
        int expectedCurrent;
    };
    const std::vector<MoveActionCase> cases = {
        {"current up", 2, true, 2, {0, 2, 1, 3}, 1},
        {"action above current down", 2, false, 1, {0, 2, 1, 3}, 1},
        {"current down", 1, false, 1, {0, 2, 1, 3}, 2},
        {"unrelated actions", 0, true, 3, {0, 1, 3, 2}, 0},
        {"first up", 0, true, 0, {0, 1, 2, 3}, 0},
        {"last down", 3, false, 3, {0, 1, 2, 3}, 3},
        {"up past the end", 1, true, 4, {0, 1, 2, 3}, 1},
    };
    for (const MoveActionCase &c : cases) {
        SCOPED_TRACE(c.what);
        TuiActionsClass &editor = edit(taggedActions({0, 1, 2, 3}), c.current);
        if (c.up)
            editor.MoveUpAction(c.index);
        else
            editor.MoveDownAction(c.index);
        expectTags(editor, c.expected);
        EXPECT_EQ(editor.ActionIndex(), c.expectedCurrent);
    }
}

TEST_F(ActionEditor, CopiedActionPastesAnyNumberOfTimes)
{
    TuiActionsClass &editor = edit(taggedActions({0, 1}));
    editor.CopyAction(1);
    editor.PasteAction(0);
    editor.PasteAction(0);
    expectTags(editor, {1, 1, 0, 1});
    EXPECT_FALSE(editor.CutOperationFlag());
    EXPECT_TRUE(editor.HasSavedAction());
}

TEST_F(ActionEditor, CutActionPastesOnce)
{
    TuiActionsClass &editor = edit(taggedActions({0, 1, 2}));
    editor.CutAction(0);
    expectTags(editor, {1, 2});
    EXPECT_TRUE(editor.CutOperationFlag());
    editor.PasteAction(1);
    editor.PasteAction(0);
    expectTags(editor, {1, 0, 2});
    EXPECT_FALSE(editor.HasSavedAction());
}

TEST_F(ActionEditor, PasteAfterCutIntoTheEmptiedMacroLosesTheAction)
{
    TuiActionsClass &editor = edit(taggedActions({0}));
    editor.CutAction(0);
    editor.PasteAction(0); // nothing to insert before in an empty macro
    expectTags(editor, {});
    EXPECT_FALSE(editor.HasSavedAction());
    EXPECT_FALSE(editor.CutOperationFlag());

    editor.InsertActionAfter(tagged(5), 0);
    editor.PasteAction(0);
    expectTags(editor, {5});
}

TEST(ActionEditorSwitch, CopyThenSelectAnotherMacroPastesNothing)
{
    TuiMacroClass list;
    list.SetMacroKeyInfoList(listOf({macroWith(QStringLiteral("a"), taggedActions({0, 1})),
                                     macroWith(QStringLiteral("b"), taggedActions({5}))}));
    list.SetMacroListIndex(0);
    list.CurrentMacroAction()->CopyAction(1);
    list.SetMacroListIndex(1);
    list.CurrentMacroAction()->PasteAction(0);
    list.SetMacroListIndex(0);
    list.CurrentMacroAction()->PasteAction(0);
    EXPECT_EQ(storedTags(list, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(storedTags(list, 1), (std::vector<int>{5}));
}

TEST_F(ActionEditor, DelayValuesUseBothBytesWhateverTheType)
{
    TuiActionsClass &editor = edit({delay(300), keyDown('A', 1)});
    EXPECT_EQ(editor.GetDelayValue(0), 300u);
    EXPECT_EQ(editor.GetDelayValue(1), 'A' + 256u);
    EXPECT_EQ(editor.GetDelayValue(2), 0u);
    EXPECT_EQ(editor.GetDelayValue(-1), 0u);

    editor.SetDelayValue(0, 70000); // only the low 16 bits fit
    EXPECT_EQ(stored().MacroList[0].DELAY_L, 0x70);
    EXPECT_EQ(stored().MacroList[0].DELAY_H, 0x11);
    editor.SetDelayValue(1, 0x1234);
    EXPECT_EQ(stored().MacroList[1].nKeyType, MacroKeyKeyboard);
    EXPECT_EQ(stored().MacroList[1].nKeyValue, 0x34);
    editor.SetDelayValue(2, 5);
    EXPECT_EQ(stored().MacroListCount, 2);
}

TEST_F(ActionEditor, TotalDelayAddsOnlyDelayActions)
{
    TuiActionsClass &editor =
        edit({delay(10), keyDown(0xFF, 0xFF), delay(250), action(MacroKeyWheel, 0, 255, 7),
              mouseDown(1, 1), delay(65535)});
    EXPECT_EQ(editor.TotalDelay(), 65795u);
    EXPECT_EQ(editor.GetTotalDelay(), 65795u);
}

TEST_F(ActionEditor, ActionIndexIgnoresWritesOutsideTheList)
{
    TuiActionsClass &editor = edit(taggedActions({0, 1, 2}));
    editor.SetActionIndex(2);
    editor.SetActionIndex(3);
    editor.SetActionIndex(-1);
    EXPECT_EQ(editor.ActionIndex(), 2);
}

TEST_F(ActionEditor, SetMacroKeyInfoReplacesActionsAndHeader)
{
    TuiActionsClass &editor = edit(taggedActions({0, 1, 2}), 2);
    auto replacement = macroWith(QStringLiteral("edited"), taggedActions({4, 5}));
    replacement.nLoopCount = 3;
    replacement.nAutoAddDelay = 1;
    editor.SetMacroKeyInfo(replacement);
    EXPECT_TRUE(sameBytes(stored(), replacement));
    EXPECT_EQ(editor.ActionIndex(), 0);

    editor.SetMacroKeyInfo(macroWith(QStringLiteral("edited"), {}));
    EXPECT_EQ(editor.ActionIndex(), -1);
    EXPECT_TRUE(editor.IsEmpty());
}

TEST_F(ActionEditor, StoredActionCountsOutsideTheArrayAreClamped)
{
    auto info = macroWith(QStringLiteral("big"), taggedRange(128));
    info.MacroListCount = 5000;
    TuiActionsClass big(info, nullptr, -1);
    EXPECT_EQ(big.MacroListCount(), 128);
    info.MacroListCount = -3;
    TuiActionsClass negative(info, nullptr, -1);
    EXPECT_TRUE(negative.IsEmpty());
    EXPECT_EQ(negative.ActionIndex(), -1);
}

struct CheckCase {
    const char *what;
    std::vector<TMACROKEY> actions;
    int errors;
};

TEST_F(ActionEditor, CheckErrorsCountsUnmatchedPressesAndReleases)
{
    const TMACROKEY mediaDown = action(MacroKeyMedia, 1, 0xCD, 0x00);
    const TMACROKEY mediaUp = action(MacroKeyMedia, 0, 0xCD, 0x00);
    const std::vector<CheckCase> cases = {
        {"press, release", {keyDown('A'), keyUp('A')}, 0},
        {"press A, release A, release A", {keyDown('A'), keyUp('A'), keyUp('A')}, 1},
        {"press A, press B, release B", {keyDown('A'), keyDown('B'), keyUp('B')}, 1},
        {"lone left button press", {mouseDown(1, 1)}, 0},
        {"left button release without press", {mouseUp(1, 1)}, 1},
        {"press A, press A", {keyDown('A'), keyDown('A')}, 2},
        {"extended and plain key differ", {keyDown('A', 0), keyUp('A', 1)}, 2},
        {"extended press and release", {keyDown(0x2E, 1), keyUp(0x2E, 1)}, 0},
        {"lone media press", {mediaDown}, 0},
        {"media release without press", {mediaUp}, 1},
        {"moves, wheel and delays are skipped",
         {action(MacroKeyPointerMove, 1, 1, 1), action(MacroKeyWheel, 0, 255, 7), delay(300)},
         0},
        // One flag table for all types: button value 1 + 256 x 1 is key 1 extended.
        {"flags shared across types", {mouseDown(1, 1), keyUp(1, 1)}, 0},
        {"any non-1 state is a release", {keyDown('A'), action(MacroKeyKeyboard, 7, 'A', 0)}, 0},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto info = macroWith(QStringLiteral("checked"), c.actions);
        info.HaveErrors = 7;
        info.ErrorCount = 7;
        TuiMacroClass checkedList(listOf({macroWith(QStringLiteral("other"), {}), info}));
        checkedList.SetMacroListIndex(1);
        TuiActionsClass &editor = *checkedList.CurrentMacroAction();
        EXPECT_EQ(editor.CheckErrors(), c.errors);
        const auto checked = *checkedList.GetMacroKeyInfoByIndex(1);
        EXPECT_EQ(checkedList.GetMacroKeyInfoByIndex(0)->HaveErrors, 0);
        EXPECT_EQ(checked.HaveErrors, c.errors > 0 ? 1 : 0);
        EXPECT_EQ(checked.ErrorCount, c.errors);
        // The editor's own copy keeps its old flags.
        EXPECT_EQ(editor.GetMacroKeyInfo().HaveErrors, 7);
    }
}

TEST(ActionEditorAlone, EditorWithoutListKeepsItsOwnActions)
{
    auto editor = TuiActionsClass::Create();
    EXPECT_EQ(editor->ActionIndex(), -1);
    editor->InsertActionAfter(keyDown('A'), 0);
    EXPECT_EQ(editor->MacroListCount(), 1);
    EXPECT_EQ(editor->CheckErrors(), 1);
    EXPECT_EQ(editor->GetMacroKeyInfo().MacroListCount, 1);
}

} // namespace
