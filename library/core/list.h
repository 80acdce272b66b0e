// Intrusive doubly linked lists: plain nodes (CList) and nodes linked by memory handles
// (CHandleList), both with a stable sorted insertion by a virtual compare.
#pragma once

#include <cstddef>
#include <cstdint>

class CMEM;

class CListNode {
public:
    CListNode() = default;
    virtual ~CListNode() = default;
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    // Takes the node out of its neighbours' links; 1 when it had no previous node.
    virtual int Unlink();
    // Links the node after the given one; with null both links are cleared (the list then
    // makes it the head). 1 when after is null.
    virtual int LinkAfter(CListNode* after);

    CListNode* prev = nullptr;
    CListNode* next = nullptr;
};

class CSortNode : public CListNode {
public:
    CSortNode() = default;
    explicit CSortNode(std::int32_t key) : sortKey(key) {}
    // This key minus the other's key (saturated, so that the sign is always right).
    virtual std::int32_t Compare(const CSortNode* other) const;

    std::int32_t sortKey = 0;
};

class CList {
public:
    CListNode* head = nullptr;
    std::int32_t count = 0;

    // With a null after the node becomes the head. Answers the new count.
    std::int32_t InsertAfter(CListNode* node, CListNode* after);
    // Answers the node's Unlink result.
    int Remove(CListNode* node);
    // Before the first node that compares greater; equal keys go after existing ones.
    void InsertSorted(CSortNode* node);
    // Selection sort by swapping (not stable; callers rely on its exact order).
    void Sort();
    void Swap(CListNode* a, CListNode* b);
    CListNode* Last() const;
    void DeleteAll();
};

// A node reached through its memory handle. Its neighbours are handles too; every access to
// a neighbour raises that handle's lock count for the moment of the access.
class CHandleNode {
public:
    CHandleNode() = default;
    virtual ~CHandleNode() = default;
    CHandleNode(const CHandleNode&) = delete;
    CHandleNode& operator=(const CHandleNode&) = delete;

    // Handle nodes always live in library memory, whatever the program's global operator
    // new is, so that their handles can be found from their addresses.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);
    static void* operator new(std::size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}

    virtual int Unlink();
    virtual int LinkAfter(CMEM* after);

    CMEM* prev = nullptr;
    CMEM* next = nullptr;
};

class CHandleSortNode : public CHandleNode {
public:
    CHandleSortNode() = default;
    explicit CHandleSortNode(std::int32_t k) : key(k) {}
    virtual std::int32_t Compare(const CHandleSortNode* other) const;

    std::int32_t key = 0;
};

class CHandleList {
public:
    CMEM* head = nullptr;

    // Answers the node handle's lock count after the call.
    std::int32_t InsertAfter(CMEM* node, CMEM* after);
    std::int32_t InsertNode(CHandleNode* node, CMEM* after);
    void InsertSorted(CMEM* node);
    void InsertSortedNode(CHandleSortNode* node);
    int Remove(CMEM* node);
    int RemoveNode(CHandleNode* node);
    CMEM* Last() const;
    void DeleteAll();
    void Sort();
    void Swap(CMEM* a, CMEM* b);
};

