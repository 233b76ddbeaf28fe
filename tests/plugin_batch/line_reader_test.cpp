/* line_reader_test.cpp - the queue line reader: every entry of a list, as the list wrote it,
 * or reported (too long, holding a NUL), up to the end of its text; never more than its
 * buffer; an entry without the blanks and tabs around it. Pure: runs on Windows and
 * natively under the sanitizers. */
#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "line_reader.h"
#include "plugin_names.h"

namespace {

/* One line as read: its text and its flags, "T" too long, "N" NUL, "<" a less-than. */
struct Got {
    std::string text;
    std::string flags;
    bool operator==(const Got &other) const { return text == other.text && flags == other.flags; }
};

std::ostream &operator<<(std::ostream &out, const Got &got)
{
    return out << "\"" << got.text << "\" [" << got.flags << "]";
}

/* Writes bytes to a file of the test's own and reads it back in binary mode to its end
 * with a buffer of exactly bufferBytes bytes; a second pass after a rewind must read the
 * same. */
std::vector<Got> ReadLines(const std::string &bytes, size_t bufferBytes)
{
    const char *name = "line_reader_test.tmp";
    FILE *file = fopen(name, "wb");
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
        return {};
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    file = fopen(name, "rb");
    std::vector<std::vector<Got>> passes;
    std::unique_ptr<char[]> buffer(new char[bufferBytes + 1]);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<Got> lines;
        for (;;) {
            buffer[bufferBytes] = '#';
            QueueLine line = ReadQueueLine(file, buffer.get(), bufferBytes);
            EXPECT_EQ('#', buffer[bufferBytes]) << "written past the buffer";
            if (!line.gotLine) {
                EXPECT_FALSE(ReadQueueLine(file, buffer.get(), bufferBytes).gotLine)
                    << "the end stays the end";
                break;
            }
            std::string flags = std::string(line.tooLong ? "T" : "") + (line.hasNul ? "N" : "") +
                                (line.hasLessThan ? "<" : "");
            lines.push_back({buffer.get(), flags});
        }
        EXPECT_STREQ("", buffer.get()) << "the end leaves the empty text";
        passes.push_back(lines);
        rewind(file);
    }
    fclose(file);
    remove(name);
    EXPECT_EQ(passes[0], passes[1]) << "a rewind reads the same entries";
    return passes[0];
}

} // namespace

TEST(LineReader, EntriesTable)
{
    const std::string mark = "\xEF\xBB\xBF";
    const struct Case {
        const char *what;
        std::string bytes;
        std::vector<Got> lines;
    } cases[] = {
        {"LF", "a\nb\n", {{"a", ""}, {"b", ""}}},
        {"CR LF", "a\r\nb\r\n", {{"a", ""}, {"b", ""}}},
        {"CR alone", "a\rb\r", {{"a", ""}, {"b", ""}}},
        {"mixed, last line without a break", "a\r\nb\rc\nd", {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}}},
        {"empty lines are entries", "\n\r\n\r", {{"", ""}, {"", ""}, {"", ""}}},
        {"LF CR is two breaks", "a\n\rb", {{"a", ""}, {"", ""}, {"b", ""}}},
        {"empty file", "", {}},
        {"byte-order mark before the first line", mark + "http://h/a\nb\n", {{"http://h/a", ""}, {"b", ""}}},
        {"only a byte-order mark", mark, {}},
        {"a mark later is part of its line", "a\n" + mark + "b\n", {{"a", ""}, {mark + "b", ""}}},
        {"half a mark is text", "\xEF\xBB" "a\n", {{"\xEF\xBB" "a", ""}}},
        /* A Ctrl-Z ends the text, as a text-mode read ends it: nothing after it is read. */
        {"Ctrl-Z after the last line", "a\r\nb\r\n\x1A", {{"a", ""}, {"b", ""}}},
        {"Ctrl-Z right after the last entry", "a\nb\x1A", {{"a", ""}, {"b", ""}}},
        {"Ctrl-Z after a CR alone", "a\r\x1A", {{"a", ""}}},
        {"Ctrl-Z on a line of its own is no entry", "a\r\n\x1A\r\nb\r\n", {{"a", ""}}},
        {"Ctrl-Z inside an entry ends it", "a\x1A" "b\nc\n", {{"a", ""}}},
        {"Ctrl-Z first: no entry", "\x1A" "a\n", {}},
        {"byte-order mark and Ctrl-Z: no entry", mark + "\x1A", {}},
        {"a less-than after the Ctrl-Z is not read", "a\n\x1A<html>\n", {{"a", ""}}},
        {"NUL is reported, the entries after it read", std::string("a\0b\nc\n", 6), {{"a", "N"}, {"c", ""}}},
        {"a less-than is flagged", "<html>\n", {{"<html>", "<"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.lines, ReadLines(c.bytes, LINE_BUFFER_BYTES)) << c.what;
}

/* A line that does not fit keeps its start and is reported; the next line is read whole. */
TEST(LineReader, BufferLimits)
{
    const struct Case {
        std::string bytes;
        size_t bufferBytes;
        std::vector<Got> lines;
    } cases[] = {
        {"abc\nd\n", 4, {{"abc", ""}, {"d", ""}}},
        {"abcd\nd\n", 4, {{"abc", "T"}, {"d", ""}}},
        {"abcd\r\nd\r\n", 4, {{"abc", "T"}, {"d", ""}}},
        {"abc", 4, {{"abc", ""}}},
        {"abcd", 4, {{"abc", "T"}}},
        {"abcd<\nx", 4, {{"abc", "T<"}, {"x", ""}}},
        {"abcd\x1A" "ef\nx\n", 4, {{"abc", "T"}}},
        {std::string(LINE_BUFFER_BYTES - 1, 'u') + "\nx\n", LINE_BUFFER_BYTES,
         {{std::string(LINE_BUFFER_BYTES - 1, 'u'), ""}, {"x", ""}}},
        {std::string(1000, 'u') + "\nx\n", LINE_BUFFER_BYTES,
         {{std::string(LINE_BUFFER_BYTES - 1, 'u'), "T"}, {"x", ""}}},
        {"ab\n", 2, {{"a", "T"}}},
        {"ab\n", 1, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.lines, ReadLines(c.bytes, c.bufferBytes)) << c.bytes.substr(0, 20) << " in " << c.bufferBytes;
}

/* The blanks and tabs around an entry are no part of it; those inside stay. */
TEST(LineReader, TrimEntryTable)
{
    const struct Case {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"http://h/a.zip", "http://h/a.zip"},
        {"\thttp://h/a.zip", "http://h/a.zip"},
        {"http://h/a.zip\t", "http://h/a.zip"},
        {"http://h/a.zip ", "http://h/a.zip"},
        {"  \t http://h/a.zip \t  ", "http://h/a.zip"},
        {"http://h/a b.zip", "http://h/a b.zip"},
        {"http://h/a\tb.zip", "http://h/a\tb.zip"},
        {"", ""},
        {" ", ""},
        {" \t\t ", ""},
        {"x", "x"},
        {" x", "x"},
        {"x ", "x"},
        {"\vx\f", "\vx\f"},        /* only blanks and tabs go */
    };
    for (const Case &c : cases) {
        std::vector<char> buffer(c.text.begin(), c.text.end());
        buffer.push_back('\0');
        buffer.push_back('#');
        EXPECT_EQ(c.trimmed.size(), TrimEntry(buffer.data())) << "[" << c.text << "]";
        EXPECT_EQ(c.trimmed, std::string(buffer.data())) << "[" << c.text << "]";
        EXPECT_EQ('#', buffer.back()) << "written past the text: [" << c.text << "]";
    }
    EXPECT_EQ(0u, TrimEntry(nullptr));
}
