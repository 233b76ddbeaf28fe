/* page_text.cpp - the text of the Batch Download Window: its script; text escaped for an
 * HTML attribute and the character references of a link target decoded; one listing line
 * turned into its page line, a checkbox named after the file's address before every file
 * link. */
#include "page_text.h"

#include <string.h>

/* The script, in order; the empty text ends the table and is not written. */
const char *const pageScriptLines[] = {
    "<SCRIPT>",
    "function numChecked(){window.status=\"Add the \"+acnt+\" checked files to the Batch Download Queue\"; return true;}",
    "function saveArray() {for(var i=0; i<=acnt; i++)document.Simple.saveString(adata[i],i); document.Simple.saveString(null,-1); return false;}",
    "function MakeArray(n){this.length=n;for(var i=1; i<=n; i++)this[i]=0;return this;}",
    "adata = new MakeArray(1000);",
    "var acnt=0;",
    "function setFile(input) {",
    "if(input.checked == true)",
    "  {",
    "  adata[++acnt]=input.name;",
    "self.status=input.name;",
    "  }",
    "else {",
    "for(var i=1; i<=acnt; i++)",
    "if(adata[i]==input.name)",
    "{",
    "for(var k=i; k<acnt; k++)",
    "adata[k]=adata[k+1];",
    "adata[acnt--]=0;",
    "break;",
    "}",
    "}",
    "return false;",
    "}",
    "",
};

/* Returns the reference that stands for c in attribute text, or null when c stands for
 * itself. */
static const char *ReferenceFor(char c)
{
    switch (c) {
    case '&':  return "&amp;";
    case '<':  return "&lt;";
    case '>':  return "&gt;";
    case '"':  return "&quot;";
    case '\'': return "&#39;";
    default:   return NULL;
    }
}

/* Writes text with "&", "<", ">", the double and the single quote replaced by their
 * character references, so that it can stand inside a quoted attribute or as text and the
 * browser reads back exactly text. Returns the length the escaped text needs (without its
 * NUL). Output receives it only when that length is below outputBytes; otherwise output is
 * the empty text (outputBytes 0 or a null output only measures). */
size_t HtmlEscape(const char *text, char *output, size_t outputBytes)
{
    size_t needed = 0;
    for (const char *p = text; *p != '\0'; p++) {
        const char *reference = ReferenceFor(*p);
        needed += reference != NULL ? strlen(reference) : 1;
    }
    if (output == NULL || outputBytes == 0)
        return needed;
    if (needed >= outputBytes) {
        output[0] = '\0';
        return needed;
    }
    char *out = output;
    for (const char *p = text; *p != '\0'; p++) {
        const char *reference = ReferenceFor(*p);
        if (reference != NULL) {
            size_t length = strlen(reference);
            memcpy(out, reference, length);
            out += length;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return needed;
}

/* Returns the character that the reference at text (just after its "&", up to and with its
 * ";") stands for, and its length in *length; 0 when it is none this decoder knows: the
 * five named references above (and "&apos;"), and decimal or hexadecimal numbers from 1
 * to 255 (single-byte text). */
static char DecodeReference(const char *text, size_t *length)
{
    static const struct { const char *name; char c; } named[] = {
        { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' },
    };
    for (size_t i = 0; i < sizeof named / sizeof named[0]; i++) {
        size_t n = strlen(named[i].name);
        if (strncmp(text, named[i].name, n) == 0) {
            *length = n;
            return named[i].c;
        }
    }
    if (text[0] != '#')
        return 0;
    int hex = text[1] == 'x' || text[1] == 'X';
    const char *p = text + (hex ? 2 : 1);
    unsigned value = 0;
    int digits = 0;
    for (;; p++, digits++) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        value = value * (hex ? 16u : 10u) + (unsigned)d;
        if (value > 255)
            return 0;
    }
    if (digits == 0 || *p != ';' || value == 0)
        return 0;
    *length = (size_t)(p + 1 - text);
    return (char)value;
}

/* Replaces the character references a listing writes in a link target ("&amp;" and so
 * on) by their characters, in place, so the target reads as the address the link means.
 * Any other "&" stays as it is. The text never grows. Cannot fail. */
void HtmlUnescapeInPlace(char *text)
{
    char *out = text;
    for (const char *p = text; *p != '\0';) {
        size_t length = 0;
        char c = *p == '&' ? DecodeReference(p + 1, &length) : 0;
        if (c != 0) {
            *out++ = c;
            p += 1 + length;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
}

/* Appends length bytes of text at *out. The caller has made sure they fit. */
static char *Append(char *out, const char *text, size_t length)
{
    memcpy(out, text, length);
    return out + length;
}

/* Removes the two blanks of the first "</A>  " in line and the character after them, if
 * any (the listing's column padding after a link). The checkbox, which starts at box, is
 * no part of the listing: a mark right before it loses only its blanks. */
static void DropAnchorTail(char *line, const char *box)
{
    char *tail = strstr(line, ANCHOR_TAIL_MARK);
    if (tail == NULL)
        return;
    char *from = tail + strlen("</A>");
    size_t drop = strlen(from) < 3 ? strlen(from) : 3;
    if (from <= box && drop > (size_t)(box - from))
        drop = (size_t)(box - from);
    memmove(from, from + drop, strlen(from + drop) + 1);
}

/* Returns 1 and the link target in href (hrefBytes bytes; references decoded) when line
 * holds a file link: the first "<A HREF=\"" whose target ends at a double quote on the
 * same line, fits href and does not end in "/". *tag is where the link tag starts.
 * Returns 0 for every other line (no link, a directory link, a target cut off by the end
 * of the line or too long for href); href is then scratch. */
static int FindFileLink(const char *line, const char **tag, char *href, size_t hrefBytes)
{
    *tag = strstr(line, LINK_TAG);
    if (*tag == NULL)
        return 0;
    const char *target = *tag + strlen(LINK_TAG);
    const char *quote = strchr(target, '"');
    size_t length = quote != NULL ? (size_t)(quote - target) : 0;
    if (quote == NULL || length >= hrefBytes)
        return 0;
    memcpy(href, target, length);
    href[length] = '\0';
    if (length > 0 && href[length - 1] == '/')
        return 0;
    HtmlUnescapeInPlace(href);
    return 1;
}

/* Composes the page line for one listing line (a piece of at most LINE_BUFFER_BYTES - 1
 * characters, with its line feed if it had one). A line with a file link becomes: the text
 * before the link tag, <input type=checkbox name="NAME" onclick=setFile(this)>, the line
 * from the link tag on; NAME is listUrl followed by the link target, escaped so that the
 * browser's value of the name is exactly that address. Then the first "</A>  " loses its
 * two blanks and the next character, unless that is the checkbox's. Every other line is
 * copied unchanged. *transformed
 * says which. href (hrefBytes bytes) is the caller's scratch for the link target: a
 * target that does not fit it is not taken as a file link. Returns the length of the
 * composed line before the blanks are dropped; output holds the line only when that
 * length is below outputBytes, else the empty text, and the caller asks again with a
 * buffer of that length + 1. Touches nothing but href, output and *transformed. */
size_t TransformListingLine(const char *line, const char *listUrl, char *href,
                            size_t hrefBytes, char *output, size_t outputBytes,
                            int *transformed)
{
    const char *tag = NULL;
    *transformed = FindFileLink(line, &tag, href, hrefBytes);
    if (!*transformed) {
        size_t length = strlen(line);
        if (length < outputBytes)
            memcpy(output, line, length + 1);
        else if (outputBytes > 0)
            output[0] = '\0';
        return length;
    }
    size_t prefix = (size_t)(tag - line);
    size_t urlLength = HtmlEscape(listUrl, NULL, 0);
    size_t targetLength = HtmlEscape(href, NULL, 0);
    size_t needed = prefix + strlen(CHECKBOX_START) + urlLength + targetLength +
                    strlen(CHECKBOX_END) + strlen(tag);
    if (needed >= outputBytes) {
        if (outputBytes > 0)
            output[0] = '\0';
        return needed;
    }
    char *out = Append(output, line, prefix);
    const char *box = out;
    out = Append(out, CHECKBOX_START, strlen(CHECKBOX_START));
    out += HtmlEscape(listUrl, out, urlLength + 1);
    out += HtmlEscape(href, out, targetLength + 1);
    out = Append(out, CHECKBOX_END, strlen(CHECKBOX_END));
    out = Append(out, tag, strlen(tag));
    *out = '\0';
    DropAnchorTail(output, box);
    return needed;
}
