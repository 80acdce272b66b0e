// The film decoder fed a film resource: the input's first 16 bytes are the MOVI entry's type
// header and the rest its data (chunks MOVI, HUFF, VIDE, LZSS, AUDI, MPAL, "END " and any
// other). The film is played by a player alone, then in a movie window whose flushes convert
// each frame into its surface; each play runs to the end or for as many steps as a short film
// could take.
#include <cstdint>

#include "fuzz_input.h"
#include "graphics/film_fixture.h"
#include "graphics/movie_window.h"

namespace {

constexpr int kMostSteps = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::testkit::TypeHeader header{};
    if (size < header.size()) return 0;
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = data[i];
    const kalv::fuzz::Bytes film(data + header.size(), data + size);

    graphics_test::FilmWorld world;
    kalv::testkit::CtrWriter ctr;
    ctr.Add("FILM", ResourceType::kMovie, film, header);
    if (!world.OpenResources(ctr)) return 0;
    if (world.Player().Play(graphics_test::FilmWorld::Id()) == 0) return 0;
    world.PlayOut(kMostSteps);
    world.Planes();
    world.DropPlayer();

    auto* window = world.Open<CMovieWindow>(CRect(64, 48, 0, 0));
    window->SetMovieType(MovieType::kFilm);
    window->PlayMovie(graphics_test::FilmWorld::Id());
    for (int step = 0; step < kMostSteps && window->IsPlaying(); ++step) {
        world.clock.Advance(66);
        window->Flush(nullptr);
    }
    window->StopMovie();
    return 0;
}
