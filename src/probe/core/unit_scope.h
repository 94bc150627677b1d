// Runs a block of arithmetic in the mode its unit runs in: the x87
// precision control, or MXCSR's flush-to-zero flags. The caller's mode comes
// back at the end of the block.
#pragma once

#include <optional>

#include "arith/mxcsr.h"
#include "arith/x87_precision.h"
#include "core/units.h"

namespace probe {

class unit_scope {
public:
    explicit unit_scope(const unit_facts& unit) {
        if (unit.is_x87()) precision_.emplace(unit.x87_precision);
        if (unit.flushes()) flush_.emplace();
    }

    // Whether a unit runs in a mode other than the one a process starts in.
    static bool needed(const unit_facts& unit) { return unit.is_x87() || unit.flushes(); }

private:
    std::optional<x87::precision_scope> precision_;
    std::optional<xmm::flush_scope> flush_;
};

}  // namespace probe
