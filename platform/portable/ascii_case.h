/* ascii_case.h - letter case of the system's texts, which are single-byte: only the ASCII
 * letters A to Z and a to z change case; every other byte (the code page's accented letters
 * among them) keeps its value, whatever the locale. The filter, the plug-in and the hosts
 * each compile this module in; they share no linked code. */
#ifndef ASCII_CASE_H
#define ASCII_CASE_H

#include <stddef.h>

#include <string>

/* c lowered (A-Z to a-z) or raised (a-z to A-Z); any other byte as it is. Cannot fail. */
char LowerAsciiChar(char c);
char UpperAsciiChar(char c);

/* text with A-Z lowered, or with a-z raised; every other byte unchanged. Works on the text
 * it is given, so a text handed over with std::move (or a call's result) changes without a
 * copy. Cannot fail except by running out of memory while copying a text that was not
 * handed over. */
std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);

/* Raises a-z in the NUL-terminated text in place. Cannot fail. */
void UpperAsciiInPlace(char *text);

/* True when the first length bytes of a and b are equal with ASCII letter case aside; a
 * NUL is compared like any other byte. Stops at the first difference, so a text that ends
 * (NUL) before length bytes is read no further when the other holds no NUL there. Cannot
 * fail. */
bool SameAsciiTextNoCase(const char *a, const char *b, size_t length);

#endif /* ASCII_CASE_H */
