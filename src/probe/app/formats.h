// The output format, chosen once: each answer's renderer in that format.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "api/sumprobe.h"
#include "app/options.h"
#include "output/sink.h"

namespace probe {

// Null where the format has no such answer; the options refuse to ask it.
struct renderers {
    // With colour where the text is for a terminal that shows it.
    std::string (*report)(const analysis&, const input_notes&, bool colour);
    std::string (*match)(const std::vector<match_result>&, bool all);
    std::string (*orders)(const std::vector<unit_orders>&, std::size_t count);
    std::string (*arrivals)(const configuration&, const arrivals&);
    // A recursive configuration's steps.
    void (*trace)(const configuration&, std::span<const double>, sink&, std::size_t worst);
    // Pairwise, lanes:K and the compiled loops, one rounding operation at a time.
    void (*operations)(const configuration&, std::span<const double>, sink&);
    // Two configurations whose steps pair, up to the step where they part.
    void (*diff)(const configuration&, const configuration&, std::span<const double>, sink&);
    // Two of different orders or methods, by their errors.
    void (*error_diff)(const configuration&, const configuration&, std::span<const double>, sink&);
};

const renderers& renderers_for(output_format format);

// Whether text goes out coloured: --color's choice; with auto, where
// standard output is a terminal, NO_COLOR is unset or empty and TERM is
// not "dumb" (each variable null where unset).
bool colour_wanted(colour_choice choice, bool terminal, const char* no_color, const char* term);

}  // namespace probe
