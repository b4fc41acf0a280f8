#pragma once
// Helpers shared by the formatter tests: token dumps, file reading and formatting one text.

#include "formatter/PlsqlFormatter.h"

#include <string>
#include <vector>

namespace calvenor::formatter::test {

struct ScannedToken
{
    int number;
    std::string text;
    int anchor;
};

// Every token of the text (without the end token); throws ScannerError like the scanner.
std::vector<ScannedToken> scanAll(const std::string& text);
// Every comment the scanner files, sorted, so two texts can be compared as sets.
std::vector<std::string> allComments(const std::string& text);
// The token texts in order, in one case, with the spellings the printer normalises
// (RETURNING as RETURN, INOUT as IN OUT).
std::vector<std::string> normalisedTokens(const std::string& text);

std::string readFile(const std::string& path);
std::string testDir();
std::string defaultSettingsPath();

// Formats with a fresh component loaded from the settings file ("" = main window defaults).
std::string format(const std::string& text, const std::string& settingsPath,
                   int* errorLine = nullptr);
// CR LF to LF, for comparing with golden files.
std::string withLf(const std::string& text);

} // namespace calvenor::formatter::test
