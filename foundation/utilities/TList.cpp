/*
 * A doubly linked list of item pointers whose head, tail and count are kept in step by AddItem,
 * InsertItem and Unlink. Unlink is where nodes are freed, used by RemoveItem and the destructor.
 * Nodes are found by comparing item pointers, so with duplicate items the first node wins.
 */
#include "foundation/utilities/TList.h"

TList::TList(TList const* other) {
    if (!other) return;
    // The qualified call uses this class's AddItem; a derived override would not run during
    // construction anyway.
    for (TListNode* n = other->head; n; n = n->next) TList::AddItem(n->item);
}

TList::~TList() {
    while (head) Unlink(head);
}

void TList::AddItem(void* item) {
    auto* node = new TListNode;
    node->item = item;
    node->prev = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
}

void TList::InsertItem(void* item, void* before) {
    TListNode* at = FindNode(before);
    if (!at) {
        AddItem(item);  // counts the item itself
        return;
    }
    auto* node = new TListNode;
    node->item = item;
    node->next = at;
    node->prev = at->prev;
    if (at->prev)
        at->prev->next = node;
    else
        head = node;
    at->prev = node;
    ++count;
}

void TList::RemoveItem(void* item) {
    if (TListNode* node = FindNode(item)) Unlink(node);
}

TListNode* TList::FindNode(void* item) const {
    for (TListNode* n = head; n; n = n->next)
        if (n->item == item) return n;
    return nullptr;
}

void TList::Unlink(TListNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    delete node;
    --count;
}

void* TIterator::Next() {
    if (!current) return nullptr;
    TListNode* node = current;
    current = node->next;  // move on before the caller may remove node's item
    return node->item;
}
