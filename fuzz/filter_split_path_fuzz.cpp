/* filter_split_path_fuzz.cpp - the filter's path splitting (SplitPath). Input: the path.
 * Promises: prefix and name (in its own case) give the path back; the name is lowered in
 * A-Z only and holds no "/" or "\"; the prefix ends with the last separator after the
 * first character, or is the first character when there is none there. */
#include "fuzz_support.h"

#include "split_path.h"

static bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path((const char *)data, size);
    PathParts parts = SplitPath(path);

    PROMISE(parts.dirPrefix.size() + parts.fileName.size() == path.size(),
            "prefix and name cover the path");
    PROMISE(path.compare(0, parts.dirPrefix.size(), parts.dirPrefix) == 0,
            "the prefix is the start of the path, in its own case");
    std::string name = path.substr(parts.dirPrefix.size());
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        PROMISE(parts.fileName[i] == LowerAsciiChar(c), "the name is lowered in A-Z only");
        PROMISE(!IsSeparator(c), "the name holds no separator");
    }

    size_t last = std::string::npos;
    for (size_t i = 1; i < path.size(); i++)
        if (IsSeparator(path[i]))
            last = i;
    if (path.empty())
        PROMISE(parts.dirPrefix.empty(), "the empty path has the empty prefix");
    else if (last == std::string::npos)
        PROMISE(parts.dirPrefix.size() == 1, "without a separator the prefix is the first character");
    else
        PROMISE(parts.dirPrefix.size() == last + 1, "the prefix ends with the last separator");
    return 0;
}
