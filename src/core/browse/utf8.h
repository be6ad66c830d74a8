// SPDX-License-Identifier: MIT

#pragma once

namespace ambrel {

// Writes the code point `c` (at most U+10FFFF) at `out` in UTF-8 and returns the end, at most
// four bytes on. A surrogate gets the three bytes of its value, as WTF-8 carries it.
inline char* writeUtf8(char* out, char32_t c)
{
    const auto put = [&out](char32_t v) { *out++ = static_cast<char>(v); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xc0 | c >> 6);
        put(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        put(0xe0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3f));
        put(0x80 | (c & 0x3f));
    } else {
        put(0xf0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3f));
        put(0x80 | (c >> 6 & 0x3f));
        put(0x80 | (c & 0x3f));
    }
    return out;
}

} // namespace ambrel
