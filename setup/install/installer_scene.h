// The installer's 3-D scene: the front end's scene set-up with the installer's values, its 102
// menu images, a star field of 2000 stars and no hum, and its tear-down.
#pragma once

#include <cstdint>

#include "menu/star_field.h"

constexpr std::int32_t kInstallerStars = 2000;

// Puts the installer's build of the menu engine in force, loads its images (polling the library
// while they load), makes the camera pivot, the backdrop and the star field, and sets the
// screen to 320 x 240 at 4:3.
void SetupInstallerScene();
// Clears the texts, frees the ordering table and the star field, releases the images and every
// unused model and sprite sheet, frees the scene's frames, and gives the engine back to the
// front end's build.
void TearDownInstallerScene();
// The star field while the scene is up.
const StarField& InstallerStarField();
