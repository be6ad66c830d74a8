// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

#include <string>

namespace ambrel {

// Windows names are UTF-16 and need not be valid: a lone surrogate is a legal name there.
// The program carries them as WTF-8, the UTF-8 encoding generalised to lone surrogates, so
// that every name survives the trip into the lists and back to the system unchanged.

// The WTF-8 form of UTF-16 text: pairs as four-byte sequences, lone surrogates as three.
QByteArray wtf8FromUtf16(const char16_t* text, std::size_t length);
QByteArray wtf8FromUtf16(const std::u16string& text);

// Back to UTF-16. Bytes that are no sequence at all (which no Windows name gives) become
// U+FFFD.
std::u16string utf16FromWtf8(const QByteArray& text);

} // namespace ambrel
