// The crew table and the player's record.
#include "crew/character.h"

CrewState g_CrewState;
Character* g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
