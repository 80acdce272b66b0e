// The help requests a program made (there is no help viewer to show them).
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

struct HelpRequest {
    std::string file;
    UINT command = 0;
    std::string keyword; // HELP_KEY and HELP_PARTIALKEY only
};

// While an object lives, every WinHelpA call is recorded; the record starts empty.
class HelpRecorder {
public:
    HelpRecorder();
    ~HelpRecorder();
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

    std::vector<HelpRequest> Requests() const;
};

} // namespace plat::testing
