// The station's route data: the route network of every station deck, read from ROUTING.DAT.
#pragma once

// Loads the route network at a new game; frees it at the world's shutdown.
int LoadRouting();
void FreeRouting();
