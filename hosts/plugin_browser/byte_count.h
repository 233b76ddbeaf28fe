/* byte_count.h - byte totals of the browser host's transfers: 64-bit counts, the offset
 * the plug-in interface can carry, and the text the reports show */
#ifndef BYTE_COUNT_H
#define BYTE_COUNT_H

#include <stdint.h>
#include <string>

/* A running byte total (of a stream, of all streams). */
struct ByteCount {
    uint64_t total;
};

/* Adds a piece of length bytes (a negative length adds nothing). Cannot fail. */
void CountBytes(ByteCount *count, long long length);

/* The offset NPP_Write is given for a stream position. The interface carries 32 signed
 * bits: a position beyond their largest value is given as that value, never as a
 * negative number. */
int32_t StreamWriteOffset(uint64_t position);

/* "4096 bytes", "23068672 bytes (22.0 MB)", "2362232012 bytes (2.2 GB)". Cannot fail. */
std::string ByteCountText(uint64_t bytes);

#endif /* BYTE_COUNT_H */
