/* tokens.cpp - entries of a separated list, walked with full-width positions. */
#include "tokens.h"

#define TOKENS_DONE std::string_view::npos /* *at of NextToken once the last entry was given */

size_t CountTokens(const std::string &list, const std::string &separator)
{
    if (list.empty())
        return 0;
    size_t count = 1;
    if (separator.empty())
        return count;
    // Searching again from at + separator.size() counts separators without overlap, so "a;;b" with
    // ";" finds positions 1 and 2 and gives 3.
    for (size_t at = list.find(separator); at != std::string::npos;
         at = list.find(separator, at + separator.size()))
        count++;
    return count;
}

bool NextToken(std::string_view list, std::string_view separator, size_t *at,
               std::string_view *entry)
{
    // *at equal to list.size() is still accepted, so "a;" yields "a", then at = 2 yields the empty
    // final entry.
    if (list.empty() || *at == TOKENS_DONE || *at > list.size())
        return false;
    size_t end = separator.empty() ? std::string_view::npos : list.find(separator, *at);
    if (end == std::string_view::npos) {
        *entry = list.substr(*at);
        *at = TOKENS_DONE;
    } else {
        *entry = list.substr(*at, end - *at);
        *at = end + separator.size();
    }
    return true;
}

std::string GetToken(const std::string &list, const std::string &separator, size_t k)
{
    size_t at = 0;
    std::string_view entry;
    // Each call restarts from position 0, so picking entry k costs k steps; for k = 0 the loop is
    // skipped.
    for (size_t n = 1; n <= k; n++) {
        if (!NextToken(list, separator, &at, &entry))
            return std::string();
    }
    return k == 0 ? std::string() : std::string(entry);
}
