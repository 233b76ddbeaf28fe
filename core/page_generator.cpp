/* page_generator.cpp - writes the Batch Download Window from a listing: head, script, the
 * listing with its checkboxes, status embed and buttons. */
#include "page_generator.h"

#include <stdlib.h>
#include <string.h>

#include "page_text.h"
#include "plugin_names.h"

#define ESCAPE_PIECE_CHARS 40                            /* escaped and written at a time */
#define ESCAPE_CHUNK_BYTES (ESCAPE_PIECE_CHARS * 6 + 1)  /* "&quot;" is the longest reference */

static void Write(const PageSink *sink, const char *text)
{
    if (text != NULL && text[0] != '\0')
        sink->write(sink->context, text);
}

/* Writes text escaped for a quoted attribute, a piece at a time, whatever its length. */
static void WriteEscaped(const PageSink *sink, const char *text)
{
    size_t length = strlen(text);
    for (size_t at = 0; at < length; at += ESCAPE_PIECE_CHARS) {
        char piece[ESCAPE_PIECE_CHARS + 1];
        size_t count = length - at < ESCAPE_PIECE_CHARS ? length - at : ESCAPE_PIECE_CHARS;
        memcpy(piece, text + at, count);
        piece[count] = '\0';
        char chunk[ESCAPE_CHUNK_BYTES];
        HtmlEscape(piece, chunk, sizeof chunk);
        Write(sink, chunk);
    }
}

/* Writes one listing line transformed, composed in scratch->line, or in a block of its own
 * size when it is longer (a long listUrl, many escaped characters). */
static void WriteListingLine(const PageSink *sink, const char *line, const char *listUrl,
                             const PageScratch *scratch)
{
    int transformed = 0;
    size_t needed = TransformListingLine(line, listUrl, scratch->href, scratch->hrefBytes,
                                         scratch->line, scratch->lineBytes, &transformed);
    if (needed < scratch->lineBytes) {
        Write(sink, scratch->line);
        return;
    }
    char *longLine = (char *)malloc(needed + 1);
    if (longLine == NULL) {
        Write(sink, line);                /* no memory: the line without its checkbox */
        return;
    }
    TransformListingLine(line, listUrl, scratch->href, scratch->hrefBytes, longLine,
                         needed + 1, &transformed);
    Write(sink, longLine);
    free(longLine);
}

/* Reads the next piece of the listing into piece, as a line-by-line read of a text file
 * gives it: at most pieceBytes - 1 characters, up to and with the next line feed. Returns
 * 0 when the listing has ended and nothing was read. */
static int ReadPiece(ByteSource *listing, char *piece, size_t pieceBytes)
{
    size_t length = 0;
    int c = BYTE_SOURCE_END;
    while (length < pieceBytes - 1 && (c = listing->next(listing->context)) != BYTE_SOURCE_END) {
        piece[length++] = (char)c;
        if (c == '\n')
            break;
    }
    piece[length] = '\0';
    return length > 0;
}

void WritePageHead(const PageSink *sink, const char *listUrl)
{
    Write(sink, PAGE_HEAD_START);
    WriteEscaped(sink, listUrl != NULL ? listUrl : "");
    Write(sink, PAGE_HEAD_END);
    for (size_t i = 0; pageScriptLines[i][0] != '\0'; i++)
        Write(sink, pageScriptLines[i]);
    Write(sink, PAGE_BODY_START);
}

/* Copies the listing into the page: lines up to and with the first "</embed>" and every
 * line holding "</BODY>" are left out, the others are transformed. The listing is read in
 * pieces of at most LINE_BUFFER_BYTES - 1 characters, each with its line feed if the line
 * fits; a link cut by a piece's end is copied unchanged. */
void WritePageListing(const PageSink *sink, ByteSource *listing, const char *listUrl,
                      const PageScratch *scratch)
{
    char line[LINE_BUFFER_BYTES];
    int embedSeen = 0;
    if (listUrl == NULL)
        listUrl = "";
    while (ReadPiece(listing, line, sizeof line)) {
        if (!embedSeen) {
            embedSeen = strstr(line, EMBED_END_MARK) != NULL;
            continue;
        }
        if (strstr(line, BODY_END_MARK) != NULL)
            continue;
        WriteListingLine(sink, line, listUrl, scratch);
    }
}

void WritePageTail(const PageSink *sink)
{
    Write(sink, PAGE_STATUS_EMBED);
    Write(sink, PAGE_BUTTONS);
}

void WriteBatchPage(const PageSink *sink, ByteSource *listing, const char *listUrl,
                    const PageScratch *scratch)
{
    WritePageHead(sink, listUrl);
    WritePageListing(sink, listing, listUrl, scratch);
    WritePageTail(sink);
}
