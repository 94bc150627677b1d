// Runs init_fp_environment before main, without main calling it.
//
// This file is linked as an object, never through a static archive: nothing
// refers to it, so an archive member holding it would be dropped silently.
// On MinGW constructors run from __main, after the runtime has reset the x87.
#include "fp_environment.h"

namespace {

[[gnu::constructor(101), gnu::used]] void establish_fp_environment() { init_fp_environment(); }

}  // namespace
