// A step's exact error where it is small: new sum - old sum - addend, held
// in four words from the lowest bit of its three operands, where the 35 of
// a wide_integer cost most of a step. Operands that lie too far apart for
// four words are left to the wide integer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "core/wide_integer.h"

namespace probe {

class small_exact {
public:
    // The sum of the terms, false where they span more than it holds.
    bool sum_of(std::span<const exact_term> terms);

    bool is_zero() const { return (words_[0] | words_[1] | words_[2] | words_[3]) == 0; }
    // magnitude_rank of the same amount held wide.
    std::pair<int, double> rank() const;
    // A bound on rank().first, cheaper: rank() is needed only where an
    // error may be the largest so far.
    int rank_bound() const;
    // Adds it, exactly, to a wide integer.
    void add_to(wide_integer& wide) const;

private:
    bool negative() const { return (words_[3] >> 63) != 0; }
    std::array<std::uint64_t, 4> magnitude() const;

    std::array<std::uint64_t, 4> words_{};  // two's complement, least significant first
    int base_ = 0;                          // the wide integer's bit that words_'s bit 0 is
};

}  // namespace probe
