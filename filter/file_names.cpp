/* file_names.cpp - which paths can name a file: patterns and the system's device names
 * name none; the existence test of the filter. */
#include "file_names.h"

#include "vcl_file.h"

#define DEVICE_NAME_CHARS 3 /* con, prn, aux, nul; com and lpt are followed by one digit */

/* ASCII letter c, lowercased, equals the lowercase letter lower. */
static bool SameLetter(char c, char lower)
{
    return c == lower || c == lower - 'a' + 'A';
}

static bool StartsWithLetters(std::string_view name, const char *lower)
{
    for (size_t i = 0; i < DEVICE_NAME_CHARS; i++) {
        if (!SameLetter(name[i], lower[i]))
            return false;
    }
    return true;
}

/* The digits of the port devices: 1 to 9, and the superscripts one, two and three of
 * the ANSI code page, which the system accepts there too. */
static bool IsPortDigit(char c)
{
    return (c >= '1' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
}

/* Whether one path component names a device: its part before the first "." or ":", with
 * trailing blanks dropped, is a device name. A drive ("c:con") does not hide one. */
static bool IsDeviceName(std::string_view component)
{
    if (component.size() >= 2 && component[1] == ':')
        component.remove_prefix(2);
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static const char *const plain[] = {"con", "prn", "aux", "nul"};
    static const char *const ports[] = {"com", "lpt"};
    if (base.size() == DEVICE_NAME_CHARS) {
        for (const char *name : plain) {
            if (StartsWithLetters(base, name))
                return true;
        }
    } else if (base.size() == DEVICE_NAME_CHARS + 1 && IsPortDigit(base.back())) {
        for (const char *name : ports) {
            if (StartsWithLetters(base, name))
                return true;
        }
    }
    return false;
}

bool CanNameFile(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    std::string_view last = separator == std::string_view::npos ? path : path.substr(separator + 1);
    /* A directory search would match a pattern with some other file, and the system
     * refuses one in an attribute lookup: either way no file has that name. */
    if (last.find_first_of("*?") != std::string_view::npos)
        return false;
    return !IsDeviceName(last);
}

bool NamesExistingFile(const std::string &path)
{
    return CanNameFile(path) && FileExists(path);
}
