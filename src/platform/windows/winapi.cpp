// SPDX-License-Identifier: MIT

#include "platform/windows/winapi.h"

#include "platform/windows/widename.h"

#include "core/browse/paths.h"

#include <cwchar>

namespace ambrel {

std::wstring widePath(const QByteArray& path)
{
    const std::u16string u16 = utf16FromWtf8(path);
    return std::wstring(u16.begin(), u16.end());
}

std::wstring systemPath(const QByteArray& path)
{
    // Device paths ("\\.\NUL", "\\.\pipe\...") go as they are.
    if (path.startsWith("\\\\.\\"))
        return widePath(path);
    // The prefix turns off the Win32 layer's rewriting of the path, "/" to "\" among it, so
    // the path is given the plain form first.
    const std::wstring wide = widePath(cleanFolderPath(path));
    const bool drive = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    const bool share = wide.size() >= 3 && wide[0] == L'\\' && wide[1] == L'\\';
    if (drive)
        return L"\\\\?\\" + wide;
    if (share)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return widePath(path);
}

QByteArray programName(const wchar_t* name)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return wtf8FromUtf16(reinterpret_cast<const char16_t*>(name), std::wcslen(name));
}

QString systemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message;
    if (length > 0 && text)
        message = QString::fromWCharArray(text, static_cast<qsizetype>(length)).simplified();
    if (text)
        LocalFree(text);
    if (message.isEmpty())
        message = QStringLiteral("system error %1").arg(error);
    return message;
}

void failCriticalErrorsOnThisThread()
{
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
}

} // namespace ambrel
