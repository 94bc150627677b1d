#include "core/orders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>

namespace probe {
namespace {

class splitmix64 {
public:
    explicit splitmix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound), without modulo bias.
    std::uint64_t below(std::uint64_t bound) {
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= threshold) return r % bound;
        }
    }

private:
    std::uint64_t state_;
};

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

// Rearranges `values` in place so that the values of each group g, those
// with group_of(x) == g, lie from group_start[g] to group_start[g + 1], in
// no particular order within it. Fewer than 256 groups.
//  1. Each value is gathered in its group's buffer; a full buffer is
//     written back as one block over values already read.
//  2. The blocks are put in order of group, whole, by following cycles.
//  3. Each group's blocks are moved up to its start, and its partly filled
//     buffer written after them.
//  Every step streams through memory: no value waits on where the one
//  before it went, as it would in a chain of swaps.
template <class GroupOf>
void split_into_groups(std::span<double> values, GroupOf group_of,
                       std::span<const std::size_t> group_start) {
    const std::size_t groups = group_start.size() - 1;
    std::vector<double> buffer(groups * block_values);
    std::vector<std::size_t> filled(groups);
    std::vector<std::uint8_t> block_group;
    block_group.reserve(values.size() / block_values);
    // Written never passes read: the buffers hold what is between them.
    double* written = values.data();
    for (const double x : values) {
        const std::size_t g = group_of(x);
        double* gathered = buffer.data() + g * block_values;
        gathered[filled[g]++] = x;
        if (filled[g] == block_values) {
            written = std::copy(gathered, gathered + block_values, written);
            block_group.push_back(static_cast<std::uint8_t>(g));
            filled[g] = 0;
        }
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
        std::copy_backward(block(first_block[g]), block(first_block[g + 1]),
                           place + (first_block[g + 1] - first_block[g]) * block_values);
        const double* gathered = buffer.data() + g * block_values;
        std::copy(gathered, gathered + filled[g],
                  place + (first_block[g + 1] - first_block[g]) * block_values);
    }
}

// Sorts `values`, whose keys agree above bit `shift + bits`, most
// significant digit first. Where they do not fit in `scratch`, they are
// first split in place into groups of consecutive digits that do.
void radix_sort(std::span<double> values, int shift, int bits, std::span<double> scratch) {
    const std::size_t n = values.size();
    if (n <= scratch.size()) return msd_radix_sort(values, shift, bits, scratch);
    const std::size_t buckets = std::size_t{1} << bits;
    const auto digit = [&](double x) {
        return static_cast<std::size_t>(bits_of(x) >> shift) & (buckets - 1);
    };
    std::vector<std::size_t> count(buckets);
    for (const double x : values) ++count[digit(x)];
    // One digit holds them all: nothing to move at this one.
    if (std::find(count.begin(), count.end(), n) != count.end()) {
        if (shift == 0) return;  // every key is the same
        return radix_sort(values, shift - digit_bits, digit_bits, scratch);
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
        values, [&](double x) { return std::size_t{group_of[digit(x)]}; }, group_start);
    for (std::size_t g = 0; g < groups; ++g) {
        const auto part = values.subspan(group_start[g], group_start[g + 1] - group_start[g]);
        if (part.size() <= scratch.size()) {
            msd_radix_sort(part, shift, bits, scratch);
        } else if (shift != 0) {  // one digit: its keys agree from `shift` up
            radix_sort(part, shift - digit_bits, digit_bits, scratch);
        }
    }
}

// Each value is replaced by its key, once rather than on every pass, and
// the key by its value once sorted.
template <class Key, class ValueOfKey>
void radix_sort(std::span<double> values, Key key, ValueOfKey value_of_key) {
    std::transform(values.begin(), values.end(), values.begin(),
                   [&](double x) { return std::bit_cast<double>(key(x)); });
    const std::size_t n = values.size();
    std::vector<double> scratch(std::min(n, std::max(n / scratch_fraction, bucket_most)));
    radix_sort(values, 64 - first_digit_bits, first_digit_bits, scratch);
    std::transform(values.begin(), values.end(), values.begin(),
                   [&](double x) { return value_of_key(bits_of(x)); });
}

// Puts `items` in the order, each standing for the value value_of(item):
// values for themselves, or positions for the values there. Positions are
// sorted stably, so equal keys keep their order; values are radix sorted in
// place, since equal keys are equal values, which any sort leaves alike.
template <class T, class ValueOf>
void put_in_order(order_kind order, std::uint64_t seed, std::span<T> items, ValueOf value_of) {
    const auto sort_by = [&](auto key, [[maybe_unused]] auto value_of_key) {
        if constexpr (std::is_same_v<T, double>) {
            radix_sort(items, key, value_of_key);
        } else {
            std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
                return key(value_of(a)) < key(value_of(b));
            });
        }
    };
    switch (order) {
        case order_kind::given:
            break;
        case order_kind::reversed:
            std::reverse(items.begin(), items.end());
            break;
        case order_kind::ascending:
        case order_kind::descending:
            // Lambdas rather than the functions themselves, so that
            // they are inlined into every pass.
            sort_by([](double x) { return total_order_key(x); },
                    [](std::uint64_t k) { return value_of_total_order_key(k); });
            if (order == order_kind::descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::abs_ascending:
        case order_kind::abs_descending:
            sort_by([](double x) { return magnitude_key(x); },
                    [](std::uint64_t k) { return value_of_magnitude_key(k); });
            if (order == order_kind::abs_descending) std::reverse(items.begin(), items.end());
            break;
        case order_kind::shuffled: {
            splitmix64 random(seed);
            for (std::size_t i = items.size(); i > 1; --i) {
                std::swap(items[i - 1], items[static_cast<std::size_t>(random.below(i))]);
            }
            break;
        }
    }
}

}  // namespace

void arrange_in_place(order_kind order, std::uint64_t seed, std::span<double> values) {
    put_in_order(order, seed, values, [](double x) { return x; });
}

namespace {

// Values taken from a merge at a time.
constexpr std::size_t merge_piece = 4096;

// The values of an ascending array in order of magnitude, taken a piece at
// a time: its negative run read backwards merged with its positive run.
class magnitude_merge {
public:
    magnitude_merge(std::span<const double> ascending, bool largest_first)
        : ascending_(ascending), largest_first_(largest_first) {
        // Negatives, -0 and -NaN included, come first in the total order.
        const auto positive = std::partition_point(ascending.begin(), ascending.end(),
                                                   [](double x) { return std::signbit(x); });
        const auto split = static_cast<std::size_t>(positive - ascending.begin());
        negatives_left_ = split;
        positives_left_ = ascending.size() - split;
        negative_ = largest_first ? 0 : split - 1;  // wraps when there are none
        positive_ = largest_first ? ascending.size() - 1 : split;
        inward_ = largest_first ? 1 : std::size_t(0) - 1;
    }

    // Writes the next `count` values, no more than are left, to `out`.
    void take(double* out, std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && both_runs_left() != 0) {
            const std::size_t room = std::min(count - filled, both_runs_left());
            for (std::size_t k = 0; k < room; ++k) out[filled++] = step();
        }
        // Then the rest of one run, in its direction.
        for (; filled < count && negatives_left_ != 0; --negatives_left_, negative_ += inward_) {
            out[filled++] = ascending_[negative_];
        }
        for (; filled < count && positives_left_ != 0; --positives_left_, positive_ -= inward_) {
            out[filled++] = ascending_[positive_];
        }
    }

    // The same for two merges at once: each step waits on the one before
    // it, so two independent ones in one loop take little longer than one.
    static void take(magnitude_merge& a, double* a_out, magnitude_merge& b, double* b_out,
                     std::size_t count) {
        std::size_t filled = 0;
        while (filled < count && a.both_runs_left() != 0 && b.both_runs_left() != 0) {
            const std::size_t room =
                std::min({count - filled, a.both_runs_left(), b.both_runs_left()});
            for (std::size_t k = 0; k < room; ++k, ++filled) {
                a_out[filled] = a.step();
                b_out[filled] = b.step();
            }
        }
        a.take(a_out + filled, count - filled);
        b.take(b_out + filled, count - filled);
    }

private:
    // How many steps can be taken before either run ends.
    std::size_t both_runs_left() const { return std::min(negatives_left_, positives_left_); }

    // One value while both runs have some. The choice is made without a
    // branch, which a merge of random values would mispredict half the time.
    double step() {
        // Shifted out, the signs leave the magnitudes, negative below
        // positive; a negative's key never equals a positive's.
        const auto n = std::bit_cast<std::uint64_t>(ascending_[negative_]);
        const auto p = std::bit_cast<std::uint64_t>(ascending_[positive_]);
        const std::uint64_t nk = n << 1;
        const std::uint64_t pk = p << 1 | 1;
        const bool take_negative = largest_first_ ? nk > pk : nk < pk;
        const std::size_t taken = take_negative ? 1 : 0;
        const std::uint64_t mask = std::uint64_t{0} - taken;
        negative_ += inward_ & static_cast<std::size_t>(mask);
        positive_ -= inward_ & ~static_cast<std::size_t>(mask);
        negatives_left_ -= taken;
        positives_left_ -= 1 - taken;
        return std::bit_cast<double>((n & mask) | (p & ~mask));
    }

    std::span<const double> ascending_;
    bool largest_first_;
    // Negatives grow in magnitude towards the start, positives towards the
    // end: smallest first reads both outwards from the split, largest first
    // inwards from the ends.
    std::size_t negatives_left_ = 0;
    std::size_t positives_left_ = 0;
    std::size_t negative_ = 0;
    std::size_t positive_ = 0;
    std::size_t inward_ = 1;
};

}  // namespace

void in_sorted_orders(
    std::span<const double> ascending, const std::array<bool, 4>& wanted,
    const std::function<void(const std::array<std::span<const double>, 4>&)>& take) {
    std::array<double, merge_piece> descending;
    std::array<double, merge_piece> smallest;
    std::array<double, merge_piece> largest;
    magnitude_merge smallest_first(ascending, false);
    magnitude_merge largest_first(ascending, true);
    const std::size_t size = ascending.size();
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(size - at, merge_piece);
        std::array<std::span<const double>, 4> pieces;
        if (wanted[0]) pieces[0] = ascending.subspan(at, n);
        if (wanted[1]) {
            const auto end = ascending.end() - static_cast<std::ptrdiff_t>(at);
            std::reverse_copy(end - static_cast<std::ptrdiff_t>(n), end, descending.begin());
            pieces[1] = std::span<const double>(descending.data(), n);
        }
        if (wanted[2] && wanted[3]) {
            magnitude_merge::take(smallest_first, smallest.data(), largest_first, largest.data(),
                                  n);
        } else if (wanted[2]) {
            smallest_first.take(smallest.data(), n);
        } else if (wanted[3]) {
            largest_first.take(largest.data(), n);
        }
        if (wanted[2]) pieces[2] = std::span<const double>(smallest.data(), n);
        if (wanted[3]) pieces[3] = std::span<const double>(largest.data(), n);
        take(pieces);
        at += n;
    }
}

std::vector<std::uint32_t> positions_in_order(order_kind order, std::uint64_t seed,
                                              std::span<const double> values) {
    std::vector<std::uint32_t> positions(values.size());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    put_in_order(order, seed, std::span<std::uint32_t>(positions),
                 [&](std::uint32_t p) { return values[p]; });
    return positions;
}

order_positions::order_positions(order_kind order, std::uint64_t seed,
                                 std::span<const double> values)
    : count_(values.size()), reversed_(order == order_kind::reversed) {
    if (order != order_kind::given && order != order_kind::reversed)
        held_ = positions_in_order(order, seed, values);
}

}  // namespace probe
