/* filter_call_cost.cpp - the filter's cost per directory request in this process, against
 * its floor: the system calls the filter must make for that request, made raw in the same
 * run (per settings read: open the key, query the value's size, query its data, close the
 * key; one attribute lookup per list entry up to the one that exists; for the log: its
 * existence test, open, seek to the end, write, close). Prints both, their ratio and the
 * goal; never fails on a figure.
 *   bench_filter_call_cost DLL SITE_DIR LOG_FILE [SAMPLES]
 * SITE_DIR (a Windows path ending in "\") holds first\default.htm and last\index.html. The
 * program stores the filter's three settings itself, as the settings dialog would. */
#include "isapi_filter.h"

#include "ascii_case.h"
#include "config_store.h"
#include "vcl_exception.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define PATH_BYTES     MAX_PATH  /* the path buffer a server hands the filter */
#define DEFAULT_SAMPLES 3000     /* single calls timed of the filter and of its floor each */
#define PART_CALLS      1000     /* calls timed together for each part of the floor */
#define VALUE_BYTES    1024      /* largest setting the floor reads */
#define LIST           "default.htm;default.html;index.htm;index.html"
#define GOAL_RATIO     "<= 1.1"

static double Now()
{
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

/* Stores text as the settings dialog does (the shared settings store). True on success. */
static bool SetSetting(const char *name, const std::string &text)
{
    try {
        WriteConfigString(FILTER_KEY, name, text);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

/* One directory request: what the server hands the filter, and the system calls that
 * request requires. */
struct Request {
    std::string url, mapped;
    std::vector<std::string> candidates; /* every entry tested, the found one last */
    std::string log;                     /* empty: no log */
    std::string record;                  /* the log line with its CR LF */
};

static PFN_HTTP_FILTER_PROC g_proc = nullptr;
static const Request *g_request = nullptr;
static char g_path[PATH_BYTES];

/* One HttpFilterProc call on a fresh copy of the mapped path; the result stays in g_path. */
static void CallFilter()
{
    lstrcpynA(g_path, g_request->mapped.c_str(), sizeof g_path);
    HTTP_FILTER_CONTEXT context = {};
    context.cbSize = sizeof context;
    HTTP_FILTER_URL_MAP map = {g_request->url.c_str(), g_path, sizeof g_path};
    g_proc(&context, SF_NOTIFY_URL_MAP, &map);
}

/* One settings read as the filter must make it: open, size, data (when there are any), close. */
static void RawSettingsRead(const char *name)
{
    static char value[VALUE_BYTES];
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FILTER_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 1
        && size <= sizeof value)
        RegQueryValueExA(key, name, nullptr, &type, (BYTE *)value, &size);
    RegCloseKey(key);
}

static void RawLogAppend(const Request &r)
{
    GetFileAttributesA(r.log.c_str());
    HANDLE file = CreateFileA(r.log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER zero = {};
    SetFilePointerEx(file, zero, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, r.record.data(), (DWORD)r.record.size(), &written, nullptr);
    CloseHandle(file);
}

/* The floor of one request, with the same copy of the mapped path the filter call makes. */
static void CallFloor()
{
    const Request &r = *g_request;
    lstrcpynA(g_path, r.mapped.c_str(), sizeof g_path);
    RawSettingsRead(VALUE_DEFAULT_LOAD_FILES);
    RawSettingsRead(VALUE_LOG_FILE);
    for (const std::string &candidate : r.candidates)
        GetFileAttributesA(candidate.c_str());
    if (!r.log.empty())
        RawLogAppend(r);
}

/* Microseconds per call of work, over calls calls. */
static double Time(void (*work)(), int calls)
{
    double start = Now();
    for (int i = 0; i < calls; i++)
        work();
    return (Now() - start) * 1e6 / calls;
}

/* Microseconds of one call of work. */
static double TimeOne(void (*work)())
{
    double start = Now();
    work();
    return (Now() - start) * 1e6;
}

/* The value below which the share q of the samples lie. */
static double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(q * (double)(v.size() - 1))];
}

/* The filter and its floor called in turn, each call timed alone, the one called first
 * changing every time: both meet the same load of the machine (other programs, the
 * wineserver), and the median of many single calls leaves out the calls an outside event
 * slowed down. Prints the medians, their ratio and the goal. */
static void Compare(const char *label, const Request &request, int samples)
{
    g_request = &request;
    CallFilter();
    const std::string &expected = request.candidates.back();
    if (expected != g_path)
        std::printf("  note: %s: the filter gave %s, not %s\n", label, g_path, expected.c_str());
    CallFloor();
    std::vector<double> filter, floor;
    filter.reserve(samples);
    floor.reserve(samples);
    for (int i = 0; i < samples; i++) {
        if (i % 2 == 0) {
            filter.push_back(TimeOne(CallFilter));
            floor.push_back(TimeOne(CallFloor));
        } else {
            floor.push_back(TimeOne(CallFloor));
            filter.push_back(TimeOne(CallFilter));
        }
    }
    double f = Quantile(filter, 0.5), b = Quantile(floor, 0.5);
    double fq = Quantile(filter, 0.25), bq = Quantile(floor, 0.25);
    std::printf("  %-34s %8.1f %8.1f %6.3f   goal %s   (lower quartiles %.1f / %.1f = %.3f)\n", label, f,
                b, b > 0 ? f / b : 0.0, GOAL_RATIO, fq, bq, bq > 0 ? fq / bq : 0.0);
}

static void SettingsReadPair() { RawSettingsRead(VALUE_DEFAULT_LOAD_FILES); RawSettingsRead(VALUE_LOG_FILE); }
static void LookupFound() { GetFileAttributesA(g_request->candidates.back().c_str()); }
static void LookupMissing() { GetFileAttributesA(g_request->candidates.front().c_str()); }
static void LogAppendOnly() { RawLogAppend(*g_request); }

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_filter_call_cost DLL SITE_DIR LOG_FILE [SAMPLES]\n");
        return 2;
    }
    int samples = argc > 4 ? std::atoi(argv[4]) : DEFAULT_SAMPLES;
    if (samples <= 0)
        samples = DEFAULT_SAMPLES;
    HMODULE dll = LoadLibraryA(argv[1]);
    if (dll == nullptr) {
        std::fprintf(stderr, "LoadLibraryA(%s) failed: error %lu\n", argv[1], GetLastError());
        return 2;
    }
    g_proc = (PFN_HTTP_FILTER_PROC)(void *)GetProcAddress(dll, "HttpFilterProc");
    if (g_proc == nullptr) {
        std::fprintf(stderr, "%s exports no HttpFilterProc\n", argv[1]);
        return 2;
    }
    const std::string site = argv[2];
    const std::string logFile = argv[3];
    if (!SetSetting(VALUE_DEFAULT_LOAD_FILES, LIST) || !SetSetting(VALUE_LOG_FILE, "")
        || !SetSetting(VALUE_NOT_FOUND_PAGE, "")) {
        std::fprintf(stderr, "cannot store the filter's settings under HKLM\\%s\n", FILTER_KEY);
        return 2;
    }

    Request first = {"/first/", site + "first\\", {site + "first\\default.htm"}, "", ""};
    Request last = {"/last/", site + "last\\",
                    {site + "last\\default.htm", site + "last\\default.html",
                     site + "last\\index.htm", site + "last\\index.html"}, "", ""};
    Request logged = last;
    /* The filter lowercases the log's name; the floor writes the same file. */
    logged.log = LowerAscii(logFile);
    logged.record = logged.url + ", " + logged.mapped + ", " + logged.candidates.back() + "\r\n";
    Request file = {"/last/index.html", site + "last\\index.html", {site + "last\\index.html"}, "", ""};

    std::printf("in process, %d single calls each, median microseconds per call\n", samples);
    std::printf("  %-34s %8s %8s %6s\n", "directory request", "filter", "floor", "ratio");
    Compare("/first/ -> 1st entry", first, samples);
    Compare("/last/ -> 4th entry", last, samples);
    if (!SetSetting(VALUE_LOG_FILE, logFile))
        std::printf("  note: cannot set LogFile\n");
    Compare("/last/ -> 4th entry, with the log", logged, samples);
    SetSetting(VALUE_LOG_FILE, "");

    g_request = &file;
    std::printf("  %-34s %8.1f   (no system call)\n", "file URL /last/index.html", Time(CallFilter, PART_CALLS));
    g_request = &last;
    std::printf("parts of the floor, mean microseconds over %d calls:\n", PART_CALLS);
    std::printf("  two settings reads (open, size, data, close each) %8.1f\n", Time(SettingsReadPair, PART_CALLS));
    std::printf("  one attribute lookup, file found                  %8.1f\n", Time(LookupFound, PART_CALLS));
    std::printf("  one attribute lookup, file missing                %8.1f\n", Time(LookupMissing, PART_CALLS));
    g_request = &logged;
    std::printf("  one log append (lookup, open, seek, write, close) %8.1f\n", Time(LogAppendOnly, PART_CALLS));
    FreeLibrary(dll);
    return 0;
}
