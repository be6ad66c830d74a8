// SPDX-License-Identifier: MIT

#pragma once

// What the Windows layer shares: the conversions between the program's WTF-8 paths and the
// wide paths of the system calls, and the system's own wording of an error.

#include <QByteArray>
#include <QString>

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ambrel {

// The wide form of a path, as it reads.
std::wstring widePath(const QByteArray& path);

// The wide form of a path for the system calls. Absolute paths get the "\\?\" prefix, so that
// long paths and names that the Win32 layer would otherwise bend (trailing dots or spaces,
// device names such as NUL.wav or COM1.wav) reach the file that was listed.
std::wstring systemPath(const QByteArray& path);

// A wide name back into the program's WTF-8 form.
QByteArray programName(const wchar_t* name);

// The system's message for an error code, in one line.
QString systemMessage(DWORD error);

// Lets calls on a drive with no medium fail at once instead of asking the user to insert one.
void failCriticalErrorsOnThisThread();

} // namespace ambrel
