/* local_name.cpp - turns a URL or name into a path inside the download directory, refusing
 * every name that could lead elsewhere or open a device.
 *
 * The name of an entry is the text after its last "/" (a script's "get.php?file=pub/a.zip"
 * is stored as A.ZIP) whenever that is a name Windows can store as it stands. When it is
 * not ("get.php?id=1", "report.pdf?sig=..." hold a "?"), the name is the last component of
 * the URL's path, query and fragment left out (GET.PHP, REPORT.PDF). */
#include "local_name.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "ascii_case.h"
#include "device_names.h"
#include "plugin_names.h"

/* A piece of the caller's text: the name a file is stored under. */
typedef struct FileSpan {
    const char *start;
    size_t      length;
} FileSpan;

/* The text an entry ends in: what follows its last "/"; in an entry without one, what
 * follows its last "\\"; the whole entry when it holds neither. Cannot fail. */
static FileSpan EntryTail(const char *name)
{
    const char *slash = strrchr(name, '/');
    if (slash == NULL)
        slash = strrchr(name, '\\');
    const char *start = slash != NULL ? slash + 1 : name;
    FileSpan tail = { start, strlen(start) };
    return tail;
}

/* The file part of a URL or name: the text between the last "/" or "\\" of its path and
 * the end of the path. The path ends at the first "?" (the query) or "#" (the fragment):
 * neither is part of the path's last component. Trailing dots and blanks are not part of
 * the name either (CheckFilePart drops them): Windows drops them when it stores the file,
 * in the same folder. Cannot fail. */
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

/* Returns 1 when part is OWN_TEMP_PREFIX, at least one character, then suffix, letter
 * case aside. */
static int IsOwnTempName(FileSpan part, const char *suffix)
{
    size_t prefix = strlen(OWN_TEMP_PREFIX);
    size_t length = strlen(suffix);
    return part.length > prefix + length &&
           SameAsciiTextNoCase(part.start, OWN_TEMP_PREFIX, prefix) &&
           SameAsciiTextNoCase(part.start + part.length - length, suffix, length);
}

/* Returns 1 when part names one of the plug-in's own files in the download folder (a
 * download of that name would overwrite the queue being read, or a process's temporary
 * file), letter case aside. */
static int IsOwnFileName(FileSpan part)
{
    static const char *const ownNames[] = { QUEUE_FILE_NAME, LISTING_FILE_NAME,
                                            DOWNLOAD_TEMP_NAME };
    for (size_t i = 0; i < sizeof ownNames / sizeof ownNames[0]; i++) {
        const char *own = ownNames[i];
        if (strlen(own) == part.length && SameAsciiTextNoCase(part.start, own, part.length))
            return 1;
    }
    return IsOwnTempName(part, DOWNLOAD_TEMP_SUFFIX) || IsOwnTempName(part, LIST_TEMP_SUFFIX);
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

/* Chooses the stored name of an entry into *part and returns its verdict (CheckFilePart):
 * the entry's tail (EntryTail) when it is a name Windows can store as it stands (no "\\"
 * in it: a separator; nor anything CheckFilePart refuses); otherwise the file part of its
 * path (FilePart). Cannot fail. */
static int ChooseFilePart(const char *name, FileSpan *part)
{
    *part = EntryTail(name);
    if (memchr(part->start, '\\', part->length) == NULL && CheckFilePart(part) == LOCAL_NAME_OK)
        return LOCAL_NAME_OK;
    *part = FilePart(name);
    return CheckFilePart(part);
}

/* Composes dir (the download directory, ending in "\\") followed by the stored name of
 * name (see ChooseFilePart; "%XX" escapes are kept as they stand) in output. Returns LOCAL_NAME_OK, or
 * LOCAL_NAME_EMPTY with output holding the download directory itself (an empty entry, a
 * path ending in "/"). On LOCAL_NAME_UNSAFE and LOCAL_NAME_TOO_LONG output is the empty
 * text, so nothing can be opened through it. */
int ComposeLocalPath(const char *dir, const char *name, char *output, size_t outputBytes)
{
    if (output == NULL || outputBytes == 0)
        return LOCAL_NAME_TOO_LONG;
    output[0] = '\0';
    FileSpan part;
    int verdict = ChooseFilePart(name != NULL ? name : "", &part);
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

/* As ComposeLocalPath, with the file name in capitals (ASCII letters raised, dir as it
 * is): the path a download is stored under. Returns ComposeLocalPath's verdict. */
int ComposeStoredPath(const char *dir, const char *name, char *output, size_t outputBytes)
{
    int verdict = ComposeLocalPath(dir, name, output, outputBytes);
    if (verdict == LOCAL_NAME_OK || verdict == LOCAL_NAME_EMPTY) {
        size_t dirLength = strlen(dir != NULL ? dir : "");
        if (strlen(output) >= dirLength)
            UpperAsciiInPlace(output + dirLength);
    }
    return verdict;
}

/* dir followed by the stored name of name (see ChooseFilePart). A name that is not safe (see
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
