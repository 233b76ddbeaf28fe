/* html_scan_fuzz.cpp - plugin_browser's HTML scanner (ParseHtmlPage). Input: the document.
 * Promises: it ends on any text and reads within it; no more embeds than "<embed" and no
 * more checkboxes and buttons than "<input" stand in the text; attribute names are
 * non-empty, upper-cased and hold no blank, "=" or ">"; a checkbox label is the trimmed
 * text of one line (a line break in it can only come from a character reference); the
 * title is a piece of the text; nothing inside a comment or a SCRIPT element is an
 * element. */
#include "fuzz_support.h"

#include <string.h>

#include "html_page.h"

static size_t CountNoCase(const std::string &hay, const char *needle)
{
    size_t n = strlen(needle), count = 0;
    for (size_t i = 0; i + n <= hay.size(); i++)
        if (strncasecmp(hay.c_str() + i, needle, n) == 0 && memchr(hay.data() + i, 0, n) == nullptr)
            count++;
    return count;
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

static void CheckNames(const std::vector<HtmlAttribute> &attributes)
{
    for (const HtmlAttribute &a : attributes) {
        PROMISE(!a.name.empty(), "attribute names are not empty");
        for (char c : a.name)
            PROMISE(!(c >= 'a' && c <= 'z') && !IsBlank(c) && c != '=' && c != '>',
                    "attribute names are upper-cased and hold no blank, = or >");
    }
}

static bool NoElements(const HtmlPage &page)
{
    return page.embeds.empty() && page.checkboxes.empty() && page.buttons.empty() && page.baseHref.empty();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string html((const char *)data, size);
    HtmlPage page = ParseHtmlPage(html);

    PROMISE(page.embeds.size() <= CountNoCase(html, "<embed"), "an embed for each <embed at most");
    PROMISE(page.checkboxes.size() + page.buttons.size() <= CountNoCase(html, "<input"),
            "a checkbox or button for each <input at most");
    PROMISE(html.find(page.title) != std::string::npos, "the title is a piece of the text");
    for (const HtmlEmbed &e : page.embeds)
        CheckNames(e.attributes);
    for (const HtmlCheckbox &c : page.checkboxes) {
        size_t breaks = 0;
        for (char ch : c.label)
            breaks += ch == '\n' || ch == '\r';
        PROMISE(breaks <= CountNoCase(html, "&#"), "a label is one line (a break in it is written as &#..;)");
        PROMISE(c.label.empty() || (!IsBlank(c.label.front()) && !IsBlank(c.label.back())),
                "a label is trimmed");
        PROMISE(c.label.size() <= html.size() && c.name.size() <= html.size(), "texts come from the document");
    }

    if (html.find("-->") == std::string::npos)
        PROMISE(NoElements(ParseHtmlPage("<!--" + html + "-->")), "a comment holds no element");
    if (CountNoCase(html, "</script") == 0)
        PROMISE(NoElements(ParseHtmlPage("<script>" + html + "</script>")), "a script holds no element");
    return 0;
}
