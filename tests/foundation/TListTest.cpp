// The pointer list and its iterator.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/utilities/TList.h"

namespace {

int a, b, c, d;  // items: only their addresses matter

std::vector<void*> Items(TList& list) {
    std::vector<void*> items;
    TIterator walk(&list);
    while (void* item = walk.Next()) items.push_back(item);
    return items;
}

TEST(TListTest, AddRemoveAndCount) {
    TList list;
    list.AddItem(&a);
    list.AddItem(&b);
    list.AddItem(&a);
    list.RemoveItem(&c);  // absent: nothing changes
    EXPECT_EQ(list.count, 3u);
    list.RemoveItem(&a);  // only the first node
    EXPECT_EQ(Items(list), (std::vector<void*>{&b, &a}));
    EXPECT_EQ(list.count, 2u);
    list.RemoveItem(&a);  // the tail: its predecessor becomes the tail
    EXPECT_EQ(list.tail->item, &b);
    list.RemoveItem(&b);  // the only node
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.GetFirstItem(), nullptr);
}

TEST(TListTest, DuplicateItemStaysFirstAfterRemovingOne) {
    TList list;
    list.AddItem(&a);
    list.AddItem(&a);
    list.RemoveItem(&a);
    EXPECT_EQ(list.GetFirstItem(), &a);
    EXPECT_EQ(list.count, 1u);
}

TEST(TListTest, InsertItem) {
    TList list;
    list.AddItem(&b);
    list.InsertItem(&a, &b);  // in front of the head: the new head
    EXPECT_EQ(list.GetFirstItem(), &a);
    list.InsertItem(&d, &c);  // absent before-item: appended, counted once
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &d}));
    EXPECT_EQ(list.count, 3u);
    list.InsertItem(&c, &d);
    EXPECT_EQ(Items(list), (std::vector<void*>{&a, &b, &c, &d}));
    EXPECT_EQ(list.count, 4u);
}

// A subclass that counts its own adds: InsertItem reaches AddItem through the virtual slot.
class CountingList : public TList {
public:
    void AddItem(void* item) override {
        ++adds;
        TList::AddItem(item);
    }
    int adds = 0;
};

TEST(TListTest, InsertFallsBackToTheVirtualAddItem) {
    CountingList list;
    list.InsertItem(&a, &b);
    EXPECT_EQ(list.adds, 1);
    EXPECT_EQ(list.count, 1u);
}

TEST(TListTest, CopyHoldsTheSameItemsAndIsIndependent) {
    TList source;
    source.AddItem(&a);
    source.AddItem(&b);
    source.AddItem(&c);
    TList copy(&source);
    copy.AddItem(&d);
    EXPECT_EQ(Items(copy), (std::vector<void*>{&a, &b, &c, &d}));
    EXPECT_EQ(copy.count, 4u);
    EXPECT_EQ(source.count, 3u);
    EXPECT_EQ(copy.tail->item, &d);
}

TEST(TListTest, RemovingTheItemJustReturnedDuringAWalkIsSafe) {
    TList list;
    for (int* item : {&a, &b, &c, &d}) list.AddItem(item);
    std::vector<void*> seen;
    TIterator walk(&list);
    while (void* item = walk.Next()) {
        seen.push_back(item);
        list.RemoveItem(item);
    }
    EXPECT_EQ(seen, (std::vector<void*>{&a, &b, &c, &d}));
    EXPECT_EQ(list.count, 0u);

    TIterator empty(nullptr);
    EXPECT_EQ(empty.Next(), nullptr);
}

TEST(TListTest, DeletingAListFreesOnlyItsNodes) {
    auto* item = new int(7);
    auto* list = new TList;
    list->AddItem(item);
    list->AddItem(item);
    delete list;
    EXPECT_EQ(*item, 7);  // still ours (ASan would report a double free or leak)
    delete item;
}

}  // namespace
