#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Erases the entries of a map whose values carry `lastUse` (a use counter)
// and `bytes`, least recently used first, never `keep`, until `held` bytes
// are at most `target`. Answers what is held afterwards. One sort per call:
// callers drop down to well below their limit so that calls stay rare.
template <class Map>
size_t DropLeastUsed(Map& map, size_t held, size_t target, const typename Map::mapped_type* keep) {
    std::vector<std::pair<uint64_t, typename Map::iterator>> byUse;
    byUse.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (&it->second != keep) byUse.emplace_back(it->second.lastUse, it);
    }
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : byUse) {
        if (held <= target) break;
        held -= entry.second->second.bytes;
        map.erase(entry.second);
    }
    return held;
}
