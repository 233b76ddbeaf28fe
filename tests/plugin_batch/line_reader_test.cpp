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

/* A file of the test's own holding bytes, open for binary reading; removed by CloseTemp. */
FILE *OpenTemp(const char *name, const std::string &bytes)
{
    FILE *file = fopen(name, "wb");
    EXPECT_NE(nullptr, file);
    if (file == nullptr)
        return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return fopen(name, "rb");
}

void CloseTemp(const char *name, FILE *file)
{
    fclose(file);
    remove(name);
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

/* The entry reader: the blanks and tabs around an entry are dropped as it is read and
 * never count toward the buffer, so only an entry longer than the buffer is too long. A
 * "*" first in the line marks a header, even with blanks after it. */
TEST(LineReader, EntryReaderTable)
{
    const std::string u = "http://h/" + std::string(LINE_BUFFER_BYTES - 10, 'u');   /* 199 */
    ASSERT_EQ((size_t)LINE_BUFFER_BYTES - 1, u.size());
    const struct Case {
        const char *what;
        std::string bytes;
        std::vector<Got> entries;   /* flags as ReadLines gives them, "H" a header */
    } cases[] = {
        {"blanks around an entry", " \t a b \t \n", {{"a b", ""}}},
        {"a line of blanks is an empty entry", "   \t\r\nx\r\n", {{"", ""}, {"x", ""}}},
        {"199 characters after blanks", "      " + u + "\n", {{u, ""}}},
        {"199 characters after one blank", " " + u + "\n", {{u, ""}}},
        {"199 characters, blanks and tabs after", u + " \t \t \n", {{u, ""}}},
        {"197 characters and three blanks", u.substr(0, 197) + "   \n", {{u.substr(0, 197), ""}}},
        {"198 characters between two tabs", "\t" + u.substr(0, 198) + "\t\n", {{u.substr(0, 198), ""}}},
        {"200 characters are too long", u + "v\n", {{u, "T"}}},
        {"blanks inside past the limit make it too long", u + " v\n", {{u, "T"}}},
        {"a header keeps its star", "*VERSION: 0.5  \nx\n", {{"*VERSION: 0.5", "H"}, {"x", ""}}},
        {"a star after blanks is no header", "  *x\n", {{"*x", ""}}},
        {"a byte-order mark, then blanks", "\xEF\xBB\xBF  x\n", {{"x", ""}}},
        {"a Ctrl-Z after blanks ends the text", "x\n  \x1A y\n", {{"x", ""}, {"", ""}}},
    };
    for (const Case &c : cases) {
        const char *name = "entry_reader_test.tmp";
        FILE *file = OpenTemp(name, c.bytes);
        ASSERT_NE(nullptr, file);
        std::vector<Got> entries;
        char buffer[LINE_BUFFER_BYTES + 1];
        for (;;) {
            buffer[LINE_BUFFER_BYTES] = '#';
            QueueLine line = ReadQueueEntry(file, buffer, LINE_BUFFER_BYTES);
            EXPECT_EQ('#', buffer[LINE_BUFFER_BYTES]) << "written past the buffer: " << c.what;
            if (!line.gotLine)
                break;
            entries.push_back({buffer, std::string(line.tooLong ? "T" : "") + (line.hasNul ? "N" : "") +
                                           (line.hasLessThan ? "<" : "") + (line.isHeader ? "H" : "")});
        }
        CloseTemp(name, file);
        EXPECT_EQ(c.entries, entries) << c.what;
    }
}

/* What follows a Ctrl-Z that ended the text: the lines holding anything but blanks, tabs,
 * line breaks and Ctrl-Z, which no reader ever reads. */
TEST(LineReader, LinesAfterTheEndMark)
{
    const struct Case {
        std::string bytes;
        long lines;
    } cases[] = {
        {"a\n", 0},
        {"a\n\x1A", 0},
        {"a\r\n\x1A\r\n", 0},
        {"a\n\x1A\x1A \t\r\n\r\n", 0},
        {"a\n\x1A" "b\n", 1},
        {"a\n\x1A\r\nb\r\nc", 2},
        {"a\x1A" "b\nc\n", 2},
        {"\x1A\n\n  x  \n\n", 1},
    };
    for (const Case &c : cases) {
        const char *name = "end_mark_test.tmp";
        FILE *file = OpenTemp(name, c.bytes);
        ASSERT_NE(nullptr, file);
        char buffer[LINE_BUFFER_BYTES];
        while (ReadQueueEntry(file, buffer, sizeof buffer).gotLine) {
        }
        EXPECT_EQ(c.lines, CountLinesAfterEndMark(file)) << c.bytes;
        CloseTemp(name, file);
    }
}
