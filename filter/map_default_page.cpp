/* map_default_page.cpp - rewrites the physical path of a directory request to its default
 * page; settings are read from the registry on every call, nothing is kept between calls. */
#include "map_default_page.h"

#include <string.h>

#include "ascii_case.h"
#include "config_store.h"
#include "file_names.h"
#include "log_append.h"
#include "split_path.h"
#include "tokens.h"

/* Copies path and a NUL into the host's buffer. Returns false, leaving the buffer
 * unchanged, when they do not fit in its cbPathBuff bytes. */
static bool ReplacePath(HTTP_FILTER_URL_MAP *urlMap, std::string_view path)
{
    if (path.size() >= urlMap->cbPathBuff)
        return false;
    memcpy(urlMap->pszPhysicalPath, path.data(), path.size());
    urlMap->pszPhysicalPath[path.size()] = '\0';
    return true;
}

/* The list cut after the last whole entry within MAX_LIST_CHARS characters. */
static std::string_view ListWithinLimit(std::string_view list)
{
    if (list.size() <= MAX_LIST_CHARS)
        return list;
    size_t lastSeparator = list.rfind(LIST_SEPARATOR, MAX_LIST_CHARS);
    return lastSeparator == std::string_view::npos ? std::string_view() : list.substr(0, lastSeparator);
}

/* An existing candidate: logs the substitution and puts the candidate in place, or
 * refuses it (path and log untouched) when it does not fit the host's buffer. mapped
 * may lie in that buffer: it is read before the buffer is written. */
static void Substitute(HTTP_FILTER_URL_MAP *urlMap, std::string_view url,
                       std::string_view mapped, const std::string &candidate,
                       const std::string &logName)
{
    if (candidate.size() >= urlMap->cbPathBuff)
        return;
    if (!logName.empty()) {
        static const std::string_view separator(LOG_FIELD_SEPARATOR);
        std::string line;
        line.reserve(url.size() + mapped.size() + candidate.size() + 2 * separator.size()
                     + sizeof(LOG_LINE_END));
        line.append(url).append(separator).append(mapped).append(separator).append(candidate);
        AppendLine(logName, std::move(line));
    }
    ReplacePath(urlMap, candidate);
}

void MapDefaultPage(HTTP_FILTER_URL_MAP *urlMap)
{
    if (urlMap == NULL || urlMap->pszURL == NULL || urlMap->pszPhysicalPath == NULL
        || urlMap->cbPathBuff == 0)
        return;
    /* Both texts are read where the host keeps them; the mapped path within its buffer,
     * terminated or not. */
    std::string_view url(urlMap->pszURL);
    if (FileNameStart(url) != url.size())
        return; /* the URL names a file: the host's mapping stands */
    std::string_view mapped(urlMap->pszPhysicalPath,
                            strnlen(urlMap->pszPhysicalPath, urlMap->cbPathBuff));
    std::string_view prefix = mapped.substr(0, FileNameStart(mapped));

    std::string list = LowerAscii(ReadConfigString(FILTER_KEY, VALUE_DEFAULT_LOAD_FILES, ""));
    std::string logName = LowerAscii(ReadConfigString(FILTER_KEY, VALUE_LOG_FILE, ""));
    if (list.empty())
        return;

    /* Each entry is looked at once; the candidate is the prefix with the entry after it,
     * built in one text that keeps its room from entry to entry. */
    std::string_view entries = ListWithinLimit(list);
    std::string candidate;
    candidate.reserve(prefix.size() + entries.size());
    candidate.assign(prefix);
    bool found = false;
    size_t at = 0;
    std::string_view entry;
    while (!found && NextToken(entries, LIST_SEPARATOR, &at, &entry)) {
        /* An entry is a name in the requested folder: one that could leave it (a path
         * with "..", a drive, a root) would serve a file from outside the site. */
        if (entry.empty() || !StaysInFolder(entry))
            continue;
        candidate.resize(prefix.size());
        candidate.append(entry);

        /* An error while testing the candidate only skips it; one after it was found
         * to exist ends the search, without the not-found page. */
        try {
            found = NamesExistingFile(candidate);
        } catch (...) {
            continue;
        }
        if (!found)
            continue;
        try {
            Substitute(urlMap, url, mapped, candidate, logName);
        } catch (...) {
        }
    }
    if (found)
        return;

    std::string notFound = LowerAscii(ReadConfigString(FILTER_KEY, VALUE_NOT_FOUND_PAGE, ""));
    if (!notFound.empty() && NamesExistingFile(notFound))
        ReplacePath(urlMap, notFound);
}
