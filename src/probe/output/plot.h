// A picture of the error: each configuration's accumulated error against
// the step, as an SVG a browser or any renderer shows.
#pragma once

#include <span>
#include <vector>

#include "core/configuration.h"
#include "output/sink.h"

namespace probe {

// The plot's area in the picture, and how many pixel columns it has: past
// that many steps each column keeps its least and greatest error, so that
// any number of steps draws in constant memory.
inline constexpr int plot_left = 88;
inline constexpr int plot_top = 48;
inline constexpr int plot_width = 720;
inline constexpr int plot_height = 400;

// Each configuration, traceable one step or one rounding operation at a
// time, as a line in its own colour, with axes and a legend. The errors
// are the trace's accumulated errors, rounded to binary64.
void write_plot_svg(const std::vector<configuration>& configs, std::span<const double> values,
                    sink& out);

}  // namespace probe
