/* local_name.cpp - turns a URL or name into a path inside the download directory, refusing
 * every name that could lead elsewhere or open a device. */
#include "local_name.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "ascii_case.h"
#include "device_names.h"
#include "plugin_names.h"

/* The file part of a URL or name: the text between the last "/" or "\\" of its path and
 * the end of the path. The path ends at the first "?" (the query) or "#" (the fragment):
 * neither is part of the file's name, and a "/" inside them names nothing. Trailing dots
 * and blanks are not part of it either: Windows drops them when it stores the file, in
 * the same folder. Cannot fail. */
typedef struct FileSpan {
    const char *start;
    size_t      length;
} FileSpan;

static FileSpan FilePart(const char *name)
{
    size_t pathLength = strcspn(name, "?#");
    FileSpan part = { name, pathLength };
    for (size_t i = 0; i < pathLength; i++)
        if (name[i] == '/' || name[i] == '\\') {
            part.start = name + i + 1;
            part.length = pathLength - i - 1;
        }
    return part;
}

/* Returns 1 when part names one of the plug-in's own files in the download folder (a
 * download of that name would overwrite the queue being read), letter case aside. */
static int IsOwnFileName(FileSpan part)
{
    static const char *const ownNames[] = { QUEUE_FILE_NAME, LISTING_FILE_NAME,
                                            DOWNLOAD_TEMP_NAME };
    for (size_t i = 0; i < sizeof ownNames / sizeof ownNames[0]; i++) {
        const char *own = ownNames[i];
        if (strlen(own) == part.length && SameAsciiTextNoCase(part.start, own, part.length))
            return 1;
    }
    return 0;
}

/* Drops the trailing dots and blanks of part, as Windows does when it stores a file: the
 * list's "a.txt." is stored as "a.txt". Returns 1 when something was dropped. */
static int DropTrailingDotsAndBlanks(FileSpan *part)
{
    size_t before = part->length;
    while (part->length > 0 &&
           (part->start[part->length - 1] == '.' || part->start[part->length - 1] == ' '))
        part->length--;
    return part->length != before;
}

/* Returns LOCAL_NAME_OK when part (its trailing dots and blanks dropped first) can be
 * created as a plain file in the download folder, LOCAL_NAME_EMPTY for an empty part,
 * LOCAL_NAME_UNSAFE otherwise: nothing left once the dots and blanks are dropped (".",
 * "..", "..."), a control character, one of ":*?\"<>|" (drive, stream or wildcard
 * syntax), a device name, or one of the plug-in's own file names. */
static int CheckFilePart(FileSpan *part)
{
    if (part->length == 0)
        return LOCAL_NAME_EMPTY;
    if (DropTrailingDotsAndBlanks(part) && part->length == 0)
        return LOCAL_NAME_UNSAFE;           /* also "." and ".." */
    for (size_t i = 0; i < part->length; i++) {
        unsigned char c = (unsigned char)part->start[i];
        if (c < 0x20 || c == 0x7F || strchr(":*?\"<>|", c) != NULL)
            return LOCAL_NAME_UNSAFE;
    }
    if (IsDeviceName(part->start, part->length) || IsOwnFileName(*part))
        return LOCAL_NAME_UNSAFE;
    return LOCAL_NAME_OK;
}

/* Composes dir (the download directory, ending in "\\") followed by the file part of name
 * (see FilePart; "%XX" escapes are kept as they stand) in output. Returns LOCAL_NAME_OK, or
 * LOCAL_NAME_EMPTY with output holding the download directory itself (an empty entry, a
 * path ending in "/"). On LOCAL_NAME_UNSAFE and LOCAL_NAME_TOO_LONG output is the empty
 * text, so nothing can be opened through it. */
int ComposeLocalPath(const char *dir, const char *name, char *output, size_t outputBytes)
{
    if (output == NULL || outputBytes == 0)
        return LOCAL_NAME_TOO_LONG;
    output[0] = '\0';
    FileSpan part = FilePart(name != NULL ? name : "");
    int verdict = CheckFilePart(&part);
    if (verdict == LOCAL_NAME_UNSAFE)
        return verdict;
    if (part.length > (size_t)INT_MAX)
        return LOCAL_NAME_TOO_LONG;
    int wanted = snprintf(output, outputBytes, "%s%.*s", dir != NULL ? dir : "",
                          (int)part.length, part.start);
    if (wanted < 0 || (size_t)wanted >= outputBytes) {
        output[0] = '\0';
        return LOCAL_NAME_TOO_LONG;
    }
    return verdict;
}

/* dir followed by the last path component of name. A name that is not safe (see
 * CheckFilePart; the plug-in's own files are composed by ComposeDirFilePath), or
 * a path that does not fit, gives the empty text. Cannot fail. */
void MakeLocalPath(const char *dir, const char *name, char *output, size_t outputBytes)
{
    ComposeLocalPath(dir, name, output, outputBytes);
}

/* Composes dir followed by one of the plug-in's own file names. Returns 0, or -1 with
 * output empty when it does not fit. */
int ComposeDirFilePath(const char *dir, const char *fileName, char *output,
                       size_t outputBytes)
{
    if (output == NULL || outputBytes == 0)
        return -1;
    int wanted = snprintf(output, outputBytes, "%s%s", dir != NULL ? dir : "",
                          fileName != NULL ? fileName : "");
    if (wanted < 0 || (size_t)wanted >= outputBytes) {
        output[0] = '\0';
        return -1;
    }
    return 0;
}
