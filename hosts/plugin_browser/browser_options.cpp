/* browser_options.cpp - parses and checks the command line of plugin_browser */
#include "browser_options.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "command_line.h"

// The limit is in seconds.
#define MAX_TIME_LIMIT   86400      /* one day */
#define MIN_PIECE_BYTES  1
// 1 << 20 is 1048576, the upper bound the --piece message names.
#define MAX_PIECE_BYTES  (1u << 20)
#define DEFAULT_PIECE_BYTES 65536
// This is the highest box number --tick accepts.
#define MAX_TICKS        100000

const char BROWSER_USAGE[] =
    "usage: plugin_browser [options] URL\n"
    "  Opens URL like a browser of the plug-in's era: a document of a plug-in's MIME type\n"
    "  or extension (\".tvn\") goes to a full-page instance (list mode); an HTML page gets\n"
    "  its embeds created (page mode). Runs until nothing is left to do, then shuts down.\n"
    "  --browser navigator|today   the plug-in's era with Java (default), or a browser of\n"
    "                       today: no Java, the scripting interface\n"
    "  --plugins DIR        plug-ins folder (default: plugins beside the program)\n"
    "  --np-version N       version word of the browser table (default 0x0009; today 0x001D)\n"
    "  --no-java            offer no Java environment\n"
    "  --natives auto|registered|stubs   how the page reaches the natives\n"
    "  --tick all|N[,N...]  click checkboxes of the Batch Download Window (1 = first)\n"
    "  --add                hover and press \"ADD TO BATCH\"\n"
    "  --download           press \"BATCH DOWNLOAD\"\n"
    "  --save-page FILE     save the HTML written into a new window\n"
    "  --screenshot FILE    save the Batch Download Window (or the document window) as BMP\n"
    "  --cache DIR          folder that holds the CACHE folder (default: under %TEMP%)\n"
    "  --piece BYTES        most bytes per NPP_Write (default 65536)\n"
    "  --time-limit S       give up after S seconds (default 600)\n"
    "  --stay               keep the windows open until closed or the time limit\n";

/* Returns true with *value set when text is a whole number (decimal or 0x hex) not above max. */
static bool ParseNumber(const char *text, unsigned long max, unsigned long *value)
{
    // The first character must be a digit, which rejects the leading spaces and signs strtoul
    // would accept; "-1" would otherwise wrap to a huge unsigned value.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 reads "0x1D" as hex and "29" as decimal, and a leading 0 means octal, so "010" gives
    // 8.
    unsigned long v = std::strtoul(text, &end, 0);
    // errno catches a value too large for unsigned long, and *end rejects trailing text such as
    // "12abc".
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    *value = v;
    return true;
}

/* "all" or "1,3,4" into opts; false on anything else. */
static bool ParseTicks(const std::string &text, BrowserOptions *opts)
{
    // "all" only sets the flag and adds no numbers to ticks.
    if (text == "all") {
        opts->tickAll = true;
        return true;
    }
    size_t start = 0;
    // The loop runs while start <= size, so an empty text, a trailing comma ("1,2,") or a doubled
    // one ("1,,3") produces an empty part, which ParseNumber refuses.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        unsigned long n = 0;
        // Box 0 is refused because boxes are numbered from 1.
        if (!ParseNumber(part.c_str(), MAX_TICKS, &n) || n == 0)
            return false;
        opts->ticks.push_back((int)n);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return !opts->ticks.empty();
}

/* One word of a closed set into *value; false when the word is none of them. */
template <typename T>
static bool ParseChoice(const std::string &word, const std::map<std::string, T> &choices, T *value)
{
    auto found = choices.find(word);
    if (found == choices.end())
        return false;
    *value = found->second;
    return true;
}

bool ParseBrowserOptions(int argc, const char *const *argv, BrowserOptions *opts, std::string *error)
{
    *opts = BrowserOptions();
    // Every default is set here, so fields are defined even for options the command line leaves
    // out.
    opts->personality = BROWSER_NAVIGATOR;
    opts->npVersion = BROWSER_DEFAULT_NP_VERSION;
    opts->noJava = false;
    opts->natives = NATIVES_AUTO;
    opts->tickAll = false;
    opts->add = false;
    opts->download = false;
    opts->stay = false;
    opts->timeLimit = BROWSER_DEFAULT_TIME_LIMIT;
    opts->pieceBytes = DEFAULT_PIECE_BYTES;

    /* CLI11 reads the words; the values are checked here, with the messages of the usage. */
    CLI::App app("plugin_browser", "plugin_browser");
    bool help = false;
    std::string npVersion, browser, natives, timeLimit, piece;
    std::vector<std::string> ticks, rest;
    PrepareHostCommandLine(&app, &help);
    app.add_option("--plugins", opts->pluginsDir);
    app.add_option("--cache", opts->cacheDir);
    app.add_option("--save-page", opts->savePage);
    app.add_option("--screenshot", opts->screenshot);
    app.add_option("--np-version", npVersion);
    app.add_option("--browser", browser);
    app.add_option("--natives", natives);
    // --tick may be repeated; each of its values is kept and parsed below.
    AddRepeatedOption(&app, "--tick", &ticks);
    app.add_option("--time-limit", timeLimit);
    app.add_option("--piece", piece);
    app.add_flag("--no-java", opts->noJava);
    app.add_flag("--add", opts->add);
    app.add_flag("--download", opts->download);
    app.add_flag("--stay", opts->stay);
    // A command-line error and a request for help both return false here.
    if (!RunHostCommandLine(&app, argc, argv, &rest, error) || help)
        return false;

    /* The words no option took: the one URL, or an unknown option. */
    for (const std::string &word : rest) {
        if (LooksLikeOption(word)) {
            *error = word + ": unknown option";
            return false;
        }
        // A second word that is not an option is refused rather than replacing the first URL.
        if (!opts->url.empty()) {
            *error = word + ": only one URL may be given";
            return false;
        }
        opts->url = word;
    }

    unsigned long n = 0;
    if (app.count("--browser") > 0 &&
        !ParseChoice(browser, std::map<std::string, BrowserPersonality>{{"navigator", BROWSER_NAVIGATOR}, {"today", BROWSER_TODAY}},
                     &opts->personality)) {
        *error = "--browser needs navigator or today";
        return false;
    }
    // The personality's version is set before --np-version is read, so an explicit version wins:
    // "--browser today --np-version 9" gives 9.
    if (opts->personality == BROWSER_TODAY)
        opts->npVersion = BROWSER_TODAY_NP_VERSION;
    if (app.count("--np-version") > 0) {
        if (!ParseNumber(npVersion.c_str(), 0xFFFF, &n)) {
            *error = "--np-version needs a number from 0 to 0xFFFF";
            return false;
        }
        // The cast keeps the whole value because ParseNumber capped it at 0xFFFF.
        opts->npVersion = (uint16_t)n;
    }
    if (app.count("--natives") > 0 &&
        !ParseChoice(natives, std::map<std::string, NativesPath>{{"auto", NATIVES_AUTO}, {"registered", NATIVES_REGISTERED},
                                                                {"stubs", NATIVES_STUBS}},
                     &opts->natives)) {
        *error = "--natives needs auto, registered or stubs";
        return false;
    }
    // Repeated ticks accumulate in order: "--tick 1,3 --tick 2" gives 1, 3, 2. "all" may also be
    // mixed with numbers, which sets the flag and keeps the numbers.
    for (const std::string &tick : ticks) {
        if (!ParseTicks(tick, opts)) {
            *error = "--tick needs all or box numbers from 1, separated by commas";
            return false;
        }
    }
    if (app.count("--time-limit") > 0) {
        // Zero is refused, so the limit is always at least one second.
        if (!ParseNumber(timeLimit.c_str(), MAX_TIME_LIMIT, &n) || n == 0) {
            *error = "--time-limit needs a number of seconds from 1 to 86400";
            return false;
        }
        opts->timeLimit = (unsigned)n;
    }
    if (app.count("--piece") > 0) {
        if (!ParseNumber(piece.c_str(), MAX_PIECE_BYTES, &n) || n < MIN_PIECE_BYTES) {
            *error = "--piece needs a number of bytes from 1 to 1048576";
            return false;
        }
        opts->pieceBytes = (unsigned)n;
    }
    // The URL is checked last, so a bad option value is reported before a missing URL.
    if (opts->url.empty()) {
        *error = "a URL is required";
        return false;
    }
    return true;
}
