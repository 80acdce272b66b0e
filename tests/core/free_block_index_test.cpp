// The free-block index against a plain ordered set of (size, place) keys: every insertion,
// removal, replacement and search of a seeded run answers as the set does.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/free_block_index.h"

namespace {

struct Reference {
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> keys; // size, place, index
    std::map<std::uint32_t, std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> byIndex;

    void Erase(std::uint32_t index) {
        if (auto it = byIndex.find(index); it != byIndex.end()) {
            keys.erase(it->second);
            byIndex.erase(it);
        }
    }
    void Insert(std::uint32_t index, std::uint32_t size, std::uint32_t place) {
        Erase(index);
        byIndex[index] = {size, place, index};
        keys.insert({size, place, index});
    }
    // Places of free blocks never repeat.
    bool HasPlace(std::uint32_t place) const {
        for (const auto& [index, key] : byIndex)
            if (std::get<1>(key) == place) return true;
        return false;
    }
    std::uint32_t LowerBound(std::uint32_t size) const {
        auto it = keys.lower_bound({size, 0, 0});
        return it == keys.end() ? CFreeBlockIndex::kNone : std::get<2>(*it);
    }
};

// Sizes that stay in their class or cross into the next when changed a little, small and
// large, and places that are unique among the blocks in.
TEST(FreeBlockIndex, SeededRunsAnswerAsAnOrderedSet) {
    for (const std::uint32_t seed : {1u, 1997u, 40503u}) {
        SCOPED_TRACE(seed);
        std::uint32_t state = seed;
        auto next = [&state](std::uint32_t n) {
            state = state * 214013u + 2531011u;
            return ((state >> 16) & 0x7FFF) % n;
        };
        auto size = [&] {
            switch (next(4)) {
            case 0:
                return 16 + 16 * next(16); // one class a size
            case 1:
                return 240 + next(40); // across the first boundary
            case 2:
                return 4000 + next(300); // a shared class
            default:
                return (1u << (10 + next(12))) + next(5000);
            }
        };
        CFreeBlockIndex index;
        Reference reference;
        constexpr std::uint32_t kHandles = 300;
        std::uint32_t nextPlace = 0;
        for (int step = 0; step < 20000; ++step) {
            const std::uint32_t a = next(kHandles);
            switch (next(5)) {
            case 0:
            case 1: { // in, or moved to a new size and place
                const std::uint32_t s = size();
                const std::uint32_t place = nextPlace += 16 + next(64);
                ASSERT_TRUE(index.Insert(a, s, place));
                reference.Insert(a, s, place);
                break;
            }
            case 2: // the size changes and the place stays, as when a block grows by a merge
                if (auto it = reference.byIndex.find(a); it != reference.byIndex.end()) {
                    const std::uint32_t place = std::get<1>(it->second);
                    const std::uint32_t s = std::get<0>(it->second) + 16 * next(4);
                    ASSERT_TRUE(index.Insert(a, s, place));
                    reference.Insert(a, s, place);
                }
                break;
            case 3: { // a split: the rest takes the block's entry, often in its class
                const std::uint32_t rest = next(kHandles);
                auto it = reference.byIndex.find(a);
                if (it == reference.byIndex.end() || rest == a || reference.byIndex.count(rest))
                    break;
                const auto [s, place, i] = it->second;
                const std::uint32_t need = 16 * (1 + next(8));
                if (s <= need || reference.HasPlace(place + need)) break;
                // Asked for first, as an allocation does, so that the remembered answer is used.
                index.LowerBound(s);
                ASSERT_TRUE(index.Replace(a, rest, s - need, place + need));
                reference.Erase(a);
                reference.Insert(rest, s - need, place + need);
                break;
            }
            default:
                index.LowerBound(size());
                index.Erase(a);
                reference.Erase(a);
                break;
            }
            for (std::uint32_t h : {a, next(kHandles)})
                ASSERT_EQ(index.Contains(h), reference.byIndex.count(h) == 1) << "step " << step;
            const std::uint32_t asked = size();
            ASSERT_EQ(index.LowerBound(asked), reference.LowerBound(asked))
                << "step " << step << " size " << asked;
        }
    }
}

} // namespace
