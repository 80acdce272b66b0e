// The model cache over model files read at once: nodes shared and taken back, the lists each
// call moves nodes between, multi-part models, memory running short, models added from a
// section, textures, the moved bit, damaged models and the frame-glue calls over the nodes.
#include <cstring>

#include "model_cache_fixture.h"
#include "model_damage.h"

namespace {

using kalv::testkit::Bytes;
using kalv::testkit::ModelDescription;
using kalv::testkit::ModelPartLayout;
using kalv::testkit::PlacedModel;
using kalv::testkit::PutLE16;
using kalv::testkit::PutLE32;
using model_test::Box;
using model_test::kModelFile;
using model_test::kSlot1Variant9;
using model_test::kTextureA;
using model_test::kTextureB;

// Reads finish inside the call that starts them here, so one ServiceModelCache pass can take a
// request from queued to in use. No CFileSystem is made for this suite, so Requests() has no
// object to return and must not be called from these tests.
class ModelCache : public model_test::ModelCacheFixture {
protected:
    ModelCache() : ModelCacheFixture(false) {}

    // Requests the model and runs the end-of-frame service once.
    int Loaded(const PlacedModel& m, std::int32_t user = 0) {
        // The returned node is not guaranteed to be ready: when memory is short it is still on the
        // queued list after the one service pass, which the short-memory test relies on.
        const int node = RequestModel(kModelFile, m.firstSector, m.sectorCount, user);
        ServiceModelCache();
        return node;
    }
    // Sections taken until memory is short; given back by Give.
    void FillMemory() {
        // Large blocks go first so that few sections cover most of the memory; the one-sector pass
        // then takes the leftovers, until not even a one-sector model fits.
        for (std::int32_t size : {16, 1}) {
            for (std::int32_t s = Allocate(size); s >= 0; s = Allocate(size))
                fillers.push_back(s);
        }
    }
    // Returns the sections of all FillMemory calls since the last Give, because FillMemory appends
    // to the same list. The short-memory test fills twice and gives back once.
    void Give() {
        for (std::int32_t s : fillers)
            DeAllocate(s);
        // Without this a second Give would deallocate the same section numbers again, which might
        // by then belong to a model.
        fillers.clear();
    }

    // n nodes in use, models added from one loaded section.
    void FillNodes(int n) {
        // One section and one set of bytes serve all n nodes: AddLoadedModel takes a new node per
        // call, even for a section and offset it was given before, so nodes run out long before
        // memory does.
        const Bytes data = kalv::testkit::ModelBytes(Box());
        const std::int32_t s = Allocate(1);
        std::memcpy(SectionAddress(s), data.data(), data.size());
        // Must come before the calls below; with the section not marked loaded, the nodes would go
        // to the loading list instead of straight into use.
        SetSectionFlags(s, SectionFlag::kLoaded);
        for (int k = 0; k < n; ++k)
            ASSERT_GE(AddLoadedModel(s, 0, 0), 0);
    }

    // Section numbers held by FillMemory. While they are here the cache cannot get them, even by
    // freeing models.
    std::vector<std::int32_t> fillers;
};

using Ready = std::vector<int>;
// Compared for equality in the tests, so it also asserts that the queued, not-relocated, damaged,
// released and marked bits are clear.
constexpr std::uint8_t kReadyFlags = ModelFlag::kReady;

// A request matches a released node by file and first sector. Sector count and user value do not
// take part: the node asked for with 2 sectors and user 7 is taken back by a request for 5 sectors
// and user 0.
TEST_F(ModelCache, OnlyAReleasedModelIsSharedWhateverItsSectorCount) {
    writer.Add(Box(10));
    writer.Add(Box(20));
    const PlacedModel box = writer.Add(Box(30)); // at sector 2
    Open();
    const int first = RequestModel(kModelFile, box.firstSector, 2, 7);
    const int second = RequestModel(kModelFile, box.firstSector, 2, 7);
    EXPECT_NE(first, second) << "the first is not released";
    EXPECT_EQ(Chain(ModelList::kQueued), (Ready{first, second}));
    EXPECT_EQ(Flags(first), ModelFlag::kQueued | ModelFlag::kNotRelocated);
    EXPECT_EQ(ModelNodeAt(first).alias, -1);
    ServiceModelCache();
    EXPECT_EQ(Chain(ModelList::kInUse), (Ready{first, second}));
    EXPECT_EQ(Flags(first), kReadyFlags);
    ReleaseModel(first);
    EXPECT_EQ(Chain(ModelList::kReleased), (Ready{first}));
    EXPECT_EQ(Flags(first), ModelFlag::kReady | ModelFlag::kReleased);
    EXPECT_EQ(RequestModel(kModelFile, box.firstSector, 5, 0), first);
    EXPECT_EQ(Flags(first), kReadyFlags);
    // A node taken back joins the end of the in-use list, so the order is now second, first,
    // although first was requested earlier.
    EXPECT_EQ(Chain(ModelList::kInUse), (Ready{second, first}));
    EXPECT_NE(RequestModel(kModelFile, box.firstSector + 1, 2, 0), first) << "another sector";
}

// Walks one node through its whole life: queued, in use, released, in use again, released, free.
// Nodes are taken from the head of the free list, which starts at node 0 after a reset.
TEST_F(ModelCache, ANodeGoesFromFreeToUseToReleasedAndBack) {
    const PlacedModel box = writer.Add(Box(50));
    Open();
    EXPECT_EQ(Chain(ModelList::kFree).size(), 255u);
    EXPECT_EQ(ModelListHead(ModelList::kFree), 0);
    const int node = RequestModel(kModelFile, box.firstSector, box.sectorCount, 3);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(ModelNodeList(node), ModelList::kQueued);
    EXPECT_EQ(ModelNodeWaitState(node), ModelNodeWait::kWaiting);
    EXPECT_EQ(IsLoadingResources(), 1) << "not relocated yet";
    EXPECT_FALSE(DrawableModel(node));
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(node), ModelList::kInUse) << "read at once: loaded in the same pass";
    EXPECT_EQ(IsLoadingResources(), 0);
    const ModelNode& n = ModelNodeAt(node);
    ASSERT_GE(n.section, 0);
    EXPECT_EQ(n.data, static_cast<std::uint8_t*>(SectionAddress(n.section)));
    EXPECT_EQ(n.userValue, 3);
    const auto reader = DrawableModel(node);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->VertexAt(7), (ShortVector{50, 50, 50, 0}));
    // The header keeps the file's byte offset to the vertices and is not turned into an address,
    // so a reader can work from the section start wherever the section lies.
    EXPECT_EQ(reader->Dword(ModelHeader::kVertices), box.parts[0].vertices)
        << "offsets stay offsets";
    ReleaseModel(node);
    EXPECT_EQ(ModelNodeList(node), ModelList::kReleased);
    EXPECT_TRUE(DrawableModel(node)) << "a released model is kept as it is";
    EXPECT_EQ(RequestModel(kModelFile, box.firstSector, box.sectorCount, 3), node);
    EXPECT_EQ(ModelNodeList(node), ModelList::kInUse);
    ReleaseModel(node);
    // Copied by value because n refers to the live node, whose fields FreeModel may reset before
    // the section's flags are looked up.
    const std::int16_t section = n.section;
    // The result is 1 here because the section was given back along with the node; freeing a node
    // whose section is still shared gives 0.
    EXPECT_EQ(FreeModel(node), 1);
    EXPECT_EQ(GetSectionFlags(section), SectionFlag::kFree);
    EXPECT_EQ(ModelNodeList(node), ModelList::kFree);
    EXPECT_EQ(Flags(node), 0);
    EXPECT_EQ(ModelNodeWaitState(node), ModelNodeWait::kNever);
}

TEST_F(ModelCache, AWholeFileRequestReadsTheWholeFile) {
    writer.Add(Box(10));
    writer.Add(Box(20));
    Open();
    // A sector count of 0 asks for the whole file. The data then starts with the first model,
    // hence the corner at 10 and not 20.
    const int node = RequestModel(kModelFile, 0, 0, 0);
    ServiceModelCache();
    ASSERT_EQ(Flags(node), kReadyFlags);
    EXPECT_EQ(g_SectionRecords[ModelNodeAt(node).section].sectors, 3) << "two sectors and one";
    EXPECT_EQ(DrawableModel(node)->VertexAt(7).x, 10);
}

// Relocation takes one node per part and links them through nextPart. The half sizes 10, 20 and 30
// tell the parts apart, since vertex 7 is the all-positive corner.
TEST_F(ModelCache, ThreePartsBecomeAChainOfThreeNodes) {
    const PlacedModel model = writer.Add({{Box(10).parts[0], Box(20).parts[0], Box(30).parts[0]}});
    Open();
    const int first = Loaded(model);
    const std::vector<int> parts = Parts(first);
    ASSERT_EQ(parts.size(), 3u);
    const ModelNode& head = ModelNodeAt(first);
    const std::uint8_t* const section = static_cast<std::uint8_t*>(SectionAddress(head.section));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ModelNode& part = ModelNodeAt(parts[static_cast<std::size_t>(k)]);
        EXPECT_EQ(part.flags, kReadyFlags);
        EXPECT_EQ(part.section, head.section);
        // The parts share one section; each data pointer is the section start plus that part's own
        // header offset in bytes.
        EXPECT_EQ(part.data, section + model.parts[static_cast<std::size_t>(k)].header);
        EXPECT_EQ(DrawableModel(parts[static_cast<std::size_t>(k)])->VertexAt(7).x, 10 * (k + 1));
        if (k > 0) {
            // Later parts are on no list and can be reached only through nextPart from the head,
            // so list walks count a model once.
            EXPECT_EQ(ModelNodeList(parts[static_cast<std::size_t>(k)]), ModelList::kNone);
        }
    }
    // In the file this word is an offset to the next header; relocation replaces it with the next
    // part's node number. The last part keeps 0, meaning no next part.
    EXPECT_EQ(DrawableModel(first)->Dword(ModelHeader::kNextPart),
              static_cast<std::uint32_t>(parts[1]));
    EXPECT_EQ(DrawableModel(parts[2])->Dword(ModelHeader::kNextPart), 0u);
    ReleaseModel(first);
    for (int part : parts)
        EXPECT_EQ(Flags(part), ModelFlag::kReady | ModelFlag::kReleased);
    FreeAllReleasedModels();
    EXPECT_EQ(Chain(ModelList::kFree).size(), 255u) << "every part back on the free list";
}

// A model that is not ready has nothing worth keeping, so release sends it straight to the free
// list instead of the released list. Checked for a queued model, a queued chain of parts, and
// models waiting on a section.
TEST_F(ModelCache, ReleasingAModelThatIsNotReadyDropsIt) {
    const PlacedModel box = writer.Add(Box());
    Open();
    const int queued = RequestModel(kModelFile, box.firstSector, box.sectorCount, 0);
    ReleaseModel(queued);
    EXPECT_EQ(ModelNodeList(queued), ModelList::kFree);
    EXPECT_EQ(Flags(queued), 0);
    EXPECT_TRUE(Chain(ModelList::kQueued).empty());
    ServiceModelCache();
    EXPECT_TRUE(Chain(ModelList::kInUse).empty()) << "nothing was loaded for it";
    // Entry 0 is the user value, entry 1 the number of parts, and the rest are the parts' word
    // offsets, which the call overwrites with node numbers. This asks for two parts, both at
    // offset 0.
    std::int16_t parts[4] = {0, 2, 0, 0};
    RequestModelParts(kModelFile, box.firstSector, box.sectorCount, parts);
    // Releasing the head drops the entire chain and cuts its links; otherwise the later parts,
    // being on no list, would be lost.
    ReleaseModel(parts[2]);
    EXPECT_EQ(Chain(ModelList::kFree).size(), 255u) << "every part goes free";
    EXPECT_EQ(Flags(parts[3]), 0);
    EXPECT_EQ(ModelNodeAt(parts[2]).nextPart, -1);

    // Models added from a section that is not loaded yet wait on the loading list.
    struct Case {
        // In dwords from the section start, as AddLoadedModel takes it: 1024 is 4096 bytes, the
        // third 2048-byte sector of the section.
        std::int32_t offset;
        // Dropping a waiting model at offset 0 frees the section with it; one further in leaves
        // the section allocated and locked for its owner.
        std::uint16_t sectionAfter;
    };
    const Bytes data = kalv::testkit::ModelBytes(Box());
    for (const Case c : {Case{0, SectionFlag::kFree},
                         Case{1024, SectionFlag::kAllocated | SectionFlag::kLocked}}) {
        SCOPED_TRACE(c.offset);
        const std::int32_t s = Allocate(3);
        // The factor 4 turns the dword offset into bytes.
        std::memcpy(static_cast<std::uint8_t*>(SectionAddress(s)) + 4 * c.offset, data.data(),
                    data.size());
        const int node = AddLoadedModel(s, c.offset, 0);
        EXPECT_EQ(ModelNodeList(node), ModelList::kLoading);
        ReleaseModel(node);
        EXPECT_EQ(ModelNodeList(node), ModelList::kFree);
        EXPECT_EQ(GetSectionFlags(s), c.sectionAfter);
        // Needed for the second case, where the section outlives its model; in the first it is
        // free already.
        DeAllocate(s);
    }
}

TEST_F(ModelCache, AddedModelsAreUsedAtOnceOrWhenTheirSectionIsLoaded) {
    Open();
    const Bytes box = kalv::testkit::ModelBytes(Box(33));
    const std::int32_t s = Allocate(2);
    auto* data = static_cast<std::uint8_t*>(SectionAddress(s));
    std::memcpy(data + 64, box.data(), box.size());
    SetSectionFlags(s, SectionFlag::kLoaded);
    // Offset 16 is in dwords, matching the 64 bytes the box was copied to. The loaded flag is
    // already set, so the model is relocated and ready without a service pass.
    const int now = AddLoadedModel(s, 16, 9);
    EXPECT_EQ(ModelNodeList(now), ModelList::kInUse);
    EXPECT_EQ(Flags(now), kReadyFlags);
    // An added model has no place in a file; -1 cannot equal the first sector of a file request.
    EXPECT_EQ(ModelNodeAt(now).firstSector, -1);
    EXPECT_EQ(ModelNodeAt(now).data, data + 64);
    EXPECT_EQ(DrawableModel(now)->VertexAt(7).x, 33);

    const std::int32_t t = Allocate(1);
    std::memcpy(SectionAddress(t), box.data(), box.size());
    // This section is allocated but not marked loaded, so the node waits. Each service pass looks
    // at the flag again, and the model moves on in the first pass that finds it set.
    const int later = AddLoadedModel(t, 0, 9);
    EXPECT_EQ(ModelNodeList(later), ModelList::kLoading);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(later), ModelList::kLoading) << "its section is not loaded yet";
    SetSectionFlags(t, SectionFlag::kLoaded);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(later), ModelList::kInUse);
    EXPECT_EQ(Flags(later), kReadyFlags);

    EXPECT_EQ(AddLoadedModel(200, 0, 0), -1) << "no such section";
    // A negative offset would lie before the section, so it is refused and no node is handed out.
    EXPECT_EQ(AddLoadedModel(s, -1, 0), -1);
}

TEST_F(ModelCache, ASectionStaysWhileAnotherModelUsesIt) {
    Open();
    const Bytes box = kalv::testkit::ModelBytes(Box());
    const std::int32_t s = Allocate(2);
    auto* data = static_cast<std::uint8_t*>(SectionAddress(s));
    std::memcpy(data, box.data(), box.size());
    std::memcpy(data + 2048, box.data(), box.size());
    SetSectionFlags(s, SectionFlag::kLoaded);
    const int a = AddLoadedModel(s, 0, 0);
    // 512 dwords are 2048 bytes, the second sector, where the second copy of the box was put.
    const int b = AddLoadedModel(s, 512, 0);
    ReleaseModel(a);
    ReleaseModel(b);
    // The result 0 tells that the section was kept, not that the call did nothing: the node of a
    // is on the free list afterwards.
    EXPECT_EQ(FreeModel(a), 0) << "b, released, still uses the section";
    EXPECT_NE(GetSectionFlags(s), SectionFlag::kFree);
    EXPECT_EQ(ModelNodeList(a), ModelList::kFree);

    // Nor is a section freed under a model still in use.
    const int c = AddLoadedModel(s, 0, 0);
    const int d = AddLoadedModel(s, 512, 0);
    ReleaseModel(c);
    EXPECT_EQ(FreeModel(c), 0);
    EXPECT_TRUE(DrawableModel(d));
    EXPECT_NE(GetSectionFlags(s), SectionFlag::kFree);
    // A model in use is refused, so callers must release before they free.
    EXPECT_EQ(FreeModel(d), 0) << "not released";
    ReleaseModel(d);
    FreeAllReleasedModels();
    EXPECT_TRUE(Chain(ModelList::kReleased).empty());
}

// When a section cannot be allocated, the service frees the two oldest released models and tries
// once more in the same pass. One freed sector would have been enough for c, yet both models go.
TEST_F(ModelCache, ShortMemoryFreesTheOldestReleasedModelsAndRetriesOnce) {
    const PlacedModel a = writer.Add(Box(10));
    const PlacedModel b = writer.Add(Box(20));
    const PlacedModel c = writer.Add(Box(30));
    Open();
    const int na = Loaded(a);
    const int nb = Loaded(b);
    ReleaseModel(na);
    ReleaseModel(nb);
    FillMemory();
    const int nc = Loaded(c);
    EXPECT_EQ(ModelNodeList(nc), ModelList::kInUse);
    EXPECT_EQ(ModelNodeList(na), ModelList::kFree);
    EXPECT_EQ(ModelNodeList(nb), ModelList::kFree) << "both released models are freed";

    // With nothing to free the node waits in the queue until memory is back.
    ReleaseModel(nc);
    FreeModel(nc);
    // Takes up what freeing nc and the earlier models gave back, so that the next request finds
    // neither free memory nor a released model to drop.
    FillMemory();
    const int waiting = Loaded(a);
    EXPECT_EQ(ModelNodeList(waiting), ModelList::kQueued);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(waiting), ModelList::kQueued);
    EXPECT_EQ(ModelNodeWaitState(waiting), ModelNodeWait::kWaiting);
    // No new request is needed: the queued node is tried again on the next service pass and loads
    // then.
    Give();
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(waiting), ModelList::kInUse);
    EXPECT_EQ(Flags(waiting), kReadyFlags);
}

// Oldest means first released, not lowest node number or first loaded. The result says whether
// something was freed and is no count: two models go and it is 1.
TEST_F(ModelCache, FreeUnusedModelsFreesTheTwoOldest) {
    std::vector<PlacedModel> boxes;
    for (int k = 0; k < 3; ++k)
        boxes.push_back(writer.Add(Box(static_cast<std::int16_t>(10 + k))));
    Open();
    EXPECT_EQ(FreeUnusedModels(), 0) << "nothing released";
    std::vector<int> nodes;
    for (const PlacedModel& m : boxes)
        nodes.push_back(Loaded(m));
    // Released in the order 2, 0, 1, so models 2 and 0 must go and model 1 must stay; freeing by
    // node number would leave model 2 instead.
    for (int k : {2, 0, 1})
        ReleaseModel(nodes[static_cast<std::size_t>(k)]);
    EXPECT_EQ(FreeUnusedModels(), 1);
    EXPECT_EQ(Chain(ModelList::kReleased), (Ready{nodes[1]}));
    EXPECT_EQ(ModelNodeList(nodes[2]), ModelList::kFree);
    EXPECT_EQ(ModelNodeList(nodes[0]), ModelList::kFree);
}

TEST_F(ModelCache, ReleaseAllModelsReleasesEveryList) {
    const PlacedModel box = writer.Add(Box());
    Open();
    const int used = Loaded(box);
    // Sector 9 lies past the one-sector file, which does no harm because the request is dropped
    // before a service pass could read it.
    const int queued = RequestModel(kModelFile, 9, 1, 0);
    ReleaseAllModels();
    EXPECT_EQ(Chain(ModelList::kReleased), (Ready{used}));
    EXPECT_EQ(ModelNodeList(queued), ModelList::kFree);
    EXPECT_TRUE(Chain(ModelList::kInUse).empty());
    EXPECT_TRUE(Chain(ModelList::kQueued).empty());
    ReleaseModel(used); // twice: nothing more happens
    // Release must leave an already released node where it is, since moving it would change its
    // age in the released list, and must ignore indexes that name no usable node.
    ReleaseModel(-1);
    ReleaseModel(kModelGuardNode);
    EXPECT_EQ(Chain(ModelList::kReleased), (Ready{used}));
}

// A request for parts either gets a node for each or takes none. The array holds the user value,
// the part count, then one entry per part that goes in as a word offset and comes out as a node
// number or -1.
TEST_F(ModelCache, PartsAreRequestedAllOrNone) {
    const PlacedModel single = writer.Add(Box(11));
    const PlacedModel pack = writer.Add({{Box(21).parts[0]}});
    Open();
    // Three parts at word offsets 0, 0 and 0 of the pack: the same data three times.
    std::int16_t parts[5] = {4, 3, 0, 0, 0};
    RequestModelParts(kModelFile, pack.firstSector, pack.sectorCount, parts);
    const int first = parts[2];
    EXPECT_EQ(Chain(ModelList::kQueued), (Ready{first}));
    EXPECT_EQ(Parts(first), (Ready{parts[2], parts[3], parts[4]}));
    for (int k = 2; k < 5; ++k) {
        EXPECT_EQ(Flags(parts[k]),
                  ModelFlag::kQueued | ModelFlag::kMultiPart | ModelFlag::kNotRelocated);
        EXPECT_EQ(ModelNodeAt(parts[k]).userValue, 4);
    }
    ServiceModelCache();
    for (int k = 2; k < 5; ++k)
        EXPECT_EQ(Flags(parts[k]), ModelFlag::kMultiPart | ModelFlag::kReady);

    // A released single-part model taken back gives one part; the rest are -1.
    const int one = Loaded(single);
    ReleaseModel(one);
    // The released node is taken back as it stands, with the single part it was loaded with. The
    // 77s are thus not used as offsets; the two entries without a node are overwritten with -1.
    std::int16_t again[5] = {4, 3, 77, 77, 77};
    RequestModelParts(kModelFile, single.firstSector, single.sectorCount, again);
    EXPECT_EQ(again[2], one);
    EXPECT_EQ(again[3], -1);
    EXPECT_EQ(again[4], -1);

    // Too few free nodes: no node is taken and the guard node is never written.
    FillNodes(static_cast<int>(Chain(ModelList::kFree).size()) - 1);
    // One free node against a request for two parts is the case wanted: a node could be taken for
    // the first part before the second fails.
    ASSERT_EQ(Chain(ModelList::kFree).size(), 1u);
    // A copy, not a reference, so that the comparison after the call can notice a write to the
    // guard node.
    const ModelNode guard = ModelNodeAt(kModelGuardNode);
    std::int16_t many[4] = {1, 2, 5, 6};
    RequestModelParts(kModelFile, 30, 1, many);
    EXPECT_EQ(many[2], -1);
    EXPECT_EQ(many[3], -1);
    EXPECT_EQ(Chain(ModelList::kFree).size(), 1u);
    EXPECT_EQ(ModelNodeAt(kModelGuardNode).flags, guard.flags);
    EXPECT_NE(Errors().find("Model [110:30:1] has no 2 free nodes for its parts (models.cpp)"),
              std::string::npos);
}

// Fills the table to its last usable node, then checks that requests, added models and relocation
// each stop there instead of going on into the guard node.
TEST_F(ModelCache, NoNodeIsEverTheGuardNode) {
    const PlacedModel chain = writer.Add({{Box(10).parts[0], Box(20).parts[0]}});
    Open();
    FillNodes(kModelNodeCount - 1);
    const int last = RequestModel(kModelFile, chain.firstSector, chain.sectorCount, 0);
    EXPECT_EQ(last, kModelNodeCount - 1);
    EXPECT_EQ(RequestModel(kModelFile, 41, 1, 0), -1) << "no node and nothing to free";
    // Reuses the section of node 0, which is loaded, so the lack of a node is what makes the call
    // fail.
    EXPECT_EQ(AddLoadedModel(ModelNodeAt(0).section, 0, 0), -1);
    // Relocation takes a node for the second part by freeing the oldest released models.
    for (int k = 0; k < kModelNodeCount - 1; ++k)
        ReleaseModel(k);
    ServiceModelCache();
    // Node 0 was released first, so it and node 1 are freed as the two oldest. The second part
    // takes node 0, node 1 is left free, and node 2 is still released.
    EXPECT_EQ(Parts(last), (Ready{last, 0}));
    EXPECT_EQ(ModelNodeList(1), ModelList::kFree);
    EXPECT_EQ(ModelNodeList(2), ModelList::kReleased);

    // With nothing released, the chain stops at the part it has.
    ResetModelCache();
    FillNodes(kModelNodeCount - 1);
    const int lone = RequestModel(kModelFile, chain.firstSector, chain.sectorCount, 0);
    ServiceModelCache();
    EXPECT_EQ(Parts(lone).size(), 1u);
    EXPECT_EQ(Flags(lone), kReadyFlags);
    // The next-part word is cleared as well; left as it was, it would still hold a file offset
    // where a node number is expected.
    EXPECT_EQ(DrawableModel(lone)->Dword(ModelHeader::kNextPart), 0u);
    EXPECT_NE(Errors().find("Model [110:0:" + std::to_string(chain.sectorCount) +
                            "] has no free node for its next part (models.cpp)"),
              std::string::npos);
    EXPECT_EQ(ModelNodeAt(kModelGuardNode).flags, 0);
    EXPECT_EQ(ModelNodeAt(kModelGuardNode).nextPart, -1);
}

// Loading a model adds a reference to its textures. Release keeps the references so the model can
// be taken back ready to draw; FreeModel drops them.
TEST_F(ModelCache, TexturesAreResidentWhileTheModelIsKept) {
    const PlacedModel model = writer.Add(Box(40, kTextureA, kSlot1Variant9));
    Open();
    SetSubTextureVariant(0, 1, 3);
    // Slots are 31 ids apart, so slot 1 with variant 3 is base + 34. The model file names variant
    // 9 (base + 40), but the variant set for the slot at load time decides which texture is held.
    const ResourceId variant3 = kSubTextureBase + 31 + 3;
    const int node = Loaded(model, 5);
    EXPECT_EQ(References(kTextureA), 1u);
    EXPECT_EQ(References(variant3), 1u) << "the slot's current variant";
    EXPECT_EQ(References(kSlot1Variant9), 0u);
    EXPECT_EQ(IsLoadingResources(), 0);

    // Three things must match for a mark: user value, the low 16 bits of the texture id, and the
    // list. The two calls that must not mark get one of them wrong each.
    MarkModelsUsingTexture(6, kTextureA & 0xFFFF, ModelList::kInUse);
    EXPECT_EQ(Flags(node) & ModelFlag::kMarked, 0) << "another user value";
    MarkModelsUsingTexture(5, kTextureB & 0xFFFF, ModelList::kInUse);
    EXPECT_EQ(Flags(node) & ModelFlag::kMarked, 0) << "a texture it does not use";
    MarkModelsUsingTexture(5, kTextureA & 0xFFFF, ModelList::kInUse);
    EXPECT_EQ(Flags(node) & ModelFlag::kMarked, ModelFlag::kMarked);

    ReleaseModel(node);
    EXPECT_EQ(References(kTextureA), 1u) << "kept with the released model";
    FreeModel(node);
    EXPECT_EQ(References(kTextureA), 0u);
    EXPECT_EQ(References(variant3), 0u);
    // The variant is not part of the cache reset, so it is put back for the tests that follow.
    SetSubTextureVariant(0, 1, 0);
}

TEST_F(ModelCache, TheMovedBitRefreshesTheAddressesAndIsCleared) {
    const PlacedModel model = writer.Add({{Box(10).parts[0], Box(20).parts[0]}});
    Open();
    const int node = Loaded(model);
    const int part = ModelNodeAt(node).nextPart;
    const std::int16_t s = ModelNodeAt(node).section;
    const std::uint8_t* const section = static_cast<std::uint8_t*>(SectionAddress(s));
    // Wrong addresses are planted on purpose: the section does not really move, so a refresh shows
    // only if the pointers differ from the right ones beforehand.
    ModelNodeAt(node).data = section + 8;
    ModelNodeAt(part).data = section + 8;
    ServiceModelCache();
    EXPECT_EQ(ModelNodeAt(node).data, section + 8) << "no moved bit: nothing refreshed";
    SetSectionFlags(s, SectionFlag::kMoved);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeAt(node).data, section);
    // Later parts are refreshed too, each to the section start plus its own offset; a head-only
    // refresh would leave them pointing into the old place.
    EXPECT_EQ(ModelNodeAt(part).data, section + model.parts[1].header);
    // Cleared once the nodes are refreshed, so that one move is handled once.
    EXPECT_EQ(GetSectionFlags(s) & SectionFlag::kMoved, 0);
}

// The extent is the size of the range that covers the vertices and 0. With half size 20 moved by
// (100, -50), x runs from 80 to 120 and y from -70 to -30, which gives 120 and 70 where the box
// alone would give 40 and 40.
TEST_F(ModelCache, TheExtentAlwaysHoldsTheOrigin) {
    ModelDescription shifted = Box(20);
    for (ShortVector& v : shifted.parts[0].vertices) {
        v.x = static_cast<std::int16_t>(v.x + 100);
        v.y = static_cast<std::int16_t>(v.y - 50);
    }
    const PlacedModel model = writer.Add(shifted);
    Open();
    const int node = RequestModel(kModelFile, model.firstSector, model.sectorCount, 0);
    std::int16_t extent[2] = {-1, -1};
    GetModelExtent(node, extent); // runs frames until the node is ready
    EXPECT_EQ(extent[0], 120) << "from 0 to 120";
    EXPECT_EQ(extent[1], 70) << "from -70 to 0";

    // A free node has nothing on the way, so waiting for it would not end; the call reports it and
    // writes zeros over the old results.
    const int free = ModelListHead(ModelList::kFree);
    GetModelExtent(free, extent);
    EXPECT_EQ(extent[0], 0);
    EXPECT_EQ(extent[1], 0);
    EXPECT_NE(
        Errors().find("GetModelExtent : model node " + std::to_string(free) + " will not load\n"),
        std::string::npos);
}

TEST_F(ModelCache, DrawableAnswersOnlyForCheckedNodes) {
    const PlacedModel box = writer.Add(Box());
    Open();
    // Below the table, the guard node, past the table, and a node that is valid but still free.
    for (int index : {-1, kModelGuardNode, 300, 0})
        EXPECT_FALSE(DrawableModel(index)) << index;
    const int node = Loaded(box);
    EXPECT_TRUE(DrawableModel(node));

    // Drawable although not ready: checked when asked.
    const std::int32_t s = Allocate(1);
    Bytes data = kalv::testkit::ModelBytes(Box());
    std::memcpy(SectionAddress(s), data.data(), data.size());
    const int waiting = AddLoadedModel(s, 0, 0);
    EXPECT_FALSE(DrawableModel(waiting));
    // Set by hand to get a node that may be drawn before it is ready. Such a node has not been
    // through the check at relocation, so DrawableModel runs it on the spot.
    ModelNodeAt(waiting).flags |= ModelFlag::kDrawable;
    EXPECT_TRUE(DrawableModel(waiting));
    // Dword 2 of the header is the vertex count. The same node passed a moment ago, so a refusal
    // now shows that the check is run again and its earlier answer is not remembered.
    PutLE32(data, 8, 3000);
    std::memcpy(SectionAddress(s), data.data(), data.size());
    EXPECT_FALSE(DrawableModel(waiting));
}

// Puts each kind of damage through the whole cache. A damaged model still becomes ready, so
// loading can end, but it gets no reader, holds no textures and reports a zero extent.
TEST_F(ModelCache, DamagedModelsAreReadyButNeverDrawn) {
    const std::vector<model_test::ModelDamage> cases = model_test::ModelDamages();
    std::vector<PlacedModel> placed;
    for (const model_test::ModelDamage& c : cases) {
        std::vector<ModelPartLayout> layout;
        Bytes data = kalv::testkit::ModelBytes(
            {{model_test::DamageableBox(static_cast<std::int32_t>(kTextureA))}}, &layout);
        // Padded to a whole sector because the damage is defined against a section of that size:
        // the table offset 4000, for one, must lie past its 2048 bytes.
        data.resize(kalv::testkit::kModelSectorSize, 0);
        c.damage(data, layout[0]);
        placed.push_back(writer.AddRaw(data));
    }
    Open();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const model_test::ModelDamage& c = cases[k];
        SCOPED_TRACE(c.name);
        const PlacedModel& m = placed[k];
        const int node = Loaded(m);
        EXPECT_EQ(ModelNodeWaitState(node), ModelNodeWait::kReady) << "nobody waits for it";
        EXPECT_EQ(Flags(node), ModelFlag::kReady | ModelFlag::kDamaged);
        EXPECT_FALSE(DrawableModel(node));
        EXPECT_EQ(References(kTextureA), 0u) << "its texture list is not trusted";
        // Errors pile up over the loop, but each case has its own first sector, so the search
        // cannot be met by an earlier case's report.
        EXPECT_NE(Errors().find("Model [110:" + std::to_string(m.firstSector) + ":" +
                                std::to_string(m.sectorCount) + "] damaged: " + c.what +
                                " (models.cpp)\n"),
                  std::string::npos);
        std::int16_t extent[2] = {-1, -1};
        GetModelExtent(node, extent);
        EXPECT_EQ(extent[0], 0);
        // Released and freed within the loop so that the next case starts with no texture
        // reference left over from this one.
        ReleaseModel(node);
        FreeModel(node);
    }
}

// A bad link costs the chain its tail, not the parts before it: both broken files keep two parts,
// the third being out of reach, and the second part's next word is cleared so the drawing ends
// there.
TEST_F(ModelCache, ABrokenChainStopsAtTheLastGoodPart) {
    std::vector<ModelPartLayout> layout;
    Bytes data = kalv::testkit::ModelBytes({{Box(10).parts[0], Box(20).parts[0], Box(30).parts[0]}},
                                           &layout);
    // The second part names itself as its next: a loop.
    PutLE32(data, layout[1].header + 4 * 19, layout[1].header / 4);
    const PlacedModel loop = writer.AddRaw(data);
    // 0x10000 words are 262144 bytes, far beyond the section that holds three small boxes.
    PutLE32(data, layout[1].header + 4 * 19, 0x10000);
    const PlacedModel past = writer.AddRaw(data);
    Open();
    for (const PlacedModel& m : {loop, past}) {
        const int node = Loaded(m);
        const std::vector<int> parts = Parts(node);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_TRUE(DrawableModel(parts[1])) << "the part itself is sound";
        EXPECT_EQ(DrawableModel(parts[1])->Dword(ModelHeader::kNextPart), 0u);
    }
    // A part that links to itself is reported in the same words as an offset past the end.
    EXPECT_NE(Errors().find("Model [110:" + std::to_string(loop.firstSector) + ":" +
                            std::to_string(loop.sectorCount) +
                            "] damaged: next part outside the section (models.cpp)\n"),
              std::string::npos);
}

// A request that can never get data is finished at once as ready and damaged, so that code waiting
// on the node or on IsLoadingResources is not held up.
TEST_F(ModelCache, AFileWithoutDataIsReadyAndNeverDrawn) {
    writer.Add(Box());
    Open();
    // File 5 names no resource; a sector run of it and the whole of it.
    for (std::int32_t sectors : {1, 0}) {
        SCOPED_TRACE(sectors);
        // Open fills the id table with 0 except at entry 110, so file 5 resolves to no resource
        // whether a sector run or the whole file is asked for.
        const int node = RequestModel(5, 0, sectors, 0);
        ServiceModelCache();
        EXPECT_EQ(Flags(node), ModelFlag::kReady | ModelFlag::kDamaged);
        EXPECT_EQ(IsLoadingResources(), 0) << "nothing to wait for";
        ReleaseModel(node);
        // The node had no section to give back, so the result is 0 even though it was released
        // first.
        EXPECT_EQ(FreeModel(node), 0);
    }
}

} // namespace
