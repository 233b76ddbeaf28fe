/* queue_line_fuzz.cpp - the core's entry reader over a list of any bytes: through the
 * plug-in's file source (ReadQueueLine, ReadQueueEntry) and the core's memory cursor
 * (ReadSourceLine, ReadSourceEntry, ScanList), which must read alike.
 * Input: one control byte, then the file's bytes. The control byte chooses the caller's
 * buffer: bit 7 set, LINE_BUFFER_BYTES (the queue's lineBuffer); else its low six bits, 0
 * to 63 bytes. The buffer is allocated to exactly that size.
 * Promises: every entry of the list is returned, in order, and then the end: a line ends at
 * LF, CR LF or CR alone, a UTF-8 byte-order mark at the start is no part of the first
 * line, the first Ctrl-Z ends the text (nothing after it is read), every other byte (NUL
 * included) belongs to its line; each entry comes back as the list wrote it, cut only
 * where the reader says so (tooLong past the buffer, hasNul at a NUL), never longer than
 * its buffer; "<" anywhere in a line is flagged; the end stays the end; reading again
 * after a rewind gives the same entries. A buffer below two bytes reads nothing.
 * TrimEntry on an entry drops exactly the blanks and tabs at its two ends.
 * The entry reader (ReadQueueEntry) returns each line's entry without the blanks and tabs
 * around it, too long only when that entry is longer than the buffer, a header exactly
 * when the line's first character is "*"; after the end, CountLinesAfterEndMark counts
 * the lines after the first Ctrl-Z that hold anything but blanks, tabs and Ctrl-Z.
 * Over the memory cursor every line and entry reads as over the file, and the walk over
 * the list (ScanList) counts as many entries as the entry reader gives non-header lines,
 * or stops at the first line holding "<". */
#include "fuzz_support.h"

#include <string.h>

#include <memory>

#include "byte_source.h"
#include "line_reader.h"
#include "plugin_names.h"
#include "queue_rules.h"

namespace {

struct Entry {
    std::string text; /* the whole line, without its line break */
};

/* The entries of a list, as its writer meant them. */
std::vector<Entry> EntriesOf(const std::string &file)
{
    std::string bytes = file;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    bytes = bytes.substr(0, bytes.find('\x1A')); /* a Ctrl-Z ends the text */
    std::vector<Entry> entries;
    std::string line;
    bool open = false; /* a line has begun */
    for (size_t i = 0; i < bytes.size(); i++) {
        char c = bytes[i];
        if (c == '\n' || c == '\r') {
            entries.push_back({line});
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                i++;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        entries.push_back({line});
    return entries;
}

struct Read {
    QueueLine line;
    std::string text; /* the buffer's text */
};

/* Reads to the end (and once past it), checking the buffer after every call. */
std::vector<Read> ReadAll(FILE *file, size_t bufferBytes, size_t limit)
{
    std::unique_ptr<char[]> buffer(new char[bufferBytes == 0 ? 1 : bufferBytes]);
    char *b = bufferBytes == 0 ? nullptr : buffer.get();
    std::vector<Read> reads;
    for (;;) {
        if (b != nullptr)
            memset(b, 'G', bufferBytes);
        QueueLine line = ReadQueueLine(file, b, bufferBytes);
        if (b != nullptr)
            PROMISE(memchr(b, '\0', bufferBytes) != nullptr, "the buffer always holds a terminated text");
        Read read = {line, b != nullptr ? std::string(b) : std::string()};
        if (!line.gotLine) {
            PROMISE(read.text.empty(), "at the end the buffer holds the empty text");
            PROMISE(!line.tooLong && !line.hasNul && !line.hasLessThan, "the end carries no flag");
            QueueLine again = ReadQueueLine(file, b, bufferBytes);
            PROMISE(!again.gotLine, "the end stays the end");
            return reads;
        }
        reads.push_back(read);
        PROMISE(reads.size() <= limit, "no more lines than the list holds");
    }
}

std::string Trimmed(const std::string &text)
{
    const size_t head = text.find_first_not_of(" \t");
    if (head == std::string::npos)
        return std::string();
    return text.substr(head, text.find_last_not_of(" \t") - head + 1);
}

/* The lines after the first Ctrl-Z that hold anything but blanks, tabs and Ctrl-Z. */
long LinesAfterEndMark(const std::string &file)
{
    size_t mark = file.find('\x1A');
    if (mark == std::string::npos)
        return 0;
    long lines = 0;
    bool text = false;
    for (size_t i = mark + 1; i < file.size(); i++) {
        char c = file[i];
        if (c == '\n' || c == '\r') {
            lines += text;
            text = false;
        } else if (c != ' ' && c != '\t' && c != '\x1A') {
            text = true;
        }
    }
    return lines + text;
}

/* The entry reader over the same list, and what follows its end. */
void CheckEntryReader(const std::string &file, const std::vector<Entry> &entries, size_t bufferBytes)
{
    if (bufferBytes < 2)
        return;
    std::string copy = file;
    FILE *stream = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "rb");
    if (stream == nullptr)
        return;
    std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    const size_t room = bufferBytes - 1;
    size_t i = 0;
    for (;; i++) {
        QueueLine line = ReadQueueEntry(stream, buffer.get(), bufferBytes);
        if (!line.gotLine)
            break;
        PROMISE(i < entries.size(), "no more entries than the list holds");
        if (i >= entries.size())
            break;
        const std::string &whole = entries[i].text;
        const std::string entry = Trimmed(whole);
        std::string kept = Trimmed(entry.substr(0, room));
        kept = kept.substr(0, kept.find('\0'));
        PROMISE(!line.tooLong == !(entry.size() > room),
                "an entry is too long exactly when it, without the blanks around it, does not fit");
        PROMISE(std::string(buffer.get()) == kept, "an entry is read without the blanks around it");
        PROMISE(!line.isHeader == !(!whole.empty() && whole[0] == '*'),
                "a header is a line whose first character is a star");
    }
    PROMISE(i == entries.size(), "every entry is returned, then the end");
    PROMISE(CountLinesAfterEndMark(stream) == LinesAfterEndMark(file),
            "the lines after a Ctrl-Z are counted");
    fclose(stream);
}

/* The same list over the core's memory cursor: lines, then entries, as over the file;
 * then the walk over the list. */
void CheckMemorySource(const std::string &file, const std::vector<Read> &lines, size_t bufferBytes)
{
    if (bufferBytes < 2)
        return;
    std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    MemoryCursor cursor = MemoryCursorOver(file.data(), file.size(), 0);
    ByteSource source = MemoryByteSource(&cursor);
    size_t i = 0;
    for (;; i++) {
        QueueLine line = ReadSourceLine(&source, buffer.get(), bufferBytes);
        if (!line.gotLine || i >= lines.size())
            break;
        PROMISE(lines[i].text == buffer.get() && lines[i].line.tooLong == line.tooLong &&
                    lines[i].line.hasNul == line.hasNul && lines[i].line.hasLessThan == line.hasLessThan,
                "a line reads the same from memory as from the file");
    }
    PROMISE(i == lines.size(), "memory and file give as many lines");

    std::string copy = file;
    FILE *stream = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "rb");
    if (stream == nullptr)
        return;
    cursor = MemoryCursorOver(file.data(), file.size(), 0);
    std::unique_ptr<char[]> fromFile(new char[bufferBytes]);
    long entries = 0;
    bool lessThan = false;
    for (;;) {
        QueueLine a = ReadQueueEntry(stream, fromFile.get(), bufferBytes);
        QueueLine b = ReadSourceEntry(&source, buffer.get(), bufferBytes);
        PROMISE(a.gotLine == b.gotLine && a.tooLong == b.tooLong && a.hasNul == b.hasNul &&
                    a.isHeader == b.isHeader && strcmp(fromFile.get(), buffer.get()) == 0,
                "an entry reads the same from memory as from the file");
        if (!a.gotLine || !b.gotLine)
            break;
        lessThan = lessThan || a.hasLessThan;
        if (!lessThan && !(a.isHeader && !a.hasLessThan))
            entries++;
    }
    PROMISE(CountLinesAfterEndMark(stream) == CountSourceLinesAfterMark(&source),
            "the lines after a Ctrl-Z count the same from memory as from the file");
    fclose(stream);

    cursor = MemoryCursorOver(file.data(), file.size(), 0);
    ListScan scan = ScanList(&source, buffer.get(), bufferBytes, nullptr, nullptr);
    PROMISE((scan.stops == QUEUE_IS_WEB_PAGE) == lessThan || scan.stops == QUEUE_IS_TOO_NEW,
            "the walk stops at a line holding \"<\"");
    if (scan.stops == QUEUE_RUNS)
        PROMISE(scan.entries == entries, "the walk counts every entry line, no header");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t bufferBytes = (data[0] & 0x80) ? LINE_BUFFER_BYTES : (data[0] & 0x3F);
    const std::string file((const char *)data + 1, size - 1);
    std::vector<Entry> entries = EntriesOf(file);

    std::string copy = file; /* fmemopen wants a buffer of its own */
    FILE *stream = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "rb");
    if (stream == nullptr)
        return 0;
    std::vector<Read> first = ReadAll(stream, bufferBytes, entries.size());
    rewind(stream);
    std::vector<Read> second = ReadAll(stream, bufferBytes, entries.size());
    fclose(stream);

    if (bufferBytes < 2) {
        PROMISE(first.empty(), "a buffer below two bytes reads nothing");
        return 0;
    }
    PROMISE(first.size() == entries.size(), "every entry is returned, then the end");
    const size_t room = bufferBytes - 1;
    for (size_t i = 0; i < entries.size(); i++) {
        const std::string &whole = entries[i].text;
        const Read &read = first[i];
        const bool nul = whole.find('\0') != std::string::npos;
        const bool longer = whole.size() > room;
        std::string kept = whole.substr(0, room);
        kept = kept.substr(0, kept.find('\0'));
        PROMISE(read.text.size() <= room, "no entry is longer than its buffer");
        PROMISE(read.text == kept, "an entry is read as the list wrote it");
        PROMISE(read.text.size() == whole.size() || read.line.tooLong || read.line.hasNul,
                "nothing is cut silently");
        PROMISE(!read.line.tooLong == !longer, "tooLong says exactly that the line did not fit");
        PROMISE(!read.line.hasNul == !nul, "hasNul says exactly that the line holds a NUL");
        PROMISE(!read.line.hasLessThan == (whole.find('<') == std::string::npos),
                "a \"<\" anywhere in the line is flagged");
        std::string trimmed = read.text;
        trimmed.push_back('\0');
        const size_t trimmedLength = TrimEntry(&trimmed[0]);
        const size_t head = read.text.find_first_not_of(" \t");
        const std::string expected = head == std::string::npos
                                         ? std::string()
                                         : read.text.substr(head, read.text.find_last_not_of(" \t") - head + 1);
        PROMISE(trimmedLength == expected.size() && trimmed.compare(0, trimmedLength + 1, expected + '\0') == 0,
                "TrimEntry drops exactly the blanks and tabs at the two ends");
        PROMISE(second[i].text == read.text && second[i].line.tooLong == read.line.tooLong &&
                    second[i].line.hasNul == read.line.hasNul &&
                    second[i].line.hasLessThan == read.line.hasLessThan,
                "after a rewind the entries read the same");
    }
    PROMISE(second.size() == first.size(), "after a rewind the entries read the same");
    CheckEntryReader(file, entries, bufferBytes);
    CheckMemorySource(file, first, bufferBytes);
    return 0;
}
