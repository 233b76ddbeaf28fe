/* bench_clock.h - the clock of the plug-in's batch benches: milliseconds from the
 * performance counter. */
#ifndef BENCH_CLOCK_H
#define BENCH_CLOCK_H

#include <windows.h>

/* Milliseconds since an arbitrary start, as precise as the performance counter. */
static inline double NowMs()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * (double)count.QuadPart / (double)frequency.QuadPart;
}

#endif /* BENCH_CLOCK_H */
