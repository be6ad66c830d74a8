// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace ambrel {

class EntryRows;

// The entries of a folder: the names' bytes one after another in one block, and for each
// entry where its name lies and whether it is a folder, eight bytes. A large folder is two
// blocks, not a string per name, and a copy shares them until one of the two changes. Names
// are the file system's own bytes: names that are not valid UTF-8 must still list, select
// and play, so the bytes are the identity and a QString is only ever made for display.
class DirEntries
{
public:
    // A name this long, or one that would take the block past this size, is not taken: the
    // slots hold 16-bit lengths and 32-bit offsets. A file system's names are far shorter
    // (255 bytes, or 255 UTF-16 units: at most 765 bytes of UTF-8).
    static constexpr qsizetype kMaxNameBytes = 0xffff;
    static constexpr qsizetype kMaxBlockBytes = qsizetype(0xffffffffu);

    void reserve(size_t entries, qsizetype nameBytes = 0)
    {
        Store& s = own();
        s.table.reserve(entries);
        s.bytes.reserve(size_t(std::min(nameBytes, kMaxBlockBytes)));
    }
    // False, the table unchanged, for a name beyond the bounds above. Inline: a listing adds
    // every entry of a folder, as fast as the file system gives them.
    bool add(QByteArrayView name, bool isFolder)
    {
        Store& s = own();
        const size_t offset = s.bytes.size();
        if (name.size() > kMaxNameBytes || size_t(name.size()) > size_t(kMaxBlockBytes) - offset)
            return false;
        s.table.push_back({ std::uint32_t(offset), std::uint16_t(name.size()), isFolder });
        s.bytes.insert(s.bytes.end(), name.begin(), name.end());
        return true;
    }
    void clear() { m_store.reset(); }

    size_t size() const { return m_store ? m_store->table.size() : 0; }
    QByteArrayView name(size_t i) const
    {
        const Slot& s = m_store->table[i];
        return QByteArrayView(m_store->bytes.data() + s.offset, s.length);
    }
    bool isFolder(size_t i) const { return m_store->table[i].folder; }

    // The entries of this table at `picks` (indices into it), in that order, sharing it.
    EntryRows picked(std::vector<std::uint32_t> picks) const;

private:
    struct Slot {
        std::uint32_t offset = 0;
        std::uint16_t length = 0;
        bool folder = false;
    };
    static_assert(sizeof(Slot) == 8);
    struct Store {
        std::vector<Slot> table;
        std::vector<char> bytes;
    };

    // The store to change: this table's own, copied first while another table shares it.
    Store& own()
    {
        if (!m_store)
            m_store = std::make_shared<Store>();
        else if (m_store.use_count() > 1)
            m_store = std::make_shared<Store>(*m_store);
        return *m_store;
    }

    std::shared_ptr<Store> m_store; // shared by copies until one of them changes
};

// A choice of a table's entries in an order of its own (a list's rows): an index of four
// bytes per row into the table, which it shares with the table's other holders (the folder
// list's listing), so that the file list costs no second slot per entry.
class EntryRows
{
public:
    EntryRows() = default;
    // All of the table's entries, in its order.
    EntryRows(DirEntries table);
    EntryRows(DirEntries table, std::vector<std::uint32_t> picks)
        : m_table(std::move(table))
        , m_rows(std::move(picks))
    {
    }

    size_t size() const { return m_rows.size(); }
    QByteArrayView name(size_t row) const { return m_table.name(m_rows[row]); }
    bool isFolder(size_t row) const { return m_table.isFolder(m_rows[row]); }

private:
    DirEntries m_table;
    std::vector<std::uint32_t> m_rows;
};

struct Listing {
    bool ok = false;
    QString error; // the system's reason, in plain words, when !ok
    DirEntries entries;
};

// The file system as the list controls see it. A seam so that tests can hand in folders
// that fail, vanish or never answer.
class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // Lists the entries of a folder (without "." and ".."); blocking.
    virtual Listing list(const QByteArray& folder) const = 0;
};

// Runs another file system's listing on a worker thread and gives up after a time limit,
// so that a hung network share cannot freeze the window. While it waits, `pump` is called
// (the window layer passes one that keeps painting and ticking, without user input); a pump
// that answers false ends the wait at once (the user closed the window: the program is
// ending). A listing that never returns leaves its worker behind; it holds only shared
// state, so the program may end without it. A folder has at most one listing under way:
// asked again while one still runs (a retry of a share that did not answer), it waits on
// that one.
class BoundedFileSystem final : public FileSystem
{
public:
    using Pump = bool (*)(std::chrono::milliseconds slice);
    BoundedFileSystem(std::shared_ptr<const FileSystem> inner, std::chrono::milliseconds limit, Pump pump);
    ~BoundedFileSystem() override;
    Listing list(const QByteArray& folder) const override;

private:
    struct Pending;
    struct UnderWay;

    std::shared_ptr<const FileSystem> m_inner;
    std::chrono::milliseconds m_limit;
    Pump m_pump;
    std::shared_ptr<UnderWay> m_underWay;
};

// The display form of a native name: its characters on one line and in the order they are
// stored (see visibleText).
QString displayName(QByteArrayView nativeName);

// `text` with every character that would break a line or reorder the text around it shown as
// its code, "<U+000A>": the C0 and C1 controls, DEL, the line and paragraph separators, and
// the bidirectional marks, embeddings, overrides and isolates. The code is plain ASCII, so
// every font can draw it, and it says exactly which character a name holds.
QString visibleText(QString text);

// True when every byte of a native name is ASCII: its display text is then the bytes, one
// character each.
inline bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The character with an ASCII letter put in lower case, any other left as it is: the one case
// rule wherever the ASCII of names and patterns is compared byte for byte.
template <typename Char> constexpr Char asciiLower(Char c)
{
    return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

} // namespace ambrel
