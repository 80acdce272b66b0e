// The call surface: what each call reports to the trace hook and answers, FatalError, the
// console start-up stubs and the console file-name count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "port_fixture.h"
#include "support/file_test_support.h"

namespace {

using port_test::TraceRecorder;

// A trace as the console library printed it: group, call, status.
std::string TraceText(const port_test::TraceCall& c) {
    // The group table pads its names to five characters and this adds one space, so the CD group
    // gives "CD" and four spaces before the call's name. The expected strings below depend on that
    // width. The group and status index their tables directly, so both must be in range.
    return std::string(g_PortGroupNames[c.group]) + " " + c.name + " : " +
           g_PortStatusNames[c.status];
}

// One row of the table test: what to run, the exact trace text and the answer. Answers are widened
// to 64 bits so that calls with different integer result types share one function type.
struct CallCase {
    std::function<std::int64_t()> call;
    std::string trace;
    std::int64_t result;
};

// A call that answers nothing, as a case.
template <typename F> std::function<std::int64_t()> Void(F f) {
    // The lambda holds its own copy of f, so the returned function stays usable after Void has
    // returned. The 0 is a filler: in a Void row the result comparison says nothing about the
    // call, and the trace is what counts.
    return [f] {
        f();
        return std::int64_t{0};
    };
}

// To cover another call, add a row. The calls run in table order within one process, so state that
// a row leaves behind is seen by the rows after it.
TEST(PortCalls, EachCallReportsItsGroupAndStatusAndAnswersTheConsoleResult) {
    kalv::test::LibraryStreams streams;
    const std::string no = "not implemented";
    const std::string partly = "partially implemented";
    const std::string removed = "not supported (this call should be removed)";
    // Assign_Texture is masked to its low 16 bits, so an answer of -1 and one of 0xFFFF both
    // satisfy its row. The Void rows always carry 0 here.
    const CallCase cases[] = {
        {Void(SetupGPU), "SETUP SetupGPU : " + no, 0},
        {Void(DumpScreen), "SETUP DumpScreen : " + no, 0},
        {AddCDPRead, "CD    AddCDPRead : " + removed, 0},
        {[] { return CreateDirectory(CdFolderTable, CdFileTable); },
         "CD    CreateDirectory : " + removed, 0},
        {Void(SetupCD), "CD    SetupCD : " + removed, 0},
        {Void(GPUwait), "GPU   GPUwait : " + removed, 0},
        {Void(GPUclear), "GPU   GPUclear : " + removed, 0},
        {Void([] { EnableGPUcycle(nullptr, 1); }), "GPU   EnableGPUcycle : " + removed, 0},
        {Void(SetFrameRate), "GPU   SetFrameRate : " + removed, 0},
        {AddRawLoadImage, "GPU   AddRawLoadImage : " + removed, 0},
        {[] { return AddLoadImage(3); }, "GPU   AddLoadImage : " + removed, 0},
        {CreateDummySection, "MRAM  CreateDummySection : " + no, -1},
        {Void(AwaitDefragment), "MRAM  AwaitDefragment : " + no, 0},
        {[] { return StopReloc(4); }, "MRAM  StopReloc : " + no, -1},
        {Void(SetupVR), "VRAM  SetupVR : " + removed, 0},
        {Void(VRDefragment), "VRAM  VRDefragment : " + removed, 0},
        {Void([] { ReserveTextureSpace(0, 0, 320, 512); }),
         "VRAM  ReserveTextureSpace : " + removed, 0},
        {Void([] {
             // The rectangle just gives the call somewhere to write; its contents are not checked.
             ConsoleRect r;
             GetTextureRECT(1, &r);
         }),
         "VRAM  GetTextureRECT : " + removed, 0},
        {Void(StartVRusage), "VRAM  StartVRusage : " + removed, 0},
        {Void(StopVRusage), "VRAM  StopVRusage : " + removed, 0},
        {Void(ShowVRusage), "VRAM  ShowVRusage : " + removed, 0},
        {[] { return std::int64_t{Assign_Texture() & 0xFFFF}; },
         "VRAM  Assign_Texture : " + removed, 0xFFFF},
        {Remove_Texture, "VRAM  Remove_Texture : " + removed, -1},
        {VRrelocate, "VRAM  VRrelocate : " + removed, 0},
        {[] { return SetupPlayer(0, 5); }, "FILM  SetupPlayer : " + partly, 0},
        {[] { return SetupXAPlayer(5); }, "FILM  SetupXAPlayer : " + partly, 0},
        {FilmPlayer, "FILM  FilmPlayer : " + no, -1},
        {InitFilm, "FILM  InitFilm : " + no, -1},
        {RepeatFilm, "FILM  RepeatFilm : " + no, -1},
        {ReleaseCodebookMemory, "FILM  ReleaseCodebookMemory : " + no, -1},
        {Void(StopPlayer), "FILM  StopPlayer : " + no, 0},
        {Void(EndFilmWithFade), "FILM  EndFilmWithFade : " + no, 0},
        {Void(LoadCodebook), "FILM  LoadCodebook : " + no, 0},
        {Void(SetupSPU), "SOUND SetupSPU : " + no, 0},
        {Void(AwaitSongReady), "SOUND AwaitSongReady : " + no, 0},
        {Void(FadeCDXA), "SOUND FadeCDXA : " + no, 0},
        {Void([] { SoundQueue(3); }), "SOUND SoundQueue : " + no, 0},
        {SetSongChannels, "SOUND SetSongChannels : " + no, -1},
        {Install_Song, "SOUND Install_Song : " + no, -1},
        {Play_Song, "SOUND Play_Song : " + no, -1},
        {Stop_Song, "SOUND Stop_Song : " + no, -1},
        {[] { return OpenSampleBank(0x470001); }, "SOUND OpenSampleBank : " + partly, 0x470001},
        {[] { return Install_Samples(0x470001, 0, 46); }, "SOUND Install_Samples : " + partly, 0},
        {[] { return UnInstall_Samples(0x470001, 0, 46); }, "SOUND UnInstall_Samples : " + partly,
         0},
        {[] { return Play_Sample(0x470001, 1, 0, 1, 1, 0); }, "SOUND Play_Sample : " + partly, 0},
        {[] { return Stop_Sample(0x470001, 1, 1, 0); }, "SOUND Stop_Sample : " + partly, 0},
        {[] { return ChangeSampleVolume(0x470001, 1, 1, 1, 1, 0); },
         "SOUND ChangeSampleVolume : " + partly, 0},
        {[] { return IsSampleReady(); }, "SOUND IsSampleReady : " + partly, 1},
        {SamplePointer, "SOUND SamplePointer : " + partly, 0xABCDEF},
        {[] { return RelNote2Pitch(1, 2, 77); }, "SOUND RelNote2Pitch : " + partly, 77},
        {SaveGame, "MCARD SaveGame : " + no, -1},
        {Void([] { FatalError("x"); }), "SETUP FatalError : " + no, 0},
    };
    for (const CallCase& c : cases) {
        // A new recorder for each row starts with an empty list, so the count below belongs to
        // this row alone. It must exist before c.call() runs, because its constructor installs the
        // hook and its destructor takes it away.
        TraceRecorder trace;
        // The call under test runs inside this check. A wrong answer is reported and the row still
        // goes on to its trace.
        EXPECT_EQ(c.call(), c.result) << c.trace;
        // Exactly one trace also shows that the call does not reach a second traced call on its
        // way. The check has to be an ASSERT because calls[0] is read next; a failure ends the
        // whole test, leaving the later rows unrun.
        ASSERT_EQ(trace.calls.size(), 1u) << c.trace;
        EXPECT_EQ(TraceText(trace.calls[0]), c.trace);
    }
}

TEST(PortCalls, FatalErrorLogsAndGoesOn) {
    kalv::test::LibraryStreams streams;
    FatalError("The deck is gone");
    // Reaching this line shows that the first call returned. A null message is printed as an empty
    // pair of quotes, so the header line and the quotes appear either way.
    FatalError(nullptr);
    EXPECT_EQ(streams.error.Text(), "Fatal Error !\n'The deck is gone'\nFatal Error !\n''\n");
}

TEST(PortCalls, StartUpStubsWriteTheirLinesWithoutTracing) {
    kalv::test::LibraryStreams streams;
    // Installed before the first stub so that a trace from any of the calls below would be caught
    // by the final check.
    TraceRecorder trace;
    PadInit(0);
    EXPECT_EQ(SetVideoMode(1), 0);
    EXPECT_EQ(LoadImage(nullptr, nullptr), 0);
    EXPECT_EQ(ResetCallback(), 0);
    EXPECT_EQ(ReadRootCounter(1), 0);
    SelectDebugOption(4);
    EXPECT_EQ(ResetGPU(0), 0);
    EXPECT_EQ(SetDisplayEnable(1), 0);
    EXPECT_EQ(LoadDataResource(1), 0) << "no resource manager";
    EXPECT_EQ(LockSoundData(1), nullptr);
    // The whole text is compared, so it fixes both sides: the first four stubs write one line
    // each, in call order, and the calls after ResetCallback write nothing to this stream.
    EXPECT_EQ(streams.debug.Text(),
              "INITSTUF: PadInit()\nINITSTUF: SetVideoMode()\nINITSTUF: LoadImage()\n"
              "INITSTUF: ResetCallback()\n");
    EXPECT_TRUE(trace.calls.empty());
}

TEST(PortCalls, SetupCDCountsTheConsoleFileNames) {
    // The table test can check nothing but the trace of SetupCD, which answers nothing. Here the
    // file count is read after the call instead.
    SetupCD();
    EXPECT_EQ(CdFileCount(), 160);
}

} // namespace
