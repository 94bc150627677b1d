// The command line's questions, one function each: each reads the values
// the options name, asks the library, and writes the answer with the
// renderers of the format chosen. Each returns the exit status.
#pragma once

#include <vector>

#include "app/formats.h"
#include "app/options.h"

namespace probe::questions {

// --match found nothing for some value, as grep finds no line.
inline constexpr int not_found_status = 1;

// `values` holds what is read, so that the caller can let it go.
int report(const options& opts, const renderers& out, std::vector<double>& values);
int match(const options& opts, const renderers& out, std::vector<double>& values);
int every_order(const options& opts, const renderers& out, std::vector<double>& values);
int arrivals(const options& opts, const renderers& out, std::vector<double>& values);
int trace(const options& opts, const renderers& out, std::vector<double>& values);
int diff(const options& opts, const renderers& out, std::vector<double>& values);

}  // namespace probe::questions
