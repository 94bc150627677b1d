/*
 * Registers child-side fork handlers through pthread_atfork.
 */
#include <pthread.h>

#include "core/forking.h"

namespace probe {

// Registrations accumulate: a reset passed twice runs twice per fork.
void on_fork_child(void (*reset)()) { pthread_atfork(nullptr, nullptr, reset); }

}  // namespace probe
