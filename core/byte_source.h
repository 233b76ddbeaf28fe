/* byte_source.h - where the core's readers take their bytes from: a record of calls the
 * caller fills (the plug-in over its open queue file or listing copy), or a cursor over a
 * block of memory (the WebAssembly build, the tests, the benchmark). Standard C only. */
#ifndef BYTE_SOURCE_H
#define BYTE_SOURCE_H

#include <stddef.h>

#define BYTE_SOURCE_END (-1)   /* next: no byte is left */
#define END_OF_TEXT_MARK 0x1A  /* Ctrl-Z: DOS-era editors end a text file with it; the entry
                                  reader and a text-mode read end the text there */

/* A block of memory read from its start: the caller's bytes, never written. */
typedef struct MemoryCursor {
    const unsigned char *bytes;
    size_t length;
    size_t at;          /* bytes taken */
    int    textMode;    /* read as a text-mode file reads: CR LF gives one LF, and the
                           first Ctrl-Z ends the text */
    size_t lastWidth;   /* bytes the byte given last stood for (2 for a CR LF) */
} MemoryCursor;

/* A sequence of bytes read one at a time. */
typedef struct ByteSource {
    int  (*next)(void *context);            /* the next byte (0-255), or BYTE_SOURCE_END */
    void (*putBack)(void *context, int c);  /* c, the byte next gave last, comes again */
    long (*offset)(void *context);          /* bytes taken so far (asked rarely) */
    void *context;
    MemoryCursor *memory;                   /* set for a memory cursor read as it stands
                                               (not textMode): a reader may take its bytes
                                               directly, as the three calls would give them */
} ByteSource;

/* A cursor over length bytes at bytes, from the start; textMode as in MemoryCursor. */
MemoryCursor MemoryCursorOver(const void *bytes, size_t length, int textMode);

/* The source that reads cursor (the caller's, which must outlive it). Cannot fail. */
ByteSource MemoryByteSource(MemoryCursor *cursor);

#endif /* BYTE_SOURCE_H */
