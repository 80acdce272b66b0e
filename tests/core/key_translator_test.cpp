// Key translation over the whole virtual-key range, its place in the input's time order,
// and the "Input" and "Input Translator" subsystems started, polled and stopped.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/key_translator.h"
#include "core/subsystem.h"
#include "input_fixture.h"
#include "plat/testing/clock.h"
#include "support/capture_sink.h"

namespace {

using kalv::test::InputTest;
using kalv::test::LogHandler;
using kalv::test::Message;

// Virtual key -> library key code, as the key names read.
std::map<std::uint32_t, std::uint32_t> ExpectedTable() {
    std::map<std::uint32_t, std::uint32_t> t = {
        {32, 106},  {190, 103}, {188, 102}, {27, 93},   {38, 1},    {40, 2},    {37, 3},
        {39, 4},    {13, 76},   {110, 103}, {46, 77},   {8, 78},    {16, 108},  {160, 108},
        {186, 96},  {220, 99},  {20, 107},  {9, 79},    {223, 97},  {189, 94},  {187, 95},
        {219, 100}, {221, 101}, {192, 98},  {222, 124}, {191, 104}, {106, 125}, {107, 126},
        {109, 127}, {45, 84},   {36, 80},   {35, 81},   {33, 82},   {34, 83},   {17, 111},
    };
    for (std::uint32_t f = 0; f < 12; ++f)
        t[112 + f] = 112 + f; // F1 to F12
    for (std::uint32_t l = 0; l < 26; ++l)
        t['A' + l] = 5 + l; // letters
    for (std::uint32_t d = 0; d < 10; ++d) {
        t['0' + d] = 57 + d; // digits
        t[96 + d] = 57 + d;  // the keypad's digits
    }
    return t;
}

class TranslatorTest : public InputTest {
protected:
    TranslatorTest() {
        master->AttachHandler(translator.get(), CKeyTranslator::kPriority);
        master->AttachHandler(game.get(), 0);
    }

    std::unique_ptr<CKeyTranslator> translator = std::make_unique<CKeyTranslator>();
    std::unique_ptr<LogHandler> game = std::make_unique<LogHandler>("g", log);
};

TEST_F(TranslatorTest, TranslatesEveryKeyOfTheTableAndPassesTheRest) {
    const auto table = ExpectedTable();
    ASSERT_EQ(table.size(), 93u);
    std::string seen;
    game->react = [&](CMessage& m) {
        seen += std::to_string(m.type) + "/" + std::to_string(m.param) + "@" +
                std::to_string(m.time) + " ";
        return 1;
    };
    for (std::uint32_t vk = 0; vk < 256; ++vk) {
        seen.clear();
        PostAndProcess(Message(kMsgRawKeyDown, 1000 + vk, vk));
        PostAndProcess(Message(kMsgRawKeyUp, 2000 + vk, vk));
        master->ProcessAll();
        const auto found = table.find(vk);
        const std::string down = std::to_string(1000 + vk), up = std::to_string(2000 + vk);
        const std::string expected =
            found == table.end() ? "2/" + std::to_string(vk) + "@" + down + " 1/" +
                                       std::to_string(vk) + "@" + up + " "
                                 : "4/" + std::to_string(found->second) + "@" + down + " 3/" +
                                       std::to_string(found->second) + "@" + up + " ";
        EXPECT_EQ(seen, expected) << "virtual key " << vk;
    }
}

TEST_F(TranslatorTest, TranslatedKeysKeepTheirPlaceInTime) {
    // The key message is posted while its raw message is dispatched: alone, it waits for the
    // next pass; in front of later input, it is taken in the same pass.
    PostAndProcess(Message(kMsgRawKeyDown, 10, 'Q'));
    EXPECT_EQ(log, "");
    master->ProcessAll();
    EXPECT_EQ(log, "g:4/21 ");

    log.clear();
    for (CMessage m : {Message(kMsgRawKeyUp, 20, 'Q'), Message(kMsgPointerMove, 30, 0)})
        master->Post(m);
    master->ProcessAll();
    EXPECT_EQ(log, "g:3/21 ");
    master->ProcessAll();
    EXPECT_EQ(log, "g:3/21 g:7/0 ");
    // Every message the translator lets pass is counted: the two key messages and the move.
    EXPECT_EQ(translator->messageCount, 3u);
}

// Posts one menu command when asked, as a device that gathers input of its own would.
class OneShotSource : public CInputSource {
public:
    int HasInput() override { return pending; }
    void PostInput(CMessageQueue& queue) override {
        CMessage m = Message(kMsgMenuCommand, plat::GetTickCount(), 7);
        queue.Post(m);
        pending = 0;
    }
    int pending = 1;
};

class InputSubsystemsTest : public ::testing::Test {
protected:
    InputSubsystemsTest() {
        SubSystemManager(); // takes the program's own subsystems, so the test's manager has only
                            // these
        sink->Attach();
    }
    ~InputSubsystemsTest() override { delete sink; }

    kalv::test::LibraryHeap heap;
    kalv::test::CaptureSink* sink = new kalv::test::CaptureSink;
};

TEST_F(InputSubsystemsTest, StartPollAndQuit) {
    plat::testing::VirtualClock clock(5000);
    std::string log;
    auto game = std::make_unique<LogHandler>("g", log);
    auto source = std::make_unique<OneShotSource>();
    {
        CSubSystemManager manager;
        CInputInit input;
        CInputTranslatorInit translator;
        manager.Init();
        EXPECT_NE(sink->stream.find("INIT : OK : Input : \nINIT : OK : Input Translator : \n"),
                  std::string::npos)
            << sink->stream;
        ASSERT_NE(g_pMasterInputQueue, nullptr);
        ASSERT_NE(g_pInputDispatcher, nullptr);
        EXPECT_EQ(g_pInputDispatcher->mode, 3u);
        EXPECT_EQ(g_pMasterInputQueue->Capacity(), 10u);
        EXPECT_EQ(translator.Translator()->Queue(), g_pMasterInputQueue);
        EXPECT_EQ(translator.Translator()->Priority(), CKeyTranslator::kPriority);

        g_pMasterInputQueue->AttachHandler(game.get(), 0);
        EXPECT_EQ(g_pInputDispatcher->Update(), 0) << "no source yet";
        g_pInputDispatcher->AddSource(source.get());
        CMessage key = Message(kMsgRawKeyDown, plat::GetTickCount(), 'L');
        g_pMasterInputQueue->Post(key);
        clock.Advance(5);
        // The source posts before the queue is dispatched, so the pass takes two messages:
        // the raw key and the translated key, which goes in front of the later command.
        EXPECT_EQ(manager.Poll(), 0);
        EXPECT_EQ(log, "g:4/16 ");

        CMessage late = Message(kMsgRawKeyUp, plat::GetTickCount(), 'L');
        g_pMasterInputQueue->Post(late);
        g_pInputDispatcher->RemoveSource(source.get());
        sink->stream.clear();
        manager.Quit();
        EXPECT_EQ(sink->stream, "QUIT : OK : Input Translator : \nQUIT : OK : Input : \n");
    }
    // What was still queued went to the handlers left (the translator had gone); they stay
    // with their owner.
    EXPECT_EQ(log, "g:4/16 g:15/7 g:1/76 ");
    EXPECT_EQ(g_pMasterInputQueue, nullptr);
    EXPECT_EQ(g_pInputDispatcher, nullptr);
    EXPECT_EQ(game->Queue(), nullptr);
}

TEST_F(InputSubsystemsTest, TranslatorNeedsTheMasterInputQueue) {
    CSubSystemManager manager;
    CInputTranslatorInit translator;
    manager.Init();
    EXPECT_NE(sink->stream.find("INIT : FAILED : Input Translator : \n"), std::string::npos)
        << sink->stream;
    manager.Quit();
}

} // namespace
