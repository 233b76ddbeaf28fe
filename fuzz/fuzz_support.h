/* fuzz_support.h - what every fuzz target shares: a promise check that stops the run with
 * the broken promise named, and the splitting of an input into NUL-separated fields. */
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

#endif /* FUZZ_SUPPORT_H */
