/*
 * Runs the scanner and the formatter over whole texts and hands back plain strings and vectors
 * that tests can compare directly. Each call builds its own arena, comment maps or formatter, so
 * no state passes from one call to the next. Token comparison builds on the plain scan, while
 * comment comparison reads the maps that the scanner fills along the way.
 */
#include "FormatterTestSupport.h"

#include "formatter/scanner/PlsqlScanner.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace calvenor::formatter::test {

std::vector<ScannedToken> scanAll(const std::string& text)
{
    ParseArena arena;
    CommentMaps maps;
    PlsqlScanner scanner(text, arena, maps);
    std::vector<ScannedToken> out;
    // Number 0 marks the end and is not stored. Texts are copied into std::string so that the
    // result outlives the local arena.
    for (int t = scanner.nextToken(); t != 0; t = scanner.nextToken())
        out.push_back({t, std::string(scanner.value().text()), scanner.value().anchor});
    return out;
}

std::vector<std::string> allComments(const std::string& text)
{
    ParseArena arena;
    CommentMaps maps;
    PlsqlScanner scanner(text, arena, maps);
    while (scanner.nextToken() != 0) {
    }
    std::vector<std::string> out;
    for (const CommentMap* map :
         {&maps.inlineComments, &maps.lineEndComments, &maps.ownLineComments})
        for (const auto& entry : *map)
            for (const std::string& c : entry.second) {
                // The comment's own line breaks are the printer's business; compare by content.
                std::string flat;
                for (char ch : c)
                    if (ch != '\r' && ch != '\n')
                        flat += ch;
                out.push_back(flat);
            }
    // Sorting drops anchor and map, so a comment may change maps when formatted, but a lost or
    // doubled one still shows.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> normalisedTokens(const std::string& text)
{
    std::vector<std::string> out;
    for (const ScannedToken& t : scanAll(text)) {
        std::string s = t.text;
        if (t.number != 365) // quoted texts keep their case
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (s == "RETURNING") {
            out.push_back("RETURN");
        } else if (s == "INOUT") {
            // One token becomes two entries, to equal a text that writes IN OUT as two words.
            out.push_back("IN");
            out.push_back("OUT");
        } else {
            out.push_back(s);
        }
    }
    return out;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps CR LF as stored. A file that cannot be opened gives an empty string, not
    // an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string testDir()
{
    return CALVENOR_FORMATTER_TEST_DIR;
}
std::string defaultSettingsPath()
{
    return CALVENOR_FORMATTER_DEFAULT_SETTINGS;
}

std::string format(const std::string& text, const std::string& settingsPath, int* errorLine)
{
    PlsqlFormatter f;
    f.options() = PlsqlFormatter::mainWindowDefaults();
    if (!settingsPath.empty())
        f.setAttributes(settingsPath);
    f.setSource(text);
    std::string out = f.formatted();
    if (errorLine)
        *errorLine = f.errorLine();
    return out;
}

std::string withLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CR LF pair only; a lone CR stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace calvenor::formatter::test
