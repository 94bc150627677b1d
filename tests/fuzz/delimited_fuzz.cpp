// The readers of text fed arbitrary bytes in pieces of arbitrary sizes:
// the outcome, values or the message, never depends on where the pieces
// are cut, and nothing reads past a piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/delimited.h"
#include "input/list_reader.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

struct outcome {
    std::vector<double> values;
    std::string error;
    std::size_t skipped = 0;
    bool operator==(const outcome& o) const {
        if (values.size() != o.values.size() || error != o.error || skipped != o.skipped)
            return false;
        return values.empty() ||
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0;
    }
};

// Each piece in a buffer of exactly its size, for the address sanitizer.
template <class Reader>
outcome read(std::string_view text, std::size_t piece, Reader& reader, outcome& o) {
    bool ok = true;
    for (std::size_t i = 0; ok && i < text.size(); i += piece) {
        const std::size_t n = std::min(piece, text.size() - i);
        const auto exact = std::make_unique<char[]>(n);
        std::memcpy(exact.get(), text.data() + i, n);
        ok = reader.feed({exact.get(), n});
    }
    ok = ok && reader.finish();
    o.error = ok ? "" : reader.error();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the reading; the rest is the text.
    const unsigned choice = data[0];
    const std::size_t piece = 1 + data[1] % 17;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    probe::text_format format;
    format.all_fields = (choice & 1) != 0;
    format.decimal_comma = (choice & 2) != 0 && !format.all_fields;
    format.skip_empty = (choice & 4) != 0;
    const bool column = (choice & 8) != 0;
    probe::column_choice chosen;
    chosen.index = 1 + (choice >> 4) % 4;
    chosen.header = (choice & 0x40) != 0;

    outcome whole;
    outcome cut;
    for (outcome* o : {&whole, &cut}) {
        probe::input_notes notes;
        const std::size_t size_of_piece = o == &whole ? text.size() + 1 : piece;
        if (column) {
            probe::column_reader reader(o->values, notes, chosen, format);
            read(text, size_of_piece, reader, *o);
        } else {
            probe::list_reader reader(o->values, notes, format);
            read(text, size_of_piece, reader, *o);
        }
        o->skipped = notes.skipped;
        require(notes.rounded <= o->values.size());
    }
    require(whole == cut);
    return 0;
}
