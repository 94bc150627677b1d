// A line shown on standard error and rewritten in place (the progress line)
// is taken off the terminal when an interrupt ends the program, as it is
// when the work ends.
#pragma once

#include <cstddef>

namespace probe {

// The width of the line now shown, or 0 once it has been taken off. The
// first call sets up the platform's interrupt handling; interrupts that
// the program was started to ignore stay ignored.
void clear_on_interrupt(std::size_t width);

}  // namespace probe
