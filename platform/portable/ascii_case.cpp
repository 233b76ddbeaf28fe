/* ascii_case.cpp - letter case of single-byte texts: the ASCII letters only. */
#include "ascii_case.h"

char LowerAsciiChar(char c)
{
    // Both ranges are contiguous in ASCII, so 'G' becomes 'G' - 'A' + 'a', which is 'g'; code page
    // bytes above 0x7F fall in neither range whether char is signed or not.
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

char UpperAsciiChar(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

std::string LowerAscii(std::string text)
{
    for (char &c : text)
        c = LowerAsciiChar(c);
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char &c : text)
        c = UpperAsciiChar(c);
    return text;
}

void UpperAsciiInPlace(char *text)
{
    for (; *text != '\0'; text++)
        *text = UpperAsciiChar(*text);
}

bool SameAsciiTextNoCase(const char *a, const char *b, size_t length)
{
    // A length of zero returns true without reading either text.
    for (size_t i = 0; i < length; i++) {
        if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i]))
            return false;
    }
    return true;
}
