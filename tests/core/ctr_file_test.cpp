// CTR resource files: both byte orders, refused files, ids to files and entries, the loaded
// chains, iteration, and the prompts for a file that cannot be found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/ctr_file.h"
#include "core/memory_handle.h"
#include "core/registry.h"
#include "core/subsystem.h"
#include "ctr_test_support.h"
#include "support/file_test_support.h"
#include "plat/comdlg.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/files.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "testkit/ctr_writer.h"

namespace {

namespace fs = std::filesystem;
using kalv::testkit::Bytes;
using kalv::testkit::CtrLayout;
using kalv::testkit::CtrWriter;

// Builds small CTR files with CtrWriter, saves them to a folder that stands for drive C and opens
// them through CResourceFile. Root names three children by path, and WriteChildren must have saved
// them before a test follows an id into one. In an id, file 0 is the root, children count from 1
// and entries from 1, while Child, Directory and the positions count from 0. The recording host
// notes what the files tell their manager and answers their questions about resources, and the
// streams catch the messages. The files are locals of the tests, so they close while these members
// still exist.
class CtrFileTest : public ::testing::Test {
protected:
    // A root of three entries (two run-length images around a binary) and three children.
    CtrWriter Root() {
        CtrWriter w;
        // The order of the Add calls fixes the positions: LOGO 0, TABLE 1, ICON 2, which ids
        // address as entries 1, 2 and 3.
        w.Add("LOGO", ResourceType::kZrle, {1, 2, 3, 4}, kalv::testkit::HeaderWords(0x00050004, 7));
        w.Add("TABLE", ResourceType::kBinary, {9, 8, 7});
        w.Add("ICON", ResourceType::kZrle, {5}, kalv::testkit::HeaderWords(1));
        // These paths must match the files that WriteChildren saves, and their order gives the
        // children the file numbers 1, 2 and 3.
        w.AddChild("C:\\KIDS\\ROOMS.CTR")
            .AddChild("C:\\KIDS\\FILMS.CTR")
            .AddChild("C:\\KIDS\\SOUND.CTR");
        return w;
    }
    void WriteChildren() {
        fs::create_directories(c.folder.Path() + "/KIDS");
        const char* names[] = {"ROOMS.CTR", "FILMS.CTR", "SOUND.CTR"};
        for (int n = 0; n < 3; ++n) {
            CtrWriter child;
            // Child n gets n + 5 entries, so the three hold 5, 6 and 7 and a count tells which of
            // them is open.
            for (int e = 0; e <= n + 4; ++e) {
                // The single data byte names its origin: entry e of child n holds n * 16 + e, so a
                // read from the wrong file or entry shows.
                child.Add("E" + std::to_string(e), ResourceType::kBinary,
                          {static_cast<std::uint8_t>(n * 16 + e)});
            }
            child.Save(c.folder.Path() + "/KIDS/" + names[n]);
        }
    }

    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    kalv::test::RecordingHost host;
};

TEST_F(CtrFileTest, BothByteOrdersReadTheSameDirectory) {
    for (auto order : {kalv::testkit::ByteOrder::kLittle, kalv::testkit::ByteOrder::kBig}) {
        const bool big = order == kalv::testkit::ByteOrder::kBig;
        // The warning is expected for one byte order and no text for the other, so each pass needs
        // an empty stream.
        streams.stream.Clear();
        CtrLayout layout;
        Root().SetByteOrder(order).Save(c.folder.File("ROOT.CTR"), &layout);
        CResourceFile file("C:\\ROOT.CTR");
        ASSERT_FALSE(file.Failed()) << big;
        EXPECT_EQ(file.IsBigEndian(), big);
        EXPECT_EQ(
            streams.stream.Text(),
            big ? "Warning: CTR file ROOT.CTR big-endian - can only access directory structures\n"
                : "");
        EXPECT_EQ(file.Header().magic, kCtrMagic);
        EXPECT_EQ(file.EntryCount(), 3u);
        EXPECT_EQ(file.ChildCount(), 3u);
        EXPECT_EQ(file.DataStart(), layout.names);
        EXPECT_EQ(file.DirectoryWord(), 3u);
        const CTRDirEntry* dir = file.Directory();
        // The offset leads to the start of the entry's chunk, while size counts the data alone: 4
        // for LOGO's four bytes.
        EXPECT_EQ(dir[0].offset, layout.chunks[0]);
        EXPECT_EQ(dir[0].size, 4u);
        EXPECT_EQ(dir[2].type, ResourceType::kZrle);
        EXPECT_EQ(dir[2].position, 2u);
        // The header words are not swapped on loading. The first word 0x00050004 lies in the file
        // as the bytes 04 00 05 00 in both orders, hence 4 at index 0 and 5 at index 2.
        EXPECT_EQ(dir[0].typeHeader[0], 4) << "the type header stays as stored";
        EXPECT_EQ(dir[0].typeHeader[2], 5);
        // An entry that has not been attached is in no chain.
        EXPECT_EQ(dir[1].prev, kNoEntry);
        EXPECT_STREQ(file.ChildName(1), "C:\\KIDS\\FILMS.CTR");
        // The three children have the indexes 0 to 2, so 3 is the first one past the end and gives
        // null.
        EXPECT_EQ(file.ChildName(3), nullptr);
        EXPECT_STREQ(file.EntryName(dir[1]), "TABLE");
        std::uint8_t data[3] = {};
        // The 8 steps over the chunk's header to its data. The id says entry 2 because dir[1] is
        // the second entry.
        EXPECT_EQ(file.Read(data, 3, dir[1].offset + 8, MakeResourceId(0, 2)), 3u);
        EXPECT_EQ(Bytes(data, data + 3), (Bytes{9, 8, 7}));
        // The list grows over both passes, so the last element belongs to the file just opened.
        EXPECT_EQ(host.trims.back(), 3u) << "the manager trims before the entries open";
    }
}

TEST_F(CtrFileTest, BrokenFilesAreRefusedWithAMessage) {
    CtrLayout layout;
    const Bytes good = Root().Build(&layout);
    // Each file fails at a different stage. Twenty bytes are less than a header; forty x's are
    // long enough for one but have no valid content. The cut at entries + 10 ends inside the first
    // directory entry, and the one at names + 12 inside the name chunk, just behind its 8-byte
    // header and one word.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 20), "CTR is not big enough!!\n"},
        {"version 2", CtrWriter(Root()).SetVersion('2').Build(),
         "CTR file BAD.CTR has wrong version no.\nExpecting CTR version 1 but BAD.CTR is version "
         "2\n"},
        {"not a CTR", Bytes(40, 'x'), "CTR file BAD.CTR invalid\n"},
        {"cut in the directory", Bytes(good.begin(), good.begin() + layout.entries + 10),
         "CTR file BAD.CTR is truncated\n"},
        {"cut in the name chunk", Bytes(good.begin(), good.begin() + layout.names + 12),
         "CTR file BAD.CTR is truncated\n"},
    };
    for (const auto& k : cases) {
        kalv::testkit::SaveBytes(c.folder.File("BAD.CTR"), k.bytes);
        streams.error.Clear();
        CResourceFile file("C:\\BAD.CTR");
        EXPECT_TRUE(file.Failed()) << k.what;
        // The whole text is compared, so a file that is refused at one stage must not go on and
        // complain at the next.
        EXPECT_EQ(streams.error.Text(), k.message) << k.what;
    }

    // Sizes, counts and offsets that point outside their chunk.
    struct Patch {
        const char* what;
        // Counted from the start of the file, with the value stored little-endian as in the
        // unpatched file.
        std::size_t offset;
        // The huge sizes also test the arithmetic. Added to an offset in 32 bits, 0xFFFFFFF0 would
        // wrap round: with 0x20 it gives 0x10, which looks as if it fitted. 0x7FFFFFFF is the
        // largest value that is still positive when signed.
        std::uint32_t value;
        // True for a 32-bit field, false for a 16-bit one.
        bool wide;
        const char* message;
    } patches[] = {
        {"huge directory size", kalv::testkit::CtrHeaderField::kDirSize, 0xFFFFFFF0, true,
         "is truncated"},
        {"huge name size", kalv::testkit::CtrHeaderField::kNameSize, 0x7FFFFFFF, true,
         "is truncated"},
        {"more entries than the directory holds", kalv::testkit::CtrHeaderField::kEntryCount, 50,
         false, "has a directory too small for its entries"},
        {"more children than the table holds", kalv::testkit::CtrHeaderField::kChildCount, 400,
         false, "has a child table that points outside it"},
        {"child name outside the table", layout.childTable + 8 + 4, 9999, true,
         "has a child table that points outside it"},
    };
    for (const auto& p : patches) {
        // Every patch starts from a fresh copy of the good file, so the message comes from this
        // one change.
        Bytes bytes = good;
        // The counts are 16 bits wide; a 32-bit write would also overwrite the two bytes behind
        // them.
        if (p.wide) {
            kalv::testkit::PutLE32(bytes, p.offset, p.value);
        } else {
            kalv::testkit::PutLE16(bytes, p.offset, static_cast<std::uint16_t>(p.value));
        }
        kalv::testkit::SaveBytes(c.folder.File("BAD.CTR"), bytes);
        streams.error.Clear();
        // The file object ends with the loop body, so its stream is closed before the next pass
        // writes BAD.CTR again.
        CResourceFile file("C:\\BAD.CTR");
        EXPECT_TRUE(file.Failed()) << p.what;
        EXPECT_EQ(streams.error.Text(), std::string("CTR file BAD.CTR ") + p.message + "\n")
            << p.what;
    }
}

TEST_F(CtrFileTest, ABadNameChunkGivesNoNames) {
    CtrLayout layout;
    Bytes bytes = Root().Build(&layout);
    kalv::testkit::PutLE32(bytes, layout.names + 8 + 4 + 4, 5000); // the second name's offset
    kalv::testkit::SaveBytes(c.folder.File("ROOT.CTR"), bytes);
    CResourceFile file("C:\\ROOT.CTR");
    ASSERT_FALSE(file.Failed()) << "names are read on first use";
    // The first name's own offset is good, but one bad offset refuses the whole table.
    EXPECT_EQ(file.EntryName(file.Directory()[0]), nullptr);
    EXPECT_EQ(streams.error.Text(), "CTR file ROOT.CTR has a name table that points outside it\n");
    CTRDirEntry entry;
    EXPECT_EQ(file.FirstEntry(entry, ResourceType::kAny), 1) << "the directory still works";
}

TEST_F(CtrFileTest, IdsReachEntriesOfTheRootAndOfChildrenOpenedOnFirstUse) {
    Root().Save(c.folder.File("ROOT.CTR"));
    WriteChildren();
    CResourceFile root("C:\\ROOT.CTR");
    ASSERT_FALSE(root.Failed());
    CMEM token;
    CTRDirEntry entry;

    // Nothing has been attached yet, and the lookup must answer from the open files alone.
    EXPECT_EQ(root.FindLoaded(MakeResourceId(3, 5)), nullptr);
    EXPECT_EQ(root.Child(2), nullptr) << "a lookup never opens a child";

    // Child 3 is opened by this call. The token is the resource that the entry then stands for in
    // the loaded chain, and FindLoaded gives the same pointer back.
    ASSERT_EQ(root.AttachEntry(entry, MakeResourceId(3, 5), &token), 1);
    ASSERT_NE(root.Child(2), nullptr);
    EXPECT_EQ(entry.fileIndex, 3u);
    // Entry 5 of the id is position 4, and fileIndex keeps the number from the id, not the index 2
    // that Child takes.
    EXPECT_EQ(entry.position, 4u);
    EXPECT_EQ(host.childrenOpened, std::vector<std::uint16_t>{3});
    EXPECT_EQ(root.OpenEntryCount(), 3u + 7u);
    EXPECT_EQ(root.ChildEntryCount(2), 7u);
    EXPECT_EQ(root.FindLoaded(MakeResourceId(3, 5)), &token);
    EXPECT_EQ(root.FindLoaded(0xFF000000u | MakeResourceId(3, 5)), &token)
        << "the high byte is not part of the id";
    std::uint8_t byte = 0;
    // The read goes through the root, which picks the child by the id; the offset counts within
    // that child's file.
    EXPECT_EQ(root.Read(&byte, 1, entry.offset + 8, MakeResourceId(3, 5)), 1u);
    EXPECT_EQ(byte, 2 * 16 + 4);

    struct Case {
        // Entry 0 does not exist, since entries count from 1. Entry 4 is one past the root's
        // three, entry 6 one past the five of the first child, and files 4 and 0xFF are beyond the
        // three children.
        ResourceId id;
        std::int32_t attached;
    } cases[] = {
        {MakeResourceId(0, 1), 1},    {MakeResourceId(0, 3), 1}, {MakeResourceId(0, 0), 0},
        {MakeResourceId(0, 4), 0},    {MakeResourceId(1, 6), 0}, {MakeResourceId(4, 1), 0},
        {MakeResourceId(0xFF, 1), 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(root.AttachEntry(entry, k.id, nullptr), k.attached) << std::hex << k.id;
    EXPECT_NE(root.Child(0), nullptr) << "child 0 opened to look for entry 6";
    // The first child stays open although the entry was not found in it, so its 5 entries count
    // from now on.
    EXPECT_EQ(root.OpenEntryCount(), 3u + 7u + 5u);

    root.CloseChild(2);
    EXPECT_EQ(root.Child(2), nullptr);
    // The closed child takes its 7 entries out of the count.
    EXPECT_EQ(root.OpenEntryCount(), 3u + 5u);
    EXPECT_EQ(host.deleted, std::vector<CMEM*>{&token}) << "its attached resource went with it";
}

TEST_F(CtrFileTest, LoadedChainsKeepTheLatestAttachmentFirst) {
    Root().Save(c.folder.File("ROOT.CTR"));
    CResourceFile root("C:\\ROOT.CTR");
    CMEM first, second;
    CTRDirEntry entry;
    const std::uint32_t serial = g_CtrFileSerial;
    root.AttachEntry(entry, MakeResourceId(0, 1), &first);
    root.AttachEntry(entry, MakeResourceId(0, 3), &second);
    // The links are positions in the directory: entry 3 is position 2 and heads the chain, its
    // next is position 0, and that one's prev points back to 2.
    EXPECT_EQ(root.LoadedHead(), 2u);
    EXPECT_EQ(root.Directory()[2].next, 0u);
    EXPECT_EQ(root.Directory()[0].prev, 2u);
    EXPECT_EQ(root.Serial(), serial - 2) << "each attachment lowers the serial";
    EXPECT_EQ(g_CtrFileSerial, serial - 2);

    root.UnlinkEntry(entry); // the copy of entry 3
    // The next entry in the chain becomes the head, and its prev is cleared below.
    EXPECT_EQ(root.LoadedHead(), 0u);
    EXPECT_EQ(root.FindLoaded(MakeResourceId(0, 3)), nullptr);
    EXPECT_EQ(root.Directory()[0].prev, kNoEntry);

    // Attaching an entry already in the chain moves it to the head; it is never in it twice.
    root.AttachEntry(entry, MakeResourceId(0, 3), &second);
    // Entry 1 is already in the chain behind entry 3 and moves to the front. The same call again
    // finds it at the head, where a careless link would make it point to itself.
    root.AttachEntry(entry, MakeResourceId(0, 1), &first);
    root.AttachEntry(entry, MakeResourceId(0, 1), &first);
    int length = 0;
    // The limit of 10 ends the walk if the chain runs in a circle, so the test fails on the length
    // and does not hang.
    for (std::uint16_t i = root.LoadedHead(); i != kNoEntry && length < 10;
         i = root.Directory()[i].next)
        ++length;
    EXPECT_EQ(length, 2);

    host.referenced = {&second};
    EXPECT_EQ(root.AnyReferenced(), 1);
    EXPECT_EQ(root.AnyLoading(), 0);
    host.loading = {&first};
    EXPECT_EQ(root.AnyLoading(), 1);
    root.UnlinkId(MakeResourceId(0, 1));
    root.UnlinkId(MakeResourceId(0, 1)); // not in the chain any more: nothing happens
    // The host still lists first as loading, but the file asks only about resources in its chain,
    // and first has left it.
    EXPECT_EQ(root.AnyLoading(), 0);
    EXPECT_EQ(root.LoadedHead(), 2u);
}

TEST_F(CtrFileTest, IterationByTypeAndTheAnyType) {
    CtrWriter w = Root();
    w.Add("FRAMES", ResourceType::kList, {});
    w.Save(c.folder.File("ROOT.CTR"));
    CResourceFile root("C:\\ROOT.CTR");
    // NextEntry goes on from the entry it is given, so the same object has to be handed back
    // untouched for the whole walk.
    auto visit = [&](std::uint32_t type) {
        std::vector<std::uint16_t> positions;
        CTRDirEntry entry;
        for (int more = root.FirstEntry(entry, type); more; more = root.NextEntry(entry, type)) {
            positions.push_back(entry.position);
        }
        return positions;
    };
    using P = std::vector<std::uint16_t>;
    EXPECT_EQ(visit(ResourceType::kAny), (P{0, 1, 2, 3}));
    EXPECT_EQ(visit(ResourceType::kZrle), (P{0, 2}));
    // The fourth entry has no data at all and is still visited, at position 3.
    EXPECT_EQ(visit(ResourceType::kList), P{3});
    EXPECT_EQ(visit(ResourceType::kFont), P{}) << "iteration compares type numbers";
}

TEST_F(CtrFileTest, TheCdPromptRetriesOnOkAndEndsTheProgramOnCancel) {
    plat::testing::MessageBoxScript boxes;
    plat::testing::FileFaults faults;
    Root().Save(c.folder.File("ROOT.CTR"));
    // Only the next open fails, so the retry after OK finds the file.
    faults.FailOpens(1);
    boxes.Answer(plat::IDOK);
    std::unique_ptr<CResourceFile> file;
    // CatchExit returns an empty value when the code ran through without ending the program.
    EXPECT_FALSE(
        plat::testing::CatchExit([&] { file = std::make_unique<CResourceFile>("C:\\ROOT.CTR"); }));
    ASSERT_TRUE(file && !file->Failed()) << "the second try opened it";
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please insert CD to local CD drive");
    EXPECT_EQ(shown[0].caption, "Unable to locate application CD");
    EXPECT_EQ(shown[0].type, plat::MB_OKCANCEL | plat::MB_SETFOREGROUND);
    EXPECT_EQ(streams.error.Text(), "Unable to open CTR C:\\ROOT.CTR[C:\\ROOT.CTR]\n");

    const std::string longName(300, 'K');
    CRegistry::SetProductName(longName.c_str());
    // This file really is missing, so the retry after OK fails too and asks again; Cancel then
    // ends the program with code 0.
    boxes.Answer(plat::IDOK);
    boxes.Answer(plat::IDCANCEL);
    const auto code = plat::testing::CatchExit([] { CResourceFile missing("C:\\MISSING.CTR"); });
    // The product name outlives the test, so it is reset before an ASSERT can leave the function.
    CRegistry::SetProductName(nullptr);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    shown = boxes.Shown();
    // The box of the first part is still in the list, followed by the two for the missing file.
    ASSERT_EQ(shown.size(), 3u);
    // The fixed words and their space take 17 characters, which leaves three of the long name
    // within the first 20.
    EXPECT_EQ(shown[2].caption.substr(0, 20), "Unable to locate KKK");
    EXPECT_LT(shown[2].caption.size(), 100u) << "the caption is bounded";
}

TEST_F(CtrFileTest, FindPathAsksOnceAndThenSearchesTheChosenFolder) {
    // Turns on the folder dialog in place of the CD prompt. The options are shared by the whole
    // program, so the switch is removed at the end.
    SubSystemManager().Options().AddSwitch("findpath", 1, 0);
    plat::testing::MessageBoxScript boxes;
    plat::testing::OpenFileDialogScript dialogs;
    fs::create_directories(c.folder.Path() + "/OTHER");
    Root().Save(c.folder.File("OTHER/ROOT.CTR"));
    Root().Save(c.folder.File("OTHER/SECOND.CTR"));
    // A good CTR file under another name: it is its name that makes the dialog come back, not its
    // content.
    Root().Save(c.folder.File("OTHER/WRONG.CTR"));

    dialogs.Choose("C:\\OTHER\\WRONG.CTR", 1);
    // The lower-case name is accepted for ROOT.CTR, so the comparison ignores case. The numbers 1
    // and 2 are the folder changes made in each dialog, which add up to the three lines expected
    // in the stream below.
    dialogs.Choose("C:\\OTHER\\root.ctr", 2);
    {
        CResourceFile file("C:\\DATA\\ROOT.CTR");
        EXPECT_FALSE(file.Failed());
    }
    auto shown = boxes.Shown();
    // The box comes once for the missing file, not again before the second dialog.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Cannot find file - ");
    EXPECT_EQ(shown[0].text, "C:\\DATA\\ROOT.CTR");
    EXPECT_EQ(shown[0].type, plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
    auto dialogShown = dialogs.Shown();
    ASSERT_EQ(dialogShown.size(), 2u) << "a file of another name asks again";
    EXPECT_EQ(dialogShown[0].filter, "Corbel Tinworks Resource File (*.ctr)|*.ctr");
    EXPECT_EQ(dialogShown[0].defaultExtension, "ctr");
    EXPECT_EQ(dialogShown[0].fileBufferSize, 128u);
    EXPECT_EQ(dialogShown[0].flags, plat::OFN_EXPLORER | plat::OFN_FILEMUSTEXIST |
                                        plat::OFN_HIDEREADONLY | plat::OFN_ENABLEHOOK);
    EXPECT_EQ(streams.stream.Text(), "Folder change\nFolder change\nFolder change\n");
    // The folder of the accepted file is kept with its trailing backslash, ready for a file name
    // to be put behind it.
    EXPECT_EQ(host.searchPath, "C:\\OTHER\\");

    {
        CResourceFile second("C:\\DATA\\SECOND.CTR");
        EXPECT_FALSE(second.Failed());
    }
    EXPECT_EQ(dialogs.Shown().size(), 2u) << "found in the search path without asking";

    // Not in the search path either: nothing is left to try.
    auto code = plat::testing::CatchExit([] { CResourceFile third("C:\\DATA\\THIRD.CTR"); });
    EXPECT_EQ(code, std::optional<plat::UINT>(0));
    // An empty search path lets the dialog appear again, which the case above no longer reached.
    host.searchPath.clear();
    dialogs.Cancel();
    code = plat::testing::CatchExit([] { CResourceFile third("C:\\DATA\\THIRD.CTR"); });
    EXPECT_EQ(code, std::optional<plat::UINT>(0)) << "the dialog was cancelled";
    SubSystemManager().Options().RemoveSwitch("findpath");
}

TEST_F(CtrFileTest, AClosedChildStreamReopensOnItsNextRead) {
    Root().Save(c.folder.File("ROOT.CTR"));
    WriteChildren();
    CResourceFile root("C:\\ROOT.CTR");
    CTRDirEntry entry;
    // Opens the first child and fills entry, whose offset is used again after the stream has been
    // closed.
    root.AttachEntry(entry, MakeResourceId(1, 2), nullptr);
    const std::uint16_t open = g_CtrOpenFiles;
    EXPECT_EQ(root.CloseChildStream(0), 1);
    EXPECT_EQ(root.CloseChildStream(0), 0) << "already closed";
    EXPECT_EQ(root.CloseChildStream(1), 0) << "never opened";
    EXPECT_EQ(g_CtrOpenFiles, open - 1);
    // One line for three calls: the two that found nothing to close print nothing.
    EXPECT_EQ(streams.error.Text(), "Closing : C:\\KIDS\\ROOMS.CTR\n");
    std::uint8_t byte = 0;
    // Closing the stream keeps the child and its directory, so the old offset still holds and the
    // read only has to open the file again.
    EXPECT_EQ(root.Read(&byte, 1, entry.offset + 8, MakeResourceId(1, 2)), 1u);
    // Entry 2 of child 0 holds 0 * 16 + 1.
    EXPECT_EQ(byte, 1);
    EXPECT_TRUE(root.Child(0)->IsStreamOpen());
    // The reopened stream is counted again, so the number is back where it was before the close.
    EXPECT_EQ(g_CtrOpenFiles, open);
}

} // namespace
