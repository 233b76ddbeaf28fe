/* page_model.h - what the Batch Download Window's text must be, written out plainly for the
 * page_line and name_decode targets: the character references of attribute text, and
 * whether a text can stand inside a double-quoted attribute without ending it or making
 * markup. */
#ifndef PAGE_MODEL_H
#define PAGE_MODEL_H

#include <string>

/* The references the page writes for the five characters that markup reads. */
inline std::string EscapedForPage(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

/* A link target as a listing means it: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and
 * decimal or hexadecimal references of 1 to 255, each closed by ";", stand for their
 * character; everything else, other "&" included, stands for itself. */
inline std::string DecodedTarget(const std::string &text)
{
    static const struct {
        const char *name;
        char c;
    } named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool decoded = false;
        for (const auto &n : named) {
            if (text.compare(i + 1, std::string(n.name).size(), n.name) == 0) {
                out += n.c;
                i += 1 + std::string(n.name).size();
                decoded = true;
                break;
            }
        }
        if (decoded)
            continue;
        if (i + 1 < text.size() && text[i + 1] == '#') {
            bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            size_t p = i + (hex ? 3 : 2);
            size_t start = p;
            unsigned long value = 0;
            auto digit = [&](char c) -> int {
                if (c >= '0' && c <= '9')
                    return c - '0';
                if (hex && c >= 'a' && c <= 'f')
                    return c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F')
                    return c - 'A' + 10;
                return -1;
            };
            while (p < text.size() && digit(text[p]) >= 0) {
                value = value * (hex ? 16 : 10) + (unsigned long)digit(text[p]);
                if (value > 255)
                    value = 256; /* stays out of range */
                p++;
            }
            if (p > start && p < text.size() && text[p] == ';' && value >= 1 && value <= 255) {
                out += (char)value;
                i = p + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

/* Whether text can stand between the double quotes of an attribute and read back as one
 * value: no quote, no "<" or ">", and every "&" begins one of the page's references. */
inline bool SafeInAttribute(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '"' || c == '\'' || c == '<' || c == '>')
            return false;
        if (c == '&') {
            bool known = false;
            for (const char *reference : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
                known |= text.compare(i, std::string(reference).size(), reference) == 0;
            if (!known)
                return false;
        }
    }
    return true;
}

#endif /* PAGE_MODEL_H */
