// The shell's start-up objects and small routines that nothing in the game calls yet: the
// colour-cube table, the debug-option handlers, the console settings words and the console
// stubs.
#pragma once

#include <array>
#include <cstdint>

// A table of 252 colours (four bytes each: red, green, blue, 0): red and blue in 6 steps,
// green in 7, red outermost and blue innermost.
class CColourCube {
public:
    static constexpr std::int32_t kEntries = 252;
    static constexpr std::int32_t kBytes = 1024;

    CColourCube();
    ~CColourCube();
    CColourCube(const CColourCube&) = delete;
    CColourCube& operator=(const CColourCube&) = delete;

    const std::uint8_t* Table() const { return m_table; }

private:
    std::uint8_t* m_table;
};

// The debug handlers: each selects its debug option and stores its mode (4096 to 4099 in the
// first debug word, 8192 to 8195 in the second); each answers 1.
constexpr int kDebugHandlerCount = 8;
using DebugHandler = std::int32_t (*)();
extern const DebugHandler g_DebugHandlers[kDebugHandlerCount];
extern std::uint16_t g_DebugWord1;
extern std::uint16_t g_DebugWord2;

// Stores the two console settings words, which nothing reads.
void SetConsoleSettings(std::uint16_t first, std::uint16_t second);
extern std::uint16_t g_ConsoleSetting1;
extern std::uint16_t g_ConsoleSetting2;

// Console calls that have nothing to do here: each answers 0.
constexpr int kConsoleStubCount = 56;
using ConsoleStub = std::int32_t (*)();
extern const std::array<ConsoleStub, kConsoleStubCount> g_ConsoleStubs;
