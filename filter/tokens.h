/* tokens.h - counting, walking and picking the entries of a separated list ("a;b;c"). */
#ifndef TOKENS_H
#define TOKENS_H

#include <stddef.h>
#include <string>
#include <string_view>

/* Number of entries: 0 for the empty list, else the occurrences of separator plus one
 * ("a;b" 2, "a;b;" 3, ";" 2), counted without overlap the way GetToken walks them.
 * Counted in size_t, so any length of list works. An empty separator occurs nowhere.
 * Cannot fail. */
size_t CountTokens(const std::string &list, const std::string &separator);

/* Walks the entries of list in order, each scanned once: start with *at = 0; every call
 * sets *entry to the next entry (a view into list, exactly as it stands) and moves *at
 * past it. Returns false, leaving *entry alone, when no entry is left: at once for the
 * empty list, else after the last one (the empty text after a final separator included).
 * The entries walked are those of GetToken for k = 1 to CountTokens. Cannot fail. */
bool NextToken(std::string_view list, std::string_view separator, size_t *at,
               std::string_view *entry);

/* Entry number k, counted from 1: the text between the (k-1)-th and the k-th separator,
 * exactly as it stands (no trimming). Empty between adjacent separators, after a final
 * separator, for k = 0 and for k past the last entry. Cannot fail except by running out
 * of memory. */
std::string GetToken(const std::string &list, const std::string &separator, size_t k);

#endif /* TOKENS_H */
