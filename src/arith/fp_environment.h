#pragma once

// Sets the x87 precision control to a 53-bit significand, keeping every other
// control field, and clears the x87 exception flags. MXCSR is left alone.
// The program runs it once, before main, from its start-up hook.
void init_fp_environment();
