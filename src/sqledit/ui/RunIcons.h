#pragma once

#include <QIcon>

namespace calvenor::sqledit {

// The glyphs of the SQL editor's run actions.
enum class RunGlyph
{
    Run,         // one triangle
    RunSelected, // a triangle beside lines of text
    RunScript,   // two triangles and a bar
    RunCurrent,  // a triangle after a bar
};

// A run action's icon, painted in full colour: the desktop theme's media icons are pale grey
// outlines that look disabled next to the other tools. Qt greys the disabled state itself.
QIcon runIcon(RunGlyph glyph);

} // namespace calvenor::sqledit
