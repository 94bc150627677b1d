// The Python module's native half, _sumprobe: the library's answers as
// Python and NumPy objects. sumprobe/__init__.py gives them NumPy's
// conventions; nothing here sums, it calls the library.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "api/sumprobe.h"
#include "output/text.h"
#include "python/arrays.h"

namespace py = pybind11;

namespace sumprobe_python {
namespace {

// The values arguments as the Python half passes them: float64, C order.
using values_array = py::array_t<double, py::array::c_style>;

// The span owns nothing: it points into the array's buffer, so the array must outlive every use of
// it. Here the arrays are arguments of the bound functions and last the whole call. Elements are
// counted over all axes, and the c_style flag of values_array is what makes them one contiguous
// run.
std::span<const double> span_of(const values_array& values) {
    return {values.data(), static_cast<std::size_t>(values.size())};
}

// Turns a configuration's name into the library's value, or raises a ValueError that starts with
// the Python argument at fault, so that a caller who passed two names can tell which was refused:
// "config2: " and then the parser's reason. Call it with the GIL held and before the summing
// starts.
sumprobe::configuration configuration_named(const std::string& name, const char* argument) {
    const sumprobe::parsed_configuration parsed = sumprobe::parse_configuration(name);
    if (!parsed.config) throw py::value_error(std::string(argument) + ": " + parsed.error);
    return *parsed.config;
}

// The pair stands for d times 2 to the power scale: d = 1.5 with scale = -1 gives 0.75. A value
// outside binary64's range becomes an infinity, a subnormal or zero here, as ldexp rounds it.
double value_of(sumprobe::scaled s) { return std::ldexp(s.d, s.scale); }

// The nearest thing to a wide integer that a float column can hold. NaN marks a value that does
// not exist, so it must not be read as a rounding error of zero; w is not looked at in that case.
double approximate(bool has, const probe::wide_integer& w) {
    if (!has) return std::nan("");
    double d = 0;
    int scale = 0;
    w.approximate(d, scale);
    return std::ldexp(d, scale);
}

// The exact companion of approximate(): the same flag decides both, so a NaN in the float column
// stands beside the text "nan" in this one.
std::string exact_text(bool has, const probe::wide_integer& w) {
    return has ? probe::hexadecimal(w) : std::string("nan");
}

// The exact sum of the array's values, or of the block of them that
// `block` of the array's leading axes picks. They are read in memory order,
// which the sum does not depend on; but a NaN's bits are those of the first
// NaN in C order, so a block that holds one is read again in C order.
class block_sums {
public:
    // Keeps a reference to the array, not a copy, so the object must not outlive it; fsum_blocks
    // uses it as a temporary within one expression.
    block_sums(const py::array& a, std::size_t trailing) : a_(a), trailing_(trailing) {}

    // Each block's sum into `results`.
    void into(double* results) const {
        // One accumulator serves all blocks in turn. A block's end is not announced, so its result
        // is written when the next block starts, and the last one after the visit. With two
        // blocks, start(0) writes nothing, start(1) writes results[0], and the final close()
        // writes results[1].
        sumprobe::exact_accumulator sum(false);
        std::size_t current = 0;
        // False until the first block starts. It keeps close() from writing a result that no block
        // has, both at the first start and when the array has no blocks, where results may have no
        // element to write to.
        bool open = false;
        const auto close = [&] {
            if (open) results[current] = finished(sum, current);
        };
        visit_blocks(
            a_, trailing_, visit_order::memory, "a",
            [&](std::size_t block) {
                // Must come before the two assignments below, since close() reads both sum and
                // current as the previous block left them.
                close();
                sum = sumprobe::exact_accumulator(false);
                current = block;
                open = true;
            },
            [&](const line& values) { add_to(sum, values); });
        // The last block has no successor to close it; without this call its element of results
        // would stay uninitialised.
        close();
    }

private:
    // Runs in the middle of the outer visit, from its start callback, so it must leave that
    // visit's state alone: it sums into its own accumulator. A NaN can also come from infinities
    // of both signs with no NaN among the values; the second read then simply arrives at a NaN
    // again.
    double finished(const sumprobe::exact_accumulator& sum, std::size_t block) const {
        const double result = sum.result();
        if (!std::isnan(result)) return result;
        sumprobe::exact_accumulator again(false);
        // visit_blocks cannot be asked for one block, so this walks the array from the beginning
        // and wanted_ lets through only the lines of the block in question.
        visit_blocks(
            a_, trailing_, visit_order::c, "a", [&](std::size_t b) { wanted_ = b == block; },
            [&](const line& values) {
                if (wanted_) add_to(again, values);
            });
        return again.result();
    }

    const py::array& a_;
    std::size_t trailing_;
    // Set by the start callback and read by the line callback of the second read only. It is
    // mutable because finished() is const, and it makes a block_sums object unfit for use by two
    // threads at once.
    mutable bool wanted_ = false;
};

// One correctly rounded sum for each index of the leading axes. An array of shape (2, 3, 4) with
// trailing = 1 gives an output of shape (2, 3) and six blocks, numbered 0 to 5 in C order, which
// is also how the output's elements lie. With trailing equal to the number of axes the output has
// no axes and one element.
py::array_t<double> fsum_blocks(const py::array& a, std::size_t trailing) {
    check_readable(a, "a");
    std::vector<py::ssize_t> shape(a.shape(), a.shape() + a.ndim() - trailing);
    py::array_t<double> out(shape);
    double* results = out.mutable_data();
    // Declared after out, so it is destroyed first and the GIL is held again before out could be
    // destroyed, also when visit_blocks throws. Between here and the return no Python reference
    // may be made or dropped, which is why the results pointer is taken beforehand.
    py::gil_scoped_release unlocked;
    block_sums(a, trailing).into(results);
    return out;
}

// Every value in C order as binary64, for the questions that arrange them.
values_array values_of(const py::array& a) {
    // Checked while the GIL is still held and before memory is set aside for the copy.
    check_readable(a, "a");
    values_array out(a.size());
    double* to = out.mutable_data();
    py::gil_scoped_release unlocked;
    // All axes are trailing, so the array is a single block and the start callback has nothing to
    // do. copy_to returns the end of what it wrote, which carries the position from line to line:
    // [[1, 2], [3, 4]] comes out as the flat 1, 2, 3, 4.
    visit_blocks(
        a, static_cast<std::size_t>(a.ndim()), visit_order::c, "a", [](std::size_t) {},
        [&](const line& values) { to = copy_to(to, values); });
    return out;
}

// Names are parsed before the GIL is released, the analysis runs without it, and Python objects
// are built once it is back. None picks the library's default configurations; an empty list is not
// None and is passed on as no configurations.
py::dict analysed(const values_array& values, const std::optional<std::vector<std::string>>& names,
                  unsigned threads) {
    std::vector<sumprobe::configuration> configs;
    if (names) {
        std::transform(
            names->begin(), names->end(), std::back_inserter(configs),
            [](const std::string& name) { return configuration_named(name, "configs"); });
    } else {
        configs = sumprobe::default_configurations();
    }
    // Declared outside the inner scope because it is filled without the GIL and read after the
    // scope has taken it back.
    sumprobe::analysis result;
    {
        py::gil_scoped_release unlocked;
        result = sumprobe::analyse(span_of(values), configs, threads);
    }
    py::list rows;
    for (const sumprobe::row& r : result.rows) {
        const sumprobe::measures& m = r.measured;
        // The fields have no names on the Python side: their order in this tuple is the contract
        // with whoever unpacks it, so a change here must be made there too.
        rows.append(py::make_tuple(sumprobe::name_of(r.config), r.result, value_of(m.error),
                                   value_of(m.error_ulp), value_of(m.relative), value_of(m.bound),
                                   value_of(m.bound_ulp), r.past_bound));
    }
    py::dict out;
    out["count"] = result.count;
    out["exact"] = result.exact;
    out["magnitudes"] = result.magnitudes;
    out["condition"] = sumprobe::condition_number(result.magnitudes, result.exact);
    out["rows"] = rows;
    return out;
}

py::dict matched(const values_array& values, const std::string& text, unsigned threads) {
    std::string why;
    const std::optional<sumprobe::match_target> target = sumprobe::match_target_of(text, why);
    // The text is checked before any summing, and the message quotes it as given, followed by the
    // reason that match_target_of left in why.
    if (!target) throw py::value_error("value: '" + text + "' " + why);
    std::vector<sumprobe::match_result> results;
    {
        py::gil_scoped_release unlocked;
        // The library takes several targets at once; this passes a span of one, pointing into
        // target, which outlives the call. The single target's answer is then the front of
        // results.
        results = sumprobe::match(std::span(&*target, 1), span_of(values), threads);
    }
    const sumprobe::match_result& r = results.front();
    const auto names = [](const auto& configs) {
        py::list out;
        for (const auto& c : configs) out.append(sumprobe::name_of(c));
        return out;
    };
    // Serves both the printed and the nearest lists, whose elements unpack into a configuration
    // and the result it gave.
    const auto with_results = [](const auto& pairs) {
        py::list out;
        for (const auto& [c, result] : pairs)
            out.append(py::make_tuple(sumprobe::name_of(c), result));
        return out;
    };
    const auto orders = [](const auto& units) {
        py::list out;
        for (const auto& u : units) {
            std::vector<std::size_t> example(u.result.example);
            out.append(py::make_tuple(std::string(sumprobe::facts_of(u.unit).name), u.result.orders,
                                      u.total, example));
        }
        return out;
    };
    py::dict out;
    out["value"] = r.value;
    out["configs"] = names(r.configs);
    out["orders"] = orders(r.orders);
    py::list arrivals;
    for (const auto& a : r.arrivals)
        arrivals.append(py::make_tuple(sumprobe::name_of(a.config), a.orders, a.total));
    out["arrivals"] = arrivals;
    out["printed"] = with_results(r.printed_configs);
    out["printed_orders"] = orders(r.printed_orders);
    out["nearest"] = with_results(r.nearest);
    return out;
}

py::list every_order(const values_array& values) {
    // Refused before the search because the number of orders grows as a factorial: 10 values
    // already have 3,628,800.
    if (static_cast<std::size_t>(values.size()) > sumprobe::max_permuted_values)
        throw py::value_error("a: every order of " + std::to_string(values.size()) +
                              " values is too many to visit; at most " +
                              std::to_string(sumprobe::max_permuted_values) + " values");
    std::vector<sumprobe::unit_orders> units;
    {
        py::gil_scoped_release unlocked;
        try {
            units = sumprobe::every_order(span_of(values));
        } catch (const sumprobe::too_many_states& e) {
            // The GIL is taken back inside the scope that released it. Unwinding undoes the two in
            // reverse, locked and then unlocked, so pybind11 holds the lock when it turns the
            // exception into a ValueError.
            py::gil_scoped_acquire locked;
            throw py::value_error(std::string("a: ") + e.what());
        }
    }
    py::list out;
    for (const auto& u : units) {
        py::list results;
        for (const auto& r : u.results)
            results.append(py::make_tuple(r.value, r.orders, r.example));
        out.append(py::make_tuple(std::string(sumprobe::facts_of(u.unit).name), u.orders, results));
    }
    return out;
}

// A trace as columns: numeric ones as arrays, the exact errors as text.
py::dict traced(const values_array& values, const std::string& name) {
    const sumprobe::configuration config = configuration_named(name, "config");
    const std::span<const double> v = span_of(values);
    // The columns every step and operation has: its errors and labels.
    std::vector<double> error, accumulated;
    std::vector<std::string> error_exact, accumulated_exact;
    std::vector<unsigned> labels;
    // Generic because steps of a running sum and operations of a tree are different types that
    // share these members. It runs without the GIL, so it fills only C++ vectors. It must be
    // called once for each step, or index i would no longer mean the same step in every column.
    const auto record = [&](const auto& s) {
        error.push_back(approximate(s.has_error, s.error));
        accumulated.push_back(approximate(s.has_accumulated, s.accumulated));
        error_exact.push_back(exact_text(s.has_error, s.error));
        accumulated_exact.push_back(exact_text(s.has_accumulated, s.accumulated));
        labels.push_back(s.labels);
    };
    py::dict out;
    // The two kinds of trace have different columns: "steps" gives position, addend and
    // running_sum, "operations" gives depth, a, b and sum. The "kind" entry tells the reader which
    // to expect; the error and label columns after the branches are common to both.
    if (sumprobe::traceable(config)) {
        std::vector<std::size_t> position;
        std::vector<double> addend, running;
        double result = 0;
        {
            py::gil_scoped_release unlocked;
            sumprobe::tracer t(config, v);
            sumprobe::trace_step s;
            while (t.next(s)) {
                position.push_back(s.position);
                addend.push_back(s.addend);
                running.push_back(s.sum_value);
                record(s);
            }
            // Read only after the loop has drawn every step from the tracer.
            result = t.result();
        }
        out["kind"] = "steps";
        out["position"] = py::array(py::cast(position));
        out["addend"] = py::array(py::cast(addend));
        out["running_sum"] = py::array(py::cast(running));
        out["result"] = result;
    } else if (sumprobe::tree_traceable(config)) {
        std::vector<int> depth;
        std::vector<double> a, b, sum;
        double result = 0;
        {
            py::gil_scoped_release unlocked;
            result = sumprobe::trace_operations(config, v, [&](const sumprobe::operation_step& s) {
                depth.push_back(s.depth);
                a.push_back(s.a);
                // NaN fills the place of b where the operation enters, which keeps the column as
                // long as the others.
                b.push_back(s.enters ? std::nan("") : s.b);
                sum.push_back(s.sum);
                record(s);
            });
        }
        out["kind"] = "operations";
        out["depth"] = py::array(py::cast(depth));
        out["a"] = py::array(py::cast(a));
        out["b"] = py::array(py::cast(b));
        out["sum"] = py::array(py::cast(sum));
        out["result"] = result;
    } else {
        throw py::value_error("config: " + name +
                              " cannot be traced: a trace follows a running sum (recursive) or a "
                              "tree (pairwise, lanes:K) on an SSE unit");
    }
    out["error"] = py::array(py::cast(error));
    out["accumulated"] = py::array(py::cast(accumulated));
    out["error_exact"] = error_exact;
    out["accumulated_exact"] = accumulated_exact;
    py::list label_names;
    for (const unsigned l : labels) label_names.append(probe::label_text(l));
    out["labels"] = label_names;
    return out;
}

py::dict compared(const values_array& values, const std::string& first, const std::string& second) {
    const sumprobe::configuration a = configuration_named(first, "config1");
    const sumprobe::configuration b = configuration_named(second, "config2");
    // Both configurations are checked before either is summed, and the message names the argument
    // that failed. The pairs hold pointers, so the configurations themselves are not copied into
    // the list.
    for (const auto& [c, argument] : {std::pair{&a, "config1"}, std::pair{&b, "config2"}}) {
        if (!sumprobe::traceable(*c) && !sumprobe::tree_traceable(*c))
            throw py::value_error(std::string(argument) + ": " + sumprobe::name_of(*c) +
                                  " cannot be traced");
    }
    sumprobe::error_comparison c;
    std::optional<std::size_t> parted;
    {
        py::gil_scoped_release unlocked;
        c = sumprobe::compare_errors(a, b, span_of(values));
        // Step numbers can be compared only between two running sums, so parted stays empty when
        // either configuration is a tree. It also stays empty when first_difference returns 0, for
        // sums that never differ; Python sees None in both cases.
        if (sumprobe::traceable(a) && sumprobe::traceable(b)) {
            const std::size_t step = sumprobe::first_difference(a, b, span_of(values));
            if (step != 0) parted = step;
        }
    }
    const auto summary = [](const sumprobe::error_summary& s) {
        py::dict d;
        d["result"] = s.result;
        d["steps"] = s.count;
        // Steps count from 1, so 0 means that there is no largest one: None here and NaN for its
        // error. Otherwise s.tree says which of the two records, largest_operation or
        // largest_step, holds the error.
        d["largest_step"] = s.largest == 0 ? py::object(py::none()) : py::int_(s.largest);
        d["largest_error"] =
            s.largest == 0
                ? std::nan("")
                : (s.tree ? approximate(s.largest_operation.has_error, s.largest_operation.error)
                          : approximate(s.largest_step.has_error, s.largest_step.error));
        d["error"] = approximate(s.has_total, s.total);
        d["error_exact"] = exact_text(s.has_total, s.total);
        return d;
    };
    py::dict out;
    out["first"] = summary(c.a);
    out["second"] = summary(c.b);
    // Both arms are made py::object because a conditional expression needs one type, and py::int_
    // and py::none do not convert to each other implicitly.
    out["parted_at"] = parted ? py::object(py::int_(*parted)) : py::object(py::none());
    out["parted_for_good_at"] =
        c.parted_for_good ? py::object(py::int_(*c.parted_for_good)) : py::object(py::none());
    return out;
}

}  // namespace
}  // namespace sumprobe_python

PYBIND11_MODULE(_sumprobe, m) {
    using namespace sumprobe_python;
    m.doc() = "sumprobe's library, for the sumprobe package: use that.";

    py::class_<sumprobe::exact_accumulator>(m, "ExactSum", R"(An exact sum taken a chunk at a time.

add() each chunk, merge() the sums of chunks taken apart (by threads,
processes or machines), and read the correctly rounded sum of every value
with value() or float(). The sum does not depend on how the values were cut
or merged. It pickles, as bytes() that from_bytes() reads back: bytes of
another version of sumprobe, or damaged ones, raise ValueError.)")
        .def(py::init([] { return sumprobe::exact_accumulator(false); }))
        .def(
            "add",
            [](sumprobe::exact_accumulator& self, const py::array& a) {
                check_readable(a, "a");
                py::gil_scoped_release unlocked;
                // As a block of one, so that a NaN's bits are the first's in C order.
                const auto ndim = static_cast<std::size_t>(a.ndim());
                // The chunk is summed apart and merged last. If visit_blocks throws halfway, say
                // at the integer 2**53 + 1, self is as it was before the call. It also lets the
                // NaN test below look at this chunk alone, not at a NaN that self already holds.
                sumprobe::exact_accumulator values(false);
                visit_blocks(
                    a, ndim, visit_order::memory, "a", [](std::size_t) {},
                    [&](const line& l) { add_to(values, l); });
                if (std::isnan(values.result())) {
                    // Starts afresh, as the first read has already put every value of the chunk
                    // into the accumulator.
                    values = sumprobe::exact_accumulator(false);
                    visit_blocks(
                        a, ndim, visit_order::c, "a", [](std::size_t) {},
                        [&](const line& l) { add_to(values, l); });
                }
                self.merge(values);
            },
            py::arg("a"), "Adds every value of the array a (float64, float32, integers).")
        .def(
            "merge",
            [](sumprobe::exact_accumulator& self, const sumprobe::exact_accumulator& other) {
                // A saved sum of magnitudes would add |x| to a sum of x.
                if (other.magnitudes() != self.magnitudes())
                    throw py::value_error(
                        "other: a sum of magnitudes and a sum of values do not merge");
                self.merge(other);
            },
            py::arg("other"),
            "Adds what other holds, as if its values came after these (a NaN first seen here "
            "stays the one returned).")
        .def(
            "value", [](const sumprobe::exact_accumulator& self) { return self.result(); },
            "The correctly rounded sum of every value added or merged.")
        .def("__float__", [](const sumprobe::exact_accumulator& self) { return self.result(); })
        .def("__bytes__",
             [](const sumprobe::exact_accumulator& self) {
                 // Wrapped in py::bytes because pybind11 would turn a plain std::string into a
                 // str, decoding it as UTF-8, which arbitrary state bytes need not be.
                 return py::bytes(sumprobe::save_state(self));
             })
        .def_static(
            "from_bytes",
            [](const py::bytes& b) {
                std::string why;
                std::optional<sumprobe::exact_accumulator> sum =
                    sumprobe::load_state(std::string(b), why);
                if (!sum) throw py::value_error("state: " + why);
                return std::move(*sum);
            },
            py::arg("state"), "The sum that bytes(sum) saved.")
        .def(py::pickle(
            [](const sumprobe::exact_accumulator& self) {
                // A tuple of one element, the same bytes that __bytes__ gives; the function below
                // reads element 0, so the two must change together.
                return py::make_tuple(py::bytes(sumprobe::save_state(self)));
            },
            [](const py::tuple& t) {
                std::string why;
                std::optional<sumprobe::exact_accumulator> sum =
                    sumprobe::load_state(t[0].cast<std::string>(), why);
                if (!sum) throw py::value_error("state: " + why);
                return std::move(*sum);
            }));
    m.attr("STATE_VERSION") = sumprobe::exact_state_version;

    m.def("fsum_blocks", &fsum_blocks, py::arg("a"), py::arg("trailing"));
    m.def("values", &values_of, py::arg("a"));
    // The name is parsed with the GIL held and the sum taken without it. The double becomes a
    // Python float only after the lambda has returned and the lock is back.
    m.def("sum", [](const values_array& values, const std::string& name) {
        const sumprobe::configuration config = configuration_named(name, "config");
        py::gil_scoped_release unlocked;
        return sumprobe::sum(span_of(values), config);
    });
    m.def("configuration", [](const std::string& name) {
        return sumprobe::name_of(configuration_named(name, "config"));
    });
    m.def("default_configurations", [] {
        const std::vector<sumprobe::configuration> configs = sumprobe::default_configurations();
        // Sized beforehand because transform assigns to existing elements; the same holds for the
        // vector in "tools" below.
        std::vector<std::string> names(configs.size());
        std::transform(configs.begin(), configs.end(), names.begin(),
                       [](const sumprobe::configuration& c) { return sumprobe::name_of(c); });
        return names;
    });
    m.def("tools", [] {
        std::vector<std::pair<std::string, std::string>> out(std::size(sumprobe::tool_table));
        std::transform(
            std::begin(sumprobe::tool_table), std::end(sumprobe::tool_table), out.begin(),
            [](const auto& t) { return std::pair<std::string, std::string>(t.tool, t.row); });
        return out;
    });
    m.def("analyse", &analysed, py::arg("values"), py::arg("names"), py::arg("threads"));
    m.def("match", &matched, py::arg("values"), py::arg("text"), py::arg("threads"));
    m.def("every_order", &every_order);
    m.def("trace", &traced);
    m.def("diff", &compared);
}
