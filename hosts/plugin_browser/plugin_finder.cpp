/* plugin_finder.cpp - reads the plug-ins folder: version resources of NP*.DLL files */
#include "plugin_finder.h"

#include <windows.h>

#include <algorithm>
#include <stdio.h>

#include "ascii_case.h"

// Splits text at any of the separator characters, trims spaces at both ends of each part, drops
// empty parts and lower-cases the rest, so " Application/X-Foo | app/y||" gives
// "application/x-foo" and "app/y"; a text ending in a separator still gets its last, empty, part
// checked before the loop breaks on npos.
static std::vector<std::string> Split(const std::string &text, const char *separators)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (!part.empty())
            parts.push_back(LowerAscii(part));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

/* One string of the block of the resource's first translation; empty when absent. */
static std::string QueryString(const std::vector<char> &block, const char *langCp, const char *key)
{
    char query[128];
    snprintf(query, sizeof query, "\\StringFileInfo\\%s\\%s", langCp, key);
    char *value = nullptr;
    UINT len = 0;
    // The reply is empty on a failed query or a zero length.
    if (!VerQueryValueA(block.data(), query, (void **)&value, &len) || value == nullptr || len == 0)
        return "";
    // strnlen keeps the copy within len and stops at the terminating zero the value may carry.
    return std::string(value, strnlen(value, len));
}

/* Returns true with *info filled from the DLL's version resource. */
static bool ReadVersionResource(const std::string &path, PluginInfo *info)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return false;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()))
        return false;
    // The fallback language and code page, used when the resource has no Translation entry.
    char langCp[16] = "040904e4";
    struct Translation { WORD language, codePage; } *tr = nullptr;
    UINT len = 0;
    // Only the first translation is read; language 0x0409 with code page 0x04e4 formats as
    // "040904e4", the fallback itself.
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (void **)&tr, &len) && tr != nullptr &&
        len >= sizeof *tr)
        snprintf(langCp, sizeof langCp, "%04x%04x", tr->language, tr->codePage);
    info->path = path;
    // MIME types are separated by '|' only, extensions by '|' or ','; both come back lower-cased
    // for MatchPlugin's exact comparison.
    info->mimeTypes = Split(QueryString(block, langCp, "MIMEType"), "|");
    info->extents = Split(QueryString(block, langCp, "FileExtents"), "|,");
    info->openName = QueryString(block, langCp, "FileOpenName");
    info->description = QueryString(block, langCp, "FileDescription");
    return true;
}

std::vector<PluginInfo> FindPlugins(const std::string &dir)
{
    std::vector<PluginInfo> found;
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    WIN32_FIND_DATAA fd = {};
    HANDLE h = FindFirstFileA((folder + "NP*.DLL").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        PluginInfo info;
        // A file without a version resource is reported and skipped; one whose resource lists no
        // MIME type is dropped silently below.
        if (!ReadVersionResource(folder + fd.cFileName, &info)) {
            fprintf(stderr, "[browser] %s%s: no version resource, not a plug-in\n", folder.c_str(), fd.cFileName);
            continue;
        }
        if (!info.mimeTypes.empty())
            found.push_back(info);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Sorted by lower-cased path so the result does not depend on the folder's enumeration order;
    // MatchPlugin takes the first hit, so this order decides between plug-ins claiming the same
    // type or extension.
    std::sort(found.begin(), found.end(),
              [](const PluginInfo &a, const PluginInfo &b) { return LowerAscii(a.path) < LowerAscii(b.path); });
    return found;
}

// Looks for the MIME type in every plug-in before looking at extensions, so a type match anywhere
// beats an extension match earlier in the list; an empty type or extension matches nothing. The
// pointer points into plugins and stays valid while that vector is unchanged.
const PluginInfo *MatchPlugin(const std::vector<PluginInfo> &plugins, const std::string &mimeType,
                              const std::string &ext)
{
    std::string type = LowerAscii(mimeType);
    for (const PluginInfo &p : plugins)
        if (!type.empty() && std::find(p.mimeTypes.begin(), p.mimeTypes.end(), type) != p.mimeTypes.end())
            return &p;
    std::string e = LowerAscii(ext);
    for (const PluginInfo &p : plugins)
        if (!e.empty() && std::find(p.extents.begin(), p.extents.end(), e) != p.extents.end())
            return &p;
    return nullptr;
}
