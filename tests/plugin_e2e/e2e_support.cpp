/* e2e_support.cpp - the site server and the browser host, files and trees for the
 * plug-in's end-to-end tests */
#include "e2e_support.h"

#include <gtest/gtest.h>

// Chunk size for the fread loop in ReadBytes; the loop appends whatever each call returns until it
// returns 0, so any chunk size gives the same result.
#define PIPE_PIECE_BYTES        4096

// The server always gets "--root root" first and the caller's extras after it, e.g. extra {"--x"}
// gives {"--root", root, "--x"}; the result and *error come from StartServer.
bool StartSiteServer(const std::string &root, const std::vector<std::string> &extra, ServerProcess *server,
                     std::string *error)
{
    std::vector<std::string> args = {"--root", root};
    args.insert(args.end(), extra.begin(), extra.end());
    return StartServer(WinePath(ISAPI_SERVER_EXE), args, server, error);
}

ChildRun RunBrowser(const std::vector<std::string> &args)
{
    // The plug-ins folder option goes before the caller's arguments, and RunChild ends the run
    // after E2E_BROWSER_TIMEOUT_MS.
    std::vector<std::string> all = {"--plugins", WinePath(NPTORV32_DIR)};
    all.insert(all.end(), args.begin(), args.end());
    return RunChild(WinePath(PLUGIN_BROWSER_EXE), all, E2E_BROWSER_TIMEOUT_MS);
}

// Splits on '\n' and drops one trailing '\r', so CRLF text matches too, e.g. "[console] a\r\nb\n"
// with prefix "[console] " gives {"a"}; an empty prefix keeps every line, and a final '\n' adds no
// empty line because pos then equals the size.
std::vector<std::string> LinesWithPrefix(const std::string &text, const char *prefix)
{
    std::vector<std::string> lines;
    size_t n = strlen(prefix);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line shorter than prefix compares unequal here, so it is never kept.
        if (line.compare(0, n, prefix) == 0)
            lines.push_back(line.substr(n));
        // Without this break, npos + 1 wraps to 0 and the scan would restart from the beginning.
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return lines;
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    // "wb" truncates and writes bytes without CRLF translation; failures mark the test failed but
    // let it go on.
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot create " << path;
        return;
    }
    if (fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        ADD_FAILURE() << "cannot write " << path;
    fclose(f);
}

bool ReadBytes(const std::string &path, std::string *bytes)
{
    // Returns false only when the open fails, leaving *bytes untouched; binary mode keeps '\r'
    // bytes as stored.
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes->clear();
    char piece[PIPE_PIECE_BYTES];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, f)) > 0)
        bytes->append(piece, got);
    fclose(f);
    return true;
}

bool PathExists(const std::string &path)
{
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string &path)
{
    // An existing folder counts as success, so repeated calls are harmless.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ADD_FAILURE() << "cannot create folder " << path;
}

// Depth-first: a missing path does nothing, a file is deleted directly, and a folder is emptied
// before it is removed.
void RemoveTree(const std::string &path)
{
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    WIN32_FIND_DATAA fd = {};
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Skipping "." and ".." keeps the recursion inside path.
            if (name != "." && name != "..")
                RemoveTree(path + "\\" + name);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // RemoveDirectoryA removes only empty folders, so this must come after the children.
    RemoveDirectoryA(path.c_str());
}

// Keys are paths relative to root; a folder gets a key ending in "\" with an empty value, so empty
// folders show up. Skip entries match the whole relative path case-insensitively, so
// {"brenmar.txt"} drops "brenmar.txt" but not "sub\brenmar.txt", and a skipped folder's contents
// are never visited.
static void Walk(const std::string &root, const std::string &rel, const std::vector<std::string> &skip,
                 std::map<std::string, std::string> *tree)
{
    WIN32_FIND_DATAA fd = {};
    std::string folder = rel.empty() ? root : root + "\\" + rel;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string sub = rel.empty() ? name : rel + "\\" + name;
        bool skipped = false;
        for (const std::string &s : skip)
            skipped = skipped || _stricmp(s.c_str(), sub.c_str()) == 0;
        if (skipped)
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*tree)[sub + "\\"] = "";
            Walk(root, sub, skip, tree);
        } else {
            std::string bytes;
            ReadBytes(root + "\\" + sub, &bytes);
            (*tree)[sub] = bytes;
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::map<std::string, std::string> TreeOf(const std::string &root, const std::vector<std::string> &skip)
{
    std::map<std::string, std::string> tree;
    std::string r = root;
    // Trailing backslashes are stripped so "X\" and "X" yield the same keys without a doubled
    // separator.
    while (!r.empty() && r.back() == '\\')
        r.pop_back();
    Walk(r, "", skip, &tree);
    return tree;
}

// Deterministic: the same n and seed always give the same bytes; the state is stepped once per
// byte.
std::string PatternBytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Each byte mixes the low 8 bits of its position with the state's bits from 16 upward.
        s[i] = (char)((i & 0xFF) ^ (x >> 16));
    }
    return s;
}

// Creates or opens the key with set-value access only and writes the list as REG_SZ including its
// terminator (strlen + 1); LogFile and NotFoundPage are set to empty strings. The && chain stops
// at the first failed write, and the key is closed either way.
bool SetDefaultPages(const char *list)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Felmo\\Velmorin\\Parameters", 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, "DefaultLoadFiles", 0, REG_SZ, (const BYTE *)list, (DWORD)strlen(list) + 1) ==
                  ERROR_SUCCESS &&
              RegSetValueExA(key, "LogFile", 0, REG_SZ, (const BYTE *)"", 1) == ERROR_SUCCESS &&
              RegSetValueExA(key, "NotFoundPage", 0, REG_SZ, (const BYTE *)"", 1) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}
