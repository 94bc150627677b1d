// sumprobe's costs as ratios from one run:
//  - the exact sum of 10^7 values over a wide range of exponents against the
//    plain SSE2 running sum (sum_xmm) over the same values;
//  - reading decimal text against fast_float and std::from_chars alone on
//    the same buffer, in shortest, 17-digit and two-decimal forms;
//  - values whose exponents cluster (uniform in [1, 2)), where one bucket
//    takes every value;
//  - every order of 10 values on the six units, against its 2 s budget;
//  - the decimal sum of 10^6 numbers as written (shortest forms over
//    exponents of ±300, and prices with two decimals) against the exact sum
//    of the binary64 values they read as.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "arith/sum.h"
#include "core/exact_sum.h"
#include "core/permutations.h"
#include "input/decimal_sum.h"
#include "input/list_reader.h"
#include "input/number.h"
#include "input/number_fast.h"

namespace {

constexpr std::size_t count = 10'000'000;

// Made once: each benchmark runs nine times.
const std::vector<double>& wide_values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> unit(-1, 1);
        std::uniform_int_distribution<int> exponent(-1000, 1000);
        std::vector<double> made(count);
        std::generate(made.begin(), made.end(),
                      [&] { return std::ldexp(unit(random), exponent(random)); });
        return made;
    }();
    return values;
}

const std::vector<double>& narrow_values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(2);
        std::uniform_real_distribution<double> unit(1, 2);
        std::vector<double> made(count);
        std::generate(made.begin(), made.end(), [&] { return unit(random); });
        return made;
    }();
    return values;
}

// Shortest round-trip decimal, one value a line, as people write data.
std::string text_of(const std::vector<double>& values, std::size_t n) {
    std::string text;
    char buffer[32];
    for (std::size_t i = 0; i < n; ++i) {
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr);
        text += '\n';
    }
    return text;
}

std::map<std::string, double> seconds;

void record(benchmark::State& state, std::size_t items) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
}

void BM_exact_sum_wide(benchmark::State& state) {
    const auto& values = wide_values();
    for (auto _ : state) benchmark::DoNotOptimize(probe::exact_sum(values));
    record(state, count);
}

void BM_sum_xmm_wide(benchmark::State& state) {
    const auto& values = wide_values();
    for (auto _ : state)
        benchmark::DoNotOptimize(sum_xmm(values.data(), static_cast<std::int32_t>(count)));
    record(state, count);
}

void BM_exact_sum_narrow(benchmark::State& state) {
    const auto& values = narrow_values();
    for (auto _ : state) benchmark::DoNotOptimize(probe::exact_sum(values));
    record(state, count);
}

void BM_sum_xmm_narrow(benchmark::State& state) {
    const auto& values = narrow_values();
    for (auto _ : state)
        benchmark::DoNotOptimize(sum_xmm(values.data(), static_cast<std::int32_t>(count)));
    record(state, count);
}

constexpr std::size_t text_count = 1'000'000;

const std::string& price_text();

// The forms people's files hold, by benchmark argument: shortest
// round-trip, 17 significant digits (printf's %.17g), prices.
const std::string& text_form(std::int64_t form) {
    static const std::string shortest = text_of(wide_values(), text_count);
    static const std::string seventeen = [] {
        std::string made;
        char buffer[40];
        for (std::size_t i = 0; i < text_count; ++i) {
            made.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, wide_values()[i],
                                              std::chars_format::general, 17)
                                    .ptr);
            made += '\n';
        }
        return made;
    }();
    if (form == 0) return shortest;
    if (form == 1) return seventeen;
    return price_text();
}

void BM_read_text(benchmark::State& state) {
    const std::string& text = text_form(state.range(0));
    std::vector<double> values;
    values.reserve(text_count);
    for (auto _ : state) {
        values.clear();
        probe::input_notes notes;
        probe::list_reader reader(values, notes);
        benchmark::DoNotOptimize(reader.feed(text) && reader.finish());
    }
    record(state, text_count);
}

// A conversion alone on the same text, skipping the same separators.
template <class Convert>
void convert_alone(benchmark::State& state, Convert convert) {
    const std::string& text = text_form(state.range(0));
    std::vector<double> values;
    values.reserve(text_count);
    for (auto _ : state) {
        values.clear();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            double x = 0;
            p = convert(p, end, x);
            values.push_back(x);
            ++p;  // the line feed
        }
        benchmark::DoNotOptimize(values.data());
    }
    record(state, text_count);
}

void BM_from_chars(benchmark::State& state) {
    convert_alone(state, [](const char* p, const char* end, double& x) {
        return std::from_chars(p, end, x).ptr;
    });
}

// The pace the reader is held to.
void BM_fast_float(benchmark::State& state) {
    convert_alone(state, [](const char* p, const char* end, double& x) {
        return fast_float::from_chars(p, end, x).ptr;
    });
}

void BM_parse_number(benchmark::State& state) {
    convert_alone(state, [](const char* p, const char* end, double& x) {
        std::size_t length = 0;
        x = probe::parse_number_prefix_fast(std::string_view(p, static_cast<std::size_t>(end - p)),
                                            length)
                .value;
        return p + length;
    });
}
BENCHMARK(BM_parse_number)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The numbers of a text, one a line.
std::vector<std::string_view> lines_of(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.emplace_back(text.data() + start, end - start);
    return lines;
}

const std::string& price_text() {
    static const std::string text = [] {
        std::mt19937_64 random(3);
        std::uniform_int_distribution<int> cents(1, 99'999);
        std::string made;
        for (std::size_t i = 0; i < text_count; ++i) {
            const int c = cents(random);
            made += std::to_string(c / 100) + "." + std::to_string(c % 100 / 10) +
                    std::to_string(c % 10) + "\n";
        }
        return made;
    }();
    return text;
}

void decimal_sum_of(benchmark::State& state, const std::string& text) {
    const std::vector<std::string_view> numbers = lines_of(text);
    for (auto _ : state) {
        probe::decimal_sum sum;
        for (const std::string_view n : numbers) sum.add(n);
        benchmark::DoNotOptimize(sum.result());
    }
    record(state, numbers.size());
}

void exact_sum_of(benchmark::State& state, const std::string& text) {
    std::vector<double> values;
    probe::input_notes notes;
    probe::list_reader reader(values, notes);
    if (!reader.feed(text) || !reader.finish()) state.SkipWithError("unread");
    for (auto _ : state) benchmark::DoNotOptimize(probe::exact_sum(values));
    record(state, values.size());
}

void BM_decimal_sum_wide(benchmark::State& state) {
    decimal_sum_of(state, text_of(wide_values(), text_count));
}
void BM_exact_sum_of_text_wide(benchmark::State& state) {
    exact_sum_of(state, text_of(wide_values(), text_count));
}
void BM_decimal_sum_prices(benchmark::State& state) { decimal_sum_of(state, price_text()); }
void BM_exact_sum_of_prices(benchmark::State& state) { exact_sum_of(state, price_text()); }

// Every order of 8, 10 and 16 values on all six units: the whole of
// --order all, on sumorder's values and a few more, and on 16 prices.
// cppcheck-suppress constParameterCallback
void BM_every_order(benchmark::State& state) {
    const auto how_many = static_cast<std::size_t>(state.range(0));
    std::vector<double> values = {1e20, 17, -10, 130, -1e20, 0.1, 0.2, 0.3, 1e-5, 3};
    if (how_many > values.size()) {
        values = {19.99, 5.01, 12.5,  0.35, 99.95, 7.25, 3.10,  42.00,
                  18.49, 0.99, 63.20, 8.75, 27.30, 1.05, 55.55, 14.40};
    }
    values.resize(how_many);
    for (auto _ : state) {
        for (const probe::unit_kind unit : probe::every_unit) {
            benchmark::DoNotOptimize(probe::every_order(unit, values).results.size());
        }
    }
}

// Every order of 16 readings of one instrument (0), and of 16 values in
// [1, 2) of 17 significant digits (1), whose sums coincide less often.
// cppcheck-suppress constParameterCallback
void BM_every_order_of(benchmark::State& state) {
    const std::vector<double> readings = {20.13, 20.17, 19.98, 20.05, 20.21, 19.87, 20.02, 20.11,
                                          19.95, 20.08, 20.14, 19.91, 20.03, 20.19, 19.99, 20.06};
    const std::vector<double> close = {
        1.2360480897374346, 1.103166034230716,  1.396058242610681,  1.1549722708024102,
        1.06651509567959,   1.4015910144850747, 1.9179550430877188, 1.8004523514958084,
        1.7651626025054385, 1.2219281756903175, 1.5366800081748135, 1.2766826434414502,
        1.172664529285369,  1.1061832924315302, 1.2144004325789166, 1.9274756314280603};
    const std::vector<double>& values = state.range(0) == 0 ? readings : close;
    for (auto _ : state) {
        for (const probe::unit_kind unit : probe::every_unit) {
            benchmark::DoNotOptimize(probe::every_order(unit, values).results.size());
        }
    }
}

BENCHMARK(BM_exact_sum_wide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sum_xmm_wide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_exact_sum_narrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sum_xmm_narrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_text)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_from_chars)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fast_float)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decimal_sum_wide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_exact_sum_of_text_wide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decimal_sum_prices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_exact_sum_of_prices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_every_order)->Arg(8)->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_every_order_of)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Keeps each benchmark's time per item so that the ratios can be printed.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median of the repetitions, which this machine's neighbours
            // disturb least.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            name = name.substr(3);  // without "BM_"
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            seconds[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions in random order, so that a slow moment of the machine
    // does not fall on one contender alone; flags given later override.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [](const char* a, const char* b) {
        if (seconds.count(a) == 0 || seconds.count(b) == 0 || seconds[b] == 0) return;
        std::printf("%-18s / %-16s = %.3g\n", a, b, seconds[a] / seconds[b]);
    };
    std::printf("\nratios of the medians from this run:\n");
    ratio("exact_sum_wide", "sum_xmm_wide");
    ratio("exact_sum_narrow", "sum_xmm_narrow");
    for (const std::string form : {"/0", "/1", "/2"}) {  // shortest, 17 digits, prices
        ratio(("read_text" + form).c_str(), ("from_chars" + form).c_str());
        ratio(("read_text" + form).c_str(), ("fast_float" + form).c_str());
        ratio(("parse_number" + form).c_str(), ("fast_float" + form).c_str());
    }
    ratio("decimal_sum_wide", "exact_sum_of_text_wide");
    ratio("decimal_sum_wide", "read_text/0");
    ratio("decimal_sum_prices", "exact_sum_of_prices");
    // Against a budget of 2 s for --order all.
    seconds["budget_2s"] = 2.0;
    ratio("every_order/8", "budget_2s");
    ratio("every_order/10", "budget_2s");
    ratio("every_order/16", "budget_2s");
    benchmark::Shutdown();
    return 0;
}
