// SPDX-License-Identifier: MIT

#include "platform/windows/windowsfilesystem.h"

#include "platform/windows/winapi.h"

namespace ambrel {

// Reads a folder through one find handle and returns either all the names it keeps or an error
// text, never a partial list. Both ways out of the loop leave their reason in the thread's last
// error, which decides the result.
Listing WindowsFileSystem::list(const QByteArray& folder) const
{
    failCriticalErrorsOnThisThread();
    Listing result;
    std::wstring pattern = systemPath(folder);
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW data {};
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty drive root has not even "." to give.
        if (error == ERROR_FILE_NOT_FOUND) {
            result.ok = true;
            return result;
        }
        result.error = systemMessage(error);
        return result;
    }
    constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        if (data.dwFileAttributes & kLeftOut)
            continue;
        if (!result.entries.add(programName(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
            // A break sets no error itself; without this the check after the loop would read a
            // stale code.
            SetLastError(ERROR_BUFFER_OVERFLOW); // more names than a listing holds
            break;
        }
    } while (FindNextFileW(find, &data));
    // Read before FindClose, which may overwrite it.
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        result.entries.clear();
        result.error = systemMessage(error);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ambrel
