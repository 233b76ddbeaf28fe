/* core_bench.cpp - the native side of the core's WebAssembly benchmark (run_core_bench.sh):
 * reads a list of ENTRY_LINES entries through the core's entry reader (ScanList over a
 * memory cursor) and makes the Batch Download Window of a listing of LISTING_LINKS links
 * (WriteBatchPage into a string), the same inputs as core_bench.js makes, through the same
 * C API calls the module exports. Prints one line per task: its name, the best of ROUNDS
 * timed rounds in milliseconds, and a check figure both sides must agree on. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "core_api.h"

#define ENTRY_LINES    100000
#define LISTING_LINKS  100000
#define ROUNDS         7

static double NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

/* The list: one entry a line, CR LF, as a server writes it; every 10th with blanks around. */
static std::string MakeList(void)
{
    std::string list = "*VERSION: 0.5\r\n";
    char line[128];
    for (int i = 0; i < ENTRY_LINES; i++) {
        snprintf(line, sizeof line, i % 10 == 0 ? "  http://host/files/dir%d/file%06d.zip \t\r\n"
                                                : "http://host/files/dir%d/file%06d.zip\r\n",
                 i % 97, i);
        list += line;
    }
    return list;
}

/* The listing: a server's directory listing with one link a line. */
static std::string MakeListing(void)
{
    std::string listing = "<html><body>\n<embed src=\"b.tvn\" type=application/tvn></embed>\n<pre>\n";
    char line[160];
    for (int i = 0; i < LISTING_LINKS; i++) {
        snprintf(line, sizeof line, " 10/12/96  3:05 PM  %8d <A HREF=\"file%06d&amp;v=%d.zip\">file%06d.zip</A>     x\n",
                 i * 7, i, i % 13, i);
        listing += line;
    }
    return listing + "</pre></BODY></html>\n";
}

int main(void)
{
    const std::string list = MakeList();
    const std::string listing = MakeListing();
    double best = 1e300;
    unsigned long check = 0;
    for (int round = 0; round < ROUNDS; round++) {
        double start = NowMs();
        uint32_t length = 0;
        unsigned char *block = vc_read_list((const unsigned char *)list.data(), (uint32_t)list.size(), &length);
        double spent = NowMs() - start;
        if (block == NULL)
            return 1;
        uint32_t entries;
        memcpy(&entries, block + 8, sizeof entries);
        check = entries;
        free(block);
        if (spent < best)
            best = spent;
    }
    printf("entries %.2f %lu\n", best, check);
    best = 1e300;
    for (int round = 0; round < ROUNDS; round++) {
        double start = NowMs();
        uint32_t length = 0;
        unsigned char *page = vc_batch_page((const unsigned char *)listing.data(), (uint32_t)listing.size(),
                                            "http://host/files/", &length);
        double spent = NowMs() - start;
        if (page == NULL)
            return 1;
        check = length;
        free(page);
        if (spent < best)
            best = spent;
    }
    printf("page %.2f %lu\n", best, check);
    return 0;
}
