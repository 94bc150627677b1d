// The values a command line names: its arguments, or a file or standard
// input, with what a person waiting should be told on standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/sumprobe.h"
#include "app/options.h"

namespace probe {

// Reads them all, or with `drain`, hands them over as they are read so
// that a stream is never held whole; the message of a failure, naming the
// file or argument.
std::optional<std::string> read_values(const options& opts, std::vector<double>& values,
                                       input_notes& notes,
                                       std::function<void(std::vector<double>&)> drain = {});

}  // namespace probe
