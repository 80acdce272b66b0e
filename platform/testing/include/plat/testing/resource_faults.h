// Platform resources that a test makes unavailable, to walk the roads a program takes when
// the system has no room left.
#pragma once

namespace plat::testing {

// While an object lives, every CreateWindowExA fails.
class WindowCreationFailure {
public:
    WindowCreationFailure();
    ~WindowCreationFailure();
    WindowCreationFailure(const WindowCreationFailure&) = delete;
    WindowCreationFailure& operator=(const WindowCreationFailure&) = delete;
};

// While an object lives, every CreateFontA fails.
class FontCreationFailure {
public:
    FontCreationFailure();
    ~FontCreationFailure();
    FontCreationFailure(const FontCreationFailure&) = delete;
    FontCreationFailure& operator=(const FontCreationFailure&) = delete;
};

// While an object lives, every GlobalAlloc fails.
class GlobalAllocFailure {
public:
    GlobalAllocFailure();
    ~GlobalAllocFailure();
    GlobalAllocFailure(const GlobalAllocFailure&) = delete;
    GlobalAllocFailure& operator=(const GlobalAllocFailure&) = delete;
};

} // namespace plat::testing
