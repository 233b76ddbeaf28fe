/* name_decode_fuzz.cpp - the decoding of a link target's character references
 * (HtmlUnescapeInPlace) and the page's escaping of a name (HtmlEscape), for any text.
 * Input: one control byte, then the text (up to its first NUL). The control byte chooses
 * the escape's output buffer: bit 7 set, the escaped length + 1 (just fits); else that
 * length + 1 minus its low seven bits (too small unless 0), allocated to exactly that size.
 * Promises: decoding reads "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric
 * references of 1 to 255 as their characters and nothing else, in place, never growing and
 * never making a NUL (a name is never cut by its decoding); escaping measures what it
 * writes, writes only within its buffer (the empty text when it does not fit), makes a text
 * that stands in a quoted attribute without ending it or making markup, and decoding that
 * gives the text back exactly. */
#include "fuzz_support.h"

#include <string.h>

#include <memory>

#include "page_model.h"
#include "page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string raw((const char *)data + 1, size - 1);
    const std::string text = raw.substr(0, raw.find('\0'));

    /* Decoding, in place in a buffer of exactly the text and its NUL. */
    std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
    memcpy(buffer.get(), text.c_str(), text.size() + 1);
    HtmlUnescapeInPlace(buffer.get());
    const std::string decoded(buffer.get());
    const std::string expected = DecodedTarget(text);
    PROMISE(decoded.size() <= text.size(), "decoding never grows the text");
    PROMISE(expected.find('\0') == std::string::npos, "the model makes no NUL");
    PROMISE(decoded == expected, "decoding reads exactly the known references");

    /* Escaping: measured, written within the buffer, safe, and decoded back. */
    const size_t needed = HtmlEscape(text.c_str(), nullptr, 0);
    const std::string escaped = EscapedForPage(text);
    PROMISE(needed == escaped.size(), "escaping measures what it writes");
    PROMISE(SafeInAttribute(escaped), "an escaped text can neither end its quotes nor make markup");
    const size_t shortBy = (control & 0x80) ? 0 : (control & 0x7F);
    const size_t outputBytes = needed + 1 > shortBy ? needed + 1 - shortBy : 0;
    std::unique_ptr<char[]> output(new char[outputBytes == 0 ? 1 : outputBytes]);
    memset(output.get(), 'G', outputBytes);
    PROMISE(HtmlEscape(text.c_str(), output.get(), outputBytes) == needed, "escaping answers the length it needs");
    if (outputBytes == 0)
        return 0;
    if (shortBy != 0) {
        PROMISE(output[0] == '\0', "an escape that does not fit is the empty text");
        return 0;
    }
    PROMISE(output.get() == escaped, "escaping writes the page's references");
    std::string back = escaped;
    HtmlUnescapeInPlace(&back[0]);
    PROMISE(std::string(back.c_str()) == text, "decoding an escaped text gives it back");
    return 0;
}
