// A report written to a closed pipe is lost without a word, as on any other
// failed write, instead of SIGPIPE ending the process with status 141.
#include <csignal>

namespace {

[[gnu::constructor, gnu::used]] void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace
