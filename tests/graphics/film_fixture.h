// Films for the graphics tests: frames built from a function of the plane and the position, a
// world whose root file holds the films a test writes, and a film player to play them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/subsystem.h"
#include "display_fixture.h"
#include "graphics/movie_player.h"
#include "support/poll_hook.h"
#include "testkit/film_writer.h"

namespace graphics_test {

using kalv::test::PollHook;
using kalv::testkit::Bytes;
using kalv::testkit::Code;
using kalv::testkit::FilmFrame;
using kalv::testkit::FilmWriter;
using kalv::testkit::MovieSpec;

// A frame whose planes (0 Y, 1 U, 2 V) hold f(plane, x, y).
template <typename F>
FilmFrame MakeFrame(std::uint16_t w, std::uint16_t h, std::uint32_t flags, F&& f) {
    FilmFrame frame{w, h, flags, {}, {}, {}};
    const auto s = kalv::testkit::PlaneSizes(w, h, flags);
    Bytes* planes[3] = {&frame.y, &frame.u, &frame.v};
    for (int p = 0; p < 3; ++p) {
        const std::uint32_t pw = p == 0 ? s.lumaWidth : s.colourWidth;
        const std::uint32_t ph = p == 0 ? s.lumaHeight : s.colourHeight;
        for (std::uint32_t y = 0; y < ph; ++y)
            for (std::uint32_t x = 0; x < pw; ++x)
                planes[p]->push_back(static_cast<std::uint8_t>(f(p, x, y)));
    }
    return frame;
}

// One value in each plane.
inline FilmFrame FlatFrame(std::uint16_t w, std::uint16_t h, std::uint8_t y, std::uint8_t u,
                           std::uint8_t v, std::uint32_t flags = 0) {
    return MakeFrame(w, h, flags, [&](int p, std::uint32_t, std::uint32_t) {
        return p == 0 ? y : p == 1 ? u : v;
    });
}

// The three planes of a frame, one after the other, as the decoder holds them.
inline Bytes Joined(const FilmFrame& f) {
    Bytes all = f.y;
    all.insert(all.end(), f.u.begin(), f.u.end());
    all.insert(all.end(), f.v.begin(), f.v.end());
    return all;
}

class FilmWorld : public DisplayWorld {
public:
    explicit FilmWorld(const WorldOptions& options = {}) : DisplayWorld(options) {}
    ~FilmWorld() override { m_player.reset(); }

    // Writes the films as entries 1, 2 ... of C:\ROOT.CTR and opens it.
    void Films(const std::vector<FilmWriter>& films) {
        kalv::testkit::CtrWriter ctr;
        for (std::size_t i = 0; i < films.size(); ++i)
            ctr.Add("FILM" + std::to_string(i + 1), ResourceType::kMovie, films[i].Build(),
                    films[i].Header());
        ASSERT_TRUE(OpenResources(ctr));
    }
    static ResourceId Id(std::uint32_t entry = 1) { return MakeResourceId(0, entry); }

    void DropPlayer() { m_player.reset(); }
    CMoviePlayer& Player() {
        if (!m_player) m_player.reset(new CMoviePlayer);
        return *m_player;
    }
    CMovieDecoder& Decoder() { return *Player().Decoder(); }
    // Time passes and the player takes one step.
    void Step(std::uint32_t ms = 0) {
        clock.Advance(ms);
        Player().Pump();
    }
    // Steps until the player is idle; false when it is still playing after `limit` steps.
    bool PlayOut(int limit = 1000, std::uint32_t ms = 66) {
        for (int i = 0; i < limit && Player().playing; ++i)
            Step(ms);
        return !Player().playing;
    }
    // The decoder's planes (empty without a frame).
    Bytes Planes() {
        const FilmPlaneView v = Decoder().Planes();
        if (v.planes == nullptr) return {};
        return Bytes(v.planes, v.planes + v.geometry.TotalBytes());
    }
    std::string Errors() { return streams.error.Text(); }
    std::string Debug() { return streams.debug.Text(); }
    std::string Reports() { return streams.stream.Text(); }

private:
    std::unique_ptr<CMoviePlayer> m_player;
};

} // namespace graphics_test
