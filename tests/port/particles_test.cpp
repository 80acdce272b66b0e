// Particles: how an emitter finds its run of particles, what PrepareEmitter computes, seeded
// spawns, the update's aging, respawn, motion, jitter and drag with the end callback, and what
// the draw callback hands to the raster interfaces.
#include "port/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model_scene.h"
#include "port/game_random.h"
#include "port/render_list.h"
#include "support/recording_renderer.h"

namespace {

// A definition of flat squares that never move: extents 0, lives of exactly `life`.
EmitterDef Still(std::uint8_t count, std::int16_t life = 10) {
    EmitterDef d;
    d.count = count;
    d.lifeBase = life;
    d.lifeLimit = static_cast<std::uint16_t>(life);
    d.flags = kEmitterKindFlat;
    d.size = 10;
    d.red = 0xF8;
    d.green = 0x80;
    d.blue = 0x08;
    // PrepareEmitter fills in values derived from the fields above, such as lifeRange, frameStep
    // and the box, so a test that edits the definition afterwards calls it again before
    // StartEmitter.
    PrepareEmitter(d);
    return d;
}

// Marks particles first to last, both ends included, as taken without any emitter owning them. The
// gaps left between such calls are the free runs StartEmitter has to choose from.
void Occupy(std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i <= last; ++i)
        g_ParticleMotions[i].inUse = 1;
}

// Emitters and particles live in global arrays, so they are reset before and after each test.
// Seeding with 1 makes the first draw of a test 41, and the expected positions and lives below
// depend on how many draws precede them.
class Particles : public ::testing::Test {
protected:
    Particles() {
        ResetParticles();
        SeedGameRand(1);
    }
    ~Particles() override { ResetParticles(); }
};

// Emitters take the lowest free index and their particles follow on without a gap: 40 from index
// 0, then 10 from index 40, which makes 49 the last one in use.
TEST_F(Particles, AllFreeParticlesAreTakenInOrder) {
    const EmitterDef forty = Still(40);
    const EmitterDef ten = Still(10);
    const std::int32_t first = StartEmitter(forty);
    const std::int32_t second = StartEmitter(ten);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    EXPECT_EQ(g_Emitters[0].first, 0);
    EXPECT_EQ(g_Emitters[0].count, 40);
    EXPECT_EQ(g_Emitters[0].live, 40);
    EXPECT_EQ(g_Emitters[1].first, 40);
    EXPECT_EQ(g_Emitters[1].count, 10);
    EXPECT_EQ(g_ParticleMotions[49].inUse, 1);
    EXPECT_EQ(g_ParticleMotions[50].inUse, 0);
}

TEST_F(Particles, TheSmallestSufficientRunWinsElseTheLongest) {
    // A request for 10 fits the runs of 12 and 30 and takes the 12 at index 60, using 10 of it. A
    // request for 13 fits just the 30 at index 20. A request for 50 fits nowhere, so it gets the
    // longest run and its count is cut to 30.
    struct Case {
        std::uint8_t wanted;
        std::int16_t first;
        std::int16_t count;
    };
    // Free runs of 5 (10..14), 30 (20..49) and 12 (60..71).
    for (const Case c :
         {Case{10, 60, 10}, Case{12, 60, 12}, Case{13, 20, 13}, Case{50, 20, 30}, Case{3, 10, 3}}) {
        SCOPED_TRACE(c.wanted);
        ResetParticles();
        Occupy(0, 9);
        Occupy(15, 19);
        Occupy(50, 59);
        Occupy(72, kParticleCount - 1);
        const EmitterDef d = Still(c.wanted);
        const std::int32_t e = StartEmitter(d);
        ASSERT_EQ(e, 0);
        EXPECT_EQ(g_Emitters[e].first, c.first);
        EXPECT_EQ(g_Emitters[e].count, c.count);
    }
    // Two runs of equal length: the first stays.
    ResetParticles();
    Occupy(0, 9);
    Occupy(20, kParticleCount - 1);
    // Splits the gap 10..19 into 10..11 and 18..19, two runs of exactly the wanted length.
    Occupy(12, 17);
    const EmitterDef two = Still(2);
    ASSERT_EQ(StartEmitter(two), 0);
    EXPECT_EQ(g_Emitters[0].first, 10);
}

TEST_F(Particles, NoFreeEmitterOrParticleAnswersMinusOne) {
    const EmitterDef one = Still(1);
    // One particle per emitter, so that the emitters run out while the particle request itself
    // stays as small as it can be.
    for (std::int32_t i = 0; i < kEmitterCount; ++i)
        ASSERT_EQ(StartEmitter(one), i);
    EXPECT_EQ(StartEmitter(one), -1);

    ResetParticles();
    Occupy(0, kParticleCount - 1);
    EXPECT_EQ(StartEmitter(one), -1);
    // A start that finds no particle must leave the emitter unclaimed, or each failed attempt
    // would use one up.
    EXPECT_EQ(g_Emitters[0].active, 0);

    // A stopped emitter gives its particles back for the next.
    ResetParticles();
    // 255 is the most an 8-bit count can ask for, one less than the number of particles, so a
    // second emitter still finds a single one.
    const EmitterDef all = Still(255);
    ASSERT_EQ(StartEmitter(all), 0);
    ASSERT_EQ(StartEmitter(all), 1); // the last particle alone
    EXPECT_EQ(g_Emitters[1].count, 1);
    StopEmitter(0);
    EXPECT_EQ(g_ParticleMotions[0].inUse, 0);
    // Emitter 1 still owns the last particle, so this start succeeds with the full 255 only if the
    // stop released both the emitter and its whole run.
    ASSERT_EQ(StartEmitter(all), 0);
    EXPECT_EQ(g_Emitters[0].count, 255);
}

TEST_F(Particles, PrepareFindsTheBoxOfTheSixTestParticles) {
    EmitterDef d;
    d.extentX = 100;
    d.extentY = 50;
    d.extentZ = 20;
    d.lifeBase = 1;
    d.lifeLimit = 3;
    d.speed = 8;
    d.gravity = 2;
    d.flags = kEmitterKindFlat | EmitterFlag::kDirected;
    PrepareEmitter(d);
    // Along +x: (108, 0, 0), (116, 2, 0), (124, 6, 0); along +y: (0, 58), (0, 68), (0, 80);
    // along -y: (0, -58), (0, -64), (0, -68); along +z up to (0, 6, 44); and mirrored.
    EXPECT_EQ(d.boxes.count, 1);
    // The box is stored as min x, y, z and then max z, x, y. Gravity joins the velocity after each
    // move, so over three steps it adds 0, 2 and 4 to y: upwards 50 + 3 x 8 + 6 = 80, downwards
    // -50 - 3 x 8 + 6 = -68.
    EXPECT_EQ(std::vector<std::int16_t>(d.boxes.box, d.boxes.box + 6),
              (std::vector<std::int16_t>{-124, -68, -44, 44, 124, 80}));
    EXPECT_EQ(d.frameStep, 2048 / 3);
    EXPECT_EQ(d.lifeRange, 2);
    EXPECT_EQ(d.prepared, 98);

    // Undirected particles never move, but the test particles still fall: +y reaches 50, 52,
    // 56 (a box a little larger than needed).
    d.flags = kEmitterKindFlat;
    PrepareEmitter(d);
    EXPECT_EQ(std::vector<std::int16_t>(d.boxes.box, d.boxes.box + 6),
              (std::vector<std::int16_t>{-100, -50, -20, 20, 100, 56}));
}

TEST_F(Particles, PrepareKeepsZeroAndBackwardLifetimesHarmless) {
    struct Case {
        std::int16_t base;
        std::uint16_t limit;
        std::uint16_t range;
        std::int16_t step;
    };
    // The step is 2048 / limit, rounded down, with 0 for a limit of 0 instead of a division by
    // zero: 2048 / 5 = 409. The range is limit - base, held at 0 when the base is larger: 5 - 10
    // gives 0, while 5 - (-1) gives 6.
    for (const Case c :
         {Case{0, 0, 0, 0}, Case{10, 5, 0, 409}, Case{-1, 5, 6, 409}, Case{2, 8, 6, 256}}) {
        SCOPED_TRACE(c.base);
        EmitterDef d;
        d.lifeBase = c.base;
        d.lifeLimit = c.limit;
        PrepareEmitter(d);
        EXPECT_EQ(d.lifeRange, c.range);
        EXPECT_EQ(d.frameStep, c.step);
    }
    // A base above the limit gives every particle the base.
    EmitterDef backward = Still(4);
    backward.lifeBase = 10;
    backward.lifeLimit = 5;
    PrepareEmitter(backward);
    ASSERT_EQ(StartEmitter(backward), 0);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(g_ParticlePositions[i].life, 10);
    // A random start age with a limit of 0 is 0.
    EmitterDef ageless = Still(2, 0);
    ageless.lifeBase = 5;
    ageless.flags |= EmitterFlag::kRandomAge;
    PrepareEmitter(ageless);
    ASSERT_EQ(StartEmitter(ageless), 1);
    // The four particles of the backward emitter hold indices 0 to 3, so this emitter's pair
    // starts at 4.
    EXPECT_EQ(g_ParticlePositions[4].life, 0);
    EXPECT_EQ(g_ParticlePositions[5].life, 0);
}

// The game's sequence seeded with 1 runs 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
TEST_F(Particles, SpawnSeeded1GivesPointsWithinTheExtentsAndLives) {
    EmitterDef d;
    d.count = 2;
    d.extentX = 4096;
    d.extentY = 2048;
    d.extentZ = 1024;
    d.lifeBase = 10;
    d.lifeLimit = 20;
    d.flags = kEmitterKindFlat;
    PrepareEmitter(d);
    ASSERT_EQ(StartEmitter(d), 0);
    const ParticlePosition& a = g_ParticlePositions[0];
    const ParticlePosition& b = g_ParticlePositions[1];
    // A coordinate is (draw % 8192 - 4096) x extent / 4096, rounded down. For y, 18467 % 8192 =
    // 2083, less 4096 is -2013, and half of that rounds down to -1007. The fourth draw gives the
    // life: 10 + 26500 % 10 = 10. The second particle goes on with the next four draws.
    EXPECT_EQ(std::vector<std::int16_t>({a.x, a.y, a.z, a.life}),
              (std::vector<std::int16_t>{-4055, -1007, 559, 10}));
    EXPECT_EQ(std::vector<std::int16_t>({b.x, b.y, b.z, b.life}),
              (std::vector<std::int16_t>{-1311, 1718, -203, 18}));
    EXPECT_EQ(g_ParticleMotions[0].x, 0); // not directed: no velocity
}

// Three draws go to the position, the next three to the direction and the seventh to the life.
// Changing that order changes every seeded spawn after it. The first direction component is 26500
// % 8192 - 4096 = -2172.
TEST_F(Particles, DirectedSpawnSeeded1DrawsTheDirectionBeforeTheLife) {
    EmitterDef d;
    d.count = 1;
    d.extentX = d.extentY = d.extentZ = 4096;
    d.speed = 100;
    d.lifeBase = 10;
    d.lifeLimit = 20;
    d.flags = kEmitterKindFlat | EmitterFlag::kDirected;
    PrepareEmitter(d);
    ASSERT_EQ(StartEmitter(d), 0);
    // The direction (-2172, -1311, 3437) scaled to the speed; the life 10 + 11478 % 10.
    const double length = std::sqrt(2172.0 * 2172 + 1311.0 * 1311 + 3437.0 * 3437);
    const ParticleMotion& v = g_ParticleMotions[0];
    // The tolerance leaves room for integer rounding when the direction is scaled to the speed.
    EXPECT_NEAR(v.x, -2172 * 100 / length, 1.5);
    EXPECT_NEAR(v.y, -1311 * 100 / length, 1.5);
    EXPECT_NEAR(v.z, 3437 * 100 / length, 1.5);
    EXPECT_EQ(g_ParticlePositions[0].life, 18);
}

TEST_F(Particles, RandomStartAgeSeeded1ReplacesTheLife) {
    EmitterDef d = Still(1, 7);
    d.extentX = d.extentY = d.extentZ = 4096;
    d.flags |= EmitterFlag::kRandomAge;
    PrepareEmitter(d);
    ASSERT_EQ(StartEmitter(d), 0);
    // With base equal to limit the life range is 0 and takes no draw, so the start age comes from
    // the fourth draw, modulo the limit: 26500 % 7 = 5.
    const ParticlePosition& p = g_ParticlePositions[0];
    EXPECT_EQ(std::vector<std::int16_t>({p.x, p.y, p.z, p.life}),
              (std::vector<std::int16_t>{-4055, -2013, 2238, 26500 % 7}));
}

std::vector<std::pair<int, std::int32_t>> g_ends;
int g_update = 0;
// The callback receives nothing but the emitter index, so the number of the running update reaches
// it through g_update.
void RecordEnd(std::int32_t emitter) {
    g_ends.emplace_back(g_update, emitter);
}

// An emitter hung on a slot of its own, updated through the slot as the render list does.
struct SlotEmitter {
    // UpdateEmitter takes a slot index and finds the emitter through the slot's node. Slot 3
    // differs from the emitter indices used here, so mixing the two up would show. Every instance
    // uses that same slot, so just one may exist at a time, and a copy's destructor would clear
    // the slot under the original.
    explicit SlotEmitter(const EmitterDef& d) : emitter(StartEmitter(d)) {
        g_DrawSlots[slot].node = static_cast<std::int16_t>(emitter);
        g_DrawSlots[slot].active = 1;
    }
    ~SlotEmitter() { g_DrawSlots[slot] = DrawSlot{}; }
    SlotEmitter(const SlotEmitter&) = delete;
    SlotEmitter& operator=(const SlotEmitter&) = delete;
    void Update() const { UpdateEmitter(slot); }
    std::int32_t emitter;
    std::int32_t slot = 3;
};

// The other emitter is started first so that this one has index 1 and particles 1 to 3, which
// tells emitter and particle indices apart from each other and from 0.
TEST_F(Particles, AOneShotEmitterEndsOnceWhenItsLastParticleDies) {
    g_ends.clear();
    g_update = 0;
    EmitterDef d = Still(3);
    d.onEnd = RecordEnd;
    PrepareEmitter(d);
    const EmitterDef other = Still(1);
    ASSERT_EQ(StartEmitter(other), 0);
    const SlotEmitter e(d);
    ASSERT_EQ(e.emitter, 1);
    g_ParticlePositions[1].life = 1;
    g_ParticlePositions[2].life = 3;
    g_ParticlePositions[3].life = 2;
    // The lives 1, 3 and 2 run out in updates 1, 3 and 2, so the end falls in update 3. Updates 4
    // and 5 show that the callback does not fire again with no particle left.
    for (g_update = 1; g_update <= 5; ++g_update) {
        e.Update();
        if (g_update == 1) {
            EXPECT_EQ(g_Emitters[1].live, 2);
        }
    }
    EXPECT_EQ(g_ends, (std::vector<std::pair<int, std::int32_t>>{{3, 1}}));
    EXPECT_EQ(g_Emitters[1].live, 0);
    EXPECT_EQ(g_ParticlePositions[0].life, 10); // another emitter's particle is left alone
}

TEST_F(Particles, RespawnGivesADeadParticleANewLife) {
    EmitterDef d = Still(1, 2);
    d.flags |= EmitterFlag::kRespawn;
    d.extentX = 4096;
    PrepareEmitter(d);
    const SlotEmitter e(d);
    e.Update();
    EXPECT_EQ(g_ParticlePositions[0].life, 1);
    // The first spawn already used draws, so the sequence is restarted to make the respawned x
    // come from 41 again: 41 - 4096 = -4055.
    SeedGameRand(1);
    e.Update();
    // Death and rebirth happen within one update: the particle goes from 1 straight to its full
    // life of 2, and the live count stays at 1.
    EXPECT_EQ(g_ParticlePositions[0].life, 2);
    EXPECT_EQ(g_ParticlePositions[0].x, -4055);
    EXPECT_EQ(g_Emitters[e.emitter].live, 1);
}

TEST_F(Particles, MotionJitterAndDragOfOneUpdate) {
    struct Case {
        // A directed particle moves by its old velocity before gravity changes it: y becomes -7,
        // then the velocity -4. Jitter is the draw's low four bits less 8, so 41 gives 9 - 8 = 1.
        // Drag takes off an eighth rounded down: 80 loses 10, -7 loses -1 and 7 loses 0. Dead
        // particles stay put at life 0 without gravity, yet drag still slows them.
        const char* name;
        std::uint32_t flags;
        std::int16_t life; // before the update
        ParticlePosition p;
        ParticleMotion v;
    };
    // Velocity (80, -7, 7), gravity 3; seeded 1 the jitter draws 41, 18467, 6334: +1, -5, +6.
    const Case cases[] = {
        {"directed", EmitterFlag::kDirected, 5, {80, -7, 7, 4}, {80, -4, 7, 1}},
        {"directed dead", EmitterFlag::kDirected, 0, {0, 0, 0, 0}, {80, -7, 7, 1}},
        {"jitter", EmitterFlag::kJitter, 5, {1, -5, 6, 4}, {80, -7, 7, 1}},
        {"jitter dead", EmitterFlag::kJitter, 0, {0, 0, 0, 0}, {80, -7, 7, 1}},
        {"drag", EmitterFlag::kDrag, 5, {0, 0, 0, 4}, {70, -6, 7, 1}},
        {"drag dead", EmitterFlag::kDrag, 0, {0, 0, 0, 0}, {70, -6, 7, 1}},
        {"directed and drag",
         EmitterFlag::kDirected | EmitterFlag::kDrag,
         5,
         {80, -7, 7, 4},
         {70, -3, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetParticles();
        EmitterDef d = Still(1, 5);
        d.flags |= c.flags;
        d.gravity = 3;
        PrepareEmitter(d);
        const SlotEmitter e(d);
        // Velocity and life are set after the start because spawning writes them, and the seed
        // comes last so that the update's own draws begin at 41. The position is still the origin,
        // as the extents are 0.
        g_ParticleMotions[0] = {80, -7, 7, 1};
        g_ParticlePositions[0].life = c.life;
        SeedGameRand(1);
        e.Update();
        const ParticlePosition& p = g_ParticlePositions[0];
        const ParticleMotion& v = g_ParticleMotions[0];
        EXPECT_EQ(std::vector<std::int16_t>({p.x, p.y, p.z, p.life}),
                  (std::vector<std::int16_t>{c.p.x, c.p.y, c.p.z, c.p.life}));
        EXPECT_EQ(std::vector<std::int16_t>({v.x, v.y, v.z, v.inUse}),
                  (std::vector<std::int16_t>{c.v.x, c.v.y, c.v.z, c.v.inUse}));
    }
}

// ---- drawing ----

class ParticleDrawing : public ::testing::Test, public port_test::ModelScene {
protected:
    ParticleDrawing() { ResetParticles(); }
    ~ParticleDrawing() override { ResetParticles(); }
    // The emitter's slot in front of the camera at depth z.
    void HangEmitter(std::int32_t emitter, std::int32_t z) {
        Hang(0, 0, z, 0, DrawEmitter, static_cast<std::int16_t>(emitter));
    }
    kalv::test::RecordingRenderers raster;
};

TEST_F(ParticleDrawing, FlatSquaresOfSizeTimesHOverZPlusOne) {
    const EmitterDef d = Still(2);
    const std::int32_t e = StartEmitter(d);
    ASSERT_EQ(e, 0);
    g_ParticlePositions[1] = {20, -10, 0, 10};
    HangEmitter(e, 600);
    RenderScene();
    ASSERT_EQ(raster.Names(), (std::vector<std::string>{"PolyF", "PolyF"}));
    // side 10 x 240 / 600 + 1 = 5, from the projected points 160 + x x 240 / 600,
    // 120 + y x 240 / 600
    struct Corner {
        std::int16_t x, y;
    };
    // The projected point is the square's top left corner, not its centre. Corners run top left,
    // top right, bottom left, bottom right, so they do not follow the outline. For the second
    // particle, 160 + 20 x 240 / 600 = 168 and 120 - 10 x 240 / 600 = 116.
    const std::vector<std::vector<Corner>> squares = {
        {{160, 120}, {165, 120}, {160, 125}, {165, 125}},
        {{168, 116}, {173, 116}, {168, 121}, {173, 121}}};
    for (std::size_t s = 0; s < squares.size(); ++s) {
        const RasterPolygon& got = raster.calls[s].polygon;
        EXPECT_EQ(got.count, 4);
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_EQ(got.vertices[c].x, squares[s][c].x) << s << " " << c;
            EXPECT_EQ(got.vertices[c].y, squares[s][c].y) << s << " " << c;
        }
        EXPECT_EQ(got.vertices[0].red, 0xF8);
        EXPECT_EQ(got.vertices[0].green, 0x80);
        EXPECT_EQ(got.vertices[0].blue, 0x08);
    }
}

TEST_F(ParticleDrawing, DeadOrClippedParticlesAndCulledBoxesDrawNothing) {
    const EmitterDef d = Still(4);
    ASSERT_EQ(StartEmitter(d), 0);
    g_ParticlePositions[1].life = 0; // dead
    // Projects to 160 + 1000 x 240 / 600 = 560, well past a 320 wide screen.
    g_ParticlePositions[2].x = 1000; // right of the screen
    g_ParticlePositions[3].z = -590; // at the eye
    HangEmitter(0, 600);
    RenderScene();
    EXPECT_EQ(raster.Names(), std::vector<std::string>{"PolyF"});

    // The whole box behind the camera: nothing, whatever the particles.
    raster.calls.clear();
    // Hung slots stay in the render list from one RenderScene to the next, so the visible one has
    // to go before the emitter is hung behind the camera.
    ResetRenderList();
    HangEmitter(0, -600);
    RenderScene();
    EXPECT_TRUE(raster.calls.empty());
}

TEST_F(ParticleDrawing, SpriteFramesRunFromSevenDownAndStayWithinTheEight) {
    EmitterDef d = Still(1, 16);
    // Assigned rather than added, because the definition already carries the flat kind.
    d.flags = kEmitterKindSprite;
    d.texture = MakeResourceId(0, 0x40);
    PrepareEmitter(d);
    ASSERT_EQ(d.frameStep, 128);
    ASSERT_EQ(StartEmitter(d), 0);
    HangEmitter(0, 600);
    struct Case {
        std::int16_t life;
        ResourceId frame;
    };
    // The frame is life x frameStep / 256, rounded down and held at 7. Life 16 gives 2048 / 256 =
    // 8, one past the last frame, hence the limit; 15 gives 7.5 and so 7, 8 gives 4, and 1 gives
    // 0.
    for (const Case c : {Case{16, 7}, Case{15, 7}, Case{8, 4}, Case{2, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.life);
        raster.calls.clear();
        g_ParticlePositions[0].life = c.life;
        RenderScene();
        ASSERT_EQ(raster.Names(), std::vector<std::string>{"ParticleSprite"});
        const SpriteCommand& s = raster.calls[0].sprite;
        // The frames are consecutive resources, so the frame number is simply added to the
        // definition's texture id.
        EXPECT_EQ(s.texture, d.texture + c.frame);
        EXPECT_EQ(std::vector<std::int16_t>(
                      {s.x, s.y, s.width, s.height, s.sourceWidth, s.sourceHeight, s.u, s.v}),
                  (std::vector<std::int16_t>{160, 120, 5, 5, 16, 16, 0, 0}));
        EXPECT_EQ(s.colour15, (0xF8 >> 3) << 10 | (0x80 >> 3) << 5 | (0x08 >> 3));
        EXPECT_EQ(s.kind, 14);
    }
}

} // namespace
