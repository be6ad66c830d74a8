// SPDX-License-Identifier: MIT

#pragma once

#include "core/playback/soundservice.h"

#include <QByteArray>

#include <string>

namespace ambrel {

// The system's own sound routine: sndPlaySoundA of winmm.dll, bound by library and entry
// name at the first play and kept for every later one, given the path in the ANSI code page.
// A name that page cannot write would never play that way. Such a path goes over as its
// short (8.3) form, which is ASCII, when the volume keeps short names; failing that, to the
// routine's wide form sndPlaySoundW of the same library, bound the same way.
class WinmmSoundService final : public SoundService
{
public:
    // `library` is the library to bind in; tests name one that is missing.
    explicit WinmmSoundService(std::wstring library = L"winmm.dll");
    std::uint32_t play(const char* path, std::uint32_t flags) override;

    // The form the last play handed over; for tests.
    enum class Form { None, Ansi, Short, Wide };
    Form lastForm() const { return m_lastForm; }

private:
    using PlayAnsi = int(__stdcall*)(const char* sound, unsigned flags);
    using PlayWide = int(__stdcall*)(const wchar_t* sound, unsigned flags);
    void* entry(const char* name);

    std::wstring m_library;
    void* m_module = nullptr;
    PlayAnsi m_playAnsi = nullptr;
    PlayWide m_playWide = nullptr;
    Form m_lastForm = Form::None;
};

// `text` in the code page `codePage`, or false when some character of it has no place there
// (best-fit stand-ins are refused: they would name another file).
bool toCodePage(const std::wstring& text, unsigned codePage, QByteArray* converted);

// The short (8.3) form of an existing path, or empty when the system gives none.
std::wstring shortPathOf(const std::wstring& path);

} // namespace ambrel
