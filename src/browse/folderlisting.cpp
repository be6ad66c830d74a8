#include "folderlisting.h"

#include "paths.h"
#include "wildcard.h"

#include <QList>
#include <QStringDecoder>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>
#include <type_traits>

namespace ambrel {

namespace {

bool isDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

// A key never takes more than this many bytes per byte of its name: a one-digit run grows
// to three bytes, and folding turns no UTF-8 sequence into one more than half as long again.
constexpr size_t kKeyBytesPerNameByte = 3;

// Writes a digit run as '0', the count of its significant digits, then those digits, so that
// runs compare by value in plain byte order. `digits(i)` gives the i-th character. Returns
// the end of the run in the name; `out` moves past what was written.
template <typename Digits> qsizetype writeDigitRun(char*& out, const Digits& digits, qsizetype begin, qsizetype end)
{
    while (begin < end && digits(begin) == u'0')
        ++begin;
    qsizetype stop = begin;
    while (stop < end && isDigit(digits(stop)))
        ++stop;
    *out++ = '0';
    *out++ = static_cast<char>(std::min<qsizetype>(stop - begin, 0xff));
    for (qsizetype i = begin; i < stop; ++i)
        *out++ = static_cast<char>(digits(i));
    return stop;
}

void writeUtf8(char*& out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xc0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xe0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    } else {
        *out++ = static_cast<char>(0xf0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Writes the sort key of a name from `out` on (room for kKeyBytesPerNameByte bytes per byte
// of the name) and returns its end: folded letters in UTF-8, whose byte order is the order
// of the code points, and digit runs by value. One pass over the name; a name beyond ASCII
// is decoded once into a buffer on the stack and each character folded once.
char* writeSortKey(char* out, const char* name, qsizetype size)
{
    if (isAscii(QByteArrayView(name, size))) {
        const auto at = [&](qsizetype i) { return char32_t(static_cast<unsigned char>(name[i])); };
        for (qsizetype i = 0; i < size;) {
            const char c = name[i];
            if (c >= '0' && c <= '9') {
                i = writeDigitRun(out, at, i, size);
            } else {
                *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                ++i;
            }
        }
        return out;
    }
    // The display text's characters, as displayName() decodes them (invalid bytes become
    // replacement characters), without a QString per name.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QVarLengthArray<QChar, 256> text(qsizetype(decode.requiredSpace(size)));
    const qsizetype length = decode.appendToBuffer(text.data(), QByteArrayView(name, size)) - text.data();
    const auto at = [&](qsizetype i) { return char32_t(text[i].unicode()); };
    for (qsizetype i = 0; i < length;) {
        char32_t c = text[i].unicode();
        if (isDigit(c)) {
            i = writeDigitRun(out, at, i, length);
            continue;
        }
        ++i;
        if (c < 0x80) {
            *out++ = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i < length && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        writeUtf8(out, QChar::toCaseFolded(c));
    }
    return out;
}

// A name's place in the sort: its key, in an arena shared by the keys of a slice, with the
// key's first sixteen bytes as two numbers, which settle most comparisons without touching
// the arena.
struct SortItem {
    std::uint64_t head[2] = { 0, 0 };
    const char* key = nullptr;
    std::uint32_t length = 0;
    std::uint32_t index = 0; // into the names
};

constexpr std::uint32_t kHeadBytes = 16;

std::uint64_t headWord(const char* key, std::uint32_t length, std::uint32_t from)
{
    std::uint64_t word = 0;
    for (std::uint32_t i = from; i < from + 8; ++i)
        word = (word << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
    return word;
}

// Builds the keys of the names [begin, end) into `arena` and their items into `items`.
template <typename NameAt>
void makeItems(const NameAt& nameAt, size_t begin, size_t end, std::unique_ptr<char[]>& arena,
               std::vector<SortItem>& items)
{
    size_t bytes = 0;
    for (size_t i = begin; i < end; ++i)
        bytes += size_t(nameAt(i).size());
    arena.reset(new char[bytes * kKeyBytesPerNameByte + 1]);
    char* out = arena.get();
    for (size_t i = begin; i < end; ++i) {
        const QByteArrayView name = nameAt(i);
        SortItem& item = items[i];
        item.key = out;
        out = writeSortKey(out, name.data(), name.size());
        item.length = std::uint32_t(out - item.key);
        item.head[0] = headWord(item.key, item.length, 0);
        item.head[1] = headWord(item.key, item.length, 8);
        item.index = std::uint32_t(i);
    }
}

// Below this many names one thread sorts faster than several would start.
constexpr size_t kParallelFrom = 16384;

} // namespace

std::string naturalSortKey(const QByteArray& nativeName)
{
    std::string key(size_t(nativeName.size()) * kKeyBytesPerNameByte, '\0');
    key.resize(size_t(writeSortKey(key.data(), nativeName.constData(), nativeName.size()) - key.data()));
    return key;
}

namespace {

// The lists' order of n names, `nameAt(i)` the i-th: the indices of the names in that order.
template <typename NameAt> std::vector<std::uint32_t> displayOrder(size_t n, const NameAt& nameAt)
{
    std::vector<std::uint32_t> order(n);
    if (n < 2) {
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    const auto before = [&nameAt](const SortItem& a, const SortItem& b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        if (a.length > kHeadBytes && b.length > kHeadBytes) {
            const int c = std::memcmp(a.key + kHeadBytes, b.key + kHeadBytes, std::min(a.length, b.length) - kHeadBytes);
            if (c != 0)
                return c < 0;
        }
        if (a.length != b.length)
            return a.length < b.length;
        return nameAt(a.index) < nameAt(b.index);
    };

    // Large folders: each thread keys and sorts a slice, then the slices are merged in pairs.
    const size_t threads = n < kParallelFrom ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<SortItem> items(n);
    std::vector<std::unique_ptr<char[]>> arenas(threads);
    std::vector<size_t> bounds;
    for (size_t t = 0; t <= threads; ++t)
        bounds.push_back(n * t / threads);
    const auto keyAndSort = [&](size_t t) {
        makeItems(nameAt, bounds[t], bounds[t + 1], arenas[t], items);
        std::sort(items.begin() + std::ptrdiff_t(bounds[t]), items.begin() + std::ptrdiff_t(bounds[t + 1]), before);
    };
    {
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(keyAndSort, t);
        keyAndSort(0);
        for (std::thread& w : workers)
            w.join();
    }
    for (size_t width = 1; width < threads; width *= 2) {
        std::vector<std::thread> workers;
        for (size_t t = 0; t + width < threads; t += 2 * width) {
            const auto first = items.begin() + std::ptrdiff_t(bounds[t]);
            const auto middle = items.begin() + std::ptrdiff_t(bounds[t + width]);
            const auto last = items.begin() + std::ptrdiff_t(bounds[std::min(t + 2 * width, threads)]);
            workers.emplace_back([=] { std::inplace_merge(first, middle, last, before); });
        }
        for (std::thread& w : workers)
            w.join();
    }

    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].index;
    return order;
}

} // namespace

void sortForDisplay(std::vector<QByteArray>& names)
{
    const std::vector<std::uint32_t> order
        = displayOrder(names.size(), [&names](size_t i) { return QByteArrayView(names[i]); });
    std::vector<QByteArray> sorted;
    sorted.reserve(names.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(names[i]));
    names.swap(sorted);
}

namespace {

// The visible entries of a listing, files matching `pattern` or subfolders, in the lists'
// order, sharing the listing's bytes.
DirEntries visibleEntries(const DirEntries& entries, bool folders, QStringView pattern)
{
    std::vector<std::uint32_t> picks;
    picks.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries.isFolder(i) != folders)
            continue;
        const QByteArrayView name = entries.name(i);
        if (isHiddenName(name) || (!folders && !matchesPattern(name, pattern)))
            continue;
        picks.push_back(std::uint32_t(i));
    }
    std::vector<std::uint32_t> order = displayOrder(picks.size(), [&](size_t i) { return entries.name(picks[i]); });
    for (std::uint32_t& i : order)
        i = picks[i];
    return entries.picked(order);
}

std::vector<QByteArray> names(const DirEntries& entries)
{
    std::vector<QByteArray> out;
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        out.push_back(entries.name(i).toByteArray());
    return out;
}

} // namespace

DirEntries matchingFileTable(const Listing& listing, QStringView pattern)
{
    return visibleEntries(listing.entries, false, pattern);
}

std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern)
{
    return names(matchingFileTable(listing, pattern));
}

std::vector<QByteArray> visibleSubfolders(const Listing& listing)
{
    return names(visibleEntries(listing.entries, true, {}));
}

} // namespace ambrel
