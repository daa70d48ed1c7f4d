#pragma once

#include <QString>

// Where an installed Zonefold keeps its parts, relative to its executable's folder,
// and how a copy tells whether it is installed or run where it was built or
// unpacked (a portable copy).
namespace InstallLayout {

// `programFolder` ends with a separator. Installed copies find their desktop entry
// where the install put it, whatever the prefix.
bool installed(const QString &programFolder);

// The decoder program: beside the executable (a portable copy), where the install
// puts it, or, for a copy that is not installed, the one of the build it came from.
// Empty when there is none.
QString decoderProgram(const QString &programFolder);

} // namespace InstallLayout
