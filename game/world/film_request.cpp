// The films that database pages and scripts ask for by row, played by the main loop between
// frames.
#include <cstdint>

#include "core/output_stream.h"
#include "shell/main_loop.h"
#include "world/screen_effects.h"

namespace {

struct FilmRow {
    std::int32_t film;
    std::int32_t mode;
};

constexpr FilmRow kFilmRequests[] = {
    {144, 0}, {146, 0}, {106, 5}, {129, 5}, {151, 5}, {174, 5}, {152, 5}, {145, 5},
    {130, 5}, {153, 5}, {147, 5}, {107, 5}, {149, 5}, {148, 5}, {176, 5}, {177, 1},
};
constexpr std::int32_t kFilmRows = sizeof kFilmRequests / sizeof kFilmRequests[0];

} // namespace

void RequestFilm(std::int32_t row) {
    if (row < 0 || row >= kFilmRows) {
        if (cerr) *cerr << "RequestFilm: no film row " << row << "\n";
        return;
    }
    g_QueuedFilm = kFilmRequests[row].film;
    g_QueuedFilmMode = kFilmRequests[row].mode;
}
