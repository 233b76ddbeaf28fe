/* filter_map_fuzz.cpp - the filter's URL-map decision (MapDefaultPage) with fake settings
 * (through the registry call table) and a fake file system (the native stand-ins).
 * Input: one control byte, then NUL-separated URL, mapped path, "DefaultLoadFiles",
 * "NotFoundPage", "LogFile". The control byte chooses a setting stored with the wrong type
 * (bits 0-1), a missing key (bit 2) and cbPathBuff around the mapped path's size (bits 3-7).
 * A name exists as a file or a folder by a hash of its text; a name whose last component
 * holds a pattern or names a device names no file, whatever the hash says.
 * Promises: nothing is written past cbPathBuff; the buffer ends either exactly as mapped or
 * holding, with its NUL, the first existing candidate (directory prefix and a non-empty
 * entry that ends within MAX_LIST_CHARS and stays in the requested folder) or else the
 * existing not-found page, and only when that fits; no path served from the list leaves
 * the requested folder; only such candidates, the log and the not-found page are looked
 * up; a substitution from the list is logged as "URL, mapped, candidate" and nothing else
 * is. */
#include "fuzz_support.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "ascii_case.h"
#include "config_store.h"
#include "fake_settings.h"
#include "map_default_page.h"
#include "split_path.h"
#include "vcl_exception.h"
#include "win_standins.h"

static uint32_t Hash(const std::string &text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

/* A third of all names are files, a third folders. */
static DWORD AttributesByHash(const std::string &name)
{
    switch (Hash(name) % 3) {
    case 0: return FILE_ATTRIBUTE_NORMAL;
    case 1: return FILE_ATTRIBUTE_DIRECTORY;
    default: return INVALID_FILE_ATTRIBUTES;
    }
}

/* Whether the last component of name (after its last "\\" or "/") can name a file: no
 * pattern character in it, and no known device (NamesDevice of fuzz_support.h) after an
 * optional drive "x:". Earlier components may hold anything, the long-path prefix
 * included. */
static bool LastComponentCanNameFile(const std::string &name)
{
    size_t slash = name.find_last_of("\\/");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.find_first_of("*?") != std::string::npos)
        return false;
    if (last.size() >= 2 && last[1] == ':')
        last.erase(0, 2);
    return !NamesDevice(last);
}

/* Whether a list entry, put after the requested folder's prefix, stays in that folder:
 * not from the root ("\\" or "/" first), no drive or stream (":"), and no component made
 * only of dots and blanks (the parent "..", the folder ".", or what the system trims to
 * one of them). */
static bool EntryStaysInFolder(const std::string &entry)
{
    if (entry.empty() || entry[0] == '\\' || entry[0] == '/' || entry.find(':') != std::string::npos)
        return false;
    std::string component;
    for (size_t i = 0; i <= entry.size(); i++) {
        if (i == entry.size() || entry[i] == '\\' || entry[i] == '/') {
            if (!component.empty() && component.find_first_not_of(". ") == std::string::npos)
                return false;
            component.clear();
        } else {
            component += entry[i];
        }
    }
    return true;
}

static bool IsFile(const std::string &name)
{
    return LastComponentCanNameFile(name) && AttributesByHash(name) == FILE_ATTRIBUTE_NORMAL;
}

/* The text a registry value gives: up to its first NUL. */
static std::string AsRead(const std::string &text)
{
    return text.substr(0, text.find('\0'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    std::vector<std::string> f = Fields(data + 1, size - 1, 5);
    const std::string &url = f[0], &mapped = f[1];
    const std::string list = AsRead(f[2]), notFound = AsRead(f[3]), logFile = AsRead(f[4]);
    const int wrongType = control & 3; /* 1 list, 2 log, 3 not-found page */
    const bool keyPresent = (control & 4) == 0;
    const long roomDelta = (long)(control >> 3) - 16;
    const DWORD cbPathBuff = (DWORD)std::max(1L, (long)mapped.size() + 1 + roomDelta);

    std::map<std::string, FakeValue> values = {
        {VALUE_DEFAULT_LOAD_FILES, TextValue(list)},
        {VALUE_NOT_FOUND_PAGE, TextValue(notFound)},
        {VALUE_LOG_FILE, TextValue(logFile)},
    };
    static const char *const typed[] = {nullptr, VALUE_DEFAULT_LOAD_FILES, VALUE_LOG_FILE,
                                        VALUE_NOT_FOUND_PAGE};
    if (wrongType != 0)
        values[typed[wrongType]] = {REG_DWORD, std::string("\x07\0\0\0", 4)};
    UseFakeSettings(values, keyPresent);
    ResetStandinFiles();
    Files().attributesOf = AttributesByHash;

    /* The host's buffer, exactly cbPathBuff bytes: the mapped path and its NUL as far as
     * they fit, the rest marked. */
    std::unique_ptr<char[]> buffer(new char[cbPathBuff]);
    memset(buffer.get(), 'G', cbPathBuff);
    memcpy(buffer.get(), mapped.c_str(), std::min<size_t>(mapped.size() + 1, cbPathBuff));
    const std::string before(buffer.get(), cbPathBuff);
    const std::string mappedRead = mapped.substr(0, std::min<size_t>(mapped.size(), cbPathBuff));

    /* What the call must do. */
    std::string replacement;        /* empty: the buffer stays as it is */
    std::string logLine;            /* the one line the log must hold, or empty */
    std::vector<std::string> mayLookUp;
    bool raises = false;
    const std::string lowList = LowerAscii(list), lowLog = LowerAscii(logFile),
                      lowNotFound = LowerAscii(notFound);
    if (!SplitPath(url).fileName.empty()) {
        /* a file URL: left alone */
    } else if (keyPresent && (wrongType == 1 || wrongType == 2)) {
        raises = true;
    } else if (keyPresent && !lowList.empty()) {
        const std::string prefix = SplitPath(mappedRead).dirPrefix;
        bool found = false;
        size_t start = 0;
        while (!found && start <= lowList.size()) {
            size_t end = lowList.find(';', start);
            if (end == std::string::npos)
                end = lowList.size();
            if (end > MAX_LIST_CHARS && lowList.size() > MAX_LIST_CHARS)
                break; /* this entry and all after it end past the limit */
            std::string entry = lowList.substr(start, end - start);
            if (EntryStaysInFolder(entry)) {
                std::string candidate = prefix + entry;
                mayLookUp.push_back(candidate);
                if (IsFile(candidate)) {
                    found = true;
                    if (candidate.size() < cbPathBuff) {
                        replacement = candidate;
                        if (!lowLog.empty()) {
                            mayLookUp.push_back(lowLog);
                            if (LastComponentCanNameFile(lowLog) &&
                                AttributesByHash(lowLog) != FILE_ATTRIBUTE_DIRECTORY)
                                logLine = url + ", " + mappedRead + ", " + candidate + "\r\n";
                        }
                    }
                }
            }
            start = end + 1;
        }
        if (!found && wrongType == 3) {
            raises = true;
        } else if (!found && !lowNotFound.empty()) {
            mayLookUp.push_back(lowNotFound);
            if (IsFile(lowNotFound) && lowNotFound.size() < cbPathBuff)
                replacement = lowNotFound;
        }
    }

    HTTP_FILTER_URL_MAP urlMap = {url.c_str(), buffer.get(), cbPathBuff};
    bool raised = false;
    try {
        MapDefaultPage(&urlMap);
    } catch (const Exception &) {
        raised = true;
    }
    const std::string after(buffer.get(), cbPathBuff);

    PROMISE(raised == raises, "a setting of the wrong type that is read raises");
    const std::string served(after.c_str()); /* up to the first NUL */
    if (after != before && served != lowNotFound) {
        const std::string prefix = SplitPath(mappedRead).dirPrefix;
        PROMISE(served.compare(0, prefix.size(), prefix) == 0
                    && EntryStaysInFolder(served.substr(prefix.size())),
                "no path served from the list leaves the requested folder");
    }
    if (replacement.empty()) {
        PROMISE(after == before, "the path is left as mapped");
    } else {
        PROMISE(replacement.size() < cbPathBuff, "the replacement fits with its NUL");
        std::string expected = before;
        expected.replace(0, replacement.size() + 1, replacement + std::string(1, '\0'));
        PROMISE(after == expected, "the path is the first existing candidate or the not-found page");
    }
    for (const std::string &name : Files().lookups)
        PROMISE(std::find(mayLookUp.begin(), mayLookUp.end(), name) != mayLookUp.end(),
                "only non-empty entries within the limit, the log and the not-found page are looked up");
    for (const auto &file : Files().files)
        PROMISE(file.first == lowLog && file.second == logLine,
                "only a substitution from the list is logged, as URL, mapped path, candidate");
    PROMISE(logLine.empty() || Files().files.count(lowLog) == 1, "the substitution is logged");
    return 0;
}
