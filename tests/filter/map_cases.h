/* map_cases.h - the rows of the URL-map table tests and the site they run on, read by both
 * tables: the Windows one against real files and the registry (map_test.cpp) and the
 * native one against the in-memory stand-ins under the sanitizers
 * (native/map_decision_test.cpp). One list of rows, so the two cannot drift apart. */
#ifndef MAP_CASES_H
#define MAP_CASES_H

#include <string>
#include <vector>

/* The site below the test's site folder ("...\Site\", mixed case so the kept case of
 * prefixes shows): its folders and files. The near misses of device names at the end are
 * ordinary files. */
static const char *const kMapSiteFolders[] = {"Docs", "Docs\\sub", "Big", "Only"};
static const char *const kMapSiteFiles[] = {
    "index.htm", "nf.htm", "Docs\\index.htm", "Docs\\default.htm", "Docs\\page.htm",
    "Docs\\sub\\index.htm", "Big\\index.htm",
    "Docs\\com0.htm", "Docs\\lpt10.htm", "Docs\\console.htm", "Docs\\nul_.htm",
    "Docs\\conin.htm", "Docs\\clock$s.htm",
    "Docs\\..index.htm", "Docs\\index..htm",
};

/* n names of files that do not exist, ";"-separated. */
inline std::string MissingEntries(size_t n)
{
    std::string list;
    for (size_t i = 1; i <= n; i++)
        list += (i > 1 ? ";m" : "m") + std::to_string(i) + ".htm";
    return list;
}

/* One directory request: the settings, the URL and the path the host mapped (below the
 * site), and the path the request must end with: below the site, "=" for as mapped, or
 * "nf.htm" for the not-found page as the filter reads it (lowercased). notFound names a
 * file below the site ("NF.HTM" exists as nf.htm, "gone.htm" does not). */
struct MapCase {
    const char *what;
    std::string list, notFound, url, mapped, expected;
};

inline std::vector<MapCase> MapCases()
{
    return {
        {"site root", "default.htm;index.htm", "", "/", "", "index.htm"},
        {"first existing entry wins", "default.htm;index.htm", "", "/Docs/", "Docs\\", "Docs\\default.htm"},
        {"list order decides", "index.htm;default.htm", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"URL names a file", "index.htm", "", "/Docs", "Docs", "="},
        {"URL names a page", "index.htm", "", "/Docs/page.htm", "Docs\\page.htm", "="},
        {"mapped path without separator: the parent", "index.htm", "", "/Docs/", "Docs", "index.htm"},
        {"empty entries are skipped", "m.htm;;index.htm;", "", "/Big/", "Big\\", "Big\\index.htm"},
        {"a leading blank is part of the name", "m.htm; index.htm", "", "/Big/", "Big\\", "="},
        {"entry in a subfolder", "sub\\index.htm", "", "/Docs/", "Docs\\", "Docs\\sub\\index.htm"},
        {"a folder never matches", "sub;index.htm", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"a pattern names no file", "*.htm;index.htm", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"a pattern in the last component names no file", "sub\\index.h?m;default.htm", "", "/Docs/",
         "Docs\\", "Docs\\default.htm"},
        {"list in capitals", "INDEX.HTM", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"empty list: inactive, no not-found page", "", "NF.HTM", "/Only/", "Only\\", "="},
        {"nothing found, no not-found page", "index.htm", "", "/Only/", "Only\\", "="},
        {"nothing found, not-found page missing", "index.htm", "gone.htm", "/Only/", "Only\\", "="},
        {"nothing found: the not-found page", "index.htm", "NF.HTM", "/Only/", "Only\\", "nf.htm"},
        {"only separators", ";;;", "NF.HTM", "/Docs/", "Docs\\", "nf.htm"},
        {"blank entry misses: not-found page", "m.htm; index.htm", "NF.HTM", "/Big/", "Big\\", "nf.htm"},
        {"entry 300 of 300", MissingEntries(299) + ";index.htm", "", "/Big/", "Big\\", "Big\\index.htm"},
        {"entry 256 of 256", MissingEntries(255) + ";index.htm", "", "/Big/", "Big\\", "Big\\index.htm"},
        {"entry past character 255", std::string(300, 'x') + ";index.htm", "", "/Big/", "Big\\",
         "Big\\index.htm"},
        /* MAX_LIST_CHARS is 4096: whole entries ending within it are searched. */
        {"entry ends at the list limit", std::string(4087, ';') + "index.htm;m.htm", "NF.HTM",
         "/Big/", "Big\\", "Big\\index.htm"},
        {"entry ends one past the limit", std::string(4088, ';') + "index.htm;m.htm", "NF.HTM",
         "/Big/", "Big\\", "nf.htm"},
        {"entry far past the limit", std::string(9000, ';') + "index.htm", "NF.HTM", "/Big/",
         "Big\\", "nf.htm"},
        {"one entry longer than the limit", std::string(5000, 'x'), "NF.HTM", "/Big/", "Big\\",
         "nf.htm"},
    };
}

/* A list for the request "/Docs/" mapped to "Docs\": an entry naming one of the system's
 * devices (in any case, with any extension, trailing dots, blanks or colon, in a
 * subfolder too) names no file, so the request goes to the next entry that exists.
 * expected is below the site, or "nf.htm": the not-found page. */
struct DeviceCase {
    std::string list, expected;
};

inline std::vector<DeviceCase> DeviceCases()
{
    return {
        {"con;index.htm", "Docs\\index.htm"},
        {"aux.htm;index.htm", "Docs\\index.htm"},
        {"nul;index.htm", "Docs\\index.htm"},
        {"COM1.txt;index.htm", "Docs\\index.htm"},
        {"lpt1;index.htm", "Docs\\index.htm"},
        {"PRN.HTML;index.htm", "Docs\\index.htm"},
        {"com9.htm;lpt9;index.htm", "Docs\\index.htm"},
        {"com\xB9.htm;lpt\xB2;index.htm", "Docs\\index.htm"}, /* superscript digits */
        {"conin$;index.htm", "Docs\\index.htm"},
        {"CONOUT$;index.htm", "Docs\\index.htm"},
        {"Clock$;index.htm", "Docs\\index.htm"},
        {"conin$.htm;conout$ .txt;clock$:;index.htm", "Docs\\index.htm"},
        {"con.;index.htm", "Docs\\index.htm"},            /* trailing dots */
        {"nul ..;index.htm", "Docs\\index.htm"},
        {"aux .htm;index.htm", "Docs\\index.htm"},        /* blanks before the extension */
        {"con  ;index.htm", "Docs\\index.htm"},           /* trailing blanks */
        {"nul.tar.gz;index.htm", "Docs\\index.htm"},
        {"con:;index.htm", "Docs\\index.htm"},
        {"sub\\aux.htm;index.htm", "Docs\\index.htm"},    /* in a subfolder too */
        {"con;aux.htm;nul;com1.txt;lpt1", "nf.htm"},      /* only devices: not found */
        {"conin$;conout$;clock$", "nf.htm"},
        /* near misses are ordinary names */
        {"com0.htm;index.htm", "Docs\\com0.htm"},
        {"lpt10.htm;index.htm", "Docs\\lpt10.htm"},
        {"console.htm;index.htm", "Docs\\console.htm"},
        {"nul_.htm;index.htm", "Docs\\nul_.htm"},
        {"conin.htm;index.htm", "Docs\\conin.htm"},
        {"clock$s.htm;index.htm", "Docs\\clock$s.htm"},
    };
}

/* Lists for the request "/Docs/" mapped to "Docs\", with the not-found page
 * kMapPathNotFound: an entry is a file name in the requested folder, or in a folder below
 * it; one that could leave the folder (a component "..", or of dots and blanks only, a
 * leading "\" or "/", a drive or stream ":") is skipped, so the request goes to the next
 * entry that exists. The files these entries reach exist: the site's own root files,
 * kMapOutsideFile beside the site. expected is below the site, or "nf.htm": the not-found
 * page. */
static const char kMapOutsideFile[] = "Outside\\secret.txt";  /* beside the site folder */
static const char kMapPathNotFound[] = "Docs\\..\\NF.HTM"; /* the administrator's full path */

struct EscapeCase {
    std::string list, expected;
};

inline std::vector<EscapeCase> EscapeCases()
{
    return {
        {"..\\..\\outside\\secret.txt;index.htm", "Docs\\index.htm"},
        {"../../outside/secret.txt;index.htm", "Docs\\index.htm"},
        {"..\\index.htm;default.htm", "Docs\\default.htm"},       /* the parent's page */
        {"sub\\..\\..\\index.htm;default.htm", "Docs\\default.htm"},
        {"sub\\..\\..\\..\\outside\\secret.txt;index.htm", "Docs\\index.htm"},
        {"sub/../../nf.htm;index.htm", "Docs\\index.htm"},
        {"sub\\..\\index.htm;default.htm", "Docs\\default.htm"},  /* ".." is no name, even back in */
        {".\\index.htm;default.htm", "Docs\\default.htm"},
        {"..\\..\\outside\\secret.txt", "nf.htm"},                /* only escapes: not found */
        {"\\index.htm;default.htm", "Docs\\default.htm"},         /* a root path */
        {"/index.htm;default.htm", "Docs\\default.htm"},
        {"c:index.htm;default.htm", "Docs\\default.htm"},         /* a drive */
        {"c:\\index.htm;default.htm", "Docs\\default.htm"},
        {"index.htm::$data;default.htm", "Docs\\default.htm"},    /* a stream */
        {"index.htm:secret;default.htm", "Docs\\default.htm"},
        {".. \\index.htm;default.htm", "Docs\\default.htm"},      /* dots and blanks */
        {"...\\index.htm;default.htm", "Docs\\default.htm"},
        /* names that only look like one stay names */
        {"..index.htm;default.htm", "Docs\\..index.htm"},
        {"index..htm;default.htm", "Docs\\index..htm"},
        {"sub\\index.htm;default.htm", "Docs\\sub\\index.htm"},
    };
}

#endif /* MAP_CASES_H */
