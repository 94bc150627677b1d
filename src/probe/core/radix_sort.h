// The one sort of the report: values radix sorted by 64-bit keys, most
// significant digit first, in place but for a scratch array of a sixteenth
// of them: split in place, a block at a time, into groups of top-16-bit
// digits that fit in it; each group distributed by those digits out of
// place into it; then each bucket in cache, back into place, by digits of
// about log2 of its size, and insertion once they are that small.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "core/shared_work.h"

namespace probe {

// Sorts the values by their bits as unsigned integers, on as many threads
// as shared_work allows, each with a scratch array of its own.
void radix_sort_by_bits(std::span<double> values, unsigned threads = 1);

// Sorts the items stably by their keys, keys[i] being items[i]'s, least
// significant byte first, a pass skipped where every key has the same
// byte there; `keys` is left sorted. Twice the items and keys in scratch.
void stable_radix_sort(std::span<std::uint32_t> items, std::span<std::uint64_t> keys);

// Sorts the values by key(x), an unsigned 64-bit integer from which
// value_of_key gives the value back: each value is replaced by its key
// once, rather than on every pass, and the key by its value once sorted.
// Inline, with the keys as lambdas, so that they are computed in the loops
// that need them and no value is returned through the x87 on i386, where
// loading a signalling NaN quiets it.
template <class Key, class ValueOfKey>
void radix_sort(std::span<double> values, Key key, ValueOfKey value_of_key, unsigned threads = 1) {
    // Each half of the values on a thread of its own, where there are two.
    const auto halves = [&](auto change) {
        const std::size_t half = values.size() / 2;
        share_work(threads, 2, [&](std::size_t h, unsigned) {
            const auto part = h == 0 ? values.first(half) : values.subspan(half);
            std::transform(part.begin(), part.end(), part.begin(), change);
        });
    };
    halves([&](double x) { return std::bit_cast<double>(key(x)); });
    radix_sort_by_bits(values, threads);
    halves([&](double x) { return value_of_key(std::bit_cast<std::uint64_t>(x)); });
}

}  // namespace probe
