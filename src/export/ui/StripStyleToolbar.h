#pragma once

#include <QString>

#include <array>
#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace calvenor::exporter {

// The row of buttons over a strip-style list: add, delete, move up, move down, load and save a
// style file. The Excel and the RTF style editors differ only in names, texts and file kind.
struct StripStyleToolbarSpec
{
    std::array<const char*, 6> objectNames; // add, delete, up, down, load, save
    std::array<QString, 6> texts;           // the buttons' captions and tooltips
    QString fileFilter;                     // the style files' filter
    QString suffix;                         // given to a saved name that has none (".xst")
};

struct StripStyleActions
{
    std::function<void()> add, remove, moveUp, moveDown;
    // Both throw the list's Error for a file that cannot be read or written.
    std::function<void(const QString&path)> load, save;
};

struct StripStyleToolbar
{
    QHBoxLayout* row = nullptr;
    QToolButton *add = nullptr, *remove = nullptr, *up = nullptr, *down = nullptr, *load = nullptr,
                *save = nullptr;
};

// Builds the row with its buttons in `parent`. `choose` asks for a file (save: a name to write);
// `after` runs after every change of the list, a failed load included, to show it again.
StripStyleToolbar createStripStyleToolbar(
    QWidget* parent, const StripStyleToolbarSpec& spec, StripStyleActions actions,
    std::function<QString(bool save, const QString& filter)> choose, std::function<void()> after);

} // namespace calvenor::exporter
