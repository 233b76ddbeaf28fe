/* server_options.cpp - parses and checks the command line of isapi_server */
#include "server_options.h"

#include <cerrno>
#include <cstdlib>

#include "command_line.h"

const char SERVER_USAGE[] =
    "usage: isapi_server --root DIR [--port N] [--filter PATH]... [--threads N]\n"
    "                    [--max-seconds N] [--stop-on-eof] [--verbose]\n"
    "                    [--drop-after BYTES:URLPATH]...\n"
    "  Serves DIR on http://127.0.0.1:N/ (N = 0 or no --port: a free port, printed).\n"
    "  Filters come from \"Filter DLLs\" under HKLM\\SYSTEM\\CurrentControlSet\\Services\\\n"
    "  W3SVC\\Parameters, or only from the --filter options when any is given.\n"
    "  Stops cleanly on Ctrl-C, after --max-seconds, or with --stop-on-eof when\n"
    "  standard input reaches its end (close the pipe or fifo feeding it).\n"
    "  --drop-after closes the connection after BYTES bytes of the body of URLPATH.\n";

/* Returns true with *value set when text is a whole decimal number not above max. */
static bool ParseNumber(const char *text, unsigned long long max, unsigned long long *value)
{
    // The first-character check refuses what strtoull would take: an empty string, leading spaces
    // or a sign ("-1" would wrap to a huge value).
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // errno catches overflow and *end catches trailing text, so "12ms" or "99999999999999999999"
    // is refused.
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    *value = v;
    return true;
}

/* "BYTES:URLPATH" into a DropRule; false when either half is malformed. */
static bool ParseDropRule(const std::string &text, DropRule *rule)
{
    // Splits at the first colon, so the URL path may hold colons: "4096:/a:b" gives 4096 bytes for
    // "/a:b".
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string bytes = text.substr(0, colon);
    std::string url = text.substr(colon + 1);
    if (url.empty() || url[0] != '/')
        return false;
    // Any count is allowed, from 0 up to the largest unsigned long long.
    if (!ParseNumber(bytes.c_str(), ~0ULL, &rule->bytes))
        return false;
    rule->url = url;
    return true;
}

// A help request returns false with *error left empty (RunHostCommandLine clears it), which tells
// it apart from a mistake. Any leftover word is refused, and the first one is named.
bool ParseServerOptions(int argc, const char *const *argv, ServerOptions *opts, std::string *error)
{
    *opts = ServerOptions();
    opts->port = 0;
    opts->threads = SERVER_DEFAULT_THREADS;
    opts->maxSeconds = 0;
    opts->stopOnEof = false;
    opts->verbose = false;

    /* CLI11 reads the words; the values are checked here, with the messages of the usage. */
    CLI::App app("isapi_server", "isapi_server");
    bool help = false;
    std::string port, threads, maxSeconds;
    std::vector<std::string> drops, rest;
    PrepareHostCommandLine(&app, &help);
    app.add_option("--root", opts->root);
    app.add_option("--port", port);
    AddRepeatedOption(&app, "--filter", &opts->filters);
    app.add_option("--threads", threads);
    app.add_option("--max-seconds", maxSeconds);
    app.add_flag("--stop-on-eof", opts->stopOnEof);
    app.add_flag("--verbose", opts->verbose);
    AddRepeatedOption(&app, "--drop-after", &drops);
    if (!RunHostCommandLine(&app, argc, argv, &rest, error))
        return false;
    if (help)
        return false;
    if (!rest.empty()) {
        *error = rest[0] + ": unknown option";
        return false;
    }

    unsigned long long n = 0;
    // An explicit empty --root is reported here; a missing --root is reported only after every
    // other option has passed its check.
    if (app.count("--root") > 0 && opts->root.empty()) {
        *error = "--root needs a folder";
        return false;
    }
    // 0 is accepted and asks for a free port.
    if (app.count("--port") > 0) {
        if (!ParseNumber(port.c_str(), 65535, &n)) {
            *error = "--port needs a number from 0 to 65535";
            return false;
        }
        opts->port = (unsigned)n;
    }
    for (const std::string &filter : opts->filters) {
        if (filter.empty()) {
            *error = "--filter needs a DLL path";
            return false;
        }
    }
    if (app.count("--threads") > 0) {
        // 0 is refused, since the pool would have no thread to run connections.
        if (!ParseNumber(threads.c_str(), SERVER_MAX_THREADS, &n) || n == 0) {
            *error = "--threads needs a number from 1 to " + std::to_string(SERVER_MAX_THREADS);
            return false;
        }
        opts->threads = (unsigned)n;
    }
    if (app.count("--max-seconds") > 0) {
        // 0 keeps the default of no time limit.
        if (!ParseNumber(maxSeconds.c_str(), 1000000, &n)) {
            *error = "--max-seconds needs a number from 0 to 1000000";
            return false;
        }
        opts->maxSeconds = (unsigned)n;
    }
    // Rules are kept in command-line order; the first malformed one stops the parse.
    for (const std::string &text : drops) {
        DropRule rule;
        if (!ParseDropRule(text, &rule)) {
            *error = "--drop-after needs BYTES:URLPATH, URLPATH starting with /";
            return false;
        }
        opts->drops.push_back(rule);
    }
    if (opts->root.empty()) {
        *error = "--root DIR is required";
        return false;
    }
    return true;
}
