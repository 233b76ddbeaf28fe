/* html_page.cpp - finds the elements the browser host acts on in an HTML document */
#include "html_page.h"

#include <cctype>
#include <cstring>

#include "ascii_case.h"

static bool IsBlank(char c)
{
    // These five characters are the blanks that separate tag names, attributes and values.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

/* Position of needle in hay at or after from, compared without regard to case. */
static size_t FindNoCase(const std::string &hay, const char *needle, size_t from)
{
    size_t n = strlen(needle);
    // The scan stops where fewer than strlen(needle) characters remain; a from past the end gives
    // npos.
    for (size_t i = from; i + n <= hay.size(); i++) {
        if (SameAsciiTextNoCase(hay.data() + i, needle, n))
            return i;
    }
    return std::string::npos;
}

/* text with its character references (&amp; &lt; &gt; &quot; &apos; &#NN; &#xNN;) read as
 * the characters they stand for, the way a browser reads attribute values and text. An
 * unknown or unfinished reference stays as written. */
static std::string DecodeReferences(const std::string &text)
{
    // A named reference is recognised only with its semicolon, so "&amp" stays as written.
    static const struct { const char *name; char c; } named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        bool done = false;
        for (const auto &n : named) {
            size_t len = strlen(n.name);
            if (text.compare(i + 1, len, n.name) == 0) {
                out += n.c;
                // i is moved to the last character of the name, and the loop's increment then
                // steps past the ';'.
                i += len;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // "&#65;" and "&#x41;" both give 'A'; at most 8 digits are read.
        if (i + 2 < text.size() && text[i + 1] == '#') {
            bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            size_t j = i + (hex ? 3 : 2);
            unsigned long value = 0;
            size_t digits = 0;
            while (j < text.size() && digits < 8 &&
                   (hex ? std::isxdigit((unsigned char)text[j]) : std::isdigit((unsigned char)text[j]))) {
                // Hex letters are upper-cased first, so 'a' and 'A' both count as 10.
                value = value * (hex ? 16 : 10) + (unsigned long)(std::isdigit((unsigned char)text[j])
                                                                     ? text[j] - '0'
                                                                     : UpperAsciiChar(text[j]) - 'A' + 10);
                j++;
                digits++;
            }
            // Only values from 1 to 255 that end in ';' become a single byte; "&#0;", "&#300;" and
            // "&#65" stay as written.
            if (digits > 0 && j < text.size() && text[j] == ';' && value > 0 && value < 256) {
                out += (char)value;
                i = j;
                continue;
            }
        }
        // Only the '&' is copied here; the characters after it are copied by later turns of the
        // loop.
        out += '&';
    }
    return out;
}

struct Tag {
    // Attribute names are upper-cased in the same way, and values have their references decoded.
    std::string name;                        /* upper-cased; "/X" for an end tag */
    std::vector<HtmlAttribute> attributes;
};

/* Reads the tag that starts at html[pos] == '<'; returns the position after its '>'
 * (the end of the text when it never closes). */
static size_t ReadTag(const std::string &html, size_t pos, Tag *tag)
{
    size_t i = pos + 1;
    size_t start = i;
    // The name runs up to the first blank or '>', so "<br/>" gives "BR/" before its slash is
    // dropped, and "</embed>" gives "/EMBED".
    while (i < html.size() && !IsBlank(html[i]) && html[i] != '>')
        i++;
    tag->name = UpperAscii(html.substr(start, i - start));
    if (!tag->name.empty() && tag->name.back() == '/')
        tag->name.pop_back();
    while (i < html.size() && html[i] != '>') {
        // Slashes between attributes are skipped, so the "/" of "<embed src=x />" does not become
        // an attribute.
        while (i < html.size() && (IsBlank(html[i]) || html[i] == '/'))
            i++;
        if (i >= html.size() || html[i] == '>')
            break;
        size_t nameStart = i;
        while (i < html.size() && !IsBlank(html[i]) && html[i] != '>' && html[i] != '=')
            i++;
        HtmlAttribute attr;
        attr.name = UpperAscii(html.substr(nameStart, i - nameStart));
        while (i < html.size() && IsBlank(html[i]))
            i++;
        // An attribute without '=' gets an empty value, as HIDDEN does in "<embed hidden>".
        if (i < html.size() && html[i] == '=') {
            i++;
            while (i < html.size() && IsBlank(html[i]))
                i++;
            // A quoted value may hold blanks and '>'; a quote that never closes runs to the end of
            // the text.
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                char quote = html[i++];
                size_t valueStart = i;
                while (i < html.size() && html[i] != quote)
                    i++;
                attr.value = html.substr(valueStart, i - valueStart);
                if (i < html.size())
                    i++;
            } else {
                size_t valueStart = i;
                // An unquoted value ends only at a blank or '>', so "src=a/>" gives the value
                // "a/".
                while (i < html.size() && !IsBlank(html[i]) && html[i] != '>')
                    i++;
                attr.value = html.substr(valueStart, i - valueStart);
            }
        }
        // References are decoded after the value is cut out, so a "&quot;" inside it cannot end a
        // quoted value.
        attr.value = DecodeReferences(attr.value);
        // An attribute with an empty name, as from "<a =x>", is dropped together with its value.
        if (!attr.name.empty())
            tag->attributes.push_back(attr);
    }
    return i < html.size() ? i + 1 : i;
}

static std::string Attribute(const Tag &tag, const char *name)
{
    // The first attribute with that name wins; names are stored upper-cased, so the name asked for
    // must be upper case.
    for (const HtmlAttribute &a : tag.attributes)
        if (a.name == name)
            return a.value;
    return "";
}

/* The text from pos to the end of its line, tags removed and blanks trimmed. */
static std::string LineText(const std::string &html, size_t pos)
{
    // The line ends before its '\n'; a tag that continues onto the next line is cut off at the
    // line's end.
    size_t end = html.find('\n', pos);
    std::string line = html.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    std::string text;
    bool inTag = false;
    // A '>' outside a tag is kept as text, and '\r' is dropped.
    for (char c : line) {
        if (c == '<')
            inTag = true;
        else if (c == '>' && inTag)
            inTag = false;
        else if (!inTag && c != '\r')
            text += c;
    }
    text = DecodeReferences(text);
    while (!text.empty() && IsBlank(text.front()))
        text.erase(0, 1);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

HtmlPage ParseHtmlPage(const std::string &html)
{
    HtmlPage page;
    size_t i = 0;
    while (i < html.size()) {
        size_t lt = html.find('<', i);
        if (lt == std::string::npos)
            break;
        // A comment is skipped as a whole, so an embed inside it is never found; a comment that
        // never closes ends the parse.
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t end = html.find("-->", lt + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        // A '<' not followed by a letter or '/' is treated as text, so "a < b" and "<!DOCTYPE
        // html>" only advance one character.
        if (lt + 1 >= html.size() || !(std::isalpha((unsigned char)html[lt + 1]) || html[lt + 1] == '/')) {
            i = lt + 1;
            continue;
        }
        Tag tag;
        i = ReadTag(html, lt, &tag);
        // Script and style content is skipped up to its end tag, which the next turn reads, so an
        // "<embed" written inside a script is not taken as an embed.
        if (tag.name == "SCRIPT" || tag.name == "STYLE") {
            size_t end = FindNoCase(html, tag.name == "SCRIPT" ? "</SCRIPT" : "</STYLE", i);
            i = end == std::string::npos ? html.size() : end;
        } else if (tag.name == "TITLE") {
            size_t end = FindNoCase(html, "</TITLE", i);
            // The title is kept raw: its references are not decoded and tags inside it are not
            // removed.
            page.title = html.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? html.size() : end;
        } else if (tag.name == "BASE") {
            // Only the first BASE counts.
            if (page.baseHref.empty())
                page.baseHref = Attribute(tag, "HREF");
        } else if (tag.name == "EMBED") {
            HtmlEmbed e;
            // The attributes are kept as read; "/EMBED" end tags match no branch and are ignored.
            e.attributes = tag.attributes;
            page.embeds.push_back(e);
        } else if (tag.name == "INPUT") {
            std::string type = UpperAscii(Attribute(tag, "TYPE"));
            if (type == "CHECKBOX") {
                // The label is the rest of the line after the tag: "<input type=checkbox name=a>
                // Loop <b>x</b>" gives "Loop x".
                page.checkboxes.push_back({Attribute(tag, "NAME"), LineText(html, i)});
            } else if (type == "BUTTON" || type == "SUBMIT") {
                // An attribute the button lacks comes through as an empty string.
                page.buttons.push_back({Attribute(tag, "NAME"), Attribute(tag, "VALUE"), Attribute(tag, "ONCLICK"),
                                        Attribute(tag, "ONMOUSEOVER")});
            }
        }
    }
    return page;
}

std::string EmbedAttribute(const HtmlEmbed &embed, const char *name, const std::string &fallback)
{
    // As with Attribute, the first match wins, and name must be upper case to match.
    for (const HtmlAttribute &a : embed.attributes)
        if (a.name == name)
            return a.value;
    return fallback;
}
