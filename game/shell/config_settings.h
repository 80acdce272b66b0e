// The player's settings in the registry: read once at start-up, written once at the end of a
// normal run (the values themselves are in shell_settings.h).
#pragma once

// Reads the Config values into the settings; the first value that is missing or unreadable
// ends the reading, and the settings not yet read keep what they hold.
void LoadConfigSettings();
// Writes the settings into Config; "Zoom" only while the windowed driver is the display's.
void SaveConfigSettings();
