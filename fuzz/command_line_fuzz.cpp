// The option parser fed a command line: as one line split at white space (WinMain's road) and
// as separate arguments, one a line (the console road), then queried by every name it holds.
#include <cstdint>
#include <string>
#include <vector>

#include "core/options.h"
#include "option_queries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        COptionStore store;
        std::string line = text.c_str(); // the command line ends at its first zero
        store.Parse(line.data(), 128);
        kalv::fuzz::QueryOptions(store);
    }
    {
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
            arguments.push_back(text.substr(start, at - start).c_str());
        arguments.push_back(text.substr(start).c_str());
        std::vector<const char*> pointers;
        for (const std::string& a : arguments)
            pointers.push_back(a.c_str());
        COptionStore store;
        store.AddArgs(static_cast<std::int32_t>(pointers.size()), pointers.data(), 128);
        kalv::fuzz::QueryOptions(store);
    }
    return 0;
}
