// The ids of the game window's menu items (menu resource 101), as the menu command messages and
// the window system's menu bar know them.
#pragma once

#include <cstdint>

namespace MenuId {
constexpr std::uint32_t kQuitToFrontend = 40025;
constexpr std::uint32_t kExit = 40001;
constexpr std::uint32_t kModeX = 40002;
constexpr std::uint32_t kDirectDraw = 40017;
constexpr std::uint32_t kZoom1 = 40005;
constexpr std::uint32_t kZoom2 = 40006;
constexpr std::uint32_t kPauseInBackground = 40023;
constexpr std::uint32_t kMovies = 40010;
constexpr std::uint32_t kInertia = 40020;
constexpr std::uint32_t kRotation = 40022;
constexpr std::uint32_t kSound = 40024;
constexpr std::uint32_t kContents = 40004;
constexpr std::uint32_t kSearchTopic = 40013;
constexpr std::uint32_t kHelpOnHelp = 40014;
constexpr std::uint32_t kAbout = 40003;
} // namespace MenuId
