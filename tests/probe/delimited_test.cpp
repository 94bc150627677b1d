// One column of delimited text: quoting, headers, delimiters, and cells that
// are not numbers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "delimited.h"

namespace {

using namespace probe;

// On a refusal, the values hold whatever was read before it, and these too must agree between
// piece sizes.
struct outcome {
    std::vector<double> values;
    std::string error;
    std::size_t skipped = 0;
};

// Feeds `text` in pieces of each size; every size must give the same outcome.
outcome read_column_text(std::string_view text, const column_choice& choice,
                         text_format format = {}) {
    outcome first;
    // Pieces of one byte part every "\r\n", doubled quote and number, so the reader must carry its
    // state from call to call. 4096 is longer than any text here, which then arrives whole.
    for (const std::size_t size : {1u, 3u, 4096u}) {
        outcome o;
        input_notes notes;
        // The reader fills the values and notes through references, so both are declared before it
        // and made afresh for each size.
        column_reader reader(o.values, notes, choice, format);
        bool ok = true;
        // Feeding stops at the first refusal, so that the error read below is that one; substr
        // shortens the last piece by itself.
        for (std::size_t i = 0; ok && i < text.size(); i += size)
            ok = reader.feed(text.substr(i, size));
        // The end of the text has work of its own: a last line without a newline, such as
        // "2;-0,25", still gives its value, and an open quote can be refused.
        ok = ok && reader.finish();
        o.error = ok ? "" : reader.error();
        o.skipped = notes.skipped;
        if (size == 1) {
            first = o;
        } else {
            EXPECT_EQ(o.values, first.values) << text << " in pieces of " << size;
            EXPECT_EQ(o.error, first.error) << text << " in pieces of " << size;
        }
    }
    return first;
}

// The index counts from 1: column 2 of "1,2" is 2. With the header set, the first line is not read
// as numbers, so "a,b" then "1,2" gives 1 for column 1.
column_choice by_index(std::size_t index, bool header = false) {
    column_choice c;
    c.index = index;
    c.header = header;
    return c;
}

column_choice by_name(std::string name) {
    column_choice c;
    c.name = std::move(name);
    return c;
}

TEST(DelimitedColumn, ReadsWhatSpreadsheetsWrite) {
    // With a decimal comma, "1;1,5" is the two fields 1 and 1.5, the semicolon being the
    // delimiter.
    text_format decimal_comma;
    decimal_comma.decimal_comma = true;
    // No case names its delimiter: comma, semicolon and tab are found from the text. Quotes may
    // hold a delimiter or a newline without ending the field or row, and a blank last line adds no
    // value.
    const struct {
        std::string_view text;
        column_choice choice;
        text_format format;
        std::vector<double> expected;
    } cases[] = {
        {"date,price\r\n2024-01-01,1.5\r\n2024-01-02,2.25\r\n", by_name("price"), {}, {1.5, 2.25}},
        {"1,2\n3,4\n", by_index(2), {}, {2, 4}},
        {"a,b\n1,2\n", by_index(1, true), {}, {1}},
        {"\"x, y\",\"b\"\"q\"\n\" 1.5 \",7\n", by_name("x, y"), {}, {1.5}},
        {"name,x\n\"two\nlines\",-2\n\n", by_name("x"), {}, {-2}},
        {"d;price\n1;1,5\n2;-0,25", by_name("price"), decimal_comma, {1.5, -0.25}},
        {"a\tb\n1\t0x1p-2\n", by_name("b"), {}, {0.25}},
        {"7\n8\n", by_index(1), {}, {7, 8}},
    };
    for (const auto& c : cases) {
        const outcome o = read_column_text(c.text, c.choice, c.format);
        EXPECT_EQ(o.error, "") << c.text;
        EXPECT_EQ(o.values, c.expected) << c.text;
    }
}

TEST(DelimitedColumn, RefusedWithWhereAndWhatToPass) {
    // Each message is a part of the full error. Where it gives a line and column, the column
    // counts characters, not fields: in "1," the empty second cell starts at column 3.
    const struct {
        std::string_view text;
        column_choice choice;
        std::string_view message;
    } cases[] = {
        {"a,b\n1,\n", by_name("b"),
         "line 2, column 3: the cell of column 2 is empty; pass --skip-empty"},
        {"a,b\n1,2\n3\n", by_name("b"), "line 3, column 1: this line has 1 field separated by ','"},
        {"a,b\n1,2\n", by_name("c"), "no column is named 'c'; line 1 names 'a', 'b'"},
        {"price,qty\n1,2\n", by_index(1),
         "'price' is not a number; if line 1 names the columns, pass --header"},
        {"a;b\n1;1 000\n", by_index(2, true),
         "'1 000' is not a number; digit grouping is not read"},
        {"a,b\n1,\"1,5\"\n", by_index(2, true),
         "'1,5' is not a number; digit grouping is not read, and --decimal-comma"},
        {"a,b\n1,\"2\n", by_index(2, true), "line 2, column 3: a quoted field is not closed"},
        {"a,b\n1,2\"x\"\n", by_index(2, true), "line 2, column 4: a quote inside a field"},
        {"a,b\n1,\"2\"x\n", by_index(2, true), "line 2, column 6: text after the closing quote"},
        {"a,b;c\n", by_index(1, true), "line 1 has as many of two delimiters; pass --delimiter"},
    };
    for (const auto& c : cases) {
        const outcome o = read_column_text(c.text, c.choice);
        EXPECT_NE(o.error.find(c.message), std::string::npos) << c.text << " -> " << o.error;
    }
}

TEST(DelimitedColumn, EmptyCellsSkippedAndCounted) {
    text_format skip;
    skip.skip_empty = true;
    // Rows 1 and 3 have an empty cell, one bare and one quoted; both count as skipped and leave no
    // zero behind. The space before 5 is ignored.
    const outcome o = read_column_text("a,b\n1,\n2, 5\n3,\"\"\n", by_name("b"), skip);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.values, (std::vector<double>{5}));
    EXPECT_EQ(o.skipped, 2u);
}

}  // namespace
