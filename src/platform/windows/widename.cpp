// SPDX-License-Identifier: MIT

#include "platform/windows/widename.h"

#include "core/browse/utf8.h"

namespace ambrel {

namespace {

// Converts text between UTF-16 and WTF-8 and keeps no state between calls. On the way out, a high
// unit directly followed by a low one merges into one code point, and a unit without such a
// partner is encoded by itself. On the way back, a sequence is gathered from its lead byte,
// checked for length and range, and split into units again. Surrogate values pass the checks in
// both directions, which is what lets an unpaired one survive the round trip.
bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendCodePoint(QByteArray& out, char32_t c)
{
    char bytes[4];
    out.append(bytes, writeUtf8(bytes, c) - bytes);
}

void appendUnit(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

} // namespace

QByteArray wtf8FromUtf16(const char16_t* text, std::size_t length)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(length));
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t u = text[i];
        if (isHigh(u) && i + 1 < length && isLow(text[i + 1])) {
            // The units D83D DE00 give 0x3D << 10 = 0xF400, plus 0x200, plus 0x10000: code point
            // 0x1F600.
            appendCodePoint(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            appendCodePoint(out, u); // lone surrogates included
        }
    }
    return out;
}

QByteArray wtf8FromUtf16(const std::u16string& text)
{
    return wtf8FromUtf16(text.data(), text.size());
}

std::u16string utf16FromWtf8(const QByteArray& text)
{
    std::u16string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    for (qsizetype i = 0; i < text.size();) {
        const unsigned char lead = byteAt(i);
        int extra = 0;
        char32_t c = 0;
        // The lowest value this sequence length may carry: E0 80 AF decodes to 0x2F, below 0x800,
        // and is refused as overlong.
        char32_t least = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        for (; j <= i + extra && j < text.size() && (byteAt(j) & 0xC0) == 0x80; ++j)
            c = (c << 6) | (byteAt(j) & 0x3F);
        // j stops early at the end of the text or at a byte that continues nothing. The upper
        // bound catches F4 90 80 80, which decodes to 0x110000.
        if (j != i + extra + 1 || c < least || c > 0x10FFFF) {
            // A broken sequence: one replacement for its lead, the rest read afresh.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        appendUnit(out, c);
        i = j;
    }
    return out;
}

} // namespace ambrel
