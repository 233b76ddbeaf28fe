/* queue_append.cpp - the queue appender behind the page's ADD TO BATCH: appends one
 * address at a time to the queue file "brenmar.txt" unless a line there equals it. The
 * duplicate test asks an index of the file's lines kept here between the addresses of one
 * press, read again whenever the file's stamp shows that someone else changed it. */
#include "queue_append.h"

#include <fcntl.h>
#include <share.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include "file_calls.h"
#include "line_reader.h"
#include "local_name.h"
#include "plugin_state.h"
#include "url_set.h"

/* What tells one state of a file at a path from another without opening or reading it:
 * its size, last write time and creation time (a file put in its place is a new file). */
typedef struct FileStamp {
    DWORD    sizeHigh;
    DWORD    sizeLow;
    FILETIME written;
    FILETIME created;
} FileStamp;

/* The lines of the queue file for the duplicate test, valid only while the file at its
 * path still shows stamp. Nobody else reads or writes it. */
typedef struct QueueIndex {
    int32_t   valid;       /* urls and endsLine describe the file */
    FileStamp stamp;       /* the queue file when last read or written */
    int32_t   endsLine;    /* it is missing, empty or ends with a line feed */
    UrlSet    urls;        /* its lines, as the duplicate test compares them */
} QueueIndex;

static QueueIndex sIndex;

/* Returns 1 when url can stand as one entry of the queue: it fits a queue line, holds no
 * "<" (which marks the whole queue as an HTML page) and no control character (a line
 * break would split it), and does not begin with "*" (a header line). */
static int IsQueueableUrl(const char *url)
{
    if (strlen(url) > LINE_BUFFER_BYTES - 1 || url[0] == '*')
        return 0;
    for (const char *p = url; *p != '\0'; p++)
        if (*p == '<' || (unsigned char)*p < 0x20 || *p == 0x7F)
            return 0;
    return 1;
}

/* Calls visit with every line of the queue file at path, read as the batch reads it
 * (binary, so no byte ends the text early; without its line break); lines longer than
 * NATIVE_LINE_BYTES - 1 characters are passed over, since no address the queue takes is
 * that long, and so are lines holding a NUL, which the batch reports and never fetches.
 * Stops when visit returns non-zero. Returns what visit returned last (0 at the end of
 * the file), or -1 when the file cannot be opened. */
static int ForEachQueueLine(const char *path, int (*visit)(const char *line, void *context),
                            void *context)
{
    FILE *queue = gFileCalls.openStream(path, "rb");
    if (queue == NULL)
        return -1;
    char line[NATIVE_LINE_BYTES];
    int verdict = 0;
    for (;;) {
        QueueLine read = ReadQueueLine(queue, line, sizeof line);
        if (!read.gotLine)
            break;
        if (!read.tooLong && !read.hasNul && (verdict = visit(line, context)) != 0)
            break;
    }
    fclose(queue);
    return verdict;
}

/* Visitors of ForEachQueueLine: the line equals the URL (context); the line added to the
 * index, -1 when memory ran out. */
static int LineEquals(const char *line, void *url)
{
    return strcmp(line, (const char *)url) == 0;
}

static int AddLineToIndex(const char *line, void *context)
{
    (void)context;
    return UrlSetAdd(&sIndex.urls, line) == URL_SET_NO_MEMORY ? -1 : 0;
}

/* Returns 1 when the queue file at path holds a line equal to url: the slow way, kept for
 * when the index cannot be built. 0 when it holds none or cannot be read. */
static int QueuedByScan(const char *path, const char *url)
{
    return ForEachQueueLine(path, LineEquals, (void *)url) == 1;
}

/* Forgets the index of the queue file, so the next append reads the file afresh. Called
 * at the start and end of every ADD TO BATCH press and when the plug-in is shut down.
 * Cannot fail. */
void ForgetQueueIndex(void)
{
    UrlSetClear(&sIndex.urls);
    sIndex.valid = 0;
    sIndex.endsLine = 0;
    memset(&sIndex.stamp, 0, sizeof sIndex.stamp);
}

/* Reads the stamp of the file at path without opening it. Returns 1, or 0 when there is
 * no file there (or it cannot be looked at). */
static int ReadFileStamp(const char *path, FileStamp *stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA info = {};
    if (!gFileCalls.getFileAttributesEx(path, GetFileExInfoStandard, &info))
        return 0;
    stamp->sizeHigh = info.nFileSizeHigh;
    stamp->sizeLow = info.nFileSizeLow;
    stamp->written = info.ftLastWriteTime;
    stamp->created = info.ftCreationTime;
    return 1;
}

static int SameFileTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

static int SameFileStamp(const FileStamp *a, const FileStamp *b)
{
    return a->sizeHigh == b->sizeHigh && a->sizeLow == b->sizeLow &&
           SameFileTime(a->written, b->written) && SameFileTime(a->created, b->created);
}

/* Returns 1 when the file at path is not empty and does not end with a line feed (an
 * "application/tvn" document may end without one): the next entry needs one first. */
static int NeedsLineBreak(const char *path)
{
    FILE *file = gFileCalls.openStream(path, "rb");
    if (file == NULL)
        return 0;
    int last = EOF;
    if (fseek(file, -1, SEEK_END) == 0)
        last = fgetc(file);
    fclose(file);
    return last != EOF && last != '\n';
}

/* Reads every line of the queue file at path into the index, as the batch reads them
 * (lines too long to compare or holding a NUL are left out), with whether it ends with a line
 * feed and, taken first, its stamp (stamped). A missing file gives the empty index.
 * Returns 1, or 0 with the index invalid when the file cannot be read or memory runs
 * out. */
static int ReadQueueIndex(const char *path, int stamped, const FileStamp *stamp)
{
    ForgetQueueIndex();
    if (!stamped) {                       /* no queue file: nothing is queued */
        sIndex.endsLine = 1;
        sIndex.valid = 1;
        return 1;
    }
    if (ForEachQueueLine(path, AddLineToIndex, NULL) != 0) {
        ForgetQueueIndex();
        return 0;
    }
    sIndex.endsLine = !NeedsLineBreak(path);
    sIndex.stamp = *stamp;
    sIndex.valid = 1;
    return 1;
}

/* Appends url and CR LF (as a text-mode write stores a line feed), with a line break
 * first when lineBreakFirst, to the queue file at path, created when missing. Returns 1
 * when all of it was written and the file closed, else 0. */
static int AppendLine(const char *path, const char *url, int lineBreakFirst)
{
    char entry[LINE_BUFFER_BYTES + 4];    /* CR LF, the URL, CR LF */
    int length = snprintf(entry, sizeof entry, "%s%s\r\n", lineBreakFirst ? "\r\n" : "", url);
    if (length <= 0 || (size_t)length >= sizeof entry)
        return 0;
    int file = gFileCalls.openHandle(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY,
                                     _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return 0;
    int ok = gFileCalls.write(file, entry, (unsigned)length) == length;
    if (gFileCalls.close(file) != 0)
        ok = 0;
    return ok;
}

/* Returns QUEUE_ADD_DUPLICATE when a line of the queue file equals url byte for byte
 * (nothing written), QUEUE_ADD_REFUSED for an address the queue cannot hold (nothing
 * written), QUEUE_ADD_FAILED when the queue file cannot be created or written, else
 * appends url and a line break (a line break first when the file does not end with one;
 * the file is created when missing) and returns QUEUE_ADD_ADDED.
 * The duplicate test asks an index of the queue's lines, read at the first address of a
 * press and read again whenever the file at its path shows another stamp than after our
 * last read or write (changed, replaced or deleted by another instance or process), so a
 * press reads the queue once, not once per address. */
int AppendToQueue(const char *url)
{
    if (url == NULL || !IsQueueableUrl(url))
        return QUEUE_ADD_REFUSED;
    char path[QUEUE_PATH_BYTES];
    if (ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, path, sizeof path) != 0)
        return QUEUE_ADD_FAILED;
    FileStamp now = {};
    int exists = ReadFileStamp(path, &now);
    int indexed = sIndex.valid && exists && SameFileStamp(&now, &sIndex.stamp);
    if (!indexed)
        indexed = ReadQueueIndex(path, exists, &now);
    if (indexed ? UrlSetContains(&sIndex.urls, url) : QueuedByScan(path, url))
        return QUEUE_ADD_DUPLICATE;
    int lineBreakFirst = indexed ? !sIndex.endsLine : NeedsLineBreak(path);
    if (!AppendLine(path, url, lineBreakFirst)) {
        ForgetQueueIndex();
        return QUEUE_ADD_FAILED;
    }
    if (indexed && UrlSetAdd(&sIndex.urls, url) != URL_SET_NO_MEMORY &&
        ReadFileStamp(path, &sIndex.stamp))
        sIndex.endsLine = 1;
    else
        ForgetQueueIndex();               /* read the file again next time */
    return QUEUE_ADD_ADDED;
}
