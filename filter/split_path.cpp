/* split_path.cpp - file name and directory prefix of a path, scanning from its end. */
#include "split_path.h"

#include "ascii_case.h"

size_t FileNameStart(std::string_view path)
{
    /* The name starts after the separator, or at the second character when none is met. */
    for (size_t i = path.size(); i > 1; i--) {
        if (path[i - 1] == '/' || path[i - 1] == '\\')
            return i;
    }
    return path.empty() ? 0 : 1;
}

PathParts SplitPath(const std::string &path)
{
    size_t nameStart = FileNameStart(path);
    PathParts parts;
    parts.fileName = LowerAscii(path.substr(nameStart));
    parts.dirPrefix = path.substr(0, nameStart);
    return parts;
}
