/* lower_ascii.cpp - the readers' lowercasing of setting texts: ASCII letters only. */
#include "config_store.h"

std::string LowerAscii(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return text;
}
