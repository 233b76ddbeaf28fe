/* url_normalise_fuzz.cpp - isapi_server's request target decoding and mapping
 * (DecodeRequestTarget, MapUrlToPath, EncodeUrlPath). Input: the request target, bytes as
 * they came off the wire. Promises: the answer is 0, 400, 404 or 414, and a refusal leaves
 * URL and query alone; an accepted URL starts with "/", has no empty, "." or ".." segment
 * and no segment Windows would read as something else (trailing "." or blank, a device
 * name, "\", ":", wildcards, controls), so its path never leaves the root; the query is
 * the text after the first "?"; encoding the URL and decoding it again gives it back; the
 * mapped path is the root followed by the segments and stays within its buffer. */
#include "fuzz_support.h"

#include <string.h>

#include <memory>

#include "url_path.h"

static const char kRoot[] = "C:\\site";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string target((const char *)data, size);
    std::string url = "unchanged", query = "unchanged";
    int status = DecodeRequestTarget(target, &url, &query);
    PROMISE(status == 0 || status == 400 || status == 404 || status == 414, "a known status");
    if (status != 0) {
        PROMISE(url == "unchanged" && query == "unchanged", "a refusal leaves URL and query alone");
        PROMISE(status != 414 || target.size() > MAX_TARGET_BYTES, "414 only for a long target");
        return 0;
    }
    PROMISE(target.size() <= MAX_TARGET_BYTES, "a long target is refused");
    size_t mark = target.find('?');
    PROMISE(query == (mark == std::string::npos ? "" : target.substr(mark + 1)),
            "the query is the raw text after the first ?");
    PROMISE(!url.empty() && url[0] == '/', "the URL starts with /");
    PROMISE(url.size() <= target.size(), "decoding never lengthens");

    /* Segments: every one but a final empty one (the directory mark) is a plain name. */
    std::vector<std::string> segments;
    for (size_t start = 1; start <= url.size();) {
        size_t end = url.find('/', start);
        if (end == std::string::npos)
            end = url.size();
        std::string segment = url.substr(start, end - start);
        if (end == url.size() && segment.empty())
            break;
        PROMISE(!segment.empty() && segment != "." && segment != "..", "no empty or dot segment");
        PROMISE(segment.back() != '.' && segment.back() != ' ', "no segment Windows would rename");
        PROMISE(!NamesDevice(segment), "no device name");
        for (unsigned char c : segment)
            PROMISE(c >= 0x20 && c != 0x7F && !strchr("\\:<>\"|?*", c), "no byte that names no file");
        segments.push_back(segment);
        start = end + 1;
    }

    std::string encoded = EncodeUrlPath(url);
    if (encoded.size() <= MAX_TARGET_BYTES) {
        std::string again, againQuery;
        PROMISE(DecodeRequestTarget(encoded, &again, &againQuery) == 0 && again == url && againQuery.empty(),
                "the encoded URL decodes to itself");
    }

    /* The mapped path in a buffer of exactly the bytes it needs, and one byte short. */
    std::string path = kRoot;
    for (const std::string &segment : segments)
        path += "\\" + segment;
    if (url.back() == '/')
        path += "\\";
    for (size_t bytes : {path.size() + 1, path.size()}) {
        std::unique_ptr<char[]> buf(new char[bytes]);
        bool ok = MapUrlToPath(kRoot, url, buf.get(), bytes);
        PROMISE(ok == (bytes > path.size()), "the path is mapped exactly when it fits");
        PROMISE(ok ? std::string(buf.get()) == path : buf[0] == '\0',
                "the root followed by the segments, or the empty text");
    }
    return 0;
}
