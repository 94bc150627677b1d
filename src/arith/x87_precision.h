// Runs a block of x87 arithmetic at a precision of its choosing and puts the
// caller's control word back afterwards.
#pragma once

#include <cstdint>

#include "x87.h"
#include "x87_control_word.h"

namespace x87 {

class precision_scope {
public:
    // `precision` is one of the precision_* values of x87_control_word.h.
    explicit precision_scope(std::uint16_t precision) : saved_(store_control_word()) {
        load_control_word(control_word_with_precision(saved_, precision));
    }
    ~precision_scope() { load_control_word(saved_); }
    precision_scope(const precision_scope&) = delete;
    precision_scope& operator=(const precision_scope&) = delete;

private:
    std::uint16_t saved_;
};

}  // namespace x87
