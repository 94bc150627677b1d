// One column of delimited text: quoting, headers, delimiters, and cells that
// are not numbers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/delimited.h"

namespace {

using namespace probe;

// What one read of a column leaves behind. An empty `error` means success; after a failure
// `values` still holds what was stored before it, and that part has to agree between piece sizes
// too.
struct outcome {
    std::vector<double> values;
    std::string error;
    std::size_t skipped = 0;
};

// Feeds `text` in pieces of each size; every size must give the same outcome.
outcome read_column_text(std::string_view text, const column_choice& choice,
                         text_format format = {}) {
    outcome first;
    // Pieces of one byte cut every CRLF, doubled quote and UTF-8 sequence in two. That size comes
    // first because its outcome is the one the others are compared with; 4096 takes the short
    // texts whole.
    for (const std::size_t size : {1u, 3u, 4096u}) {
        outcome o;
        input_notes notes;
        // The reader writes into `o.values` and `notes`, so both are declared before it and are
        // new for each size; counts of an earlier pass would otherwise add up.
        column_reader reader(o.values, notes, choice, format);
        bool ok = true;
        // Stops at the first piece that is refused, so the error read below is the one that ended
        // the input. substr shortens the last piece by itself.
        for (std::size_t i = 0; ok && i < text.size(); i += size)
            ok = reader.feed(text.substr(i, size));
        // The end of the text can be an error of its own, such as a quote still open, or can
        // complete a last line without a line end. After a failed feed the short circuit skips
        // finish().
        ok = ok && reader.finish();
        o.error = ok ? "" : reader.error();
        o.skipped = notes.skipped;
        if (size == 1) {
            first = o;
        } else {
            // Failing texts are held to this as well: the values stored before the error may not
            // depend on where the pieces were cut.
            EXPECT_EQ(o.values, first.values) << text << " in pieces of " << size;
            EXPECT_EQ(o.error, first.error) << text << " in pieces of " << size;
        }
    }
    return first;
}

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
    text_format decimal_comma;
    decimal_comma.decimal_comma = true;
    // Some rows carry more than one rule. In "d;price" the cells 1,5 and -0,25 keep their commas
    // because ';' is the delimiter, giving 1.5 and -0.25. The quoted " 1.5 " loses its blanks, a
    // quoted line break stays inside its field, and the blank line at the end, or the one that
    // "\n\r" makes, adds no row.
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
        // A lone CR ends a line, as in old Mac files; CRLF ends one line.
        {"1\r2\r3\r", by_index(1), {}, {1, 2, 3}},
        {"x\n1\r5\n", by_name("x"), {}, {1, 5}},
        {"a,b\r\n1,2\r3,4\n\r5,6", by_name("b"), {}, {2, 4, 6}},
        {"a,b\r\"x\ry\",4\r\"q\r\n\",6\r", by_name("b"), {}, {4, 6}},
        {"a;b\r1;2", by_index(2, true), {}, {2}},
    };
    for (const auto& c : cases) {
        const outcome o = read_column_text(c.text, c.choice, c.format);
        // Checked before the values, and with the text in the message, so that a refused row shows
        // the reader's own words.
        EXPECT_EQ(o.error, "") << c.text;
        EXPECT_EQ(o.values, c.expected) << c.text;
    }
}

TEST(DelimitedColumn, RefusedWithWhereAndWhatToPass) {
    // Each message is a fragment that has to occur in the error, so a row states just the part it
    // is about. Texts with a zero byte give their length, 11 and 5, because a string_view made
    // from a plain literal would end at that byte. In the row with two euro signs the x is
    // character 6 but byte 10, which tells the two ways of counting apart.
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
         "'1 000' is not a number; digit grouping by blanks is not read"},
        {"a,b\n1,\"1,5\"\n", by_index(2, true),
         "'1,5' is not a number; --thousands , reads grouped digits (1,234.5), and "
         "--decimal-comma reads 1,5 as 1.5"},
        {"a,b\n1,\"2\n", by_index(2, true), "line 2, column 3: a quoted field is not closed"},
        {"a,b\n1,2\"x\"\n", by_index(2, true), "line 2, column 4: a quote inside a field"},
        {"a,b\n1,\"2\"x\n", by_index(2, true), "line 2, column 6: text after the closing quote"},
        {"a,b;c\n", by_index(1, true), "line 1 has as many of two delimiters; pass --delimiter"},
        // A name that two columns have chooses neither.
        {"price,qty,price\n1,5,100\n", by_name("price"),
         "line 1, column 11: columns 1 and 3 are both named 'price'; pass --header --column 1 "
         "or --header --column 3 to say which"},
        // Lines as a lone CR ends them, and columns as characters, not bytes.
        {"a,b\r1,2\r3\r", by_name("b"), "line 3, column 1: this line has 1 field"},
        {"a,b\r\"1\r2\",x\r", by_name("b"), "line 3, column 4: 'x' is not a number"},
        {"a,b\n\"\xE2\x82\xAC\xE2\x82\xAC\",x\n", by_index(2, true),
         "line 2, column 6: 'x' is not a number"},
        {"a,b\n\xE2\x88\x92x,\"2\"y", by_index(2, true),
         "line 2, column 7: text after the closing quote"},
        {std::string_view("a,b\n1,2\n3,\0", 11), by_index(2, true),
         "line 3, column 3: byte 0x00 is not text"},
        {std::string_view("a,\0b\n", 5), by_index(2, true), "line 1, column 3: byte 0x00"},
    };
    for (const auto& c : cases) {
        const outcome o = read_column_text(c.text, c.choice);
        EXPECT_NE(o.error.find(c.message), std::string::npos) << c.text << " -> " << o.error;
    }
}

// Nothing is held without bound: the first line while the delimiter is
// looked for, a cell, the names a message lists.
TEST(DelimitedColumn, MemoryBoundedWhateverTheInput) {
    // Built by appending: GCC 12 warns falsely on operator+ of long strings.
    std::string wide = "1";
    wide.append(longest_first_line, ',');
    std::string ended = "1";
    ended.append(longest_first_line - 2, ',');
    ended += '\n';
    EXPECT_NE(
        read_column_text(wide, by_index(1))
            .error.find("line 1 does not end within its first 1 MiB, where the delimiter is looked "
                        "for; pass --delimiter C"),
        std::string::npos);
    column_choice comma = by_index(1);
    comma.delimiter = ',';
    EXPECT_EQ(read_column_text(wide, comma).values, (std::vector<double>{1}));
    // The same line with its end within the bound chooses its delimiter.
    EXPECT_EQ(read_column_text(ended, by_index(1)).values, (std::vector<double>{1}));

    std::string cell = "a\n";
    // A single digit more than a field may have.
    cell.append(longest_field + 1, '1');
    comma.header = true;
    const std::string too_long = read_column_text(cell, comma).error;
    // Position 0 means that the error begins with the place and then the start of the cell.
    EXPECT_EQ(too_long.find("line 2, column 1: '111"), 0u) << too_long;
    EXPECT_NE(
        too_long.find("is longer than 1 MiB (1048576 bytes), the longest number or field read"),
        std::string::npos);

    std::string names;
    for (int k = 1; k <= 30; ++k) {
        names += 'c';
        names += std::to_string(k);
        names += ',';
    }
    const std::string error = read_column_text(names + "\n", by_name("d")).error;
    EXPECT_NE(error.find("line 1 names 'c1', 'c2'"), std::string::npos) << error;
    EXPECT_NE(error.find("'c20' and 11 more (separated by ',')"), std::string::npos) << error;
}

TEST(DelimitedColumn, EmptyCellsSkippedAndCounted) {
    text_format skip;
    skip.skip_empty = true;
    const outcome o = read_column_text("a,b\n1,\n2, 5\n3,\"\"\n", by_name("b"), skip);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.values, (std::vector<double>{5}));
    EXPECT_EQ(o.skipped, 2u);
}

}  // namespace
