// The speech display's text boxes 5 to 7, hidden while the save panel is open.
#pragma once

void HideSpeechBoxes();
void ShowSpeechBoxes();
