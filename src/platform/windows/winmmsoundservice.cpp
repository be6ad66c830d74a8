// SPDX-License-Identifier: MIT

#include "platform/windows/winmmsoundservice.h"

#include "platform/windows/winapi.h"

#include <vector>

namespace ambrel {

// Plays a sound file through winmm, preferring the ANSI entry and turning to the wide one only
// when no exact ANSI spelling is found. play tries the path itself in the ANSI page, then its
// short form, and toCodePage judges both. The module handle and the two entry pointers are kept
// once found; a lookup that failed is repeated at the next play.
bool toCodePage(const std::wstring& text, unsigned codePage, QByteArray* converted)
{
    converted->clear();
    if (text.empty())
        return true;
    // UTF-8 as the ANSI page (a choice Windows 10 offers) takes no default character: there
    // the only failure is a lone surrogate, which WC_ERR_INVALID_CHARS reports.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultPtr = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(text.size());
    // This call only measures. The explicit length means no terminator is counted or written;
    // QByteArray keeps its own after the data, which constData relies on in play.
    const int length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefaultPtr);
    if (length <= 0 || usedDefault)
        return false;
    converted->resize(length);
    WideCharToMultiByte(codePage, flags, text.data(), size, converted->data(), length, nullptr, usedDefaultPtr);
    return !usedDefault;
}

std::wstring shortPathOf(const std::wstring& path)
{
    const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), needed);
    // On success the length leaves out the terminator, so it is below needed. A value at or above
    // it is a required size: the short path grew between the two calls, and the buffer holds no
    // usable result.
    if (length == 0 || length >= needed)
        return {};
    return std::wstring(buffer.data(), length);
}

WinmmSoundService::WinmmSoundService(std::wstring library)
    : m_library(std::move(library))
{
}

void* WinmmSoundService::entry(const char* name)
{
    if (!m_module)
        m_module = LoadLibraryW(m_library.c_str());
    if (!m_module)
        return nullptr;
    // Through void (*)() and void*: the entry's real type is the one it is called with.
    const auto address = reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(m_module), name));
    return reinterpret_cast<void*>(address);
}

std::uint32_t WinmmSoundService::play(const char* path, std::uint32_t flags)
{
    const std::wstring wide = widePath(QByteArray(path));
    const UINT ansiPage = GetACP();
    QByteArray ansi;
    Form form = Form::Ansi;
    if (!toCodePage(wide, ansiPage, &ansi)) {
        form = Form::Short;
        const std::wstring shortName = shortPathOf(wide);
        if (shortName.empty() || !toCodePage(shortName, ansiPage, &ansi))
            form = Form::Wide;
    }
    if (form == Form::Wide) {
        if (!m_playWide)
            m_playWide = reinterpret_cast<PlayWide>(entry("sndPlaySoundW"));
        if (!m_playWide)
            return 0;
        // Recorded only once the entry is bound, so a play that returns 0 for want of it leaves
        // the earlier form standing.
        m_lastForm = form;
        return static_cast<std::uint32_t>(m_playWide(wide.c_str(), flags));
    }
    if (!m_playAnsi)
        m_playAnsi = reinterpret_cast<PlayAnsi>(entry("sndPlaySoundA"));
    if (!m_playAnsi)
        return 0;
    m_lastForm = form;
    return static_cast<std::uint32_t>(m_playAnsi(ansi.constData(), flags));
}

} // namespace ambrel
