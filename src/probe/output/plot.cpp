#include "output/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/operation_trace.h"
#include "core/trace.h"

namespace probe {
namespace {

// Distinct to most eyes, in the order lines are drawn; more lines reuse
// them dashed.
constexpr const char* palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                   "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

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
    std::size_t steps = 0;
};

double approximate(const wide_integer& e) {
    double d = 0;
    int scale = 0;
    e.approximate(d, scale);
    return std::ldexp(d, scale);
}

// Each step's accumulated error, as `each` sees it in order.
template <typename Each>
std::size_t walk(const configuration& config, std::span<const double> values, Each each) {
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
    // Counted first: the steps of a tree method are its operations.
    s.steps = walk(config, values, [](std::size_t, bool, const wide_integer&) {});
    const std::size_t count = std::min<std::size_t>(s.steps, plot_width);
    s.columns.resize(count);
    walk(config, values, [&](std::size_t k, bool has, const wide_integer& e) {
        if (!has) return;
        const double x = approximate(e);
        if (!std::isfinite(x)) return;
        column& c = s.columns[k * count / s.steps];
        c.low = std::min(c.low, x);
        c.high = std::max(c.high, x);
    });
    return s;
}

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

}  // namespace

void write_plot_svg(const std::vector<configuration>& configs, std::span<const double> values,
                    sink& out) {
    std::vector<series> all;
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
    const auto y_of = [&](double v) {
        return plot_top + plot_height - (v - low) / (high - low) * plot_height;
    };
    const int width = plot_left + plot_width + 24;
    const int height = plot_top + plot_height + 64 + 18 * static_cast<int>(all.size());

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
           " " + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + std::to_string(plot_left) +
           "\" y=\"24\" font-size=\"14\">accumulated error at each step, " +
           std::to_string(values.size()) + (values.size() == 1 ? " value" : " values") +
           "</text>\n";
    // The data's frame, for a program that reads the picture back.
    svg += "<g id=\"plot\" data-low=\"" + number(low, 17) + "\" data-high=\"" + number(high, 17) +
           "\" data-left=\"" + std::to_string(plot_left) + "\" data-top=\"" +
           std::to_string(plot_top) + "\" data-width=\"" + std::to_string(plot_width) +
           "\" data-height=\"" + std::to_string(plot_height) + "\">\n";
    svg += "<rect x=\"" + std::to_string(plot_left) + "\" y=\"" + std::to_string(plot_top) +
           "\" width=\"" + std::to_string(plot_width) + "\" height=\"" +
           std::to_string(plot_height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
    // Five levels of error, and 0 where it is in the range.
    for (int k = 0; k <= 4; ++k) {
        const double v = low + (high - low) * k / 4;
        const std::string y = fixed(y_of(v));
        svg += "<line x1=\"" + std::to_string(plot_left - 4) + "\" x2=\"" +
               std::to_string(plot_left) + "\" y1=\"" + y + "\" y2=\"" + y +
               "\" stroke=\"#444\"/>\n";
        svg += "<text x=\"" + std::to_string(plot_left - 6) + "\" y=\"" + y +
               "\" dy=\"4\" text-anchor=\"end\">" + number(v, 3) + "</text>\n";
    }
    if (low < 0 && high > 0) {
        const std::string y = fixed(y_of(0));
        svg += "<line x1=\"" + std::to_string(plot_left) + "\" x2=\"" +
               std::to_string(plot_left + plot_width) + "\" y1=\"" + y + "\" y2=\"" + y +
               "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    }
    const std::size_t steps = all.empty() ? 0 : all.front().steps;
    for (int k = 0; k <= 4; ++k) {
        const std::string x = fixed(plot_left + plot_width * k / 4.0);
        svg += "<text x=\"" + x + "\" y=\"" + std::to_string(plot_top + plot_height + 16) +
               "\" text-anchor=\"middle\">" + std::to_string(steps * k / 4) + "</text>\n";
    }
    svg += "<text x=\"" + std::to_string(plot_left + plot_width / 2) + "\" y=\"" +
           std::to_string(plot_top + plot_height + 34) + "\" text-anchor=\"middle\">step</text>\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const series& s = all[i];
        const std::string colour = palette[i % std::size(palette)];
        const std::string dash =
            i >= std::size(palette) ? " stroke-dasharray=\"6 3\"" : std::string();
        std::string points;
        const double step = static_cast<double>(plot_width) / static_cast<double>(s.columns.size());
        for (std::size_t c = 0; c < s.columns.size(); ++c) {
            if (s.columns[c].empty()) continue;
            const std::string x = fixed(plot_left + (static_cast<double>(c) + 0.5) * step);
            points += x + "," + fixed(y_of(s.columns[c].low)) + " ";
            if (s.columns[c].high != s.columns[c].low)
                points += x + "," + fixed(y_of(s.columns[c].high)) + " ";
        }
        if (!points.empty()) points.pop_back();
        svg += "<polyline data-configuration=\"" + escaped(s.name) + "\" data-steps=\"" +
               std::to_string(s.steps) + "\" fill=\"none\" stroke=\"" + colour +
               "\" stroke-width=\"1.5\"" + dash + " points=\"" + points + "\"/>\n";
    }
    svg += "</g>\n";
    // The legend, under the axis.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int y = plot_top + plot_height + 56 + 18 * static_cast<int>(i);
        svg += "<line x1=\"" + std::to_string(plot_left) + "\" x2=\"" +
               std::to_string(plot_left + 24) + "\" y1=\"" + std::to_string(y - 4) + "\" y2=\"" +
               std::to_string(y - 4) + "\" stroke=\"" + palette[i % std::size(palette)] +
               "\" stroke-width=\"2\"" +
               (i >= std::size(palette) ? " stroke-dasharray=\"6 3\"" : "") + "/>\n";
        svg += "<text x=\"" + std::to_string(plot_left + 32) + "\" y=\"" + std::to_string(y) +
               "\">" + escaped(all[i].name) + "</text>\n";
    }
    svg += "</svg>\n";
    out.write(svg);
}

}  // namespace probe
