// The hidden key sequences: each detector completes with its own ten presses, a foreign press
// or the press after a completion starts it again without counting, several keys going down in
// one frame match only a step of exactly their bits; and what the five toggles switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crew/crew_globals.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "shell/key_sequences.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "world/world_globals.h"

namespace {

// The sequences' state and what they switch, at their start values around each test.
void ResetSequenceState() {
    for (KeySequence& s : g_KeySequences)
        s.progress = 0;
    g_Pad = {};
    g_WideScreen = 0;
    g_FieldOfView = kNormalFieldOfView;
    g_FigureLimbDoubling = 0;
    g_CameraHeight = kStandingEyeHeight;
    g_DeckEyeHeight = kStandingEyeHeight;
    g_ReplyOverride = 0;
    SetScreenSize(320, 240);
    SetAspectRatio(4, 3);
}

class KeySequences : public ::testing::Test {
protected:
    KeySequences() { ResetSequenceState(); }
    ~KeySequences() override {
        ResetSequenceState();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
    }

    // One frame as the world runs it: the latch, then the check.
    static void Frame(std::uint32_t raw) {
        g_Pad.raw = raw;
        BeginFrame();
        CheckKeySequences();
    }
    // Keys going down together in one frame, and up in the next.
    static void Press(std::uint32_t keys) {
        Frame(keys);
        Frame(0);
    }
    // A whole sequence after a foreign press, which takes every detector back to its start.
    static void EnterWhole(int d) {
        Press(0x8000);
        Enter(d);
    }
    // The steps first..last - 1 of detector d.
    static void Enter(int d, int first = 0, int last = KeySequence::kSteps) {
        for (int i = first; i < last; ++i)
            Press(g_KeySequences[d].steps[i]);
    }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
};

// Counts the toggles' calls instead of switching anything, while it lives.
class CountingToggles {
public:
    CountingToggles() {
        for (int d = 0; d < kKeySequenceCount; ++d) {
            m_saved[d] = g_KeySequences[d].toggle;
            g_KeySequences[d].toggle = kCounters[d];
        }
        for (int& c : s_counts)
            c = 0;
    }
    ~CountingToggles() {
        for (int d = 0; d < kKeySequenceCount; ++d)
            g_KeySequences[d].toggle = m_saved[d];
    }
    CountingToggles(const CountingToggles&) = delete;
    CountingToggles& operator=(const CountingToggles&) = delete;

    // The calls per detector, as "a b c d e".
    static std::string Counts() {
        std::string text;
        for (int c : s_counts)
            text += (text.empty() ? "" : " ") + std::to_string(c);
        return text;
    }

private:
    static inline int s_counts[kKeySequenceCount] = {};
    template <int kIndex> static void Count() { ++s_counts[kIndex]; }
    static constexpr void (*kCounters[kKeySequenceCount])() = {&Count<0>, &Count<1>, &Count<2>,
                                                               &Count<3>, &Count<4>};
    void (*m_saved[kKeySequenceCount])() = {};
};

TEST_F(KeySequences, DetectorsCompleteOnlyWithTheirOwnPresses) {
    struct Case {
        const char* what;
        void (*script)();
        const char* counts;
    };
    const Case cases[] = {
        {"detector 1", [] { Enter(0); }, "1 0 0 0 0"},
        {"detector 2, with a step repeated", [] { Enter(1); }, "0 1 0 0 0"},
        {"detector 3", [] { Enter(2); }, "0 0 1 0 0"},
        {"detector 4", [] { Enter(3); }, "0 0 0 1 0"},
        {"detector 5", [] { Enter(4); }, "0 0 0 0 1"},
        {"nine presses are not enough", [] { Enter(0, 0, 9); }, "0 0 0 0 0"},
        {"a foreign press restarts the sequence",
         [] {
             Enter(0, 0, 5);
             Press(0x8000);
             Enter(0, 5);
         },
         "0 0 0 0 0"},
        {"from the start it completes after the foreign press",
         [] {
             Enter(0, 0, 5);
             Press(0x8000);
             Enter(0);
         },
         "1 0 0 0 0"},
        {"a foreign press is no first step, even the first step's keys",
         [] {
             Enter(0, 0, 3);
             Press(g_KeySequences[0].steps[0]); // 0x400 was due
             Enter(0, 1);
         },
         "0 0 0 0 0"},
        {"the press after a completion only resets",
         [] {
             Enter(1);
             Enter(1, 0, 1);
             Enter(1, 1);
         },
         "0 1 0 0 0"},
        {"after that reset the sequence completes again",
         [] {
             Enter(1);
             Press(0x8000);
             Enter(1);
         },
         "0 2 0 0 0"},
        {"frames without a press change nothing",
         [] {
             Enter(2, 0, 5);
             for (int i = 0; i < 20; ++i)
                 Frame(0);
             Enter(2, 5);
         },
         "0 0 1 0 0"},
        {"keys of a step going down one by one do not match it",
         [] {
             Frame(0x8); // 0x9 was due: 0x8, then 0x1 down a frame later
             Frame(0x9);
             Frame(0);
             Enter(2, 1);
         },
         "0 0 0 0 0"},
        {"two keys in one frame do not match a step of one of them",
         [] {
             Press(0x8 | 0x1); // detector 1 wants 0x8 alone
             Enter(0, 1);
         },
         "0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSequenceState();
        CountingToggles toggles;
        c.script();
        EXPECT_EQ(CountingToggles::Counts(), c.counts);
    }
}

TEST_F(KeySequences, WideScreenAndFieldOfViewWorkTogether) {
    // The projection distances of the three fields of view.
    std::int32_t projection[3] = {};
    const std::int32_t angles[3] = {kNormalFieldOfView, kWideScreenFieldOfView, kWideFieldOfView};
    for (int i = 0; i < 3; ++i) {
        SetFieldOfView(angles[i]);
        projection[i] = FrameScreenSettings().projection;
    }
    ASSERT_NE(projection[0], projection[1]);
    ASSERT_NE(projection[1], projection[2]);
    constexpr std::int32_t kAspect4To3 = 4096;
    constexpr std::int32_t kAspect16To9 = 5461;
    struct Step {
        int detector;
        std::int32_t wide, fieldOfView, aspect;
    };
    const Step steps[] = {
        {3, 1, kWideScreenFieldOfView, kAspect16To9},
        {3, 0, kNormalFieldOfView, kAspect4To3}, // twice: back to 4:3 at 750
        {3, 1, kWideScreenFieldOfView, kAspect16To9},
        {2, 1, kWideFieldOfView, kAspect16To9},
        {2, 1, kWideScreenFieldOfView, kAspect16To9}, // wide-screen's field of view
        {2, 1, kWideFieldOfView, kAspect16To9},
        {3, 0, kWideFieldOfView, kAspect4To3}, // 1500 stays whatever the screen
        {3, 1, kWideFieldOfView, kAspect16To9},
        {3, 0, kWideFieldOfView, kAspect4To3},
        {2, 0, kNormalFieldOfView, kAspect4To3},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        EnterWhole(s.detector);
        EXPECT_EQ(g_WideScreen, s.wide);
        EXPECT_EQ(g_FieldOfView, s.fieldOfView);
        EXPECT_EQ(FrameScreenSettings().aspect, s.aspect);
        const int which = s.fieldOfView == kNormalFieldOfView       ? 0
                          : s.fieldOfView == kWideScreenFieldOfView ? 1
                                                                    : 2;
        EXPECT_EQ(FrameScreenSettings().projection, projection[which]);
    }
}

TEST_F(KeySequences, TheOtherTogglesFlipTheirSettings) {
    struct Step {
        int detector;
        std::int32_t limbs, camera, deck, replies;
    };
    const Step steps[] = {
        {1, 0, kLowEyeHeight, kLowEyeHeight, 0},
        {1, 0, kStandingEyeHeight, kStandingEyeHeight, 0},
        {0, 1, kStandingEyeHeight, kStandingEyeHeight, 0},
        {4, 1, kStandingEyeHeight, kStandingEyeHeight, 1},
        {0, 0, kStandingEyeHeight, kStandingEyeHeight, 1},
        {4, 0, kStandingEyeHeight, kStandingEyeHeight, 0},
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        EnterWhole(s.detector);
        EXPECT_EQ(g_FigureLimbDoubling, s.limbs);
        EXPECT_EQ(g_CameraHeight, s.camera);
        EXPECT_EQ(g_DeckEyeHeight, s.deck);
        EXPECT_EQ(g_ReplyOverride, s.replies);
    }
    // Any eye height other than the standing one goes back to standing.
    g_DeckEyeHeight = 384;
    EnterWhole(1);
    EXPECT_EQ(g_CameraHeight, kStandingEyeHeight);
    EXPECT_EQ(g_DeckEyeHeight, kStandingEyeHeight);
}

} // namespace
