#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace ambrel {

// One entry of a folder, named by the file system's own bytes: names that are not valid
// UTF-8 must still list, select and play, so the bytes are the identity and a QString is
// only ever made for display.
struct DirEntry {
    QByteArray name;
    bool isFolder = false;
};

struct Listing {
    bool ok = false;
    QString error; // the system's reason, in plain words, when !ok
    std::vector<DirEntry> entries;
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
// (the window layer passes one that keeps painting and ticking, without user input). A
// listing that never returns leaves its worker behind; it holds only shared state. A folder
// has at most one listing under way: asked again while one still runs (a retry of a share
// that did not answer), it waits on that one.
class BoundedFileSystem final : public FileSystem
{
public:
    using Pump = void (*)(std::chrono::milliseconds slice);
    BoundedFileSystem(std::shared_ptr<const FileSystem> inner, std::chrono::milliseconds limit, Pump pump);
    ~BoundedFileSystem() override;
    Listing list(const QByteArray& folder) const override;

    std::chrono::milliseconds limit() const { return m_limit; }

private:
    struct Pending;
    struct UnderWay;

    std::shared_ptr<const FileSystem> m_inner;
    std::chrono::milliseconds m_limit;
    Pump m_pump;
    std::shared_ptr<UnderWay> m_underWay;
};

// The display form of a native name.
QString displayName(const QByteArray& nativeName);

// True when every byte of a native name is ASCII: its display text is then the bytes, one
// character each.
inline bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace ambrel
