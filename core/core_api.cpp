/* core_api.cpp - the core's C API for the WebAssembly build: the only file that knows the
 * module's exports. Each call takes the caller's bytes (pointer and length, in the
 * module's memory) and returns a block the caller frees, laid out as written at each
 * call; js/velmorin_core.js reads them. Native builds compile it too (the tests call it),
 * but the plug-in does not link it. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core_api.h"

#include "byte_source.h"
#include "duplicate_test.h"
#include "entry_reader.h"
#include "local_name.h"
#include "log_line.h"
#include "messages.h"
#include "page_generator.h"
#include "plugin_names.h"
#include "queue_append_rules.h"
#include "queue_rules.h"

#if defined(__EMSCRIPTEN__)
#define CORE_EXPORT extern "C" __attribute__((used))
#else
#define CORE_EXPORT extern "C"
#endif

/* A block that grows as it is written: the answer of a call. On no memory it stays
 * failed, and the call answers null. */
typedef struct Block {
    unsigned char *bytes;
    size_t length;
    size_t capacity;
    int    failed;
} Block;

static void Append(Block *block, const void *bytes, size_t length)
{
    if (block->failed)
        return;
    if (block->length + length > block->capacity) {
        size_t capacity = block->capacity > 0 ? block->capacity : 256;
        while (capacity < block->length + length)
            capacity *= 2;
        unsigned char *grown = (unsigned char *)realloc(block->bytes, capacity);
        if (grown == NULL) {
            block->failed = 1;
            return;
        }
        block->bytes = grown;
        block->capacity = capacity;
    }
    memcpy(block->bytes + block->length, bytes, length);
    block->length += length;
}

static void AppendU32(Block *block, uint32_t value)
{
    Append(block, &value, sizeof value);
}

/* The block for the caller, its length in *length; null when memory ran out. */
static unsigned char *Hand(Block *block, uint32_t *length)
{
    if (block->failed) {
        free(block->bytes);
        *length = 0;
        return NULL;
    }
    *length = (uint32_t)block->length;
    return block->bytes;
}

static int AppendEntry(void *context, const char *entry, const QueueLine *read)
{
    Block *entries = (Block *)context;
    uint32_t length = (uint32_t)strlen(entry);
    AppendU32(entries, (uint32_t)ClassifyEntry(entry, read));
    AppendU32(entries, length);
    Append(entries, entry, length);
    return 0;
}

/* Reads the list text (length bytes) as the batch reads its queue. The block: u32 stops
 * (QUEUE_RUNS or the refusal), u32 lines after a Ctrl-Z that ended the list, u32 entry
 * count, u32 0, f64 the last header's version (the refusing one's for QUEUE_IS_TOO_NEW),
 * then each entry: u32 kind (ENTRY_*, ClassifyEntry), u32 length, its bytes. A refused list has no entries. */
CORE_EXPORT unsigned char *vc_read_list(const unsigned char *bytes, uint32_t length,
                                        uint32_t *blockLength)
{
    return vc_read_list_within(bytes, length, LINE_BUFFER_BYTES - 1, blockLength);
}

/* vc_read_list with the shell's own limit: an entry longer than entryLimit characters
 * (1 to ENTRY_LIMIT_MOST) is too long. The plug-in's is LINE_BUFFER_BYTES - 1 (199); the
 * extension takes longer ones (today's signed addresses). Null for a limit out of range or
 * no memory. */
CORE_EXPORT unsigned char *vc_read_list_within(const unsigned char *bytes, uint32_t length,
                                               uint32_t entryLimit, uint32_t *blockLength)
{
    if (entryLimit < 1 || entryLimit > ENTRY_LIMIT_MOST)
        return NULL;
    char *line = (char *)malloc(entryLimit + 1);
    if (line == NULL)
        return NULL;
    MemoryCursor cursor = MemoryCursorOver(bytes, length, 0);
    ByteSource source = MemoryByteSource(&cursor);
    Block entries = {};
    ListScan scan = ScanList(&source, line, entryLimit + 1, AppendEntry, &entries);
    free(line);
    uint32_t afterMark = scan.atEnd ? (uint32_t)CountSourceLinesAfterMark(&source) : 0;
    Block block = {};
    AppendU32(&block, (uint32_t)scan.stops);
    AppendU32(&block, afterMark);
    AppendU32(&block, scan.stops == QUEUE_RUNS ? (uint32_t)scan.entries : 0);
    AppendU32(&block, 0);
    Append(&block, &scan.version, sizeof scan.version);
    if (scan.stops == QUEUE_RUNS && entries.length > 0)
        Append(&block, entries.bytes, entries.length);
    block.failed |= entries.failed;
    free(entries.bytes);
    return Hand(&block, blockLength);
}

/* The stored local name of entry (entryLength bytes) in folder (NUL-terminated) into
 * output (outputBytes bytes, the plug-in's LOCAL_PATH_BYTES): returns the verdict
 * (LOCAL_NAME_*), output empty unless LOCAL_NAME_OK. An entry holding a NUL is unsafe, as
 * every control character in a name is. */
CORE_EXPORT int vc_local_name(const char *entry, uint32_t entryLength, const char *folder,
                              char *output, uint32_t outputBytes)
{
    if (output == NULL || outputBytes == 0)
        return LOCAL_NAME_TOO_LONG;
    output[0] = '\0';
    if (memchr(entry, '\0', entryLength) != NULL)
        return LOCAL_NAME_UNSAFE;
    int verdict = ComposeStoredPath(folder, entry, output, outputBytes);
    if (verdict != LOCAL_NAME_OK)
        output[0] = '\0';
    return verdict;
}

/* Returns 1 when entry (entryLength bytes; its blanks and tabs around dropped, as ADD TO
 * BATCH drops them) is already an entry of the queue text (length bytes), else 0: also
 * for a queue the batch refuses, an entry holding a NUL, or one longer than an address
 * the page may hand over (NATIVE_LINE_BYTES - 1). */
CORE_EXPORT int vc_is_listed(const unsigned char *queue, uint32_t length, const char *entry,
                             uint32_t entryLength)
{
    char trimmed[NATIVE_LINE_BYTES];
    if (!TrimmedAddress(entry, entryLength, trimmed, sizeof trimmed))
        return 0;
    MemoryCursor cursor = MemoryCursorOver(queue, length, 0);
    ByteSource source = MemoryByteSource(&cursor);
    char line[LINE_BUFFER_BYTES];
    return QueueListsEntry(&source, trimmed, line, sizeof line, NULL);
}

/* ADD TO BATCH onto a queue text (length bytes): the address entry (entryLength bytes; its
 * blanks and tabs around dropped) appended as the plug-in appends it to its queue file, or
 * why not. The block: u32 verdict (APPEND_*), u32 0, f64 the version a too new header
 * names, then the queue text after the call (the new one for APPEND_ADDED: cut at the
 * Ctrl-Z that ended its list, then the composed line; else the text as it was). */
#define APPEND_ADDED         0
#define APPEND_LISTED        1   /* an entry equals it: nothing appended */
#define APPEND_REFUSED       2   /* no address a queue can hold (IsQueueableEntry) */
#define APPEND_QUEUE_IS_PAGE 3   /* the batch refuses the whole queue: nothing appended */
#define APPEND_QUEUE_TOO_NEW 4

CORE_EXPORT unsigned char *vc_append_to_queue(const unsigned char *queue, uint32_t length,
                                              const char *entry, uint32_t entryLength,
                                              uint32_t *blockLength)
{
    uint32_t verdict = APPEND_REFUSED;
    double version = 0.0;
    char trimmed[NATIVE_LINE_BYTES];
    char added[LINE_BUFFER_BYTES + 4];    /* CR LF, the address, CR LF */
    size_t addedLength = 0;
    size_t kept = length;                 /* bytes of the old text kept */
    if (TrimmedAddress(entry, entryLength, trimmed, sizeof trimmed) &&
        IsQueueableEntry(trimmed)) {
        MemoryCursor cursor = MemoryCursorOver(queue, length, 0);
        ByteSource source = MemoryByteSource(&cursor);
        char line[LINE_BUFFER_BYTES];
        ListScan scan = {};
        int found = QueueListsEntry(&source, trimmed, line, sizeof line, &scan);
        if (scan.stops == QUEUE_IS_WEB_PAGE) {
            verdict = APPEND_QUEUE_IS_PAGE;
        } else if (scan.stops == QUEUE_IS_TOO_NEW) {
            verdict = APPEND_QUEUE_TOO_NEW;
            version = scan.version;
        } else if (found) {
            verdict = APPEND_LISTED;
        } else {
            size_t at = cursor.at;    /* where the list ended: at its Ctrl-Z, if any */
            long markAt = at < length && queue[at] == END_OF_TEXT_MARK ? (long)at : -1;
            ListEnd end = DescribeListEnd(scan.headers > 0 || scan.entries > 0, markAt,
                                          at > 0 ? queue[at - 1] : -1);
            addedLength = ComposeQueueAppend(trimmed, end, added, sizeof added);
            if (addedLength > 0) {
                verdict = APPEND_ADDED;
                if (markAt >= 0)
                    kept = (size_t)markAt;
            }
        }
    }
    Block block = {};
    AppendU32(&block, verdict);
    AppendU32(&block, 0);
    Append(&block, &version, sizeof version);
    Append(&block, queue, verdict == APPEND_ADDED ? kept : length);
    if (verdict == APPEND_ADDED)
        Append(&block, added, addedLength);
    return Hand(&block, blockLength);
}

static void AppendText(void *context, const char *text)
{
    Append((Block *)context, text, strlen(text));
}

/* The Batch Download Window for the listing (length bytes, read as the plug-in reads its
 * listing copy: in text mode) from listUrl (NUL-terminated), in the plug-in's buffer
 * sizes. Returns the page (not NUL-terminated), its length in *pageLength. */
CORE_EXPORT unsigned char *vc_batch_page(const unsigned char *listing, uint32_t length,
                                         const char *listUrl, uint32_t *pageLength)
{
    MemoryCursor cursor = MemoryCursorOver(listing, length, 1);
    ByteSource source = MemoryByteSource(&cursor);
    char *line = (char *)malloc(PAGE_LINE_BYTES);
    char *href = (char *)malloc(HREF_BUFFER_BYTES);
    Block page = {};
    if (line == NULL || href == NULL) {
        page.failed = 1;
    } else {
        const PageScratch scratch = { line, PAGE_LINE_BYTES, href, HREF_BUFFER_BYTES };
        const PageSink sink = { AppendText, &page };
        WriteBatchPage(&sink, &source, listUrl, &scratch);
    }
    free(line);
    free(href);
    return Hand(&page, pageLength);
}

/* The number of messages, a message's name by its place, and the argument kinds of a
 * message by name (null: no such message). */
CORE_EXPORT uint32_t vc_message_count(void)
{
    size_t count = 0;
    MessageTable(&count);
    return (uint32_t)count;
}

CORE_EXPORT const char *vc_message_name(uint32_t index)
{
    size_t count = 0;
    const MessageEntry *table = MessageTable(&count);
    return index < count ? table[index].name : NULL;
}

CORE_EXPORT const char *vc_message_kinds(const char *name)
{
    const MessageEntry *entry = FindMessage(name);
    return entry != NULL ? entry->arguments : NULL;
}

/* The message name composed with count arguments (MessageArgument records: 16 bytes each
 * in the WebAssembly build, text pointer at 0, number at 8). The block: u32 status
 * length, u32 log length, the status line's copy (cut to STATUS_TEXT_BYTES - 1), the
 * whole text. Null when the name or the arguments do not fit (or no memory). */
CORE_EXPORT unsigned char *vc_message(const char *name, const MessageArgument *args,
                                      uint32_t count, uint32_t *blockLength)
{
    char status[STATUS_TEXT_BYTES];
    char *whole = NULL;
    *blockLength = 0;
    if (!ComposeNamedMessage(name, args, count, status, sizeof status, &whole))
        return NULL;
    const char *log = whole != NULL ? whole : status;
    Block block = {};
    AppendU32(&block, (uint32_t)strlen(status));
    AppendU32(&block, (uint32_t)strlen(log));
    Append(&block, status, strlen(status));
    Append(&block, log, strlen(log));
    free(whole);
    return Hand(&block, blockLength);
}

/* The longest entry the reader takes, in characters (an entry read as ENTRY_TOO_LONG is
 * longer: its message names this limit). */
CORE_EXPORT uint32_t vc_entry_text_limit(void)
{
    return LINE_BUFFER_BYTES - 1;
}

/* The activity log's stamp for a time given by its parts as struct tm holds them (month
 * 0-11, the year less 1900), into stamp (stampBytes bytes). Returns its length, or 0 with
 * stamp empty when it does not fit. */
CORE_EXPORT uint32_t vc_log_stamp(int month, int day, int yearsSince1900, int hour, int minute,
                                  int second, char *stamp, uint32_t stampBytes)
{
    return vc_log_stamp_as(month, day, yearsSince1900, hour, minute, second, 0, stamp, stampBytes);
}

/* vc_log_stamp in the shell's form: fullYear 0 writes the year less 1900, as the plug-in's
 * "\status.txt" and its readers have it ("12/13/126"); 1 writes the whole year, as a user
 * of today reads it ("12/13/2026": the extension's log). */
CORE_EXPORT uint32_t vc_log_stamp_as(int month, int day, int yearsSince1900, int hour,
                                     int minute, int second, int fullYear, char *stamp,
                                     uint32_t stampBytes)
{
    struct tm when = {};
    when.tm_mon = month;
    when.tm_mday = day;
    when.tm_year = fullYear ? yearsSince1900 + 1900 : yearsSince1900;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return (uint32_t)FormatLogStamp(stamp, stampBytes, &when);
}

/* The room vc_log_stamp needs for any real time. */
CORE_EXPORT uint32_t vc_log_stamp_bytes(void)
{
    return LOG_STAMP_BYTES;
}

/* The plug-in's sizes the wrapper reports alongside. */
CORE_EXPORT uint32_t vc_local_path_bytes(void)
{
    return LOCAL_PATH_BYTES;
}
