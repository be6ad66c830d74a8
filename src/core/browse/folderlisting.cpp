// SPDX-License-Identifier: MIT

#include "core/browse/folderlisting.h"

#include "core/browse/paths.h"
#include "core/browse/wildcard.h"

#include <QList>
#include <QStringDecoder>
#include <QThread>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <barrier>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <type_traits>
#include <utility>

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

// The key of a name that is not plain UTF-8 (invalid bytes, or a byte order mark at its start):
// its display text's characters, as displayName() decodes them (invalid bytes become
// replacement characters, the mark is dropped), without a QString per name.
char* writeDecodedSortKey(char* out, const char* name, qsizetype size)
{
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

// The folded forms of the characters of two UTF-8 bytes (U+0080 to U+07FF: the Latin letters
// with marks, Greek, Cyrillic, Hebrew, Arabic), made once: each the UTF-8 bytes of its folded
// form (three at most), then their count in the last byte.
using FoldedBytes = std::array<char, 4>;
const std::array<FoldedBytes, 0x800>& twoByteFolds()
{
    static const std::array<FoldedBytes, 0x800> folds = [] {
        std::array<FoldedBytes, 0x800> f {};
        for (char32_t c = 0x80; c < 0x800; ++c) {
            char* end = f[c].data();
            writeUtf8(end, QChar::toCaseFolded(c));
            f[c][3] = static_cast<char>(end - f[c].data());
        }
        return f;
    }();
    return folds;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xc0) == 0x80;
}

// Decodes the UTF-8 sequence of three or four bytes at name[i] into `c` and returns its
// length, or 0 where the bytes are no such well-formed sequence (a stray or missing
// continuation, an overlong form, a surrogate, past U+10FFFF).
qsizetype decodeLongUtf8(const unsigned char* name, qsizetype i, qsizetype size, char32_t& c)
{
    const unsigned char lead = name[i];
    if (lead >= 0xe0 && lead <= 0xef) {
        if (i + 2 >= size || !isContinuation(name[i + 1]) || !isContinuation(name[i + 2]))
            return 0;
        c = char32_t(lead & 0x0f) << 12 | char32_t(name[i + 1] & 0x3f) << 6 | (name[i + 2] & 0x3f);
        return c >= 0x800 && !QChar::isSurrogate(c) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        if (i + 3 >= size || !isContinuation(name[i + 1]) || !isContinuation(name[i + 2])
            || !isContinuation(name[i + 3]))
            return 0;
        c = char32_t(lead & 0x07) << 18 | char32_t(name[i + 1] & 0x3f) << 12 | char32_t(name[i + 2] & 0x3f) << 6
            | (name[i + 3] & 0x3f);
        return c >= 0x10000 && c <= 0x10ffff ? 4 : 0;
    }
    return 0;
}

// Writes the sort key of a name from `out` on (room for kKeyBytesPerNameByte bytes per byte
// of the name) and returns its end: folded letters in UTF-8, whose byte order is the order
// of the code points, and digit runs by value. One pass over the name's bytes: each
// character beyond ASCII is folded where it stands, those of two bytes by a table, the
// others decoded first. A name that is not well-formed UTF-8 is keyed from its decoded text
// instead.
char* writeSortKey(char* out, const char* name, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return writeDecodedSortKey(out, name, size);
    char* const start = out;
    const auto at = [bytes](qsizetype i) { return char32_t(bytes[i]); };
    const std::array<FoldedBytes, 0x800>& folds = twoByteFolds();
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            if (b >= '0' && b <= '9') {
                i = writeDigitRun(out, at, i, size);
            } else {
                *out++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
                ++i;
            }
            continue;
        }
        if (b >= 0xc2 && b <= 0xdf && i + 1 < size && isContinuation(bytes[i + 1])) {
            // Four bytes copied, three at most used: the key so far takes no more than
            // kKeyBytesPerNameByte bytes per byte read, so these two bytes leave room for six.
            const FoldedBytes& folded = folds[(b & 0x1fu) << 6 | (bytes[i + 1] & 0x3fu)];
            std::memcpy(out, folded.data(), folded.size());
            out += folded[3];
            i += 2;
            continue;
        }
        char32_t c = 0;
        const qsizetype length = decodeLongUtf8(bytes, i, size, c);
        if (length == 0)
            return writeDecodedSortKey(start, name, size);
        i += length;
        writeUtf8(out, QChar::toCaseFolded(c));
    }
    return out;
}

// A name's place in the sort: its key, in the arena of the sort's keys, with the key's first
// sixteen bytes as two numbers, which settle most comparisons without touching the arena.
// Left uninitialised until its name is keyed: the items of a large folder are megabytes.
struct SortItem {
    std::uint64_t head[2];
    const char* key;
    std::uint32_t length;
    std::uint32_t index; // into the names
};

constexpr std::uint32_t kHeadBytes = 16;

// The key's bytes [from, from + 8) as a number whose order is theirs; zeros past the end.
std::uint64_t headWord(const char* key, std::uint32_t length, std::uint32_t from)
{
    unsigned char bytes[8] = {};
    if (length > from)
        std::memcpy(bytes, key + from, std::min<std::uint32_t>(8, length - from));
    return qFromBigEndian<std::uint64_t>(bytes);
}

// Builds the keys of the names [begin, end) from `out` on and their items into `items`.
template <typename NameAt> void makeItems(const NameAt& nameAt, size_t begin, size_t end, char* out, SortItem* items)
{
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

// From this many items on, a slice is sorted by the bytes of its heads first.
constexpr size_t kRadixFrom = 1024;

// Sorts items[0, n) in the order of `before`: by their heads, a byte at a time from the last
// (a stable counting sort per byte, leaving out bytes that every item has alike), then each
// run of equal heads by `before` itself, which settles the keys longer than their heads and
// the ties. `spare` has room for n items.
template <typename Before> void sortItems(SortItem* items, SortItem* spare, size_t n, const Before& before)
{
    if (n < kRadixFrom) {
        std::sort(items, items + n, before);
        return;
    }
    const auto byteOf
        = [](const SortItem& item, unsigned b) { return unsigned(item.head[b / 8] >> (8 * (7 - b % 8))) & 0xffu; };
    std::vector<std::array<size_t, 256>> counts(kHeadBytes);
    for (size_t i = 0; i < n; ++i)
        for (unsigned b = 0; b < kHeadBytes; ++b)
            ++counts[b][byteOf(items[i], b)];
    SortItem* from = items;
    SortItem* to = spare;
    for (unsigned b = kHeadBytes; b-- > 0;) {
        std::array<size_t, 256>& starts = counts[b];
        if (std::find(starts.begin(), starts.end(), n) != starts.end())
            continue;
        size_t sum = 0;
        for (size_t& count : starts)
            sum += std::exchange(count, sum);
        for (size_t i = 0; i < n; ++i)
            to[starts[byteOf(from[i], b)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && items[j].head[0] == items[i].head[0] && items[j].head[1] == items[i].head[1])
            ++j;
        if (j - i > 1)
            std::sort(items + i, items + j, before);
        i = j;
    }
}

} // namespace

std::string naturalSortKey(const QByteArray& nativeName)
{
    std::string key(size_t(nativeName.size()) * kKeyBytesPerNameByte, '\0');
    key.resize(size_t(writeSortKey(key.data(), nativeName.constData(), nativeName.size()) - key.data()));
    return key;
}

namespace {

// The order of two items: by their keys, ties (names whose keys are equal) by the names' bytes.
template <typename NameAt> auto itemOrder(const NameAt& nameAt)
{
    return [&nameAt](const SortItem& a, const SortItem& b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        if (a.length > kHeadBytes && b.length > kHeadBytes) {
            const int c
                = std::memcmp(a.key + kHeadBytes, b.key + kHeadBytes, std::min(a.length, b.length) - kHeadBytes);
            if (c != 0)
                return c < 0;
        }
        if (a.length != b.length)
            return a.length < b.length;
        return nameAt(a.index) < nameAt(b.index);
    };
}

// How many of the first k items of the stable merge of a[0, na) and b[0, nb) come from a
// (ties go to a, as std::merge takes them).
template <typename Item, typename Before>
size_t mergeSplit(size_t k, const Item* a, size_t na, const Item* b, size_t nb, const Before& before)
{
    size_t lo = k > nb ? k - nb : 0;
    size_t hi = std::min(k, na);
    while (lo < hi) {
        const size_t i = lo + (hi - lo) / 2;
        if (before(b[k - i - 1], a[i]))
            hi = i;
        else
            lo = i + 1;
    }
    return lo;
}

// Writes the items k0 to k1 of the stable merge of a[0, na) and b[0, nb) to out[k0, k1): one
// share of a merge that several threads divide between them by its output.
template <typename Item, typename Before>
void mergeShare(const Item* a, size_t na, const Item* b, size_t nb, size_t k0, size_t k1, Item* out,
                const Before& before)
{
    const size_t i0 = mergeSplit(k0, a, na, b, nb, before);
    const size_t i1 = mergeSplit(k1, a, na, b, nb, before);
    std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), out + k0, before);
}

// The lists' order of n names, `nameAt(i)` the i-th: the indices of the names in that order.
template <typename NameAt> std::vector<std::uint32_t> displayOrder(size_t n, const NameAt& nameAt)
{
    std::vector<std::uint32_t> order(n);
    if (n < 2) {
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }
    const auto before = itemOrder(nameAt);

    // Large folders: each thread keys and sorts a slice, then the sorted runs are merged in
    // pairs, from one buffer into the other and back, every thread taking an equal part of
    // the output of a pair's merge, so that all of them work in every round. All the keys go
    // into one arena, each slice's from where the one before it ends; the arena and both
    // buffers are allocated here, once.
    const size_t threads = n < kParallelFrom ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<size_t> bounds;
    std::vector<size_t> keyStarts;
    size_t keyBytes = 0;
    for (size_t t = 0; t < threads; ++t) {
        bounds.push_back(n * t / threads);
        keyStarts.push_back(keyBytes);
        for (size_t i = bounds[t]; i < n * (t + 1) / threads; ++i)
            keyBytes += size_t(nameAt(i).size()) * kKeyBytesPerNameByte;
    }
    bounds.push_back(n);
    size_t rounds = 0;
    while ((size_t(1) << rounds) < threads)
        ++rounds;
    const std::unique_ptr<char[]> keys(new char[keyBytes + 1]);
    const std::unique_ptr<SortItem[]> items(new SortItem[n]);
    const std::unique_ptr<SortItem[]> spare(new SortItem[n]);
    std::barrier roundDone { std::ptrdiff_t(threads) };
    const auto work = [&](size_t t) {
        makeItems(nameAt, bounds[t], bounds[t + 1], keys.get() + keyStarts[t], items.get());
        sortItems(items.get() + bounds[t], spare.get() + bounds[t], bounds[t + 1] - bounds[t], before);
        SortItem* from = items.get();
        SortItem* to = spare.get();
        for (size_t round = 0; round < rounds; ++round) {
            roundDone.arrive_and_wait(); // every run of the round before is complete
            const size_t width = size_t(1) << round;
            const size_t pair = t / (2 * width) * (2 * width);
            const size_t helpers = std::min(pair + 2 * width, threads) - pair;
            const size_t begin = bounds[pair];
            const size_t middle = bounds[std::min(pair + width, threads)];
            const size_t total = bounds[pair + helpers] - begin;
            const SortItem* a = from + begin;
            const SortItem* b = from + middle;
            const size_t na = middle - begin;
            const size_t nb = total - na;
            const size_t k0 = total * (t - pair) / helpers;
            const size_t k1 = total * (t - pair + 1) / helpers;
            mergeShare(a, na, b, nb, k0, k1, to + begin, before);
            std::swap(from, to);
        }
    };
    {
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(work, t);
        work(0);
        for (std::thread& w : workers)
            w.join();
    }
    const SortItem* from = rounds % 2 ? spare.get() : items.get();

    for (size_t i = 0; i < n; ++i)
        order[i] = from[i].index;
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

// Orders the parts of one listing as they come, on a thread of its own: each part is keyed and
// sorted, and sorted runs of about the same length are merged, so that when the last part is
// in only that part and a few merges are left. Those the thread and the one that waits for
// the order share. The thread frees what it used after it has handed over the order, while
// the listing goes on to the lists.
class PartSorter
{
public:
    PartSorter() = default;
    PartSorter(const PartSorter&) = delete;
    PartSorter& operator=(const PartSorter&) = delete;
    ~PartSorter() { finish(); }

    void add(DirEntries part)
    {
        m_state->add(std::move(part));
        // A folder read in one part is small: the lists sort it themselves, no thread needed.
        if (++m_added == 2) {
            m_started = true;
            std::thread([state = m_state] { state->run(); }).detach();
        }
    }

    // Waits for the parts handed in; the order of their entries, or none when the folder came
    // in one part. `entries` gets how many there were.
    std::shared_ptr<ListingOrder> finish(size_t* entries = nullptr)
    {
        if (!m_started)
            return {};
        m_started = false;
        return m_state->finish(entries);
    }

private:
    static constexpr std::ptrdiff_t kSharers = 2; // the thread and the one that waits
    static constexpr unsigned char kFile = 1;
    static constexpr unsigned char kFolder = 2;

    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<DirEntries> queue;
        bool done = false;
        bool drained = false;
        std::barrier<> step { kSharers };
        // The thread's own until drained, then read by both.
        std::vector<DirEntries> parts;
        std::vector<size_t> starts; // the index of each part's first entry
        std::vector<std::unique_ptr<char[]>> keys;
        std::unique_ptr<SortItem[]> items;
        std::unique_ptr<SortItem[]> spare;
        size_t size = 0;
        size_t capacity = 0;
        std::vector<size_t> runs; // the lengths of the sorted runs, from the first item on
        std::vector<unsigned char> kinds; // per entry: 0 not shown, kFile, kFolder
        ListingOrder shares[kSharers]; // each sharer's part of the order

        void add(DirEntries p)
        {
            {
                std::lock_guard lock(mutex);
                queue.push_back(std::move(p));
            }
            wake.notify_one();
        }

        std::shared_ptr<ListingOrder> finish(size_t* entries)
        {
            {
                std::unique_lock lock(mutex);
                done = true;
                wake.notify_all();
                wake.wait(lock, [this] { return drained; });
            }
            mergeRuns(1);
            // The thread is done with the shares now.
            auto order = std::make_shared<ListingOrder>(std::move(shares[0]));
            order->files.insert(order->files.end(), shares[1].files.begin(), shares[1].files.end());
            order->folders.insert(order->folders.end(), shares[1].folders.begin(), shares[1].folders.end());
            if (entries)
                *entries = size;
            return order;
        }

        QByteArrayView nameAt(size_t i) const
        {
            const size_t p = size_t(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
            return parts[p].name(i - starts[p]);
        }

        void run()
        {
            for (;;) {
                DirEntries next;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [this] { return !queue.empty() || done; });
                    if (queue.empty())
                        break;
                    next = std::move(queue.front());
                    queue.pop_front();
                }
                sortIn(std::move(next));
            }
            {
                std::lock_guard lock(mutex);
                drained = true;
            }
            wake.notify_all();
            mergeRuns(0);
            // What the sort used is freed here, not on the way to the window.
            parts.clear();
            keys.clear();
            items.reset();
            spare.reset();
        }

        void ensure(size_t n)
        {
            if (n <= capacity)
                return;
            capacity = std::max(n, 2 * capacity);
            std::unique_ptr<SortItem[]> more(new SortItem[capacity]);
            std::copy(items.get(), items.get() + size, more.get());
            items = std::move(more);
            spare.reset(new SortItem[capacity]);
        }

        void sortIn(DirEntries p)
        {
            const size_t start = size;
            const size_t n = p.size();
            size_t keyBytes = 0;
            for (size_t i = 0; i < n; ++i)
                keyBytes += size_t(p.name(i).size()) * kKeyBytesPerNameByte;
            keys.emplace_back(new char[keyBytes + 1]);
            starts.push_back(start);
            for (size_t i = 0; i < n; ++i)
                kinds.push_back(isHiddenName(p.name(i)) ? 0 : p.isFolder(i) ? kFolder : kFile);
            parts.push_back(std::move(p));
            ensure(start + n);
            const DirEntries& names = parts.back();
            makeItems([&names, start](size_t i) { return names.name(i - start); }, start, start + n, keys.back().get(),
                      items.get());
            size = start + n;
            const auto name = [this](size_t i) { return nameAt(i); };
            sortItems(items.get() + start, spare.get() + start, n, itemOrder(name));
            runs.push_back(n);
            // Like a binary counter: a run merges with the one before it once that is no longer.
            while (runs.size() > 1 && runs[runs.size() - 2] <= runs.back())
                mergeLast(runs, 0, 1);
        }

        // This sharer's part of the merge of the last two runs of `plan` into one.
        void mergeLast(std::vector<size_t>& plan, std::ptrdiff_t sharer, std::ptrdiff_t sharers)
        {
            const size_t nb = plan[plan.size() - 1];
            const size_t na = plan[plan.size() - 2];
            const size_t begin = size - na - nb;
            const SortItem* a = items.get() + begin;
            const SortItem* b = a + na;
            const auto name = [this](size_t i) { return nameAt(i); };
            const auto before = itemOrder(name);
            const size_t k0 = (na + nb) * size_t(sharer) / size_t(sharers);
            const size_t k1 = (na + nb) * size_t(sharer + 1) / size_t(sharers);
            SortItem* out = spare.get() + begin;
            mergeShare(a, na, b, nb, k0, k1, out, before);
            if (sharers > 1)
                step.arrive_and_wait(); // both have read the runs
            std::copy(out + k0, out + k1, items.get() + begin + k0);
            plan.pop_back();
            plan.back() = na + nb;
        }

        // The last merges, shared: runs are merged until two are left, and those two straight
        // into the order.
        void mergeRuns(std::ptrdiff_t sharer)
        {
            std::vector<size_t> plan = runs; // each sharer works through its own copy
            while (plan.size() > 2) {
                mergeLast(plan, sharer, kSharers);
                step.arrive_and_wait(); // the merged run is complete
            }
            const size_t na = plan[0];
            const size_t nb = plan.size() > 1 ? plan[1] : 0;
            const SortItem* a = items.get();
            const SortItem* b = a + na;
            const auto name = [this](size_t i) { return nameAt(i); };
            const auto before = itemOrder(name);
            const size_t k0 = size * size_t(sharer) / size_t(kSharers);
            const size_t k1 = size * size_t(sharer + 1) / size_t(kSharers);
            size_t i = mergeSplit(k0, a, na, b, nb, before);
            size_t j = k0 - i;
            ListingOrder& share = shares[sharer];
            share.files.reserve(k1 - k0);
            for (size_t k = k0; k < k1; ++k) {
                const std::uint32_t index = j < nb && (i == na || before(b[j], a[i])) ? b[j++].index : a[i++].index;
                const unsigned char kind = kinds[index];
                if (kind == kFile)
                    share.files.push_back(index);
                else if (kind == kFolder)
                    share.folders.push_back(index);
            }
            step.arrive_and_wait(); // the order is complete
        }
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    size_t m_added = 0;
    bool m_started = false;
};

// The visible entries of a listing, files matching `pattern` or subfolders, in the lists'
// order, sharing the listing's bytes.
DirEntries visibleEntries(const Listing& listing, bool folders, QStringView pattern)
{
    const DirEntries& entries = listing.entries;
    const Wildcard wildcard(folders ? QStringView(u"*") : pattern);
    if (listing.order) {
        const std::vector<std::uint32_t>& shown = folders ? listing.order->folders : listing.order->files;
        if (wildcard.matchesAll())
            return entries.picked(shown);
        // Matched in the listing's own order, where the names lie one after another, then
        // taken in the lists' order.
        std::vector<char> matching(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            matching[i] = wildcard.matches(entries.name(i));
        std::vector<std::uint32_t> picks;
        picks.reserve(shown.size());
        for (const std::uint32_t i : shown)
            if (matching[i])
                picks.push_back(i);
        return entries.picked(picks);
    }
    std::vector<std::uint32_t> picks;
    picks.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries.isFolder(i) != folders)
            continue;
        const QByteArrayView name = entries.name(i);
        if (isHiddenName(name) || !wildcard.matches(name))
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
    return visibleEntries(listing, false, pattern);
}

std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern)
{
    return names(matchingFileTable(listing, pattern));
}

std::vector<QByteArray> visibleSubfolders(const Listing& listing)
{
    return names(visibleEntries(listing, true, {}));
}

SortedScanFileSystem::SortedScanFileSystem(std::shared_ptr<const FileSystem> inner)
    : m_inner(std::move(inner))
{
}

Listing SortedScanFileSystem::list(const QByteArray& folder) const
{
    PartSorter sorter;
    Listing listing = m_inner->listInParts(folder, [&sorter](DirEntries part) { sorter.add(std::move(part)); });
    size_t sorted = 0;
    std::shared_ptr<ListingOrder> order = sorter.finish(&sorted);
    if (listing.ok && order && sorted == listing.entries.size())
        listing.order = std::move(order);
    return listing;
}

} // namespace ambrel
