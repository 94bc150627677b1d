#pragma once

// Blocks until one keystroke has been read from the console or terminal
// itself (never standard input), with no echo and no prompt, and restores
// the device's input mode before returning. Returns 0 after a keystroke, or
// -1 at once when there is no console or a read fails.
int wait_for_key();
