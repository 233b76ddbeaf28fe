/* browser_url.cpp - parses, resolves and encodes the http URLs the browser host fetches */
#include "browser_url.h"

#include <cctype>
#include <vector>

#include "ascii_case.h"

/* Length of the scheme ("http") when text starts with one followed by ":", else 0. */
static size_t SchemeLength(const std::string &text)
{
    if (text.empty() || !std::isalpha((unsigned char)text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); i++) {
        char c = text[i];
        if (c == ':')
            return i;
        // A character outside letters, digits, '+', '-' and '.' before the first colon means there
        // is no scheme, so "a/b:c" counts as relative and gives 0.
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    // A text with no colon at all has no scheme.
    return 0;
}

bool ParseHttpUrl(const std::string &url, HttpUrl *out)
{
    // The prefix is compared without regard to case, and a text shorter than 7 characters simply
    // fails to match.
    if (LowerAscii(url.substr(0, 7)) != "http://")
        return false;
    size_t hostStart = 7;
    size_t pathStart = url.find_first_of("/?#", hostStart);
    std::string authority = url.substr(hostStart, pathStart == std::string::npos ? std::string::npos
                                                                                 : pathStart - hostStart);
    // An empty authority is rejected, and so is one holding user information before an '@'.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    HttpUrl parsed;
    // The last colon splits host from port, so "h:8080" gives host "h" and port "8080"; the port
    // must be one to five digits.
    size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        parsed.host = authority.substr(0, colon);
        parsed.port = authority.substr(colon + 1);
        if (parsed.port.empty() || parsed.port.size() > 5)
            return false;
        for (char c : parsed.port)
            if (c < '0' || c > '9')
                return false;
    } else {
        parsed.host = authority;
        parsed.port = "80";
    }
    if (parsed.host.empty())
        return false;
    parsed.path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    size_t hash = parsed.path.find('#');
    if (hash != std::string::npos)
        parsed.path.erase(hash);
    if (parsed.path.empty() || parsed.path[0] != '/')
        parsed.path.insert(0, "/");
    *out = parsed;
    // out is written only on success; on any failure it is left as it was.
    return true;
}

/* The path part of a path-and-query with "." and ".." segments removed; the query is kept
 * as it is. A ".." never climbs above the root. */
static std::string RemoveDotSegments(const std::string &pathAndQuery)
{
    // Only the part before the first '?' or '#' is normalised; the rest is appended unchanged.
    size_t q = pathAndQuery.find_first_of("?#");
    std::string path = pathAndQuery.substr(0, q);
    std::string rest = q == std::string::npos ? "" : pathAndQuery.substr(q);
    std::vector<std::string> out;
    size_t pos = 0;
    bool endsInDir = false;
    // The leading slash is skipped so that the first segment is not read as an empty one.
    if (!path.empty() && path[0] == '/')
        pos = 1;
    // The "<=" lets a trailing slash yield a final empty segment, which keeps it: "/a/" stays
    // "/a/".
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string seg = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        bool last = slash == std::string::npos;
        if (seg == ".") {
            endsInDir = last;
        } else if (seg == "..") {
            // A ".." with nothing to remove is dropped, so "/../x" gives "/x"; "/a/b/../c" gives
            // "/a/c".
            if (!out.empty())
                out.pop_back();
            // A "." or ".." in last place leaves a directory: "/a/b/.." gives "/a/".
            endsInDir = last;
        } else {
            // Empty segments from "//" are kept as written.
            out.push_back(seg);
            endsInDir = false;
        }
        if (last)
            break;
        pos = slash + 1;
    }
    std::string result = "/";
    for (size_t i = 0; i < out.size(); i++) {
        result += out[i];
        if (i + 1 < out.size())
            result += "/";
    }
    // result is never empty here, since it starts as "/".
    if (endsInDir && result.back() != '/')
        result += "/";
    return result + rest;
}

std::string ResolveUrl(const std::string &base, const std::string &reference)
{
    // A reference with any scheme stands alone; one that is not http fails the parse and comes
    // back unchanged.
    if (SchemeLength(reference) > 0) {
        HttpUrl u;
        if (!ParseHttpUrl(reference, &u))
            return reference;
        // The scheme and authority are kept as the reference wrote them; only the path is
        // normalised.
        size_t pathStart = reference.find_first_of("/?#", 7);
        std::string head = pathStart == std::string::npos ? reference : reference.substr(0, pathStart);
        return head + RemoveDotSegments(u.path);
    }
    HttpUrl b;
    // A base that is not http cannot resolve anything, so the reference is returned as given.
    if (!ParseHttpUrl(base, &b))
        return reference;
    size_t pathStart = base.find_first_of("/?#", 7);
    std::string head = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (reference.compare(0, 2, "//") == 0)
        return ResolveUrl("", "http:" + reference);
    // An empty or fragment-only reference yields the base's own path and query, without a
    // fragment.
    if (reference.empty() || reference[0] == '#')
        return head + RemoveDotSegments(b.path);
    if (reference[0] == '/')
        return head + RemoveDotSegments(reference);
    // A query-only reference replaces the base's query: base "/a?x" with "?y" gives "/a?y".
    if (reference[0] == '?')
        return head + RemoveDotSegments(b.path.substr(0, b.path.find('?')) + reference);
    // The directory of the base path is kept through its last '/', so base "/a/b.html?q" with
    // "c/../d.png" gives "/a/d.png"; b.path always starts with '/'.
    std::string dir = b.path.substr(0, b.path.find('?'));
    dir.erase(dir.rfind('/') + 1);
    return head + RemoveDotSegments(dir + reference);
}

std::string EncodeRequestTarget(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Controls, space, DEL, non-ASCII bytes and the listed characters become %XX in upper case
        // (space gives "%20", byte 0xE9 gives "%E9"); '%' itself is not encoded, so existing
        // escapes pass through.
        bool bad = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' ||
                   c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
        if (bad) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string UrlExtension(const std::string &url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos)
        return "";
    return LowerAscii(last.substr(dot + 1));
}
