// Named statistics, the statistics manager and the "Statistics Manager" subsystem, which
// prints the table to cstrm at QUIT.
#include "core/statistics.h"

#include <cstring>
#include <new>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

// Gathers samples into named totals and writes them out as one table when the subsystem quits. The
// subsystem object makes the manager and reads its two switches; statistics attached after that
// join a handle list which the manager owns. Values come in through AddSample and timings through
// a Start and Stop pair, and both sorts print through the same virtual Print. At quit the table is
// printed first and the manager deleted afterwards, which deletes the list and the statistics in
// it.
CStatisticsManager* g_pStatisticsManager = nullptr;

namespace {

// Decimal numbers whatever radix and width the stream was left with.
class DecimalFormat {
public:
    // Saves the stream's settings on construction and puts them back on destruction, so the scope
    // of the object decides which output is affected.
    explicit DecimalFormat(COutputStream& stream)
        : m_stream(stream), m_radix(stream.radix), m_width(stream.width) {
        stream.radix = 10;
        stream.width = 0;
    }
    ~DecimalFormat() {
        m_stream.radix = m_radix;
        m_stream.width = m_width;
    }
    DecimalFormat(const DecimalFormat&) = delete;
    DecimalFormat& operator=(const DecimalFormat&) = delete;

private:
    COutputStream& m_stream;
    std::uint32_t m_radix;
    std::int32_t m_width;
};

} // namespace

// ---- value statistics ---------------------------------------------------------------------

CStatistic::CStatistic(const char* description) {
    // A null description becomes an empty text, so name gets a block of its own either way.
    const char* text = description ? description : "";
    const std::size_t length = std::strlen(text);
    name = static_cast<char*>(MemNew(length + 1));
    std::memcpy(name, text, length + 1);
}

CStatistic::~CStatistic() { MemDelete(name); }

void CStatistic::AddSample(std::uint32_t value) {
    if (count != 0) {
        total += value;
        if (value > max) max = value;
        if (value < min) min = value;
    }
    ++count;
}

void CStatistic::Print(COutputStream& stream) {
    if (count == 0) {
        stream << "----\n";
        return;
    }
    // The divisor counts the first sample too, although its value is not in the total: samples 10,
    // 20 and 30 give total 50, count 3 and average 16.
    const std::uint32_t average = total / static_cast<std::uint32_t>(count);
    const auto samples = static_cast<std::uint32_t>(count);
    if (decimal) {
        // Lives to the end of this branch, so the stream has its own radix and width back before
        // the description is written.
        DecimalFormat format(stream);
        stream.PutUInt(average) << "\t";
        stream.PutUInt(total) << "\t";
        stream.PutUInt(max) << "\t";
        stream.PutUInt(min) << "\t";
        stream.PutUInt(samples);
    } else {
        stream << " ";
        stream.PutHex6(average) << "\t ";
        stream.PutHex6(total) << "\t ";
        stream.PutHex6(max) << "\t ";
        stream.PutHex6(min) << "\t ";
        stream.PutHex6(samples);
    }
    stream << "\t " << Name() << "\n";
}

// ---- timer statistics ---------------------------------------------------------------------

void CTime64::SetNow() {
    // With milliseconds in the high word, one millisecond is 2^32 in Value(), which leaves the low
    // word for the fraction that dividing a total produces.
    high = plat::timeGetTime();
    low = 0;
}

CTimerStatistic::CTimerStatistic(const char* description) : CStatistic(description) {}

void CTimerStatistic::Start() {
    // A second Start without a Stop moves the beginning forward; the interval under way until then
    // adds no sample.
    start.SetNow();
    running = 1;
}

int CTimerStatistic::Stop() {
    if (!running) return 0;
    now.SetNow();
    // The clock's high words subtracted; a wrap of the millisecond clock still gives the
    // right difference.
    CTime64 sample;
    // The unsigned subtraction works modulo 2^32: a start of 0xFFFFFFF0 and a stop at 0x10 give
    // 0x20, which is 32 ms.
    sample.high = now.high - start.high;
    AddSample64(sample.Value());
    running = 0;
    return 0;
}

void CTimerStatistic::AddSample64(std::uint64_t sample) {
    // As with value statistics, the first sample only counts.
    if (count != 0) {
        // These are the 64-bit fields of this class, which hide the base's fields of the same
        // names; count is the base's own.
        total.Set(total.Value() + sample);
        if (sample > max.Value()) max.Set(sample);
        if (sample < min.Value()) min.Set(sample);
    }
    ++count;
}

void CTimerStatistic::Print(COutputStream& stream) {
    if (count == 0) {
        stream << "----\n";
        return;
    }
    CTime64 average;
    // Divides the full 64 bits, so the remainder of the milliseconds moves into the low word: 5 ms
    // over 2 samples gives a high word of 2 and a low word of 0x80000000. The table shows 2, since
    // the accessors pass on whole milliseconds.
    average.Set(total.Value() / static_cast<std::uint64_t>(count));
    // The order follows the heading that the manager prints: average, total, largest, smallest.
    const CTime64* columns[] = {&average, &total, &max, &min};
    if (decimal) {
        DecimalFormat format(stream);
        for (const CTime64* column : columns) stream.PutUInt(column->High()) << "\t";
        stream.PutUInt(static_cast<std::uint32_t>(count));
    } else {
        stream << " ";
        for (const CTime64* column : columns) {
            stream.PutHex6(column->High()) << ".";
            stream.PutHex3(column->Low()) << " ";
        }
        stream.PutHex6(static_cast<std::uint32_t>(count));
    }
    stream << " " << Name() << "\n";
}

// ---- the manager --------------------------------------------------------------------------

CStatisticsManager::~CStatisticsManager() { list.DeleteAll(); }

// For a statistic known by its memory handle; the null predecessor puts it at the head. The
// overload below takes the object itself.
void CStatisticsManager::Attach(CMEM* statistic) { list.InsertAfter(statistic, nullptr); }

void CStatisticsManager::Attach(CStatistic* statistic) { list.InsertNode(statistic, nullptr); }

void CStatisticsManager::Print(COutputStream& stream) {
    static const char kDashes[] = "-------------------------------------------------------------";
    // 61 dashes and the terminating zero.
    static_assert(sizeof kDashes == 62);
    stream << "Stats Output\n" << kDashes << "\n";
    stream << "Average\t Total\t  Max\t  Min\tnSamples  Desc\n";
    for (CMEM* handle = list.head; handle;) {
        // The statistic's address comes from this lock and is used within its scope. That is why
        // the next handle is read at the end of the body, while the lock still holds.
        CMemLock lock(handle);
        auto* statistic = lock.get<CStatistic>();
        // Decimal wins when both switches are on. The choice is stored in the statistic, so it
        // remains after this table is printed.
        if (decimalSwitch) {
            statistic->decimal = 1;
        } else if (hexSwitch) {
            statistic->decimal = 0;
        }
        statistic->Print(stream);
        handle = statistic->next;
    }
    stream << kDashes << "\n";
}

// ---- the "Statistics Manager" subsystem ---------------------------------------------------

namespace {

class CStatisticsInit : public CSubSystemInit {
public:
    CStatisticsInit() : CSubSystemInit("Statistics Manager", 40, 60) {}

    int _Initialise(COutputStream&, COptionStore& options) override {
        g_pStatisticsManager = new (std::nothrow) CStatisticsManager;
        // Answering 0 leaves the subsystem marked as not initialised, so its _Quit is not called
        // later.
        if (g_pStatisticsManager == nullptr) return 0;
        // Each switch is on only when given with a plus sign.
        std::int32_t on = 0;
        if (options.GetSwitch("statdecimal", on) && on) g_pStatisticsManager->decimalSwitch = 1;
        // Cleared so that the second lookup does not start from the value the first one left.
        on = 0;
        if (options.GetSwitch("stathex", on) && on) g_pStatisticsManager->hexSwitch = 1;
        return 1;
    }

    int _Quit(COutputStream&) override {
        CStatisticsManager* manager = g_pStatisticsManager;
        // Cleared before printing and deleting, so the global never points at a manager that is
        // being destroyed.
        g_pStatisticsManager = nullptr;
        if (manager) {
            // Without an output stream the table is skipped, but the manager is deleted all the
            // same.
            if (cstrm) manager->Print(*cstrm);
            delete manager;
        }
        return 1;
    }

    int _Poll() override { return 0; }

    // The help texts are the library's own, spelling included.
    void _Help(COutputStream& stream) override {
        stream << "\nStatistics Options\n"
               << "\t/+stathex\t: shows statisitcs in hex\n"
               << "\t/+statdecimal\t: shows statisitcs in decimal\n";
    }
};

// Constructing this object is what registers the subsystem; nothing else in the program has to
// name it.
CStatisticsInit g_StatisticsInit;

} // namespace
