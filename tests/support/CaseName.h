#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calvenor::test {

// A name for a test case made from one of its texts, as GoogleTest names must be: letters and
// digits stay, blanks separate words, every other character is spelled as a short word ("=" is
// "eq", a line feed "lf"), all joined by "_". Longer names are cut to `limit` characters; an
// empty text gives "empty". Cases print themselves with it (PrintTo) and take it as their name
// (testing::PrintToStringParamName), so test lists show what each case is.
inline std::string caseName(std::string_view text, std::size_t limit = 60)
{
    auto word = [](unsigned char c) -> std::string {
        switch (c) {
        case '\0':
            return "nul";
        case '\t':
            return "tab";
        case '\n':
            return "lf";
        case '\r':
            return "cr";
        case '!':
            return "not";
        case '"':
            return "dq";
        case '#':
            return "hash";
        case '$':
            return "dollar";
        case '%':
            return "pct";
        case '&':
            return "amp";
        case '\'':
            return "q";
        case '(':
            return "lp";
        case ')':
            return "rp";
        case '*':
            return "star";
        case '+':
            return "plus";
        case ',':
            return "comma";
        case '-':
            return "dash";
        case '.':
            return "dot";
        case '/':
            return "slash";
        case ':':
            return "colon";
        case ';':
            return "semi";
        case '<':
            return "lt";
        case '=':
            return "eq";
        case '>':
            return "gt";
        case '?':
            return "qm";
        case '@':
            return "at";
        case '[':
            return "lb";
        case '\\':
            return "bs";
        case ']':
            return "rb";
        case '^':
            return "caret";
        case '_':
            return "us";
        case '`':
            return "bq";
        case '{':
            return "lc";
        case '|':
            return "bar";
        case '}':
            return "rc";
        case '~':
            return "tilde";
        default:
            break;
        }
        static const char digits[] = "0123456789ABCDEF";
        return std::string("x") + digits[c >> 4] + digits[c & 15];
    };
    std::string out;
    bool inWord = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum) {
            if (!inWord && !out.empty())
                out += '_';
            out += ch;
            inWord = true;
            continue;
        }
        inWord = false;
        if (c == ' ')
            continue;
        if (!out.empty())
            out += '_';
        out += word(c);
    }
    if (out.size() > limit)
        out.resize(limit);
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? std::string("empty") : out;
}

} // namespace calvenor::test
