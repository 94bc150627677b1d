/*
 * Reloads the x87 control word only if its precision field differs, then clears exceptions.
 */
#include "fp_environment.h"

#include "x87.h"
#include "x87_control_word.h"

void init_fp_environment() {
    if (const auto word = x87::control_word_for_53_bits(x87::store_control_word())) {
        x87::load_control_word(*word);
    }
    x87::clear_exceptions();
}
