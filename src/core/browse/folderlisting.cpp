// SPDX-License-Identifier: MIT

#include "core/browse/folderlisting.h"

#include "core/browse/paths.h"
#include "core/browse/utf8.h"
#include "core/browse/wildcard.h"

#include <QtEndian>

// oneTBB has a member named emit, which Qt's keyword of that name would rewrite.
#pragma push_macro("emit")
#undef emit
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <utility>

namespace ambrel {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A key never takes more than this many bytes per byte of its name: a one-digit run grows to
// three bytes, and folding makes no UTF-8 sequence more than half as long again.
constexpr qsizetype kKeyBytesPerNameByte = 3;

// The code point of the well-formed UTF-8 sequence at text[i] and the sequence's length; a
// length of 0 where the bytes there are no such sequence (a stray or missing continuation,
// an overlong form, a surrogate, past U+10FFFF).
std::pair<char32_t, int> decodeUtf8(QByteArrayView text, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(i);
    const int length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4)
        return { 0, 0 };
    char32_t c = lead & (0x7fu >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return { 0, 0 };
        c = c << 6 | (byte(i + k) & 0x3f);
    }
    constexpr char32_t kLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < kLeast[length] || c > 0x10ffff || QChar::isSurrogate(c))
        return { 0, 0 };
    return { c, length };
}

// Writes the key of `text` at `out` and returns its end: its characters folded, in UTF-8
// (whose byte order is the order of the code points), and each run of the digits 0-9 as '0',
// the count of its significant digits, then those digits, so that runs compare by value.
// Null where `text` is not well-formed UTF-8; else `characters` gets the count of its
// characters.
char* writeKeyOfUtf8(char* out, QByteArrayView text, qsizetype& characters)
{
    qsizetype continuations = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char b = text[i];
        if (isDigit(b)) {
            while (i < text.size() && text[i] == '0')
                ++i;
            qsizetype end = i;
            while (end < text.size() && isDigit(text[end]))
                ++end;
            *out++ = '0';
            *out++ = static_cast<char>(std::min<qsizetype>(end - i, 0xff));
            for (; i < end; ++i)
                *out++ = text[i];
        } else if (static_cast<unsigned char>(b) < 0x80) {
            *out++ = asciiLower(b);
            ++i;
        } else {
            const auto [c, length] = decodeUtf8(text, i);
            if (length == 0)
                return nullptr;
            out = writeUtf8(out, QChar::toCaseFolded(c));
            i += length;
            continuations += length - 1;
        }
    }
    characters = text.size() - continuations;
    return out;
}

// Writes a name's key at `out`, at most kKeyBytesPerNameByte bytes per byte of the name, and
// returns its end: the key of the name's characters, with no byte order mark at the start and
// a replacement character for each byte that is not UTF-8 (three bytes that fold to
// themselves), as the lists show them. `characters` gets the count of the characters shown.
char* writeSortKey(char* out, QByteArrayView name, qsizetype& characters)
{
    const QByteArrayView mark("\xef\xbb\xbf");
    if (char* end = writeKeyOfUtf8(out, name.startsWith(mark) ? name.sliced(mark.size()) : name, characters))
        return end;
    return writeKeyOfUtf8(out, QString::fromUtf8(name).toUtf8(), characters);
}

// Names keyed together on one thread.
constexpr size_t kKeyChunk = 4096;

// Puts `picks`, indices of entries, in the lists' order: by the names' keys, names whose keys
// are equal by their bytes. A large folder is keyed and sorted on all the machine's cores.
// Returns the place in `picks` of a name with the most characters, counted as the names are
// keyed: reading them again in the lists' order, one cache miss a name, would cost more than
// the sort.
size_t sortForDisplay(const DirEntries& entries, std::vector<std::uint32_t>& picks)
{
    // The key's first 24 bytes as three numbers of the same order settle most comparisons (a
    // sample library's names share long starts); only the rest of the key, its tail, is kept
    // beside them. Keys that agree so far compare by their length, a shorter one being the
    // other's start.
    struct Keyed {
        std::uint64_t head[3];
        const char* tail;
        std::uint32_t size;
        std::uint32_t entry;
    };
    constexpr size_t kHead = sizeof(Keyed::head);
    const size_t n = picks.size();
    const std::unique_ptr<Keyed[]> items(new Keyed[n]);
    // The tails lie in one block made here, each chunk's at its own place with room for the
    // longest keys its names can have: only the pages written become resident, and the
    // block goes back to the system whole.
    const size_t chunks = (n + kKeyChunk - 1) / kKeyChunk;
    std::vector<size_t> place(chunks + 1, 0);
    for (size_t i = 0; i < n; ++i)
        place[i / kKeyChunk + 1] += size_t(entries.name(picks[i]).size() * kKeyBytesPerNameByte);
    std::partial_sum(place.begin(), place.end(), place.begin());
    const std::unique_ptr<char[]> tails(new char[place.back()]);
    // Each chunk's name with the most characters: how many, and its entry.
    std::vector<std::pair<qsizetype, std::uint32_t>> longest(chunks, { 0, 0 });
    tbb::parallel_for(size_t(0), chunks, [&](size_t chunk) {
        char* out = tails.get() + place[chunk];
        std::pair<qsizetype, std::uint32_t> most { 0, 0 };
        for (size_t i = chunk * kKeyChunk; i < std::min(n, (chunk + 1) * kKeyChunk); ++i) {
            qsizetype characters = 0;
            const auto size = std::uint32_t(writeSortKey(out, entries.name(picks[i]), characters) - out);
            if (characters > most.first)
                most = { characters, picks[i] };
            unsigned char head[kHead] = {};
            std::memcpy(head, out, std::min(size_t(size), kHead));
            const size_t tail = size > kHead ? size - kHead : 0;
            std::memmove(out, out + kHead, tail);
            items[i] = { { qFromBigEndian<std::uint64_t>(head), qFromBigEndian<std::uint64_t>(head + 8),
                           qFromBigEndian<std::uint64_t>(head + 16) },
                         out,
                         size,
                         picks[i] };
            out += tail;
        }
        longest[chunk] = most;
    });
    tbb::parallel_sort(items.get(), items.get() + n, [&entries](const Keyed& a, const Keyed& b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        if (a.head[2] != b.head[2])
            return a.head[2] < b.head[2];
        const auto tail = [](const Keyed& k) { return std::string_view(k.tail, k.size > kHead ? k.size - kHead : 0); };
        if (const int c = tail(a).compare(tail(b)); c != 0)
            return c < 0;
        return a.size != b.size ? a.size < b.size : entries.name(a.entry) < entries.name(b.entry);
    });
    const auto most = std::max_element(longest.begin(), longest.end(),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::uint32_t longestEntry = most == longest.end() ? 0 : most->second;
    size_t longestPlace = 0;
    for (size_t i = 0; i < n; ++i) {
        picks[i] = items[i].entry;
        if (picks[i] == longestEntry)
            longestPlace = i;
    }
    return longestPlace;
}

// The visible entries of a listing, files matching `pattern` or subfolders, in the lists'
// order, as rows into the listing's table; `longest`, where given, gets the row of a name
// with the most characters.
EntryRows visibleEntries(const Listing& listing, bool folders, QStringView pattern, size_t* longest = nullptr)
{
    const DirEntries& entries = listing.entries;
    std::vector<std::uint32_t> picks;
    picks.reserve(entries.size());
    const bool everyName = folders || matchesEveryName(pattern);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries.isFolder(i) != folders)
            continue;
        const QByteArrayView name = entries.name(i);
        if (isHiddenName(name) || (!everyName && !matchesPattern(name, pattern)))
            continue;
        picks.push_back(std::uint32_t(i));
    }
    const size_t longestRow = sortForDisplay(entries, picks);
    if (longest)
        *longest = longestRow;
    return entries.picked(std::move(picks));
}

} // namespace

std::string naturalSortKey(QByteArrayView nativeName)
{
    std::string key(size_t(nativeName.size() * kKeyBytesPerNameByte), '\0');
    qsizetype characters = 0;
    key.resize(size_t(writeSortKey(key.data(), nativeName, characters) - key.data()));
    return key;
}

EntryRows matchingFileTable(const Listing& listing, QStringView pattern, size_t* longest)
{
    return visibleEntries(listing, false, pattern, longest);
}

std::vector<QByteArray> visibleSubfolders(const Listing& listing)
{
    const EntryRows folders = visibleEntries(listing, true, {});
    std::vector<QByteArray> out;
    out.reserve(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        out.push_back(folders.name(i).toByteArray());
    return out;
}

} // namespace ambrel
