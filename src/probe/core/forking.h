// What a process that forks must redo in its child, where the system forks:
// of its threads the child has only the one that forked.
#pragma once

namespace probe {

// Calls `reset` in the child of every fork from now on; nothing where the
// system does not fork.
void on_fork_child(void (*reset)());

}  // namespace probe
