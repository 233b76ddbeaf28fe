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

/* ASCII letters in capitals; other bytes as they are. */
inline std::string Upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

/* Whether the system opens a device for this name in any folder: its part before the
 * first ".", trailing blanks dropped, is a device name (letter case aside). The port
 * digits include the superscripts one, two and three of the ANSI code page. */
inline bool NamesDevice(const std::string &name)
{
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    base = Upper(base);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$" || base == "CLOCK$")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
        unsigned char digit = (unsigned char)base[3];
        return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

#endif /* FUZZ_SUPPORT_H */
