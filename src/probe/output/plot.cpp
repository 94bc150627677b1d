/*
 * Draws the accumulated error of each configuration's sum as a line in one SVG picture. Each
 * configuration's steps are replayed and reduced to the least and greatest error in each pixel
 * column, which bounds the points a line needs however many values there are. The range over all
 * the lines then sets a common vertical scale, so every configuration must be measured before
 * anything is drawn. The picture is built up in one string and handed to the sink in a single
 * write.
 */
#include "output/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/operation_trace.h"
#include "core/trace.h"

namespace probe {
namespace {

// Distinct to most eyes, in the order lines are drawn; more lines reuse
// them dashed.
constexpr const char* palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                   "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

// Starts inside out, with low at infinity and high at minus infinity. The first value then
// replaces both through min and max with no special case, and low > high marks a column that
// received nothing.
struct column {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool empty() const { return low > high; }
};

// One configuration's accumulated errors, kept as each pixel column's least
// and greatest.
struct series {
    std::string name;
    std::vector<column> columns;
    // All the steps taken, including those that left no point, because a step's column is worked
    // out from this total.
    std::size_t steps = 0;
};

// The integer is given as a number and a power of two. Joining them can overflow to infinity,
// which measured() checks for.
double approximate(const wide_integer& e) {
    double d = 0;
    int scale = 0;
    e.approximate(d, scale);
    return std::ldexp(d, scale);
}

// Each step's accumulated error, as `each` sees it in order.
template <typename Each>
std::size_t walk(const configuration& config, std::span<const double> values, Each each) {
    // Replays the sum through one of two tracers and returns the number of steps. The callback
    // gets the step's index from 0, whether it has an accumulated error, and that error, which it
    // should use only when the flag is true.
    std::size_t steps = 0;
    if (tree_traceable(config)) {
        trace_operations(config, values, [&](const operation_step& s) {
            each(steps++, s.has_accumulated, s.accumulated);
        });
        return steps;
    }
    tracer t(config, values);
    trace_step step;
    while (t.next(step)) each(steps++, step.has_accumulated, step.accumulated);
    return steps;
}

series measured(const configuration& config, std::span<const double> values) {
    series s;
    s.name = name_of(config);
    // A loop takes a step a value; a tree method's operations are counted
    // first, by a walk of their own.
    s.steps = tree_traceable(config)
                  ? walk(config, values, [](std::size_t, bool, const wide_integer&) {})
                  : values.size();
    // At most one column a pixel, and only one a step when there are fewer steps than pixels.
    const std::size_t count = std::min<std::size_t>(s.steps, plot_width);
    s.columns.resize(count);
    walk(config, values, [&](std::size_t k, bool has, const wide_integer& e) {
        if (!has) return;
        const double x = approximate(e);
        // An infinite error would stretch the common scale until no other point could be placed,
        // so it is left out of the picture.
        if (!std::isfinite(x)) return;
        // Spreads the steps evenly over the columns. With 1000 steps in 400 columns, step 999 goes
        // to 399600 / 1000 = 399, the last one. The index stays in range only while k is below
        // s.steps, so the total set above must match what this walk delivers.
        column& c = s.columns[k * count / s.steps];
        c.low = std::min(c.low, x);
        c.high = std::max(c.high, x);
    });
    return s;
}

// Seventeen significant digits are enough to read a double back exactly, which the frame's data
// uses. The axis labels ask for three.
std::string number(double x, int digits) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
    return buffer;
}

std::string fixed(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    return buffer;
}

std::string escaped(const std::string& text) {
    std::string out;
    // One pass over the original characters, so the & of a replacement is never escaped again.
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    return out;
}

using attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

void append_attributes(std::string& svg, attributes list) {
    // Values are escaped but names are written as they are, so names must already be valid XML.
    for (const auto& [name, value] : list) {
        svg += ' ';
        svg += name;
        svg += "=\"";
        svg += escaped(value);
        svg += '"';
    }
}

// <name a="v" ...>, left open for what goes inside.
void open_element(std::string& svg, std::string_view name, attributes list) {
    svg += '<';
    svg += name;
    append_attributes(svg, list);
    svg += ">\n";
}

// <name a="v" .../>, or with `text` inside.
void element(std::string& svg, std::string_view name, attributes list, std::string_view text = {}) {
    svg += '<';
    svg += name;
    append_attributes(svg, list);
    if (text.empty()) {
        svg += "/>\n";
        return;
    }
    svg += '>';
    svg += escaped(std::string(text));
    svg += "</";
    svg += name;
    svg += ">\n";
}

}  // namespace

void write_plot_svg(const std::vector<configuration>& configs, std::span<const double> values,
                    sink& out) {
    std::vector<series> all;
    // Both ends start at 0, so the range always includes zero error, even if every line lies on
    // one side of it.
    double low = 0;
    double high = 0;
    for (const configuration& config : configs) {
        all.push_back(measured(config, values));
        for (const column& c : all.back().columns) {
            if (c.empty()) continue;
            low = std::min(low, c.low);
            high = std::max(high, c.high);
        }
    }
    // A flat line still gets an axis.
    if (low == high) {
        low -= 1;
        high += 1;
    }
    // SVG's y grows downwards, so the fraction is subtracted from the bottom edge: low lands on
    // the bottom of the frame and high on its top.
    const auto y_of = [&](double v) {
        return fixed(plot_top + plot_height - (v - low) / (high - low) * plot_height);
    };
    const auto dashed = [](std::size_t i) {
        return i >= std::size(palette) ? std::string("6 3") : std::string("none");
    };
    const std::string width = std::to_string(plot_left + plot_width + 24);
    // Must grow with the legend drawn at the end, which takes 18 pixels a line. For three
    // configurations, the last baseline is 56 + 36 = 92 below the frame and the picture ends at 64
    // + 54 = 118.
    const std::string height =
        std::to_string(plot_top + plot_height + 64 + 18 * static_cast<int>(all.size()));
    const std::string left = std::to_string(plot_left);
    const std::string right = std::to_string(plot_left + plot_width);
    const std::string bottom = std::to_string(plot_top + plot_height);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    open_element(svg, "svg",
                 {{"xmlns", "http://www.w3.org/2000/svg"},
                  {"width", width},
                  {"height", height},
                  {"viewBox", "0 0 " + width + " " + height},
                  {"font-family", "sans-serif"},
                  {"font-size", "12"}});
    element(svg, "rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "white"}});
    std::string title = "accumulated error at each step, ";
    title += std::to_string(values.size());
    title += values.size() == 1 ? " value" : " values";
    element(svg, "text", {{"x", left}, {"y", "24"}, {"font-size", "14"}}, title);
    // The data's frame, for a program that reads the picture back.
    open_element(svg, "g",
                 {{"id", "plot"},
                  {"data-low", number(low, 17)},
                  {"data-high", number(high, 17)},
                  {"data-left", left},
                  {"data-top", std::to_string(plot_top)},
                  {"data-width", std::to_string(plot_width)},
                  {"data-height", std::to_string(plot_height)}});
    element(svg, "rect",
            {{"x", left},
             {"y", std::to_string(plot_top)},
             {"width", std::to_string(plot_width)},
             {"height", std::to_string(plot_height)},
             {"fill", "none"},
             {"stroke", "#444"}});
    // Five levels of error, and 0 where it is in the range.
    for (int k = 0; k <= 4; ++k) {
        // From the bottom up, a range of -1 to 1 is labelled -1, -0.5, 0, 0.5 and 1.
        const double v = low + (high - low) * k / 4;
        const std::string y = y_of(v);
        element(svg, "line",
                {{"x1", std::to_string(plot_left - 4)},
                 {"x2", left},
                 {"y1", y},
                 {"y2", y},
                 {"stroke", "#444"}});
        element(
            svg, "text",
            {{"x", std::to_string(plot_left - 6)}, {"y", y}, {"dy", "4"}, {"text-anchor", "end"}},
            number(v, 3));
    }
    // Strictly inside only: a zero at either end already lies on the frame's edge.
    if (low < 0 && high > 0) {
        const std::string y = y_of(0);
        element(svg, "line",
                {{"x1", left},
                 {"x2", right},
                 {"y1", y},
                 {"y2", y},
                 {"stroke", "#999"},
                 {"stroke-dasharray", "4 3"}});
    }
    // The labels count the first configuration's steps. Each line is stretched over the full width
    // whatever its own count, which is kept in its data-steps attribute.
    const std::size_t steps = all.empty() ? 0 : all.front().steps;
    // Integer division rounds the labels down, so 10 steps are marked 0, 2, 5, 7 and 10.
    for (std::size_t k = 0; k <= 4; ++k) {
        element(svg, "text",
                {{"x", fixed(plot_left + plot_width * static_cast<double>(k) / 4)},
                 {"y", std::to_string(plot_top + plot_height + 16)},
                 {"text-anchor", "middle"}},
                std::to_string(steps * k / 4));
    }
    element(svg, "text",
            {{"x", std::to_string(plot_left + plot_width / 2)},
             {"y", std::to_string(plot_top + plot_height + 34)},
             {"text-anchor", "middle"}},
            "step");
    for (std::size_t i = 0; i < all.size(); ++i) {
        const series& s = all[i];
        std::string points;
        // With fewer columns than pixels, each is several pixels wide. With none, the division
        // gives infinity, but the loop that would use it doesn't run.
        const double step = static_cast<double>(plot_width) / static_cast<double>(s.columns.size());
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            if (s.columns[c].empty()) continue;
            // Half a column is added so that the point sits in the middle of its column.
            const std::string x = fixed(plot_left + (static_cast<double>(c) + 0.5) * step);
            const auto point = [&](double v) {
                points += x;
                points += ',';
                points += y_of(v);
                points += ' ';
            };
            // Joining the least to the greatest draws the column's whole spread as an upright
            // stroke. Which of them came first among the steps isn't kept.
            point(s.columns[c].low);
            if (s.columns[c].high != s.columns[c].low) point(s.columns[c].high);
        }
        if (!points.empty()) points.pop_back();
        element(svg, "polyline",
                {{"data-configuration", s.name},
                 {"data-steps", std::to_string(s.steps)},
                 {"fill", "none"},
                 {"stroke", palette[i % std::size(palette)]},
                 {"stroke-width", "1.5"},
                 {"stroke-dasharray", dashed(i)},
                 {"points", points}});
    }
    svg += "</g>\n";
    // The legend, under the axis.
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The baseline of the legend's line; the colour sample is drawn 4 pixels higher, about the
        // middle of the letters. Colour and dashes are chosen by the same index as for the plotted
        // line, so the two match.
        const int y = plot_top + plot_height + 56 + 18 * static_cast<int>(i);
        element(svg, "line",
                {{"x1", left},
                 {"x2", std::to_string(plot_left + 24)},
                 {"y1", std::to_string(y - 4)},
                 {"y2", std::to_string(y - 4)},
                 {"stroke", palette[i % std::size(palette)]},
                 {"stroke-width", "2"},
                 {"stroke-dasharray", dashed(i)}});
        element(svg, "text", {{"x", std::to_string(plot_left + 32)}, {"y", std::to_string(y)}},
                all[i].name);
    }
    svg += "</svg>\n";
    out.write(svg);
}

}  // namespace probe
