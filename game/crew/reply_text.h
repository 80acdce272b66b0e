// The reads of reply and script text as the crew step drives them.
#pragma once

// Empties the read ring at a new game.
void InitReplyReads();
// Once a frame: moves the read in progress on.
void StepTextReads();
