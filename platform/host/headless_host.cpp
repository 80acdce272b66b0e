// The headless host: no display and no input of its own; pictures stay in memory for the
// tests to read, and message boxes are answered without asking.
#include "host_backend.h"

namespace plat::detail {

namespace {

class HeadlessHost final : public HostBackend {
public:
    HostKind Kind() const override { return HostKind::Headless; }
    void Pump() override {}
    std::optional<int> AskMessageBox(const char*, const char*, unsigned) override {
        return std::nullopt;
    }
    bool ReadShownWindow(HWND, Picture&) override { return false; }
};

} // namespace

std::unique_ptr<HostBackend> MakeHeadlessHost() {
    return std::unique_ptr<HostBackend>(new HeadlessHost);
}

} // namespace plat::detail
