/* byte_count.cpp - 64-bit byte totals and their text */
#include "byte_count.h"

#include <stdio.h>

// Binary units: MEGABYTE is 1048576 and GIGABYTE is 1073741824.
#define MEGABYTE (1024ull * 1024)
#define GIGABYTE (1024ull * MEGABYTE)

void CountBytes(ByteCount *count, long long length)
{
    // A length of zero or less leaves the total as it was.
    if (length > 0)
        count->total += (uint64_t)length;
}

int32_t StreamWriteOffset(uint64_t position)
{
    // A position of 3000000000 is given as 2147483647.
    return position > (uint64_t)INT32_MAX ? INT32_MAX : (int32_t)position;
}

std::string ByteCountText(uint64_t bytes)
{
    char text[64];
    // n is where the number ends, so the unit is appended after it: 23068672 gives "(22.0 MB)".
    int n = snprintf(text, sizeof text, "%llu bytes", (unsigned long long)bytes);
    if (bytes >= GIGABYTE)
        snprintf(text + n, sizeof text - n, " (%.1f GB)", (double)bytes / GIGABYTE);
    else if (bytes >= MEGABYTE)
        snprintf(text + n, sizeof text - n, " (%.1f MB)", (double)bytes / MEGABYTE);
    return text;
}
