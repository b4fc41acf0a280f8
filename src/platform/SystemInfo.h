#pragma once

#include <QString>

namespace calvenor {

// The operating system for error reports and support mail: kernel and its version, then on a
// second line the distribution's name, e.g. "Linux 6.1.0-18-amd64 Build : x86_64\nDebian
// GNU/Linux 12 (bookworm)". Empty when nothing is known.
QString getOSVersionText();

// Gives freed heap memory back to the system; run before every main-window action.
void trimWorkingSet();

} // namespace calvenor
