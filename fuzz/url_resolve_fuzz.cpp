/* url_resolve_fuzz.cpp - plugin_browser's URL resolver (ResolveUrl with ParseHttpUrl,
 * EncodeRequestTarget, UrlExtension). Input: base URL, NUL, reference.
 * Promises: on an http base, a relative reference (no scheme, not "//") resolves to an
 * http URL on the base's own host and port, written with the base's own scheme and
 * authority; an http reference keeps its own host and port; a "//" reference is read as
 * "http:" followed by it; every resolved http path is free of "." and ".." segments, so
 * it never climbs above the root, and resolving it again changes nothing; the request
 * target holds no byte that may not stand in one; the extension is one lower-case word
 * of the last segment. */
#include "fuzz_support.h"

#include <string.h>

#include "browser_url.h"

static std::string PathOnly(const std::string &path)
{
    return path.substr(0, path.find('?'));
}

static bool HasDotSegment(const std::string &path)
{
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

static bool HasScheme(const std::string &text)
{
    if (text.empty() || !isalpha((unsigned char)text[0]))
        return false;
    for (size_t i = 1; i < text.size(); i++) {
        if (text[i] == ':')
            return true;
        if (!isalnum((unsigned char)text[i]) && (text[i] == 0 || !strchr("+-.", text[i])))
            return false;
    }
    return false;
}

/* The scheme and authority as written: up to the first "/", "?" or "#" after "http://". */
static std::string Head(const std::string &url)
{
    return url.substr(0, url.find_first_of("/?#", 7));
}

static void CheckResolved(const std::string &resolved, const HttpUrl &u)
{
    PROMISE(!HasDotSegment(PathOnly(u.path)), "no . or .. segment in a resolved path");
    std::string target = EncodeRequestTarget(u.path);
    for (unsigned char c : target)
        PROMISE(c > 0x20 && c < 0x7F && !strchr("\"<>\\^`{|}", c), "a request target holds only plain bytes");
    HttpUrl again;
    PROMISE(ParseHttpUrl(ResolveUrl(resolved, resolved), &again) && again.host == u.host &&
                again.port == u.port && again.path == u.path,
            "resolving a resolved URL again changes nothing");
    std::string ext = UrlExtension(resolved);
    for (char c : ext)
        PROMISE(!(c >= 'A' && c <= 'Z') && (c == 0 || !strchr("/?#.", c)), "the extension is one lower-case word");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> f = Fields(data, size, 2);
    const std::string &base = f[0], &ref = f[1];
    std::string resolved = ResolveUrl(base, ref);
    HttpUrl b, r, u;
    bool baseOk = ParseHttpUrl(base, &b);
    bool resolvedOk = ParseHttpUrl(resolved, &u);

    if (HasScheme(ref)) {
        if (ParseHttpUrl(ref, &r)) {
            PROMISE(resolvedOk && u.host == r.host && u.port == r.port, "an http reference keeps its host and port");
        } else {
            PROMISE(resolved == ref, "a reference of another scheme stays as it is");
        }
    } else if (ref.compare(0, 2, "//") == 0) {
        if (baseOk)
            PROMISE(resolved == ResolveUrl("", "http:" + ref), "a // reference is read with http:");
    } else if (baseOk) {
        PROMISE(resolvedOk, "a relative reference on an http base resolves to an http URL");
        PROMISE(u.host == b.host && u.port == b.port, "a relative reference stays on the base's host and port");
        PROMISE(Head(resolved) == Head(base), "written with the base's own scheme and authority");
    } else {
        PROMISE(resolved == ref, "a base that is not http leaves the reference as it is");
    }
    if (resolvedOk)
        CheckResolved(resolved, u);
    return 0;
}
