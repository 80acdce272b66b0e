// The option store: options from the default option file and the command line, kept as raw
// texts sorted by key and queried by name, the last match winning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"

class COptionRecord : public CSortNode {
public:
    static constexpr std::size_t kTextSize = 128; // 127 characters and the terminator

    COptionRecord() : CSortNode(128) {}

    char text[kTextSize] = {};
    void* pointerValue = nullptr;
    std::int32_t flag = 0;
};

class COptionStore {
public:
    // Records the store holds before it has to grow.
    static constexpr std::size_t kPoolSize = 25;

    COptionStore() = default;
    COptionStore(const COptionStore&) = delete;
    COptionStore& operator=(const COptionStore&) = delete;

    // Splits a line of options at white space; each token loses its first character and is
    // stored lower-cased with key base, key base + 1 ... Changes the text in place.
    void Parse(char* text, std::int32_t keyBase);
    // Argument i without its first character gets key base + i; no splitting, no folding.
    void AddArgs(std::int32_t count, const char* const* arguments, std::int32_t keyBase);
    // Stores a copy of the text (cut to 127 characters) after every record of an equal key.
    COptionRecord* Add(const char* text, std::int32_t key);

    // Application defaults: stored ahead of the records of an equal key, so that an option
    // the user gave always wins over them.
    COptionRecord* AddValue(const char* name, const char* value, std::int32_t key);
    COptionRecord* AddInt(const char* name, std::uint32_t number, std::int32_t key);
    COptionRecord* AddSwitch(const char* name, std::int32_t on, std::int32_t key);
    COptionRecord* AddGroupInt(const char* group, const char* name, std::uint32_t number,
                               std::int32_t key);
    COptionRecord* AddGroupValue(const char* group, const char* name, const char* value,
                                 std::int32_t key);
    COptionRecord* AddGroupSwitch(const char* group, const char* name, std::int32_t on,
                                  std::int32_t key);

    // Queries answer 1 when at least one record matched and leave the output alone otherwise.
    int GetInt(const char* name, std::int32_t& out) const;
    int GetInt(const char* name, std::uint32_t& out) const;
    // Copies the value up to the next comma or the end, cut to the buffer's size.
    int GetString(const char* name, char* out, std::size_t outSize) const;
    int GetSwitch(const char* name, std::int32_t& out) const;
    int GetGroupInt(const char* group, const char* name, std::int32_t& out) const;
    int GetGroupString(const char* group, const char* name, char* out, std::size_t outSize) const;
    int GetGroupSwitch(const char* group, const char* name, std::int32_t& out) const;

    // Whole-text record operations (the text is compared with the record's whole text).
    COptionRecord* Find(const char* text) const;
    void SetFlag(const char* text, std::int32_t value);
    void ToggleFlag(const char* text);
    std::int32_t GetFlag(const char* text) const;
    void SetPointer(const char* text, void* pointer);
    int GetPointer(const char* text, void*& out) const;

    void Remove(COptionRecord* record);
    void RemoveText(const char* text);
    // Removes the first switch (or value) item of that name from every record; records left
    // empty leave the list. Answer 1 when anything was removed.
    int RemoveSwitch(const char* name);
    int RemoveValue(const char* name);
    int RemoveGroupValue(const char* group, const char* name);
    int RemoveGroupSwitch(const char* group, const char* name);

    const CList& Records() const { return m_list; }

private:
    COptionRecord* NewRecord(const char* text);
    COptionRecord* AddDefault(const char* text, std::int32_t key);
    int Remove(const char* group, const char* name, bool isSwitch);
    void DropEmptyRecords();

    CList m_list;
    std::size_t m_nextFree = 0;
    COptionRecord m_pool[kPoolSize];
    std::vector<std::unique_ptr<COptionRecord>> m_extra;
};

// Reads the default option file from the current folder; a missing file is ignored. Lines
// whose first character is "#" are comments.
void ReadDefaultOptionFile(COptionStore& store, const char* fileName);
