/* file_names.cpp - which paths can name a file: patterns and the system's device names
 * name none; which list entries stay in their folder; the existence test of the filter. */
#include "file_names.h"

#include "device_names.h"
#include "vcl_file.h"

/* Whether one path component names a device (device_names.h). A drive in front of it
 * ("c:con") does not hide one. */
static bool NamesDevice(std::string_view component)
{
    if (component.size() >= 2 && component[1] == ':')
        component.remove_prefix(2);
    return IsDeviceName(component.data(), component.size());
}

bool CanNameFile(std::string_view path)
{
    size_t separator = path.find_last_of("\\/");
    std::string_view last = separator == std::string_view::npos ? path : path.substr(separator + 1);
    /* A directory search would match a pattern with some other file, and the system
     * refuses one in an attribute lookup: either way no file has that name. */
    if (last.find_first_of("*?") != std::string_view::npos)
        return false;
    return !NamesDevice(last);
}

/* Whether one path component is made of dots and blanks only (and is not empty). */
static bool DotsAndBlanksOnly(std::string_view component)
{
    return !component.empty() && component.find_first_not_of(". ") == std::string_view::npos;
}

bool StaysInFolder(std::string_view entry)
{
    if (entry.empty() || entry[0] == '\\' || entry[0] == '/'
        || entry.find(':') != std::string_view::npos)
        return false;
    for (size_t start = 0;;) {
        size_t end = entry.find_first_of("\\/", start);
        if (DotsAndBlanksOnly(entry.substr(start, end - start))) /* to the end when npos */
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool NamesExistingFile(const std::string &path)
{
    return CanNameFile(path) && FileExists(path);
}
