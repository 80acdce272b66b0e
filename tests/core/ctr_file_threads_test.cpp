// CTR entry data read through the file thread: the completion delivers the resource, also
// when the read comes up short.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/ctr_file.h"
#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/memory_handle.h"
#include "ctr_test_support.h"
#include "support/file_test_support.h"
#include "testkit/ctr_writer.h"

namespace {

TEST(CtrFileThreads, QueuedReadsDeliverTheirResource) {
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
    kalv::test::RecordingHost host;
    kalv::testkit::CtrWriter w;
    w.Add("DATA", ResourceType::kBinary, {1, 2, 3, 4, 5, 6});
    w.Add("LAST", ResourceType::kBinary, {7, 8});
    w.Save(c.folder.File("ROOT.CTR"));
    auto fileSystem = std::make_unique<CFileSystem>();
    g_pFileSystem = fileSystem.get();
    {
        CResourceFile root("C:\\ROOT.CTR");
        ASSERT_FALSE(root.Failed());
        CMEM first, second;
        std::uint8_t a[6] = {}, b[4];
        std::memset(b, 0xEE, sizeof b);
        const CTRDirEntry* dir = root.Directory();
        const std::uint32_t idA =
            root.ReadAsync(a, 6, dir[0].offset + 8, MakeResourceId(0, 1), &first);
        // The last entry read past the end of the file: delivered with the missing bytes zeroed.
        const std::uint32_t idB =
            root.ReadAsync(b, 4, dir[1].offset + 8, MakeResourceId(0, 2), &second);
        while (host.Delivered().size() < 2)
            plat::SwitchToThread();
        while (!fileSystem->IsRequestDone(idB))
            plat::SwitchToThread();
        EXPECT_EQ(fileSystem->IsRequestDone(idA), 1);
        EXPECT_EQ(host.Delivered(), (std::vector<CMEM*>{&first, &second}));
        EXPECT_EQ(kalv::testkit::Bytes(a, a + 6), (kalv::testkit::Bytes{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(kalv::testkit::Bytes(b, b + 4), (kalv::testkit::Bytes{7, 8, 0, 0}));
        EXPECT_NE(streams.error.Text().find("read 2 of 4 bytes"), std::string::npos);
    }
    g_pFileSystem = nullptr;
    fileSystem.reset();
}

} // namespace
