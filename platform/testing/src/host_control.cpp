// The test control surface over the host. Linking it makes a program start with the headless
// host, so that no test opens a real window unless it asks for one.
#include <optional>
#include <string>
#include <utility>

#include "host_backend.h"
#include "plat/testing/host.h"

// Named in the control surface's link options, so that this object is always linked in.
extern "C" {
int kalv_platform_testing_headless_host = 1;
}

namespace plat::testing {

namespace {

const bool g_headless = [] {
    detail::UseHost(HostKind::Headless, nullptr);
    return true;
}();

} // namespace

bool UseHost(HostKind kind, std::string* error) {
    return detail::UseHost(kind, error);
}

std::optional<Picture> ReadHostWindow(HWND window) {
    detail::Picture picture;
    if (!detail::ReadHostWindow(window, picture)) return std::nullopt;
    return Picture{picture.width, picture.height, std::move(picture.pixels)};
}

std::optional<Picture> ReadHostWindowWithMenuBar(HWND window) {
    detail::Picture picture;
    if (!detail::ReadHostWindowWithMenuBar(window, picture)) return std::nullopt;
    return Picture{picture.width, picture.height, std::move(picture.pixels)};
}

std::optional<RECT> HostMenuPlace(HWND window, int popup, int item) {
    return detail::HostMenuPlace(window, popup, item);
}

unsigned long HostInputTaken() {
    return detail::HostInputTaken();
}

} // namespace plat::testing
