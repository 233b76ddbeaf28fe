/* local_name_fuzz.cpp - the core's local name maker (ComposeLocalPath, ComposeStoredPath,
 * MakeLocalPath, ComposeDirFilePath) for any queue entry and download folder.
 * Input: one control byte, then the download folder and the entry, NUL-separated. The
 * folder is made as the plug-in makes it from "\brenmar.ini" (ending in "\", at most
 * DOWNLOAD_DIR_BYTES - 1 characters; the default when empty). The control byte chooses the
 * output buffer: bit 7 set, LOCAL_PATH_BYTES (MAX_PATH); else its low seven bits, 0 to 127
 * bytes, allocated to exactly that size.
 * Promises: an accepted path is the folder followed by one name that never holds a
 * separator, is never "." or "..", never ends in a dot or blank, holds no control character
 * nor any of ":*?\"<>|", names no device and none of the plug-in's own files, so the path
 * never leaves the folder nor opens a device; the name is the text after the entry's last
 * "/" (after its last "\\" when it holds no "/") when that text, its trailing dots and
 * blanks dropped, passes these rules and holds no "\\"; else the last component of the
 * entry's path (before "?" or "#"), its trailing dots and blanks dropped; "%XX" is kept;
 * a name that passes these rules is never refused unless the path does not fit; every
 * path fits its buffer (MAX_PATH at most); a refused path is the empty text. The stored
 * path (ComposeStoredPath) has the same verdict, the same folder and the same name with
 * only its ASCII letters a-z raised. */
#include "fuzz_support.h"

#include <string.h>

#include <memory>

#include "local_name.h"
#include "plugin_names.h"

namespace {

bool NamesOwnFile(const std::string &name)
{
    const std::string upper = UpperAscii(name);
    const std::string prefix = UpperAscii(OWN_TEMP_PREFIX);
    auto isTemp = [&](const char *suffix) {
        const std::string tail = UpperAscii(suffix);
        return upper.size() > prefix.size() + tail.size() &&
               upper.compare(0, prefix.size(), prefix) == 0 &&
               upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
    };
    const bool ownTemp = isTemp(DOWNLOAD_TEMP_SUFFIX) || isTemp(LIST_TEMP_SUFFIX);
    return upper == UpperAscii(QUEUE_FILE_NAME) || upper == UpperAscii(LISTING_FILE_NAME) ||
           upper == UpperAscii(DOWNLOAD_TEMP_NAME) || ownTemp;
}

bool HoldsForbidden(const std::string &name)
{
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || strchr(":*?\"<>|", c) != nullptr)
            return true;
    return false;
}

void DropTrailingDotsAndBlanks(std::string *name)
{
    while (!name->empty() && (name->back() == '.' || name->back() == ' '))
        name->pop_back();
}

/* The text an entry ends in, its trailing dots and blanks dropped, when Windows can store
 * it as it stands: what follows the last "/" (the last "\\" when there is no "/"; the
 * whole entry when there is neither). Empty when it cannot be stored so. */
std::string UsableTailOf(const std::string &entry)
{
    size_t slash = entry.find_last_of('/');
    if (slash == std::string::npos)
        slash = entry.find_last_of('\\');
    std::string tail = slash == std::string::npos ? entry : entry.substr(slash + 1);
    if (tail.find('\\') != std::string::npos)
        return std::string();
    DropTrailingDotsAndBlanks(&tail);
    if (HoldsForbidden(tail) || NamesDevice(tail) || NamesOwnFile(tail))
        return std::string();
    return tail;
}

/* The name of an entry whose tail cannot be stored as it stands: the last component of its
 * path (the text before the first "?" or "#"), its trailing dots and blanks dropped. */
std::string NameOf(const std::string &entry, bool *emptyComponent)
{
    std::string path = entry.substr(0, entry.find_first_of("?#"));
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    *emptyComponent = name.empty();
    DropTrailingDotsAndBlanks(&name);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t outputBytes = (data[0] & 0x80) ? LOCAL_PATH_BYTES : (data[0] & 0x7F);
    std::vector<std::string> f = Fields(data + 1, size - 1, 2);
    std::string dir = f[0].empty() ? std::string(DEFAULT_DOWNLOAD_DIR) : f[0];
    if (dir.back() != '\\')
        dir += '\\';
    if (dir.size() >= DOWNLOAD_DIR_BYTES)
        return 0; /* the plug-in refuses such a folder */
    const std::string entry = f[1].substr(0, f[1].find('\0'));

    std::unique_ptr<char[]> output(new char[outputBytes == 0 ? 1 : outputBytes]);
    memset(output.get(), 'G', outputBytes);
    const int verdict = ComposeLocalPath(dir.c_str(), entry.c_str(), output.get(), outputBytes);
    if (outputBytes == 0) {
        PROMISE(verdict == LOCAL_NAME_TOO_LONG, "no room: refused as too long");
        return 0;
    }
    PROMISE(memchr(output.get(), '\0', outputBytes) != nullptr, "the path fits its buffer");
    const std::string path(output.get());
    PROMISE(path.size() < LOCAL_PATH_BYTES, "a path is within MAX_PATH (LOCAL_PATH_BYTES with its NUL)");

    /* MakeLocalPath gives the same path. */
    std::unique_ptr<char[]> made(new char[outputBytes]);
    MakeLocalPath(dir.c_str(), entry.c_str(), made.get(), outputBytes);
    PROMISE(path == made.get(), "MakeLocalPath gives the path ComposeLocalPath gives");

    /* The stored path: the same, its name in capitals. */
    std::unique_ptr<char[]> stored(new char[outputBytes]);
    PROMISE(ComposeStoredPath(dir.c_str(), entry.c_str(), stored.get(), outputBytes) == verdict,
            "the stored path has the local path's verdict");
    std::string raised = path;
    for (size_t i = (verdict == LOCAL_NAME_OK ? dir.size() : raised.size()); i < raised.size(); i++)
        if (raised[i] >= 'a' && raised[i] <= 'z')
            raised[i] = (char)(raised[i] - 'a' + 'A');
    PROMISE(raised == stored.get(), "the stored path is the local path, its name in capitals");

    if (verdict == LOCAL_NAME_OK) {
        PROMISE(path.compare(0, dir.size(), dir) == 0, "the path starts with the download folder");
        const std::string name = path.substr(dir.size());
        PROMISE(!name.empty(), "an accepted name is not empty");
        PROMISE(name.find_first_of("/\\") == std::string::npos, "a name never holds a separator");
        PROMISE(name != "." && name != "..", "a name is never \".\" or \"..\"");
        PROMISE(name.back() != '.' && name.back() != ' ', "a name never ends in a dot or blank");
        PROMISE(!HoldsForbidden(name), "a name holds no control or reserved character");
        PROMISE(!NamesDevice(name), "a name never names a device");
        PROMISE(!NamesOwnFile(name), "a name is never one of the plug-in's own files");
        PROMISE(entry.find(name) != std::string::npos, "the name is the entry's own text");
    } else if (verdict == LOCAL_NAME_EMPTY) {
        PROMISE(path == dir, "an empty name is the download folder itself");
    } else {
        PROMISE(verdict == LOCAL_NAME_UNSAFE || verdict == LOCAL_NAME_TOO_LONG, "a known verdict");
        PROMISE(path.empty(), "a refused path is the empty text");
    }

    /* The verdict each entry deserves. */
    bool emptyComponent = false;
    const std::string tail = UsableTailOf(entry);
    const std::string name = tail.empty() ? NameOf(entry, &emptyComponent) : tail;
    int expected;
    std::string expectedPath;
    if (emptyComponent) {
        expected = LOCAL_NAME_EMPTY;
        expectedPath = dir;
    } else if (name.empty() || HoldsForbidden(name) || NamesDevice(name) || NamesOwnFile(name)) {
        expected = LOCAL_NAME_UNSAFE;
    } else {
        expected = LOCAL_NAME_OK;
        expectedPath = dir + name;
    }
    if (expectedPath.size() >= outputBytes && expected != LOCAL_NAME_UNSAFE) {
        expected = LOCAL_NAME_TOO_LONG;
        expectedPath.clear();
    }
    PROMISE(verdict == expected, "the name is the entry's usable tail or else the last component of its path, refused only when unsafe or too long");
    PROMISE(path == expectedPath, "the path is the folder and that name");

    /* The plug-in's own files in the folder: whole or refused. */
    for (const char *own : {QUEUE_FILE_NAME, LISTING_FILE_NAME, DOWNLOAD_TEMP_NAME}) {
        memset(output.get(), 'G', outputBytes);
        int result = ComposeDirFilePath(dir.c_str(), own, output.get(), outputBytes);
        const std::string whole = dir + own;
        PROMISE(memchr(output.get(), '\0', outputBytes) != nullptr, "an own file's path fits its buffer");
        if (whole.size() < outputBytes)
            PROMISE(result == 0 && whole == output.get(), "an own file's path is the folder and its name");
        else
            PROMISE(result == -1 && output[0] == '\0', "an own file's path that does not fit is refused");
    }
    return 0;
}
