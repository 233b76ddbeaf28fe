/* filter_tokens_fuzz.cpp - the filter's list tokenising (CountTokens, GetToken).
 * Input: separator, NUL, list (the list may hold NUL bytes). Promises: the count is 0 for
 * the empty list and one more than the separators met walking left to right otherwise;
 * entry k is the text between separators k-1 and k, never holds the separator, never
 * reaches past the list, and the entries joined by the separator give the list back;
 * k = 0 and k past the last entry give the empty text. */
#include "fuzz_support.h"

#include <string.h>

#include "tokens.h"

/* The entries as the promise describes them, found without the code under test. */
static std::vector<std::string> Entries(const std::string &list, const std::string &sep)
{
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    if (sep.empty()) {
        entries.push_back(list);
        return entries;
    }
    size_t start = 0, i = 0;
    while (i + sep.size() <= list.size()) {
        if (memcmp(list.data() + i, sep.data(), sep.size()) == 0) {
            entries.push_back(list.substr(start, i - start));
            i += sep.size();
            start = i;
        } else {
            i++;
        }
    }
    entries.push_back(list.substr(start));
    return entries;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> f = Fields(data, size, 2);
    const std::string &sep = f[0], &list = f[1];
    std::vector<std::string> entries = Entries(list, sep);

    std::string joined;
    for (size_t k = 0; k < entries.size(); k++)
        joined += (k > 0 ? sep : std::string()) + entries[k];
    PROMISE(joined == list, "the entries joined by the separator give the list back");

    size_t count = CountTokens(list, sep);
    PROMISE(count == entries.size(), "count: separators met plus one, 0 for the empty list");
    PROMISE((count == 0) == list.empty(), "only the empty list has no entry");

    PROMISE(GetToken(list, sep, 0).empty(), "entry 0 is empty");
    PROMISE(GetToken(list, sep, count + 1).empty(), "the entry past the last is empty");
    /* Every entry of a short list; the first and last 64 of a long one (each GetToken
     * walks the list from its start). */
    for (size_t k = 1; k <= count; k++) {
        if (count > 128 && k > 64 && k + 64 <= count)
            continue;
        std::string entry = GetToken(list, sep, k);
        PROMISE(entry == entries[k - 1], "entry k is the text between separators k-1 and k");
        PROMISE(entry.size() <= list.size(), "an entry never reaches past the list");
        PROMISE(sep.empty() || entry.find(sep) == std::string::npos,
                "an entry never holds the separator");
    }
    return 0;
}
