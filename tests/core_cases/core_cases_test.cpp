/* core_cases_test.cpp - the core's case tables (tests/core_cases/*.json) against the native
 * build of its C API, the calls the WebAssembly module exports; core_cases.test.js runs the
 * same tables against that module. Texts in the tables are binary strings: each character
 * U+0000-U+00FF stands for one byte. */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core_api.h"
#include "log_line.h"
#include "plugin_names.h"

using nlohmann::json;

namespace {

/* The bytes a binary string of the table stands for (the JSON reader gives it as UTF-8). */
std::string Bytes(const json &text)
{
    // Turns the JSON reader's UTF-8 back into single bytes: a one-byte character is copied as it
    // is, and a two-byte character is rebuilt from its 5 + 6 payload bits.
    const std::string utf8 = text.get<std::string>();
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            bytes += (char)c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Example: U+00E9 arrives as C3 A9, and ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) gives
            // 0xC0 | 0x29 = 0xE9, one byte. A lead from C4 up gives a code above 0xFF; the check
            // reports it and only the low eight bits are appended.
            unsigned code = ((c & 0x1Fu) << 6) | ((unsigned char)utf8[++i] & 0x3Fu);
            EXPECT_LE(code, 0xFFu) << "a table text holds a character above U+00FF";
            bytes += (char)code;
        } else {
            // Any other byte adds a failure and nothing to the result. This includes a three- or
            // four-byte lead, a lead at the very end, and each stray continuation byte.
            ADD_FAILURE() << "a table text holds a character above U+00FF";
        }
    }
    return bytes;
}

json Table(const char *name)
{
    // Binary mode leaves the table's bytes untranslated. A file that cannot be opened gives an
    // empty text, on which json::parse throws and the test fails.
    std::ifstream file(std::string(CORE_CASES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << name;
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(text.str());
}

// memcpy reads the field from any offset, aligned or not, in the machine's own byte order.
uint32_t U32(const unsigned char *at)
{
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

// Names for the numbers the C API returns, indexed by that number. Refusal 0, the empty name, is
// the one a row without a refusal expects.
const char *const kKinds[] = { "url", "empty", "too-long", "nul" };
const char *const kVerdicts[] = { "ok", "empty", "unsafe", "too-long" };
const char *const kRefusals[] = { "", "web-page", "too-new" };

} // namespace

TEST(CoreCases, Entries)
{
    const json table = Table("entries.json");
    for (const json &row : table["rows"]) {
        const std::string name = row["name"].get<std::string>();
        const std::string list = Bytes(row["list"]);
        uint32_t length = 0;
        // The block's layout, as read below: refusal code at 0, lines after the mark at 4, entry
        // count at 8, version double at 16, entries from byte 24. Rows with "entryLimit" go
        // through the limited reader.
        unsigned char *block = row.contains("entryLimit")
            ? vc_read_list_within((const unsigned char *)list.data(), (uint32_t)list.size(),
                                  row["entryLimit"].get<uint32_t>(), &length)
            : vc_read_list((const unsigned char *)list.data(), (uint32_t)list.size(), &length);
        ASSERT_NE(nullptr, block) << name;
        // Anything shorter than the 24-byte header could not hold the fields read next.
        ASSERT_GE(length, 24u) << name;
        uint32_t stops = U32(block);
        double version;
        memcpy(&version, block + 16, sizeof version);
        if (row["refusal"].is_null()) {
            EXPECT_EQ(0u, stops) << name;
        } else {
            // Checked before indexing kRefusals, so a code of 3 or more fails here instead of
            // reading past the array.
            ASSERT_LT(stops, 3u) << name;
            EXPECT_EQ(row["refusal"]["reason"].get<std::string>(), kRefusals[stops]) << name;
            EXPECT_DOUBLE_EQ(row["refusal"]["version"].get<double>(), version) << name;
        }
        // The version is compared on every row, so a refused row checks it twice: in its refusal
        // and here.
        EXPECT_DOUBLE_EQ(row["version"].get<double>(), version) << name;
        EXPECT_EQ(row["linesAfterMark"].get<uint32_t>(), U32(block + 4)) << name;
        std::vector<std::pair<std::string, std::string>> got, expected;
        // Each entry is a kind (4 bytes), a text length (4 bytes) and the text. An entry "a" of
        // kind url spans 8 + 1 bytes, moving at from 24 to 33.
        size_t at = 24;
        for (uint32_t i = 0, n = U32(block + 8); i < n; i++) {
            // Both bounds are asserted before the reads they guard, so a wrong count or length
            // stops the row instead of reading past the block.
            ASSERT_LE(at + 8, (size_t)length) << name;
            uint32_t kind = U32(block + at), textLength = U32(block + at + 4);
            ASSERT_LT(kind, 4u) << name;
            ASSERT_LE(at + 8 + textLength, (size_t)length) << name;
            got.push_back({ std::string((const char *)block + at + 8, textLength), kKinds[kind] });
            at += 8 + textLength;
        }
        // The entries must end exactly at the block's end, with no bytes left over.
        EXPECT_EQ((size_t)length, at) << name;
        for (const json &entry : row["entries"])
            expected.push_back({ Bytes(entry[0]), entry[1].get<std::string>() });
        EXPECT_EQ(expected, got) << name;
        // The API's blocks are given back with free.
        free(block);
    }
}

TEST(CoreCases, LocalNames)
{
    const json table = Table("local_names.json");
    for (const json &row : table["rows"]) {
        const std::string entry = Bytes(row["entry"]);
        const std::string folder = Bytes(row["folder"]);
        // One byte more than the size passed, all filled with '#'. The extra last byte must still
        // be '#' afterwards, which shows nothing was written past LOCAL_PATH_BYTES.
        std::vector<char> output(LOCAL_PATH_BYTES + 1, '#');
        int verdict = vc_local_name(entry.c_str(), (uint32_t)entry.size(), folder.c_str(),
                                    output.data(), LOCAL_PATH_BYTES);
        ASSERT_GE(verdict, 0) << entry;
        ASSERT_LT(verdict, 4) << entry;
        EXPECT_EQ(row["verdict"].get<std::string>(), kVerdicts[verdict]) << entry;
        // output is compared as a C string, so the name must be terminated inside the buffer.
        EXPECT_EQ(Bytes(row["name"]), output.data()) << entry;
        EXPECT_EQ('#', output[LOCAL_PATH_BYTES]) << "written past the buffer: " << entry;
    }
}

TEST(CoreCases, Duplicates)
{
    const json table = Table("duplicates.json");
    for (const json &row : table["rows"]) {
        const std::string queue = Bytes(row["queue"]);
        const std::string entry = Bytes(row["entry"]);
        // Any nonzero result counts as listed.
        EXPECT_EQ(row["listed"].get<bool>(),
                  vc_is_listed((const unsigned char *)queue.data(), (uint32_t)queue.size(),
                               entry.c_str(), (uint32_t)entry.size()) != 0)
            << row["name"].get<std::string>();
    }
}

TEST(CoreCases, Appends)
{
    static const char *const verdicts[] = { "added", "listed", "refused", "queue-is-page",
                                            "queue-too-new" };
    const json table = Table("appends.json");
    for (const json &row : table["rows"]) {
        const std::string name = row["name"].get<std::string>();
        const std::string queue = Bytes(row["queue"]);
        const std::string entry = Bytes(row["entry"]);
        uint32_t length = 0;
        // Block layout: verdict at 0, version double at 8, and the queue as it stands after the
        // append from byte 16 to the end.
        unsigned char *block = vc_append_to_queue((const unsigned char *)queue.data(),
                                                  (uint32_t)queue.size(), entry.data(),
                                                  (uint32_t)entry.size(), &length);
        ASSERT_NE(nullptr, block) << name;
        ASSERT_GE(length, 16u) << name;
        uint32_t verdict = U32(block);
        ASSERT_LT(verdict, 5u) << name;
        EXPECT_EQ(row["verdict"].get<std::string>(), verdicts[verdict]) << name;
        double version;
        memcpy(&version, block + 8, sizeof version);
        EXPECT_EQ(row["version"].get<double>(), version) << name;
        // The rest of the block after the 16-byte header is the queue; it is compared byte for
        // byte.
        EXPECT_EQ(Bytes(row["after"]), std::string((const char *)block + 16, length - 16)) << name;
        free(block);
    }
}

TEST(CoreCases, Pages)
{
    // These two texts bracket the list body of a generated page. Only the head and the body
    // between them are compared, not the fixed script and status parts.
    const std::string formStart = "</SCRIPT>\n<BODY>\n<FORM>\n";
    const std::string statusEmbed = "<br><embed name=\"Simple\"";
    const json table = Table("pages.json");
    for (const json &row : table["rows"]) {
        const std::string name = row["name"].get<std::string>();
        const std::string listing = Bytes(row["listing"]);
        const std::string listUrl = Bytes(row["listUrl"]);
        uint32_t length = 0;
        unsigned char *block = vc_batch_page((const unsigned char *)listing.data(),
                                             (uint32_t)listing.size(), listUrl.c_str(), &length);
        ASSERT_NE(nullptr, block) << name;
        const std::string page((const char *)block, length);
        free(block);
        // A row with a whole "page" is compared entirely and skips the bracketed check.
        if (row.contains("page")) {
            EXPECT_EQ(Bytes(row["page"]), page) << name;
            continue;
        }
        // The page's BASE href is the list URL, unless the row names another base.
        const std::string base = row.contains("base") ? Bytes(row["base"]) : listUrl;
        const std::string head = "<HTML><HEAD><TITLE>Batch Download Window</TITLE><BASE href=\"" +
                                 base + "\"></HEAD>\n";
        EXPECT_EQ(head, page.substr(0, head.size())) << name;
        // The first form start and the last status embed are used, so a body that contains either
        // text still falls between them.
        size_t start = page.find(formStart);
        size_t end = page.rfind(statusEmbed);
        ASSERT_NE(std::string::npos, start) << name;
        ASSERT_NE(std::string::npos, end) << name;
        start += formStart.size();
        // Fails the row when the markers overlap, before substr would be given a negative span.
        ASSERT_LE(start, end) << name;
        EXPECT_EQ(Bytes(row["body"]), page.substr(start, end - start)) << name;
    }
}

TEST(CoreCases, Messages)
{
    const json table = Table("messages.json");
    // The API's message names must match the table's list in the same order.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < vc_message_count(); i++)
        names.push_back(vc_message_name(i));
    EXPECT_EQ(table["names"].get<std::vector<std::string>>(), names);
    for (const json &row : table["rows"]) {
        const std::string name = row["name"].get<std::string>();
        // All texts are built before any pointer is taken from them; pushing while pointers were
        // held could move earlier strings and leave their c_str() dangling. Numbers get an empty
        // text to keep the indexes aligned.
        std::vector<std::string> texts;
        for (const json &arg : row["args"])
            texts.push_back(arg.is_string() ? Bytes(arg) : "");
        std::vector<MessageArgument> args;
        for (size_t i = 0; i < row["args"].size(); i++) {
            const json &arg = row["args"][i];
            // Zeroed, so the member a row does not set stays null or 0.
            MessageArgument a = {};
            if (arg.is_string())
                a.text = texts[i].c_str();
            else
                a.number = arg.get<double>();
            args.push_back(a);
        }
        uint32_t length = 0;
        unsigned char *block = vc_message(name.c_str(), args.data(), (uint32_t)args.size(), &length);
        // Rows marked "error" expect no block; free(nullptr) does nothing.
        if (row.value("error", false)) {
            EXPECT_EQ(nullptr, block) << name << " " << row["args"].dump();
            free(block);
            continue;
        }
        ASSERT_NE(nullptr, block) << name << " " << row["args"].dump();
        // Layout: status length, log length, then the status text and the log text, each
        // unterminated.
        uint32_t statusLength = U32(block), logLength = U32(block + 4);
        ASSERT_EQ((size_t)length, 8u + statusLength + logLength) << name;
        EXPECT_EQ(Bytes(row["status"]), std::string((const char *)block + 8, statusLength)) << name;
        EXPECT_EQ(Bytes(row["log"]), std::string((const char *)block + 8 + statusLength, logLength)) << name;
        // The status must fit a STATUS_TEXT_BYTES buffer with room for its terminator.
        EXPECT_LE(statusLength, (uint32_t)STATUS_TEXT_BYTES - 1) << name;
        free(block);
    }
}

/* The activity log's stamp: the rows of the table, and a buffer too small for the stamp
 * is left empty, never written past. */
TEST(CoreCases, LogStamps)
{
    const json table = Table("messages.json");
    for (const json &row : table["stamps"]) {
        const std::vector<int> t = row["time"].get<std::vector<int>>();
        char stamp[LOG_STAMP_BYTES];
        // A row with "fullYear" goes through vc_log_stamp_as with the flag set to 1.
        const int fullYear = row.value("fullYear", false) ? 1 : 0;
        uint32_t length = fullYear
            ? vc_log_stamp_as(t[0], t[1], t[2], t[3], t[4], t[5], 1, stamp, sizeof stamp)
            : vc_log_stamp(t[0], t[1], t[2], t[3], t[4], t[5], stamp, sizeof stamp);
        EXPECT_EQ(row["stamp"].get<std::string>(), std::string(stamp, length)) << row.dump();
        // The returned length must equal strlen, so the stamp ends in a terminator right after its
        // last character.
        EXPECT_EQ(strlen(stamp), (size_t)length) << row.dump();
    }
    // Nine bytes of 'x' but a size of 8 passed. The stamp does not fit, so the call must return 0
    // and write an empty string, and byte 8 must stay 'x'.
    char small[9];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(0u, vc_log_stamp(9, 28, 96, 14, 5, 7, small, 8));
    EXPECT_EQ('\0', small[0]);
    EXPECT_EQ('x', small[8]);
}

/* An entry limit out of the reader's range gives no block (the caller's fault, told). */
TEST(CoreCases, EntryLimitOutOfRange)
{
    uint32_t length = 0;
    const unsigned char list[] = "a\n";
    // The accepted limits run from 1 to ENTRY_LIMIT_MOST inclusive: 0 and one above are refused,
    // and the upper bound itself is accepted. The length 2 leaves out the array's terminating NUL.
    EXPECT_EQ(nullptr, vc_read_list_within(list, 2, 0, &length));
    EXPECT_EQ(nullptr, vc_read_list_within(list, 2, ENTRY_LIMIT_MOST + 1, &length));
    unsigned char *block = vc_read_list_within(list, 2, ENTRY_LIMIT_MOST, &length);
    ASSERT_NE(nullptr, block);
    free(block);
}

/* The kinds the table gives each message are the kinds its format converts, in order: a
 * wrong one would hand printf a number where it reads a text. */
TEST(CoreCases, MessageKindsMatchFormats)
{
    for (uint32_t i = 0; i < vc_message_count(); i++) {
        const std::string name = vc_message_name(i);
        const std::string kinds = vc_message_kinds(name.c_str());
        size_t count = 0;
        const MessageEntry *table = MessageTable(&count);
        const char *format = table[i].format;
        std::string converted;
        // Rebuilds the kinds from the format. Flags, width and precision are skipped and length
        // letters collected; s, f and a plain d map to themselves, anything else to '?'. Example:
        // "%s: %.1f%% %I64d" gives "sf" then 'l' or 'L', and "%%" adds nothing.
        for (const char *p = format; *p != '\0'; p++) {
            if (*p != '%')
                continue;
            p++;
            if (*p == '%')
                continue;
            p += strspn(p, "-+ #0123456789.");
            std::string length(p, strspn(p, "hlLqjztI6"));
            p += length.size();
            if (*p == 's')
                converted += 's';
            else if (*p == 'f')
                converted += 'f';
            else if (*p == 'd' && length.empty())
                converted += 'd';
            else if (*p == 'd' && (length == "ll" || length == "I64" || length == "l"))
                converted += kinds.size() > converted.size() && kinds[converted.size()] == 'L' ? 'L' : 'l';
            else
                converted += '?';
        }
        EXPECT_EQ(kinds, converted) << name << ": " << format;
        EXPECT_STREQ(table[i].name, name.c_str());
    }
}
