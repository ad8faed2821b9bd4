// TList: the program's doubly linked list of untyped item pointers. The list
// owns its nodes, never its items; items are never null (null ends a walk).
// TIterator walks a list forward; because Next() has moved on before it
// returns an item, the caller may remove that item during the walk.
#pragma once

#include "platform/carbon/MacTypes.h"

struct TListNode {
    TListNode* prev = nullptr;
    TListNode* next = nullptr;
    void* item = nullptr;
};

class TList {
public:
    TList() = default;
    // A new list holding the same items in the same order.
    explicit TList(TList const* other);
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    virtual ~TList();

    virtual void AddItem(void* item);     // appends at the tail
    virtual void RemoveItem(void* item);  // unlinks the first node holding item, if any
    // Inserts in front of the first node holding before; appends when none does.
    void InsertItem(void* item, void* before);
    void* GetFirstItem() const { return head ? head->item : nullptr; }

    TListNode* head = nullptr;
    TListNode* tail = nullptr;
    UInt32 count = 0;

protected:
    TListNode* FindNode(void* item) const;
    void Unlink(TListNode* node);
};

class TIterator {
public:
    TIterator() = default;
    explicit TIterator(TList* list) : current(list ? list->head : nullptr) {}
    // The current node's item, moving on first; null once the walk passed the tail.
    void* Next();

    TListNode* current = nullptr;
};
