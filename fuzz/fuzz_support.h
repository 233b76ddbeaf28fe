/* fuzz_support.h - what every fuzz target shares: a promise check that stops the run with
 * the broken promise named, the splitting of an input into NUL-separated fields, and the
 * system's own rule for which names open a device (the oracle, written apart from the
 * code under test). */
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ascii_case.h"

/* A broken promise: printed with the failing expression, then the run stops so the fuzzer
 * keeps the input. */
#define PROMISE(cond, what)                                                                \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            fprintf(stderr, "broken promise: %s (%s) at %s:%d\n", what, #cond, __FILE__,   \
                    __LINE__);                                                             \
            abort();                                                                       \
        }                                                                                  \
    } while (0)

/* The input cut at its NUL bytes into at least count fields (missing ones are empty); the
 * last field keeps whatever follows, NUL bytes included. */
inline std::vector<std::string> Fields(const uint8_t *data, size_t size, size_t count)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < count) {
        size_t end = start;
        while (end < size && data[end] != 0)
            end++;
        fields.emplace_back((const char *)data + start, end - start);
        start = end < size ? end + 1 : size;
    }
    fields.emplace_back((const char *)data + start, size - start);
    return fields;
}

/* The names the system opens as a device in every folder, written out one by one here,
 * apart from the code under test: the console (CON, CONIN$, CONOUT$), printer, auxiliary
 * and null devices, the clock, and the serial and parallel ports 1 to 9, which also take
 * the superscript digits one, two and three of the ANSI code page (0xB9, 0xB2, 0xB3). */
static const char *const kKnownDevices[] = {
    "CON", "CONIN$", "CONOUT$", "PRN", "AUX", "NUL", "CLOCK$",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "COM\xB9", "COM\xB2", "COM\xB3",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
    "LPT\xB9", "LPT\xB2", "LPT\xB3",
};

/* Whether the system opens a device for this name (one path component, no drive) in any
 * folder: its part before the first "." or ":", trailing blanks dropped, is one of the
 * known devices, letter case aside. */
inline bool NamesDevice(const std::string &name)
{
    std::string base = name.substr(0, name.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    base = UpperAscii(base);
    for (const char *device : kKnownDevices)
        if (base == device)
            return true;
    return false;
}

#endif /* FUZZ_SUPPORT_H */
