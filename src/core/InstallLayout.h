#pragma once

#include <QString>

// Where an installed Zonefold keeps its parts, relative to its executable's folder,
// and how a copy tells whether it is installed or run where it was built or
// unpacked (a portable copy).
namespace InstallLayout {

// `programFolder` ends with a separator. Installed copies find their desktop entry
// where the install put it, whatever the prefix.
bool installed(const QString &programFolder);

// The decoder program: beside the executable (a build or a portable copy), or
// where the install puts it relative to the executable. Empty when there is none,
// or when the one found is not to be trusted (see trustedProgram).
QString decoderProgram(const QString &programFolder);

// Whether `path` is a program only its owner can have put there: a regular,
// executable file owned by root or by this user, and neither it nor its folder
// writable by anyone but their owner.
bool trustedProgram(const QString &path);

} // namespace InstallLayout
