// Named statistics of values and of timings, and the statistics manager that prints them as
// a table at QUIT.
#pragma once

#include <cstdint>

#include "core/list.h"

class COutputStream;

// Samples of a 32-bit value: count, total, largest and smallest. Lives in library memory
// (a handle node) so that the manager can keep it in its handle list.
class CStatistic : public CHandleNode {
public:
    explicit CStatistic(const char* description);
    ~CStatistic() override;

    // Counts the sample. Kept on purpose as the tables have always shown it: the first
    // sample is counted but its value takes no part in total, largest and smallest (so a
    // statistic of one sample prints zeros and an all-ones smallest).
    virtual void AddSample(std::uint32_t value);
    // One line of the table: "----" without samples, else average, total, largest,
    // smallest and count, in decimal or as 6 hex digits, then the description.
    virtual void Print(COutputStream& stream);

    const char* Name() const { return name ? name : ""; }

    std::uint32_t max = 0;
    std::uint32_t min = 0xFFFFFFFFu;
    std::uint32_t total = 0;
    std::int32_t count = 0;
    char* name = nullptr; // a copy of the description, in a block of its own
    std::int32_t decimal = 0;
};

// A 64-bit time: whole milliseconds in the high word and a fraction of a millisecond in the
// low word. The clock has no finer grain than a millisecond, so the fraction is never kept:
// its accessor reads 0 and the tables show it as ".000".
class CTime64 {
public:
    std::uint32_t High() const { return high; }
    std::uint32_t Low() const { return 0; }
    std::uint64_t Value() const { return std::uint64_t{high} << 32 | low; }
    void Set(std::uint64_t value) {
        high = static_cast<std::uint32_t>(value >> 32);
        low = static_cast<std::uint32_t>(value);
    }
    // The multimedia timer's reading in the high word.
    void SetNow();

    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

// Timings in milliseconds between Start and Stop, with totals kept in 64 bits. The 32-bit
// fields of the base stay untouched; only its count is shared.
class CTimerStatistic : public CStatistic {
public:
    explicit CTimerStatistic(const char* description);

    void Start();
    // Adds the time since Start as a sample when running; does nothing otherwise. Answers 0.
    int Stop();
    void Print(COutputStream& stream) override;

    CTime64 start;
    CTime64 now;
    CTime64 max;
    CTime64 min{0xFFFFFFFFu, 0xFFFFFFFFu};
    CTime64 total;
    std::int32_t running = 0;

private:
    void AddSample64(std::uint64_t sample);
};

// The statistics of the program, newest first. Owns every statistic attached to it.
class CStatisticsManager {
public:
    CStatisticsManager() = default;
    virtual ~CStatisticsManager();
    CStatisticsManager(const CStatisticsManager&) = delete;
    CStatisticsManager& operator=(const CStatisticsManager&) = delete;

    // The table: a heading, one line per statistic and a closing line of dashes. The switch
    // "statdecimal" prints every statistic in decimal, "stathex" in hex; without either each
    // keeps its own choice.
    virtual void Print(COutputStream& stream);

    // Links the statistic at the head of the list; from then on the manager deletes it.
    void Attach(CMEM* statistic);
    void Attach(CStatistic* statistic);

    CHandleList list;
    std::int32_t decimalSwitch = 0;
    std::int32_t hexSwitch = 0;
};

// The manager of the "Statistics Manager" subsystem; null when it did not start.
extern CStatisticsManager* g_pStatisticsManager;
