/* byte_source.cpp - the memory cursor as a byte source: the same readers that the plug-in
 * runs over its files run over a block of memory. */
#include "byte_source.h"

static int CursorNext(void *context)
{
    MemoryCursor *cursor = (MemoryCursor *)context;
    if (cursor->at >= cursor->length)
        return BYTE_SOURCE_END;
    int c = cursor->bytes[cursor->at];
    cursor->lastWidth = 1;
    if (cursor->textMode) {
        if (c == END_OF_TEXT_MARK)
            return BYTE_SOURCE_END;    /* stays at the mark: the end stays the end */
        if (c == '\r' && cursor->at + 1 < cursor->length && cursor->bytes[cursor->at + 1] == '\n') {
            c = '\n';
            cursor->lastWidth = 2;
        }
    }
    cursor->at += cursor->lastWidth;
    return c;
}

/* Steps back over the byte given last; a second step back without a read between steps
 * back one byte more, never before the start. */
static void CursorPutBack(void *context, int c)
{
    (void)c;
    MemoryCursor *cursor = (MemoryCursor *)context;
    size_t width = cursor->lastWidth > 0 ? cursor->lastWidth : 1;
    cursor->at = cursor->at >= width ? cursor->at - width : 0;
    cursor->lastWidth = 1;
}

static long CursorOffset(void *context)
{
    return (long)((const MemoryCursor *)context)->at;
}

MemoryCursor MemoryCursorOver(const void *bytes, size_t length, int textMode)
{
    MemoryCursor cursor = {};
    cursor.bytes = (const unsigned char *)bytes;
    cursor.length = bytes != NULL ? length : 0;
    cursor.textMode = textMode;
    return cursor;
}

ByteSource MemoryByteSource(MemoryCursor *cursor)
{
    ByteSource source = { CursorNext, CursorPutBack, CursorOffset, cursor,
                          cursor->textMode ? NULL : cursor };
    return source;
}
