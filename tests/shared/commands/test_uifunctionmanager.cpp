#include "shared/commands/uifunctionmanager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

TEST(TuiFunctions, UnnamedItemsTakeNameAndIdFromTheFirstFreeNumber)
{
    TuiFunctions items;
    items.Add(QStringLiteral("item2"));
    const TuiFunctionItem &first = items.Add();
    EXPECT_EQ(first.Name, QStringLiteral("Item1"));
    EXPECT_EQ(first.ItemID(), 1u);
    const TuiFunctionItem &third = items.Add();
    EXPECT_EQ(third.Name, QStringLiteral("Item3"));
    EXPECT_EQ(third.ItemID(), 3u);
    // A named item keeps its name; the rule gives it no number.
    EXPECT_EQ(items[0].Name, QStringLiteral("item2"));
    EXPECT_EQ(items[0].ItemID(), 0u);
    EXPECT_EQ(items[0].GetOwner(), &items);
    items.Delete(1);
    EXPECT_EQ(items.Add().Name, QStringLiteral("Item1"));
}

TEST(TuiFunctionItem, BufferIsOwnedCopiedAndKeptOnSizeZero)
{
    TuiFunctions items;
    TuiFunctionItem &item = items.Add();
    std::array<char, 4> out{};
    EXPECT_FALSE(item.GetBuffer(out.data()));
    EXPECT_EQ(item.BufferPointer(), nullptr);

    char data[] = {'a', 'b', 'c'};
    item.SetBuffer(data, sizeof data);
    data[0] = 'z'; // the item holds its own copy
    EXPECT_EQ(item.GetBufferSize(), 3u);
    ASSERT_TRUE(item.GetBuffer(out.data()));
    EXPECT_EQ(std::memcmp(out.data(), "abc", 3), 0);

    const char other[] = {'x'};
    item.SetBuffer(other, 0);
    EXPECT_EQ(item.GetBufferSize(), 3u);
    EXPECT_EQ(std::memcmp(item.BufferPointer(), "abc", 3), 0);
}

TEST(TuiFunctionItem, RunItPassesIdAndBuffer)
{
    TuiFunctionManager manager;
    TuiFunctionItem &item = manager.Items().Add();
    item.RunIt(); // no handler: nothing happens
    const int value = 7;
    item.SetBuffer(&value, sizeof value);
    qint32 seenId = -1;
    int seenValue = 0;
    quint32 seenSize = 0;
    item.OnExecute = [&](qint32 id, const void *buffer, quint32 size) {
        seenId = id;
        std::memcpy(&seenValue, buffer, sizeof seenValue);
        seenSize = size;
    };
    item.RunIt();
    EXPECT_EQ(seenId, 1);
    EXPECT_EQ(seenValue, 7);
    EXPECT_EQ(seenSize, sizeof value);

    // A copy of the manager's items owns separate buffers.
    TuiFunctionManager copy;
    copy.setItems(manager.Items());
    const int changed = 9;
    manager.Items()[0].SetBuffer(&changed, sizeof changed);
    int copied = 0;
    ASSERT_TRUE(copy.Items()[0].GetBuffer(&copied));
    EXPECT_EQ(copied, 7);
    EXPECT_EQ(copy.Items()[0].GetOwner(), &copy.Items());
    EXPECT_EQ(copy.Items()[0].displayName(), QStringLiteral("Item1"));
    copy.Items()[0].Name.clear();
    EXPECT_EQ(copy.Items()[0].displayName(), QStringLiteral("TuiFunctionItem"));
}
