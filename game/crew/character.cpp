// The crew table, the names of everyone aboard, and the pointer to the player's record.
#include "crew/character.h"

namespace {

// Builds the crew table at program start with the names of everyone aboard and points the player's
// pointer at its record. A row's position in the cast table is the character's number, so moving a
// row gives its names to another character. The other fields keep what CrewState's own
// construction gives them.
struct CastNames {
    const char* title;
    const char* firstName;
    const char* surname;
};

// Title, first name and surname of characters 0..63; "." stands for none.
constexpr CastNames kCast[kCharacterCount] = {
    {"Medic", "Garrit", "Sherova"},
    {"OBAI", ".", "Vazid"},
    {"Captain", "Domar", "Luvey"},
    {"Chief", "Ramin", "Jurell"},
    {"Doctor", "Holman", "Azirra"},
    {"Doctor", "Dania", "Luvey"},
    {"Chief", "Mason", "Garrilac"},
    {"Senator", "Tamorin", "Aidin-Edgell"},
    {"Navigator", "Yehanna", "Ta"},
    {"Bodyguard", "Reaver", "Djinn"},
    {"Lieutenant", "Balor", "Hayz"},
    {"Doctor", "Dail", "Drassan"},
    {"Doctor", "Gekkle", "Malichek"},
    {"Medtek", "Seral", "Camik"},
    {"Engineer", "Bor", "Gunny"},
    {"P.A.", ".", "Yetta"},
    {"P.A.", ".", "Vetta"},
    {"Navigator", ".", "Jacomo"},
    {"CompuTek", "Beemin", "Womak"},
    {"Doctor", "Genshin", "Po"},
    {"Scitek", "Trina", "Gallahi"},
    {"Scitek", "Temple", "Thryst"},
    {"Computek", "Valora", "Kleeland"},
    {"Sergeant", "Justyce", "Jigrette"},
    {"Sergeant", "Pino", "Chavarik"},
    {"Officer", "Mica", "Shavell"},
    {"Officer", "Jessupie", "Crump"},
    {"Officer", "Barno", "Stabelli"},
    {"Officer", "Robish", "Leece"},
    {"Officer", "Gufin", "Ware"},
    {"Officer", "Finnord", "Voosto"},
    {"Officer", "Bagin", "Drum"},
    {"Officer", "Ruffalo", "Kinkane"},
    {"Officer", "Hamie", "Lucis"},
    {"Doctor", "Lunjoy", "Pressim"},
    {"Doctor", "Quidge", "Magum"},
    {"Medtek", "Lollie", "Downle"},
    {"Medtek", "Sarin", "Kee"},
    {"Medtek", "Vonn", "Medler"},
    {"Medtek", "Tay", "Kata"},
    {"Engineer", "Jerad", "Rhodey"},
    {"Engineer", "Faree", "Lopan"},
    {"Engineer", "Tether", "Bauth"},
    {"Engineer", "Taylor", "Yorry"},
    {"Engineer", "Natrim", "Opil"},
    {"Engineer", "Frankly", "Nurtle"},
    {"Engineer", "Dart", "Keevan"},
    {"Engineer", "Garv", "Aztik"},
    {"Engineer", "Gotin", "Immil"},
    {"Engineer", "Harin", "Roth"},
    {"Engineer", "Tzar", "Manoo"},
    {"Engineer", "Finn", "Drazzle"},
    {"Engineer", "Beiris", "Giassa"},
    {"Engineer", "Karit", "Evinroh"},
    {"Engineer", "Gorrin", "Marfic"},
    {"Engineer", "Barinn", "Vrite"},
    {"Engineer", "Eart", "Tan"},
    {"Engineer", "Herig", "Phlaxomil"},
    {"Engineer", "Hather", "Karjenum"},
    {"Engineer", "Salik", "Clich"},
    {"Engineer", "Frebie", "Mandana"},
    {"Engineer", "Jarada", "Toth"},
    {"Engineer", "Frek", "Bartle"},
    {"Engineer", "Yanith", "Geller"},
};

// Returns a whole CrewState, so that the global has its names from its own initialiser and no
// separate setup call is needed.
CrewState WithCast() {
    CrewState crew;
    // The table is sized by kCharacterCount too: surplus rows would not compile, but missing ones
    // would leave null names here.
    for (std::int32_t i = 0; i < kCharacterCount; ++i) {
        crew.characters[i].title = kCast[i].title;
        crew.characters[i].firstName = kCast[i].firstName;
        crew.characters[i].surname = kCast[i].surname;
    }
    return crew;
}

} // namespace

// Filled before main runs. The order among globals of different source files is not fixed, so
// another file's initialisers cannot count on the names.
CrewState g_CrewState = WithCast();
// Points into g_CrewState itself, not at a copy, so a change made through either is seen through
// both.
Character* g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
