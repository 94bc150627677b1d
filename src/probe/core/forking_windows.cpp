#include "core/forking.h"

namespace probe {

void on_fork_child(void (* /*reset*/)()) {}

}  // namespace probe
