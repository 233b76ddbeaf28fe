/* page_line_fuzz.cpp - one listing line turned into its line of the Batch Download Window
 * (TransformListingLine), for any line and listing address.
 * Input: two control bytes, then the listing address and the line, NUL-separated. The
 * first control byte chooses the output buffer (bit 7 set: PAGE_LINE_BYTES; else its low
 * seven bits times 8, 0 to 1016 bytes), the second the link target's buffer (bit 7 set:
 * HREF_BUFFER_BYTES; else its low seven bits, 0 to 127 bytes); both are allocated to
 * exactly that size.
 * Promises: nothing is written past either buffer; the answer is the composed length and
 * the output holds the line only when it fits, else the empty text; a line without a file
 * link (no "<A HREF=\"", no closing quote, a target ending in "/" or too long for its
 * buffer) is copied unchanged; a file link gets one checkbox, whole, right before its link
 * tag, whose name is the listing address and the decoded target written so that it can
 * neither end its quotes nor make markup (no quote, "<" or ">"; every "&" one of the page's
 * references) and reads back as exactly that address; apart from the checkbox the line
 * reaches the page as the listing wrote it, less the two blanks and the character that
 * follow its first "</A>  " (never a character of the checkbox). */
#include "fuzz_support.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "page_model.h"
#include "page_text.h"
#include "plugin_names.h"

namespace {

const std::string kLinkTag = LINK_TAG;
const std::string kBoxStart = CHECKBOX_START;
const std::string kBoxEnd = CHECKBOX_END;
const std::string kTailMark = ANCHOR_TAIL_MARK;

/* The line with the listing's column padding after its first "</A>  " dropped: the two
 * blanks and the character after them, if any. The checkbox is no part of the listing:
 * a mark that ends right where the link tag begins (at boundary) loses only its blanks. */
std::string WithoutTail(std::string text, size_t boundary)
{
    size_t mark = text.find(kTailMark);
    if (mark == std::string::npos)
        return text;
    size_t from = mark + strlen("</A>");
    size_t drop = std::min<size_t>(3, text.size() - from);
    if (from <= boundary)
        drop = std::min(drop, boundary - from);
    return text.erase(from, drop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t outputBytes = (data[0] & 0x80) ? PAGE_LINE_BYTES : (size_t)(data[0] & 0x7F) * 8;
    const size_t hrefBytes = (data[1] & 0x80) ? HREF_BUFFER_BYTES : (data[1] & 0x7F);
    std::vector<std::string> f = Fields(data + 2, size - 2, 2);
    const std::string listUrl = f[0];
    const std::string line = f[1].substr(0, f[1].find('\0'));

    std::unique_ptr<char[]> output(new char[outputBytes == 0 ? 1 : outputBytes]);
    std::unique_ptr<char[]> href(new char[hrefBytes == 0 ? 1 : hrefBytes]);
    memset(output.get(), 'G', outputBytes);
    int transformed = -1;
    const size_t needed = TransformListingLine(line.c_str(), listUrl.c_str(), href.get(), hrefBytes,
                                               output.get(), outputBytes, &transformed);

    /* What the line must become. */
    std::string expected = line;
    bool fileLink = false;
    std::string name;
    size_t tag = line.find(kLinkTag);
    if (tag != std::string::npos) {
        size_t targetStart = tag + kLinkTag.size();
        size_t quote = line.find('"', targetStart);
        if (quote != std::string::npos) {
            std::string target = line.substr(targetStart, quote - targetStart);
            if (target.size() < hrefBytes && (target.empty() || target.back() != '/')) {
                fileLink = true;
                name = listUrl + DecodedTarget(target);
                expected = line.substr(0, tag) + kBoxStart + EscapedForPage(name) + kBoxEnd + line.substr(tag);
            }
        }
    }
    PROMISE(transformed == (fileLink ? 1 : 0), "a line is transformed exactly when it holds a file link");
    PROMISE(needed == expected.size(), "the answer is the composed line's length");
    if (needed >= outputBytes) {
        PROMISE(outputBytes == 0 || output[0] == '\0', "a line that does not fit is not written");
        return 0;
    }
    PROMISE(memchr(output.get(), '\0', outputBytes) != nullptr, "the line fits its buffer");
    const std::string page(output.get());
    if (!fileLink) {
        PROMISE(page == line, "a line without a file link is copied unchanged");
        return 0;
    }

    /* The checkbox: whole, right before the link tag, its name safe and exact. */
    /* The text before the link tag holds no link tag, the checkbox none either: the first
     * link tag of the page is the line's; the checkbox is the last one before it. */
    const size_t link = page.find(kLinkTag);
    PROMISE(link != std::string::npos, "the link tag reaches the page");
    const size_t box = page.rfind(kBoxStart, link);
    PROMISE(box != std::string::npos, "a file link gets a checkbox");
    const size_t valueStart = box + kBoxStart.size();
    const size_t valueEnd = page.find('"', valueStart);
    PROMISE(valueEnd != std::string::npos, "the checkbox's name is quoted");
    const std::string value = page.substr(valueStart, valueEnd - valueStart);
    PROMISE(SafeInAttribute(value), "the name can neither end its quotes nor make markup");
    PROMISE(value == EscapedForPage(name), "the name reads back as the listing address and the target");
    PROMISE(page.compare(valueEnd, kBoxEnd.size(), kBoxEnd) == 0, "the checkbox ends as the page writes it");
    const size_t after = valueEnd + kBoxEnd.size();
    PROMISE(after == link, "the checkbox stands right before the link tag");

    /* The rest is the listing's own text, less the padding after its first "</A>". */
    PROMISE(page.substr(0, box) + page.substr(after) == WithoutTail(line, tag),
            "apart from the checkbox the line reaches the page as written, less the padding after </A>");
    return 0;
}
