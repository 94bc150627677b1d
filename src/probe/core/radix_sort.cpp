#include "core/radix_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "core/shared_work.h"

namespace probe {
namespace {

// The first digit is wide, so that one pass over memory leaves buckets that
// mostly fit in cache; the later most significant digits are bytes.
constexpr int first_digit_bits = 16;
constexpr int digit_bits = 8;
// A bucket up to this size (1 MiB of values) is finished in cache by
// bucket_sort, through a scratch array of its size.
constexpr std::size_t bucket_most = std::size_t{1} << 17;
// Larger inputs get a scratch array of this fraction of them (half a byte a
// value), and are first split in place into groups of consecutive digits
// that each fit in it.
constexpr std::size_t scratch_fraction = 16;

// The sort orders values by their bits as unsigned integers, which are
// their keys once each value is replaced by its key.
std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// Up to this many values a bucket is sorted by insertion: most buckets of
// one digit hold one or two values, and a pass of insertion over them all
// costs less than another pass of digits.
constexpr std::size_t insertion_most = 16;
// A bucket's digit is as wide as its count of values, rounded down to a
// power of two, so that its buckets hold about one value each; no wider
// than this, whose counts fill a core's first-level cache.
constexpr int widest_digit_bits = 13;

// Sorts the n values at `a` by insertion, in place.
void insertion_sort(double* a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        const double x = a[i];
        const std::uint64_t k = bits_of(x);
        std::size_t j = i;
        for (; j > 0 && bits_of(a[j - 1]) > k; --j) a[j] = a[j - 1];
        a[j] = x;
    }
}

// Sorts the n values at `a`, whose keys agree above bit `top`, most
// significant digit first with a digit of about log2(n) bits, which leaves
// buckets of a value or two; moves them between `a` and `b` and returns
// which of the two holds them sorted, nearly always `b`. Buckets too large
// for insertion are sorted the same way by the next digit; then one pass of
// insertion over all of them puts each small bucket in order, moving no
// value out of its bucket. The whole sort takes 0.91 to 0.95 of its time
// with five passes of 11-bit digits from the lowest in place of this.
double* bucket_sort(double* a, double* b, std::size_t n, int top) {
    if (n <= insertion_most || top <= 0) {
        insertion_sort(a, n);
        return a;
    }
    const int width = std::min({top, widest_digit_bits, static_cast<int>(std::bit_width(n)) - 1});
    const int shift = top - width;
    const std::size_t digits = std::size_t{1} << width;
    const auto digit = [&](double x) {
        return static_cast<std::size_t>(bits_of(x) >> shift) & (digits - 1);
    };
    // On the heap: a frame for each digit down would not fit a stack.
    std::vector<std::uint32_t> start(digits + 1);
    for (std::size_t i = 0; i < n; ++i) ++start[digit(a[i]) + 1];
    // Every key has the same digit: nothing to move at this one.
    if (start[digit(a[0]) + 1] == n) return bucket_sort(a, b, n, shift);
    const auto next = std::make_unique_for_overwrite<double*[]>(digits);
    std::uint32_t largest = 0;
    for (std::size_t d = 0; d < digits; ++d) {
        largest = std::max(largest, start[d + 1]);
        next[d] = b + start[d];
        start[d + 1] += start[d];
    }
    for (std::size_t i = 0; i < n; ++i) *next[digit(a[i])]++ = a[i];
    if (largest > insertion_most) {
        for (std::size_t d = 0; d < digits; ++d) {
            const std::size_t size = start[d + 1] - start[d];
            if (size <= insertion_most) continue;
            const double* sorted = bucket_sort(b + start[d], a + start[d], size, shift);
            if (sorted != b + start[d]) std::copy(sorted, sorted + size, b + start[d]);
        }
    }
    insertion_sort(b, n);
    return b;
}

// Sorts the n values at `a`, whose keys agree above bit `shift + bits`,
// most significant digit first, moving them between `a` and `b`; returns
// which of the two holds them sorted: `a` once they have been distributed.
// Each value is moved to its digit's bucket in `b`, out of place: stores
// that do not wait on each other. Buckets that fit in cache are finished by
// bucket_sort back into `a`, larger ones by the next digit the same way.
double* msd_radix_sort(double* a, double* b, std::size_t n, int shift, int bits) {
    if (n <= bucket_most) return bucket_sort(a, b, n, shift + bits);
    const std::size_t buckets = std::size_t{1} << bits;
    const auto digit = [&](double x) {
        return static_cast<std::size_t>(bits_of(x) >> shift) & (buckets - 1);
    };
    std::vector<std::size_t> next(buckets + 1);
    for (std::size_t i = 0; i < n; ++i) ++next[digit(a[i]) + 1];
    for (std::size_t d = 1; d <= buckets; ++d) next[d] += next[d - 1];
    const std::vector<std::size_t> start(next.begin(), next.end());
    for (std::size_t i = 0; i < n; ++i) b[next[digit(a[i])]++] = a[i];
    // A bucket with one key throughout is sorted already.
    if (shift == 0) return b;
    for (std::size_t d = 0; d < buckets; ++d) {
        const std::size_t size = start[d + 1] - start[d];
        const double* sorted = size < 2 ? b + start[d]
                                        : msd_radix_sort(b + start[d], a + start[d], size,
                                                         shift - digit_bits, digit_bits);
        if (sorted != a + start[d]) std::copy(sorted, sorted + size, a + start[d]);
    }
    return a;
}

// The same, leaving them sorted in `values`; `scratch` holds as many.
void msd_radix_sort(std::span<double> values, int shift, int bits, std::span<double> scratch) {
    const double* sorted =
        msd_radix_sort(values.data(), scratch.data(), values.size(), shift, bits);
    if (sorted != values.data()) std::copy(sorted, sorted + values.size(), values.data());
}

// Values a group gathers before they go back to memory as one block.
constexpr std::size_t block_values = 512;

// One half's values gathered by group: full blocks written back over the
// half's values already read, the rest left in its group's buffer.
struct gathered_half {
    std::vector<double> buffer;        // groups * block_values
    std::vector<std::size_t> filled;   // in each group's buffer
    std::vector<std::uint8_t> blocks;  // the group of each block written, in order
};

template <class GroupOf>
void gather_half(std::span<double> half, GroupOf group_of, std::size_t groups, gathered_half& out) {
    out.buffer.resize(groups * block_values);
    out.filled.assign(groups, 0);
    out.blocks.reserve(half.size() / block_values);
    // Written never passes read: the buffers hold what is between them.
    double* written = half.data();
    for (const double x : half) {
        const std::size_t g = group_of(x);
        double* gathered = out.buffer.data() + g * block_values;
        gathered[out.filled[g]++] = x;
        if (out.filled[g] == block_values) {
            written = std::copy(gathered, gathered + block_values, written);
            out.blocks.push_back(static_cast<std::uint8_t>(g));
            out.filled[g] = 0;
        }
    }
}

// Rearranges `values` in place so that the values of each group g, those
// with group_of(x) == g, lie from group_start[g] to group_start[g + 1], in
// no particular order within it. Fewer than 256 groups.
//  1. Each value is gathered in its group's buffer; a full buffer is
//     written back as one block over values already read. Where there are
//     two threads each gathers a half, and the second half's blocks are
//     then moved down to follow the first's.
//  2. The blocks are put in order of group, whole, by following cycles.
//  3. Each group's blocks are moved up to its start, and its partly filled
//     buffers written after them.
//  Every step streams through memory: no value waits on where the one
//  before it went, as it would in a chain of swaps.
template <class GroupOf>
void split_into_groups(std::span<double> values, GroupOf group_of,
                       std::span<const std::size_t> group_start, unsigned threads) {
    const std::size_t groups = group_start.size() - 1;
    const std::size_t first_half = threads < 2 ? values.size() : values.size() / 2;
    std::array<gathered_half, 2> halves;
    share_work(threads, threads < 2 ? 1 : 2, [&](std::size_t h, unsigned) {
        // Gathered apart and moved in after: the two halves' counts side by
        // side would share cache lines.
        gathered_half own;
        gather_half(h == 0 ? values.first(first_half) : values.subspan(first_half), group_of,
                    groups, own);
        halves[h] = std::move(own);
    });
    std::vector<std::uint8_t>& block_group = halves[0].blocks;
    if (!halves[1].blocks.empty()) {
        const std::size_t at = block_group.size() * block_values;
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(first_half),
                  values.begin() + static_cast<std::ptrdiff_t>(
                                       first_half + halves[1].blocks.size() * block_values),
                  values.begin() + static_cast<std::ptrdiff_t>(at));
        block_group.insert(block_group.end(), halves[1].blocks.begin(), halves[1].blocks.end());
    }
    // Where each block goes: its group's blocks in the order written.
    std::vector<std::size_t> first_block(groups + 1);
    for (const std::uint8_t g : block_group) ++first_block[g + 1];
    for (std::size_t g = 1; g <= groups; ++g) first_block[g] += first_block[g - 1];
    std::vector<std::size_t> target(block_group.size());
    {
        std::vector<std::size_t> next(first_block.begin(), first_block.end() - 1);
        for (std::size_t b = 0; b < block_group.size(); ++b) target[b] = next[block_group[b]]++;
    }
    const auto block = [&](std::size_t b) { return values.data() + b * block_values; };
    std::array<double, block_values> carried;
    for (std::size_t b = 0; b < target.size(); ++b) {
        if (target[b] == b) continue;
        // The cycle through b: each block goes where it belongs and lifts
        // the one there, until the one that belongs at b.
        std::copy(block(b), block(b) + block_values, carried.begin());
        std::size_t to = target[b];
        target[b] = b;
        while (to != b) {
            std::swap_ranges(carried.begin(), carried.end(), block(to));
            const std::size_t next = target[to];
            target[to] = to;
            to = next;
        }
        std::copy(carried.begin(), carried.end(), block(b));
    }
    // A group's place starts no earlier than its blocks now do: from the
    // last group down, each moves only into places already emptied.
    for (std::size_t g = groups; g-- > 0;) {
        double* const place = values.data() + group_start[g];
        double* end = place + (first_block[g + 1] - first_block[g]) * block_values;
        std::copy_backward(block(first_block[g]), block(first_block[g + 1]), end);
        for (const gathered_half& half : halves) {
            if (half.filled.empty()) continue;
            const double* gathered = half.buffer.data() + g * block_values;
            end = std::copy(gathered, gathered + half.filled[g], end);
        }
    }
}

// Sorts `values`, whose keys agree above bit `shift + bits`, most
// significant digit first. Where they do not fit in a scratch array, they
// are first split in place into groups of consecutive digits that do, which
// the threads then sort side by side, each in a scratch array of its own.
void radix_sort(std::span<double> values, int shift, int bits,
                std::span<const std::span<double>> scratches) {
    const std::span<double> scratch = scratches[0];
    const std::size_t n = values.size();
    if (n <= scratch.size()) return msd_radix_sort(values, shift, bits, scratch);
    const std::size_t buckets = std::size_t{1} << bits;
    const auto digit = [&](double x) {
        return static_cast<std::size_t>(bits_of(x) >> shift) & (buckets - 1);
    };
    // Each thread counts a half.
    std::array<std::vector<std::size_t>, 2> counts;
    share_work(static_cast<unsigned>(scratches.size()), 2, [&](std::size_t h, unsigned) {
        std::vector<std::size_t> counted(buckets);
        for (const double x : h == 0 ? values.first(n / 2) : values.subspan(n / 2))
            ++counted[digit(x)];
        counts[h] = std::move(counted);
    });
    std::vector<std::size_t>& count = counts[0];
    for (std::size_t d = 0; d < buckets; ++d) count[d] += counts[1][d];
    // One digit holds them all: nothing to move at this one.
    if (std::find(count.begin(), count.end(), n) != count.end()) {
        if (shift == 0) return;  // every key is the same
        return radix_sort(values, shift - digit_bits, digit_bits, scratches);
    }
    // Each group is as many consecutive digits as fit in the scratch array,
    // or one digit alone that does not; so there are fewer than
    // 2 * n / scratch.size() + 1 groups.
    std::vector<std::uint8_t> group_of(buckets);
    std::vector<std::size_t> group_start{0};
    std::size_t filled = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
        if (filled != 0 && filled + count[d] > scratch.size()) {
            group_start.push_back(group_start.back() + filled);
            filled = 0;
        }
        group_of[d] = static_cast<std::uint8_t>(group_start.size() - 1);
        filled += count[d];
    }
    group_start.push_back(n);
    const std::size_t groups = group_start.size() - 1;
    split_into_groups(
        values, [&](double x) { return std::size_t{group_of[digit(x)]}; }, group_start,
        static_cast<unsigned>(scratches.size()));
    // The largest groups first, so that the threads end close together.
    std::vector<std::size_t> by_size(groups);
    std::iota(by_size.begin(), by_size.end(), std::size_t{0});
    std::stable_sort(by_size.begin(), by_size.end(), [&](std::size_t a, std::size_t b) {
        return group_start[a + 1] - group_start[a] > group_start[b + 1] - group_start[b];
    });
    share_work(
        static_cast<unsigned>(scratches.size()), groups, [&](std::size_t k, unsigned thread) {
            const std::size_t g = by_size[k];
            const auto part = values.subspan(group_start[g], group_start[g + 1] - group_start[g]);
            const std::span<double> own = scratches[thread];
            if (part.size() <= own.size()) {
                msd_radix_sort(part, shift, bits, own);
            } else if (shift != 0) {  // one digit: its keys agree from `shift` up
                radix_sort(part, shift - digit_bits, digit_bits, scratches.subspan(thread, 1));
            }
        });
}

}  // namespace

void radix_sort_by_bits(std::span<double> values, unsigned threads) {
    const std::size_t n = values.size();
    const std::size_t size = std::min(n, std::max(n / scratch_fraction, bucket_most));
    std::vector<std::vector<double>> scratch(std::clamp(threads, 1U, most_useful_threads));
    std::vector<std::span<double>> spans;
    for (std::vector<double>& s : scratch) {
        s.resize(size);
        spans.emplace_back(s);
    }
    radix_sort(values, 64 - first_digit_bits, first_digit_bits, spans);
}

void stable_radix_sort(std::span<std::uint32_t> items, std::span<std::uint64_t> keys) {
    constexpr std::size_t radix = std::size_t{1} << digit_bits;
    constexpr std::size_t digits = 64 / digit_bits;
    const std::size_t n = items.size();
    if (n < 2) return;
    // Every digit's counts in one pass.
    std::vector<std::array<std::size_t, radix>> counts(digits);
    for (const std::uint64_t key : keys) {
        for (std::size_t d = 0; d < digits; ++d)
            ++counts[d][(key >> (d * digit_bits)) & (radix - 1)];
    }
    std::vector<std::uint32_t> other_items(n);
    std::vector<std::uint64_t> other_keys(n);
    std::span<std::uint32_t> from_items = items;
    std::span<std::uint64_t> from_keys = keys;
    std::span<std::uint32_t> to_items = other_items;
    std::span<std::uint64_t> to_keys = other_keys;
    for (std::size_t d = 0; d < digits; ++d) {
        const std::size_t shift = d * digit_bits;
        std::array<std::size_t, radix>& at = counts[d];
        if (at[(from_keys[0] >> shift) & (radix - 1)] == n) continue;  // one byte for all
        std::exclusive_scan(at.begin(), at.end(), at.begin(), std::size_t{0});
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t to = at[(from_keys[i] >> shift) & (radix - 1)]++;
            to_keys[to] = from_keys[i];
            to_items[to] = from_items[i];
        }
        std::swap(from_items, to_items);
        std::swap(from_keys, to_keys);
    }
    if (from_items.data() != items.data()) {
        std::copy(from_items.begin(), from_items.end(), items.begin());
        std::copy(from_keys.begin(), from_keys.end(), keys.begin());
    }
}

}  // namespace probe
