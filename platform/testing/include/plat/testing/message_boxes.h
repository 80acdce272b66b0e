// Scripted answers to message boxes and the record of every box shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

struct ShownBox {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
};

// While an object lives, boxes are answered from its script (then by their default button)
// instead of by the host; the record starts empty.
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // Queues the answer (IDOK, IDCANCEL ...) for the next box; `afterwards`, when given, runs
    // once that box was answered, before the program sees the answer (a test changes what the
    // program looks at next, as a user does between two boxes).
    void Answer(int answer, std::function<void()> afterwards = {});
    std::vector<ShownBox> Shown() const;
};

} // namespace plat::testing
