// The Direct3D driver's texture pages over real resource files and the fake Direct3D: the
// texture sizes uploaded, the slot states from registration to release, lost textures kept in
// the chain and loaded again, the launcher's release, and the retries when video memory is
// short or textures land in system memory.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"

namespace graphics_test {
namespace {

using kalv::testkit::Bytes;
namespace t = plat::testing;

// The cast is unchecked, so the world must have been made with the driver "d3d".
CD3DDriver& Direct3DOf(DisplayWorld& world) {
    return static_cast<CD3DDriver&>(world.Driver());
}

// Fetches the resource, which also makes the driver build its texture. The answer is null when the
// lookup gives no handle; a texture that could not be placed still gives a resource, so tests look
// at the slot as well.
CDriverResource* Load(ResourceId id, std::uint32_t type) {
    CMEM* h = g_pVezRes->Get(id, type, 1);
    return h ? static_cast<CDriverResource*>(ResourceOf(h)) : nullptr;
}

// Adds a TXTR of one colour; answers its id.
ResourceId AddTexture(kalv::testkit::CtrWriter& w, std::uint16_t width, std::uint16_t height) {
    // The counter goes on across writers and tests and keeps the names distinct. The id does not
    // depend on it: it is built from the entry number the writer returns.
    static int n = 0;
    // A TXTR has three bytes per texel, so 300 x 2 texels take 1800 bytes.
    const auto entry = w.Add("T" + std::to_string(n++), ResourceType::kTexture,
                             Bytes(std::size_t{width} * height * 3, 0x80),
                             kalv::testkit::TextureHeader(width, height, 0, 0));
    return MakeResourceId(0, entry);
}

// A copy of a slot's fields that can be compared after the slot has changed. The texture is kept
// as a flag, so the view holds no reference that would prolong its life.
struct SlotView {
    std::uint32_t state = 0;
    std::uintptr_t handle = 0;
    int width = 0, height = 0;
    bool texture = false;
};

SlotView SlotOf(CD3DDriver& d3d, ResourceId id) {
    SlotView v;
    // Resource entries count from 1 and slots from 0, hence the subtraction here and wherever a
    // slot is addressed by a resource id.
    d3d.TexturePage(id)->WithTexture(
        static_cast<std::int32_t>(ResourceEntry(id)) - 1, [&](CD3DTextureSlot& s) {
            v = {s.state, s.word, s.width, s.height, s.texture != nullptr};
        });
    return v;
}

// Each side is cut to 256, raised to a power of two and to at least 4: 300 x 2 becomes 256 x 4. A
// square-only device takes the longer side for both, so 64 x 16 becomes 64 x 64.
TEST(D3DTexturePages, TexturesArePowersOfTwoCutTo256AndSquareWhereTheDeviceAsks) {
    struct Case {
        const char* what;
        bool squareOnly;
        std::uint16_t width, height;
        int textureWidth, textureHeight;
    } cases[] = {
        {"below the smallest side", false, 3, 3, 4, 4},
        {"wider than 256", false, 300, 2, 256, 4},
        {"square-only device", true, 64, 16, 64, 64},
    };
    for (const Case& c : cases) {
        // The callback sets up the fake devices for the world being made. The capability has to be
        // there by then, so every case builds a world of its own.
        FullScreenWorld world(16, "d3d", true, true, [&](t::FakeDisplayDevices&) {
            auto drivers = t::DefaultDirect3DDrivers();
            if (c.squareOnly)
                drivers[0].hardware.dpcTriCaps.dwTextureCaps |= plat::D3DPTEXTURECAPS_SQUAREONLY;
            t::SetDirect3DDrivers(drivers);
        });
        kalv::testkit::CtrWriter w;
        const ResourceId id = AddTexture(w, c.width, c.height);
        ASSERT_TRUE(world->OpenResources(w));
        ASSERT_NE(Load(id, ResourceType::kTexture), nullptr) << c.what;
        const auto textures = t::ReadTextures();
        // Exactly one texture may remain after the load; any helper texture used for the upload
        // must be gone.
        ASSERT_EQ(textures.size(), 1u) << c.what;
        EXPECT_EQ(textures[0].width, c.textureWidth) << c.what;
        EXPECT_EQ(textures[0].height, c.textureHeight) << c.what;
        EXPECT_TRUE(textures[0].videoMemory) << c.what;
        EXPECT_TRUE(textures[0].keyed) << c.what << ": texel 0 is transparent";
        const SlotView slot = SlotOf(Direct3DOf(*world), id);
        EXPECT_EQ(slot.width, c.textureWidth) << c.what;
        EXPECT_EQ(slot.height, c.textureHeight) << c.what;
        EXPECT_EQ(world->streams.error.Text(), "") << c.what;
    }
}

TEST(D3DTexturePages, ATextureGoesFromRegisteredToLoadedToEmpty) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    kalv::testkit::CtrWriter w;
    const ResourceId txtr = AddTexture(w, 8, 8);
    const ResourceId zrle =
        MakeResourceId(0, w.Add("Z", ResourceType::kZrle, kalv::testkit::EncodeRle(2, 1, {0, 7}),
                                kalv::testkit::ZrleHeader(0, 0, 2, 1)));
    ASSERT_TRUE(world->OpenResources(w));
    // Both resource types run through the same states, although their texels are filled in
    // differently.
    for (auto [id, type] : {std::pair{txtr, ResourceType::kTexture}, {zrle, ResourceType::kZrle}}) {
        CDriverResource* r = Load(id, type);
        ASSERT_NE(r, nullptr);
        const SlotView loaded = SlotOf(d3d, id);
        EXPECT_EQ(loaded.state, TextureState::kLoaded);
        EXPECT_NE(loaded.handle, 0u);
        EXPECT_EQ(r->DataState(), static_cast<std::int32_t>(kTextureDataState));
        EXPECT_EQ(r->GetData()->handle, nullptr) << "the texture lives only in the slot";
        EXPECT_EQ(d3d.TextureHandleFor(id), loaded.handle);
        // Unloading gives the texture back and empties the slot, but the id stays usable: the next
        // request for its handle loads the resource again.
        r->Unload();
        const SlotView released = SlotOf(d3d, id);
        EXPECT_EQ(released.state, ImageState::kEmpty);
        EXPECT_FALSE(released.texture);
        EXPECT_NE(d3d.TextureHandleFor(id), 0u) << "drawing it again loads it again";
        EXPECT_EQ(SlotOf(d3d, id).state, TextureState::kLoaded);
    }
    EXPECT_EQ(d3d.TextureHandleFor(MakeResourceId(0, 99)), 0u) << "no such resource";
    EXPECT_EQ(world->streams.error.Text(), "");
}

// Two 8 x 8 textures loaded in the default device's driver: entries 1 and 2.
class TwoTextures : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        first = AddTexture(w, 8, 8);
        // The texture loaded last heads the used chain, so the second one, in slot 1, is the head
        // and the first one, in slot 0, the tail.
        second = AddTexture(w, 8, 8);
        ASSERT_TRUE(world->OpenResources(w));
        ASSERT_NE(Load(first, ResourceType::kTexture), nullptr);
        ASSERT_NE(Load(second, ResourceType::kTexture), nullptr);
    }
    FullScreenWorld world{16, "d3d"};
    // Members are initialised in the order they are declared, so the world must stay above the
    // reference taken from it.
    CD3DDriver& d3d = Direct3DOf(*world);
    ResourceId first = 0, second = 0;
};

// Counts the live textures that lie in the fake's video memory; one placed in system memory is not
// counted.
int LiveVideoTextures() {
    int count = 0;
    for (const t::TextureState& s : t::ReadTextures())
        count += s.videoMemory ? 1 : 0;
    return count;
}

// What a driver taking over from this one does with its pages: the copy of a slot holds the
// texture from then on, and the page it came from lets go of it, so that it is given back once.
TEST_F(TwoTextures, APageTakingOverTheSlotsHoldsTheirTextures) {
    CD3DTexturePage& page = *d3d.TexturePage(first);
    CD3DTexturePage copy;
    // The copy gets as many slots as the page before the contents are taken over.
    copy.SetCount(page.Count());
    copy.CopyFrom(page);
    const auto held = [](CD3DTexturePage& p, ResourceId id) {
        bool texture = false;
        p.WithTexture(static_cast<std::int32_t>(ResourceEntry(id)) - 1,
                      [&](CD3DTextureSlot& s) { texture = s.texture != nullptr; });
        return texture;
    };
    EXPECT_TRUE(held(copy, first));
    EXPECT_TRUE(held(copy, second));
    EXPECT_FALSE(held(page, first));
    // Still two, not four: the textures changed owner and were not duplicated.
    EXPECT_EQ(LiveVideoTextures(), 2);
    page.ReleaseTextures();
    EXPECT_EQ(LiveVideoTextures(), 2) << "nothing left to give back";
    copy.ReleaseTextures();
    EXPECT_EQ(LiveVideoTextures(), 0);
}

TEST_F(TwoTextures, NoTextureOutlivesTheDriver) {
    // The launcher's build releases a lost texture as an image: the slot keeps the texture
    // until the driver goes.
    D3DLauncherRelease = 1;
    // The state is set by hand while the slot still holds its texture. A real loss through
    // LoseTextures would release the texture and leave nothing to test.
    d3d.TexturePage(second)->SetState(static_cast<std::int32_t>(ResourceEntry(second)) - 1,
                                      TextureState::kLost);
    Load(second, ResourceType::kTexture)->Unload();
    // The flag is global, so it is put back before the first check; otherwise the teardown and
    // later tests would run with the launcher's behaviour.
    D3DLauncherRelease = 0;
    EXPECT_EQ(LiveVideoTextures(), 2);
    // Destroys the driver along with the world, so the fixture's d3d reference must not be used
    // after this line.
    world.world.reset();
    EXPECT_EQ(LiveVideoTextures(), 0);
    // No DirectDraw object of any kind may be left either.
    EXPECT_EQ(t::ReadDirectDraw().all, 0);
}

TEST_F(TwoTextures, LostTexturesStayInTheChainAndAreLoadedAgain) {
    const ResourceId id = second;
    CD3DTexturePage& page = *d3d.TexturePage(id);
    ASSERT_EQ(page.Head(), 1);
    // Releases the textures and marks their slots as lost, but leaves the links of the chain
    // alone, as head 1 and tail 0 show.
    page.LoseTextures();
    const SlotView lost = SlotOf(d3d, id);
    EXPECT_EQ(lost.state, TextureState::kLost);
    EXPECT_FALSE(lost.texture) << "its interfaces were released";
    EXPECT_EQ(page.Head(), 1) << "still in the used chain";
    EXPECT_EQ(page.Tail(), 0);
    EXPECT_TRUE(t::ReadTextures().empty());
    // The chain is walked head first; a registration that chained its slot again would move
    // the later one, the first texture, to the head.
    page.RestoreTextures();
    const SlotView restored = SlotOf(d3d, id);
    EXPECT_EQ(restored.state, TextureState::kLoaded);
    EXPECT_NE(restored.handle, 0u);
    EXPECT_EQ(SlotOf(d3d, first).state, TextureState::kLoaded);
    EXPECT_EQ(page.Head(), 1) << "registered again without being chained again";
    EXPECT_EQ(page.Tail(), 0);
    EXPECT_EQ(t::ReadTextures().size(), 2u);
}

TEST_F(TwoTextures, TheLauncherReleasesOnlyLoadedTexturesAndLogsEach) {
    const ResourceId loaded = first;
    const ResourceId lost = second;
    // Read before the unload, because the slot is emptied then and the log line must name the
    // handle it had.
    const auto handle = SlotOf(d3d, loaded).handle;
    D3DLauncherRelease = 1;
    Load(loaded, ResourceType::kTexture)->Unload();
    // Marked as lost, the second texture must take the other way out: no line for entry 2 is
    // logged, yet its slot ends up empty.
    d3d.TexturePage(lost)->SetState(static_cast<std::int32_t>(ResourceEntry(lost)) - 1,
                                    TextureState::kLost);
    Load(lost, ResourceType::kTexture)->Unload();
    D3DLauncherRelease = 0;
    EXPECT_NE(world->streams.debug.Text().find("Freeing tex handle : " + std::to_string(handle) +
                                               " for RESID : [0000:0001]\n"),
              std::string::npos);
    EXPECT_EQ(world->streams.debug.Text().find("[0000:0002]\n"), std::string::npos)
        << "a lost slot is released as an image";
    EXPECT_EQ(SlotOf(d3d, lost).state, ImageState::kEmpty);
}

TEST(D3DTexturePages, ShortVideoMemoryUnloadsTheLeastRecentlyDrawnImage) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    kalv::testkit::CtrWriter w;
    const ResourceId ids[] = {AddTexture(w, 64, 64), AddTexture(w, 64, 64), AddTexture(w, 64, 64)};
    ASSERT_TRUE(world->OpenResources(w));
    // At 16 bits a 64 x 64 texture takes 64 * 64 * 2 = 8192 bytes. The budget leaves room for two
    // of them and 100 bytes, so the third fits only after one has gone.
    t::SetVideoMemoryBudget(t::VideoMemoryUsed() + 2 * 64 * 64 * 2 + 100);
    CDriverResource* first = Load(ids[0], ResourceType::kTexture);
    CDriverResource* second = Load(ids[1], ResourceType::kTexture);
    ASSERT_TRUE(first && second);
    // The counter is moved on first, so that both images can be given an age: 7 draws for the
    // second and 3 for the first. Load order would point to the first, so the test tells age from
    // order.
    g_DrawCounter += 10;
    second->SetLastUsed(g_DrawCounter - 7);
    first->SetLastUsed(g_DrawCounter - 3); // drawn more recently
    ASSERT_NE(Load(ids[2], ResourceType::kTexture), nullptr);
    EXPECT_NE(SlotOf(d3d, ids[2]).handle, 0u);
    EXPECT_FALSE(second->IsResident()) << "the least recently drawn made room";
    EXPECT_TRUE(first->IsResident());
    EXPECT_EQ(world->streams.error.Text(), "");

    // Nothing old enough to go: the texture stays without an image.
    first->SetLastUsed(g_DrawCounter);
    // Both resident images now count as drawn in the current frame, so neither may be unloaded for
    // the one that follows.
    Load(ids[2], ResourceType::kTexture)->SetLastUsed(g_DrawCounter);
    // The load still answers a resource. Its slot has the size worked out but no handle, and the
    // message must open the error log, which was empty until now.
    ASSERT_NE(Load(ids[1], ResourceType::kTexture), nullptr);
    EXPECT_EQ(SlotOf(d3d, ids[1]).handle, 0u);
    EXPECT_EQ(SlotOf(d3d, ids[1]).width, 64);
    EXPECT_EQ(world->streams.error.Text().find(
                  "Could not load source texture into destination texture : "),
              0u);
    EXPECT_TRUE(second->DriverLoaded()) << "not tried again at every draw";
}

// Room is made under the driver's lock, which a thread converting an image takes under that
// image's lock: an image another thread holds is passed over, never waited for.
TEST(D3DTexturePages, AnImageAnotherThreadHoldsIsNotWaitedForWhenRoomIsMade) {
    FullScreenWorld world(16, "d3d");
    kalv::testkit::CtrWriter w;
    const ResourceId ids[] = {AddTexture(w, 64, 64), AddTexture(w, 64, 64)};
    ASSERT_TRUE(world->OpenResources(w));
    // Room for a single 8192-byte texture, so the second load has to look for something to unload.
    t::SetVideoMemoryBudget(t::VideoMemoryUsed() + 64 * 64 * 2 + 100);
    CDriverResource* held = Load(ids[0], ResourceType::kTexture);
    ASSERT_NE(held, nullptr);
    g_DrawCounter += 10;
    // At an age of 7 draws the image would be unloaded, as in the test before; what keeps it is
    // the lock alone.
    held->SetLastUsed(g_DrawCounter - 7);
    // The two threads take turns through this value: 1 says that the holder has the lock, 2 tells
    // it to let go.
    std::atomic<int> step{0};
    std::thread holder([&] {
        held->Lock();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        held->Unlock();
    });
    while (step != 1)
        std::this_thread::yield();
    // The lock is released only after this call returns, so a driver that waited for the held
    // image would hang here.
    CDriverResource* other = Load(ids[1], ResourceType::kTexture);
    step = 2;
    // Joined before the next ASSERT, which returns from the test when it fails; destroying a
    // thread that is still joinable ends the program.
    holder.join();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(held->IsResident()) << "the held image stays";
    EXPECT_EQ(world->streams.error.Text().find(
                  "Could not load source texture into destination texture : "),
              0u);
}

// The fake puts each texture in system memory while the switch is on, so the retry fails like the
// first attempt. The log shows the message twice, then the final failure.
TEST(D3DTexturePages, ATexturePlacedInSystemMemoryIsRetried) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    kalv::testkit::CtrWriter w;
    const ResourceId old = AddTexture(w, 8, 8);
    const ResourceId id = AddTexture(w, 8, 8);
    ASSERT_TRUE(world->OpenResources(w));
    CDriverResource* older = Load(old, ResourceType::kTexture);
    ASSERT_NE(older, nullptr);
    // An age of 5 draws makes the other image old enough to be unloaded when the driver tries to
    // make room.
    older->SetLastUsed(g_DrawCounter - 5);
    t::PlaceTexturesInSystemMemory(true);
    ASSERT_NE(Load(id, ResourceType::kTexture), nullptr);
    t::PlaceTexturesInSystemMemory(false);
    const std::string error = world->streams.error.Text();
    EXPECT_EQ(error.find("[0000:0002] is not loaded into video memory - retrying\n"
                         "[0000:0002] is not loaded into video memory - retrying\n"
                         "Could not load source texture into destination texture : "),
              0u)
        << error;
    EXPECT_FALSE(older->IsResident()) << "unloaded for the retry";
    EXPECT_EQ(SlotOf(d3d, id).handle, 0u);
    EXPECT_FALSE(SlotOf(d3d, id).texture) << "the system-memory texture was given back";
}

} // namespace
} // namespace graphics_test
