/*
 * Puts doubles into a requested order, either as the values themselves or as their positions in
 * the input. Sorting compares integer keys made from the bits, since NaNs compared with < would
 * break the strict ordering that std::sort requires. Both entry points use the same keys and the
 * same seeded shuffle, so for one order and seed they describe the same sequence and must be
 * changed together.
 */
#include "orders.h"

#include <algorithm>
#include <bit>

namespace probe {
namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

// Keys whose unsigned order is the total order of the values.
std::uint64_t total_order_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    // Inverting a negative value makes larger magnitudes sort lower; setting the top bit of a
    // positive one puts it above them. So -0 gives 0x7FFFFFFFFFFFFFFF and +0 the next key,
    // 0x8000000000000000.
    return (bits & sign_bit) != 0 ? ~bits : bits | sign_bit;
}

std::uint64_t magnitude_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    // With the sign cleared, the shift loses nothing and frees the low bit to break ties: -0 gives
    // 0 and +0 gives 1.
    return (bits & ~sign_bit) << 1 | ((bits & sign_bit) != 0 ? 0 : 1);
}

template <class Key>
void sort_by(std::span<double> out, Key key) {
    // Equal keys mean identical bits, so an unstable sort cannot change the result.
    std::sort(out.begin(), out.end(), [key](double a, double b) { return key(a) < key(b); });
}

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
        // This is 2^64 mod bound, computed by unsigned wraparound. Redrawing r below it leaves a
        // multiple of `bound` equally likely values: for bound 10 it is 6, so 0 to 5 are redrawn.
        // `bound` must not be 0.
        const std::uint64_t threshold = (0 - bound) % bound;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= threshold) return r % bound;
        }
    }

private:
    std::uint64_t state_;
};

template <class Key>
void sort_positions_by(std::vector<std::size_t>& positions, std::span<const double> values,
                       Key key) {
    // Stability matters here, unlike for plain values: equal values keep their input order, which
    // makes the positions well defined.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return key(values[a]) < key(values[b]); });
}

// Fisher-Yates on any sequence, so that values and positions shuffle alike.
template <class T>
void shuffle(std::span<T> out, std::uint64_t seed) {
    splitmix64 random(seed);
    // Each step settles slot i - 1 with a draw from the i slots still open, itself included. The
    // draws depend on size and seed alone, never on the contents.
    for (std::size_t i = out.size(); i > 1; --i) {
        std::swap(out[i - 1], out[static_cast<std::size_t>(random.below(i))]);
    }
}

}  // namespace

std::vector<std::size_t> positions_in_order(order_kind order, std::uint64_t seed,
                                            std::span<const double> values) {
    std::vector<std::size_t> positions(values.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    switch (order) {
        case order_kind::given:
            break;
        case order_kind::reversed:
            std::reverse(positions.begin(), positions.end());
            break;
        case order_kind::ascending:
        case order_kind::descending:
            sort_positions_by(positions, values, total_order_key);
            // Reversing also turns ties round: two equal values come out as positions 1, 0.
            if (order == order_kind::descending) std::reverse(positions.begin(), positions.end());
            break;
        case order_kind::abs_ascending:
        case order_kind::abs_descending:
            sort_positions_by(positions, values, magnitude_key);
            if (order == order_kind::abs_descending)
                std::reverse(positions.begin(), positions.end());
            break;
        case order_kind::shuffled:
            shuffle(std::span<std::size_t>(positions), seed);
            break;
    }
    return positions;
}

void arrange(order_kind order, std::uint64_t seed, std::span<const double> values,
             std::span<double> out) {
    std::copy(values.begin(), values.end(), out.begin());
    switch (order) {
        case order_kind::given:
            break;
        case order_kind::reversed:
            std::reverse(out.begin(), out.end());
            break;
        case order_kind::ascending:
            sort_by(out, total_order_key);
            break;
        case order_kind::descending:
            sort_by(out, total_order_key);
            std::reverse(out.begin(), out.end());
            break;
        case order_kind::abs_ascending:
            sort_by(out, magnitude_key);
            break;
        case order_kind::abs_descending:
            sort_by(out, magnitude_key);
            std::reverse(out.begin(), out.end());
            break;
        case order_kind::shuffled:
            shuffle(out, seed);
            break;
    }
}

}  // namespace probe
