/*
 * Turns an index written in Python's style into a run of elements in an array's file: the first
 * element, how many, and the step between them. parse_npy_index checks the text alone and knows no
 * shape, so negative numbers and absent bounds stay as written. select_elements then resolves each
 * part against its axis and adds up one offset from the strides of the memory order. Both return a
 * message in place of a result when they refuse, and the only thing carried between them is the
 * npy_index, whose text the later messages quote.
 */
#include "input/npy_slice.h"

#include <algorithm>

#include "common/quoted.h"

namespace probe {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The second search cannot fail, since a character other than a blank was found above. The
    // result is a view into the caller's text.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number as Python writes one in an index: a sign, then digits.
// Eighteen digits at most, which no axis's length comes near.
std::optional<std::int64_t> whole_number(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // An empty text, or a sign alone, is refused here; eighteen digits fit in a signed 64-bit
    // value, so the loop cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Python's slice.indices(length): the first index, and how many there are.
struct resolved {
    // Names an element only when count is not 0: for an empty slice it may equal the axis's
    // length.
    std::int64_t start = 0;
    std::int64_t count = 0;
    std::int64_t step = 1;
};

resolved resolve(const npy_index_part& part, std::int64_t length) {
    const std::int64_t step = part.step.value_or(1);
    // A negative bound counts from the end, then is clamped to the axis. For a negative step the
    // limits are -1 and length - 1 rather than 0 and length, because the walk may have to stop
    // just before element 0. `missing` is returned without adding length, so its -1 keeps that
    // meaning, while a -1 that was given becomes length - 1.
    const auto bound = [&](std::optional<std::int64_t> given, std::int64_t missing) {
        if (!given) return missing;
        std::int64_t at = *given < 0 ? *given + length : *given;
        if (at < 0) return step < 0 ? std::int64_t{-1} : std::int64_t{0};
        if (at >= length) return step < 0 ? length - 1 : length;
        return at;
    };
    const std::int64_t start = bound(part.start, step < 0 ? length - 1 : 0);
    const std::int64_t stop = bound(part.stop, step < 0 ? -1 : length);
    std::int64_t count = 0;
    // Division rounded up: ::2 over 5 elements gives (5 - 0 + 2 - 1) / 2 = 3, for 0, 2 and 4.
    // Backwards, ::-2 gives (4 + 1 + 2 - 1) / 2 = 3, for 4, 2 and 0. Bounds that meet or cross
    // leave the count at 0.
    if (step > 0 && stop > start) count = (stop - start + step - 1) / step;
    if (step < 0 && start > stop) count = (start - stop - step - 1) / -step;
    return {start, count, step};
}

// Writes a part back as Python would read it, without the blanks and plus signs of the original;
// an absent bound stays empty, so 1: does not turn into 1:0.
std::string part_text(const npy_index_part& part) {
    if (!part.slice) return std::to_string(part.number);
    const auto field = [](std::optional<std::int64_t> v) {
        return v ? std::to_string(*v) : std::string();
    };
    std::string text = field(part.start) + ":" + field(part.stop);
    if (part.step) text += ":" + field(part.step);
    return text;
}

}  // namespace

std::variant<npy_index, std::string> parse_npy_index(std::string_view text) {
    npy_index index{std::string(text), {}};
    const std::string example = "; write it as Python indexes a NumPy array, such as ::2 or :,3";
    if (trimmed(text).empty()) return "--slice needs an index" + example;
    std::string_view rest = text;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view item = trimmed(rest.substr(0, comma));
        const bool last = comma == std::string_view::npos;
        // A last comma closes a tuple, as in Python: "3," is the index (3,).
        if (item.empty() && last && !index.parts.empty()) break;
        if (item == "...")
            return "--slice " + quoted(text) + ": '...' is not read; give each axis its part";
        npy_index_part part;
        if (item.find(':') == std::string_view::npos) {
            // An empty item gets here too, and is refused as no number: ",3" and "3,,4" both fail.
            const auto number = whole_number(item);
            if (!number)
                return "--slice " + quoted(text) + ": " + quoted(item) +
                       " is not a number or a slice" + example;
            part.number = *number;
        } else {
            part.slice = true;
            std::optional<std::int64_t>* fields[] = {&part.start, &part.stop, &part.step};
            std::string_view slice = item;
            for (std::size_t f = 0;; ++f) {
                const auto colon = slice.find(':');
                const std::string_view field = trimmed(slice.substr(0, colon));
                // Tested before the field is stored, so that fields[3] is never touched; even an
                // empty fourth field, as in 1:2:3:, is refused.
                if (f == 3)
                    return "--slice " + quoted(text) + ": " + quoted(item) +
                           " has more than two ':'";
                // An empty field leaves its optional unset, which resolve tells apart from a 0 and
                // fills in according to the step's sign.
                if (!field.empty()) {
                    const auto number = whole_number(field);
                    if (!number)
                        return "--slice " + quoted(text) + ": " + quoted(field) +
                               " is not a whole number" + example;
                    *fields[f] = *number;
                }
                if (colon == std::string_view::npos) break;
                slice.remove_prefix(colon + 1);
            }
            // An unset step does not compare equal to 0, so only a written zero is refused;
            // resolve divides by the step.
            if (part.step == 0)
                return "--slice " + quoted(text) + ": a slice's step cannot be zero";
        }
        index.parts.push_back(part);
        if (last) break;
        rest.remove_prefix(comma + 1);
    }
    return index;
}

std::variant<npy_selection, std::string> select_elements(const npy_index& index,
                                                         const std::vector<std::size_t>& shape,
                                                         bool fortran_order) {
    const std::size_t axes = shape.size();
    if (index.parts.size() > axes) {
        return "too many indices for the array: it has " + std::to_string(axes) + " dimension" +
               (axes == 1 ? "" : "s") + ", shape " + shape_text(shape) + ", and --slice " +
               quoted(index.text) + " gives " + std::to_string(index.parts.size());
    }
    // Each axis's distance between neighbours in the file, in elements.
    std::vector<std::int64_t> stride(axes, 1);
    for (std::size_t k = 1; k < axes; ++k) {
        if (fortran_order) {
            stride[k] = stride[k - 1] * static_cast<std::int64_t>(shape[k - 1]);
        } else {
            // Filled from the last axis back, as each stride needs the one after it. Shape (2, 3)
            // has strides 3 and 1 here, but 1 and 2 in Fortran order, so :,1 starts at element 1
            // with step 3, or at element 2 with step 1.
            const std::size_t j = axes - 1 - k;
            stride[j] = stride[j + 1] * static_cast<std::int64_t>(shape[j + 1]);
        }
    }
    std::int64_t first = 0;
    // The count starts at 1 so that an index of numbers alone selects one element.
    npy_selection out{0, 1, 1};
    std::vector<std::size_t> long_axes;  // axes the view keeps more than one element of
    std::vector<std::size_t> view_shape;
    for (std::size_t k = 0; k < axes; ++k) {
        const auto length = static_cast<std::int64_t>(shape[k]);
        npy_index_part whole_axis;  // an axis the index leaves out: ':'
        whole_axis.slice = true;
        const npy_index_part part = k < index.parts.size() ? index.parts[k] : whole_axis;
        if (!part.slice) {
            const std::int64_t at = part.number < 0 ? part.number + length : part.number;
            if (at < 0 || at >= length) {
                return "--slice " + quoted(index.text) + ": index " + std::to_string(part.number) +
                       " is out of bounds for axis " + std::to_string(k) + " with size " +
                       std::to_string(length) + " (shape " + shape_text(shape) + ")";
            }
            // A number fixes its axis: it moves the start and drops the axis from the view's
            // shape.
            first += at * stride[k];
            continue;
        }
        const resolved r = resolve(part, length);
        view_shape.push_back(static_cast<std::size_t>(r.count));
        // Once 0, the count stays 0 through the multiplications for later axes.
        if (r.count == 0) out.count = 0;
        if (r.count > 0) first += r.start * stride[k];
        if (r.count > 1) {
            long_axes.push_back(k);
            out.count *= static_cast<std::size_t>(r.count);
            // Negative for a backward slice, with `first` then the highest element: ::-1 over 5
            // elements has first 4 and step -1.
            out.step = static_cast<std::ptrdiff_t>(r.step * stride[k]);
        }
    }
    // One first, count and step describe a single evenly spaced run, so a view with two long axes
    // is refused.
    if (long_axes.size() > 1) {
        // The suggestion keeps the last axis the index slices itself.
        const auto given = std::find_if(long_axes.rbegin(), long_axes.rend(),
                                        [&](std::size_t k) { return k < index.parts.size(); });
        const std::size_t keep = given != long_axes.rend() ? *given : long_axes.back();
        std::string example;
        for (std::size_t k = 0; k < axes; ++k) {
            if (!example.empty()) example += ",";
            const bool kept = k == keep;
            const bool other_long =
                std::find(long_axes.begin(), long_axes.end(), k) != long_axes.end();
            // Only the other long axes become 0; axes of at most one element keep their text. For
            // shape (2, 3), the index : suggests :,0.
            if (!kept && other_long) {
                example += "0";
            } else {
                example += k < index.parts.size() ? part_text(index.parts[k]) : ":";
            }
        }
        return "--slice " + quoted(index.text) + " of the array of shape " + shape_text(shape) +
               " is a view of shape " + shape_text(view_shape) +
               ", and only a view of one axis is read; give the other axes a number, as --slice " +
               quoted(example) + " does";
    }
    // An empty selection always comes out as first 0 and step 1, whatever the axes before the
    // empty one had set.
    if (out.count == 0) out.step = 1;
    out.first = out.count == 0 ? 0 : static_cast<std::size_t>(first);
    return out;
}

std::string shape_text(const std::vector<std::size_t>& shape) {
    std::string text = "(";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k > 0) text += ", ";
        text += std::to_string(shape[k]);
    }
    // Python's comma for a tuple of one: (6,), while no axes give ().
    if (shape.size() == 1) text += ",";
    return text + ")";
}

}  // namespace probe
