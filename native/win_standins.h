/* win_standins.h - the native build's Win32 calls: an in-memory file system that a test or
 * fuzz target fills and inspects, and a registry with no keys (the settings reach the code
 * through the registry call table instead). Not thread safe: one test thread at a time. */
#ifndef WIN_STANDINS_H
#define WIN_STANDINS_H

#include <map>
#include <vector>
#include <set>
#include <string>

#include "win_types.h"

struct StandinFiles {
    std::map<std::string, std::string> files; /* name as written -> contents */
    std::set<std::string> directories;        /* names as written */
    /* When set, decides the attributes of every name instead of the two tables above
     * (INVALID_FILE_ATTRIBUTES for none); files it reports are opened as empty. */
    DWORD (*attributesOf)(const std::string &name) = nullptr;
    /* Every name whose attributes were asked for, in order. */
    std::vector<std::string> lookups;
};

/* The one file system of the process; ResetStandinFiles empties it and closes all handles. */
StandinFiles &Files();
void ResetStandinFiles();

#endif /* WIN_STANDINS_H */
