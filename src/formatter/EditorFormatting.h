#pragma once
// What the main window's format action needs around the formatter: the settings file in the
// user's data folder, and the editor's own line ends for the result.

#include <QString>

#include <string>
#include <string_view>

namespace calvenor::formatter {

// The user's "formatter/conf-formatter.xml"; the shipped file is copied there on first use.
// Empty when neither exists nor can be made.
QString settingsFilePath();

// The text with every line end (CR LF, LF or a lone CR) written as eol.
std::string withLineEnds(std::string_view text, std::string_view eol);

} // namespace calvenor::formatter
