// SPDX-License-Identifier: MIT

// The browsing core: pattern matching, listing a real folder, sorting, paths, drives and
// where the folder list stands.
#include "core/browse/filesystem.h"
#include "core/browse/folderlisting.h"
#include "core/browse/foldermodel.h"
#include "core/browse/foldernavigation.h"
#include "core/browse/namelistmodel.h"
#include "core/browse/paths.h"
#include "core/browse/volumes.h"
#include "core/browse/wildcard.h"
#include "fakes.h"
#include "platform/posix/mounttable.h"
#include "platform/posix/posixfilesystem.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace ambrel;

namespace {

// The lists' order spelled out as a plain comparison, the oracle for the sort keys:
// case-insensitive, runs of the digits 0-9 compared by their value.
int naturalCompare(QStringView a, QStringView b)
{
    // The positions move apart where zeros are skipped: for take007.wav and take7.wav both reach
    // 4, then i goes on to 6 while j stays. Each run has one digit left, 7 equals 7, and the
    // comparison resumes at the dot in both names.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Runs of digits compare by value: skip leading zeros, then the longer run is
            // larger, then the first differing digit decides.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // No run is ever turned into a number, so a run too long for any integer type still
            // compares right. With the zeros gone, 10 is larger than 9 simply because two digits
            // are more than one.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            // Both positions already stand behind their runs, so they must not be advanced again.
            // A run of zeros alone leaves nothing to compare, which makes t00 and t0 equal.
            continue;
        }
        // A digit against a letter or a sign lands here too and is ordered by its character code:
        // "a1" comes before "ab" because '1' is below 'b'. No locale is involved.
        const char32_t ca = a[i].toCaseFolded().unicode();
        const char32_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up. The one with something left is the larger, so "take" comes before
    // "take1".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    // Zero means the same place in the order, not the same name: Alpha and alpha end up here.
    // Whoever sorts with this comparison needs a second rule for such names, as expectedRows()
    // has.
    return 0;
}

// A table of the given entries: a name and whether it is a folder.
DirEntries table(std::initializer_list<std::pair<const char*, bool>> entries)
{
    DirEntries out;
    // The view measures the literal up to its first zero byte, so an entry given here cannot
    // contain one.
    for (const auto& [name, isFolder] : entries)
        out.add(QByteArrayView(name), isFolder);
    return out;
}

// Creates an empty file under exactly these bytes. They go to open() without passing through a
// QString, so a name that is not UTF-8 reaches the disk unchanged.
void touch(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    // On failure this returns from touch() alone: the test is marked as failed, but its caller
    // runs on.
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// Gives the text shown for each name, for comparing with readable literals. Different names can
// show the same text, since invalid bytes are replaced, so checks on identity must use the bytes
// themselves.
QStringList displays(const std::vector<QByteArray>& names)
{
    QStringList out;
    for (const QByteArray& n : names)
        out << displayName(n);
    return out;
}

// Never answers until released: a hung network share. Then lists one file. Counts the
// listings started, per folder.
class HangingFileSystem final : public FileSystem
{
public:
    Listing list(const QByteArray& folder) const override
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so that started() also sees a listing that is still hanging.
        ++m_started[folder];
        // The wait gives up the mutex while it sleeps, which lets started() and release() in. The
        // condition on m_open ignores stray wake-ups and lets a listing that begins after the
        // release return at once.
        m_released.wait(lock, [&] { return m_open; });
        Listing l;
        l.ok = true;
        l.entries = table({ { "a.wav", false } });
        return l;
    }
    // Opens the file system for good, as nothing sets m_open back. A test that leaves a listing
    // hanging calls this so that the listing can end.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    int started(const QByteArray& folder) const
    {
        std::lock_guard lock(m_mutex);
        // Looked up with find(), so asking about a folder never listed gives 0 without adding an
        // entry for it.
        const auto it = m_started.find(folder);
        return it == m_started.end() ? 0 : it->second;
    }

private:
    // list() is const in the interface, yet it has to lock, wait and count, hence the mutable
    // members. The mutex guards both m_started and m_open.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    mutable std::map<QByteArray, int> m_started;
    bool m_open = false;
};

// The i-th of a jumble of names: letters in either case, ASCII and not, runs of digits with
// and without zeros, a byte that is not UTF-8, dots and extensions in either case; the pieces
// picked by the digits of `i` in their count's base, so that neighbours differ from the first
// piece on.
QByteArray jumbledName(int i)
{
    // clang-format off
    static const char* const pieces[] = { "Take", "take", "\xc3\xa9", "\xc3\x89", "\xff", "01", "1", "20",
                                          ".wav", ".WAV", ".", "_", "x", "\xd0\xaf" };
    // clang-format on
    constexpr int kPieces = int(std::size(pieces));
    // With 14 pieces, 20 is read as the digits 6 and 1, lowest first, and gives "1take"; 14 gives
    // the digits 0 and 1, "Taketake". `i` must not be negative, or the remainder would index in
    // front of the array.
    QByteArray name;
    for (int rest = i;; rest /= kPieces) {
        name += pieces[rest % kPieces];
        if (rest < kPieces)
            return name;
    }
}

std::vector<QByteArray> namesOf(const EntryRows& table)
{
    std::vector<QByteArray> out;
    for (size_t i = 0; i < table.size(); ++i)
        out.push_back(table.name(i).toByteArray());
    return out;
}

// Brings the rows that the code under test chose and sorted into the same form as expectedRows(),
// so that the two compare directly.
std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern)
{
    return namesOf(matchingFileTable(listing, pattern));
}

// The rows the lists show for a listing, ordered by the plain comparison: the oracle for the
// lists' sort. Files matching `pattern`, or subfolders; hidden names left out.
std::vector<QByteArray> expectedRows(const Listing& listing, bool folders, const QString& pattern = {})
{
    std::vector<QByteArray> rows;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        const QByteArrayView name = listing.entries.name(i);
        // The pattern applies to files only. For subfolders it is not looked at, which is why
        // callers asking for those leave it out.
        if (listing.entries.isFolder(i) == folders && !isHiddenName(name) && (folders || matchesPattern(name, pattern)))
            rows.push_back(name.toByteArray());
    }
    // Names equal in the lists' order fall back to their bytes: Sub would come before sub, as 'S'
    // is the smaller byte. Only identical names still tie after that, so the result is fully
    // determined and can be compared element by element.
    std::stable_sort(rows.begin(), rows.end(), [](const QByteArray& a, const QByteArray& b) {
        const int c = naturalCompare(displayName(a), displayName(b));
        return c != 0 ? c < 0 : a < b;
    });
    return rows;
}

// Counts the threads that have waited for a listing at least once.
std::atomic<int> g_waiters { 0 };
bool waiterPump(std::chrono::milliseconds)
{
    thread_local bool waited = false;
    if (!std::exchange(waited, true))
        ++g_waiters;
    return true;
}

std::atomic<int> g_pumps { 0 };
std::function<bool()> g_onPump; // false: the pump ends the wait
bool countingPump(std::chrono::milliseconds)
{
    ++g_pumps;
    return !g_onPump || g_onPump();
}

} // namespace

class TestBrowse : public QObject
{
    Q_OBJECT
private slots:
    // The list models under Qt's model checker, through the resets the lists make: filled,
    // refilled with fewer and more rows, emptied.
    void folderModelChecked()
    {
        FolderModel model;
        // Attached before the first setRows(), so that it watches every reset below. In this mode
        // a broken model rule fails the running test. It is declared after the model and therefore
        // destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A row is the path, the name shown, the depth in the tree and whether the folder is open.
        // The checks below read each of these back through its own role or through row().
        model.setRows({ { "/", "/", 0, true }, { "/home", "home", 1, true }, { "/home/ann", "ann", 2, false } });
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("home"));
        QCOMPARE(model.index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("home"));
        QCOMPARE(model.index(2, 0).data(FolderModel::DepthRole).toInt(), 2);
        QCOMPARE(model.index(1, 0).data(FolderModel::OpenRole).toBool(), true);
        QCOMPARE(model.index(2, 0).data(FolderModel::OpenRole).toBool(), false);
        QCOMPARE(model.row(2).path, QByteArray("/home/ann"));
        // Three rows have the indexes 0 to 2, so asking for 3 must give an invalid index rather
        // than a row past the end.
        QVERIFY(!model.index(3, 0).isValid());
        QCOMPARE(model.rowCount(model.index(0, 0)), 0); // a list: no row has children
        model.setRows({ { "/", "/", 0, true } });
        QCOMPARE(model.rowCount(), 1);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // The display form keeps a name on one line and in stored order; every other character
    // shows as it is.
    void displayNameMarks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the letter a would become part of the escape. The embedding and isolate rows below are
        // split for the same reason.
        QTest::newRow("C0 controls") << QByteArray("\x01"
                                                   "a\x1f")
                                     << QStringLiteral("<U+0001>a<U+001F>");
        QTest::newRow("delete") << QByteArray("a\x7f") << QStringLiteral("a<U+007F>");
        QTest::newRow("next line, a C1 control") << QByteArray("a\xc2\x85z") << QStringLiteral("a<U+0085>z");
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8z") << QStringLiteral("a<U+2028>z");
        QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9z") << QStringLiteral("a<U+2029>z");
        QTest::newRow("left-to-right mark") << QByteArray("\xe2\x80\x8ez") << QStringLiteral("<U+200E>z");
        QTest::newRow("right-to-left mark") << QByteArray("\xe2\x80\x8fz") << QStringLiteral("<U+200F>z");
        QTest::newRow("Arabic letter mark") << QByteArray("\xd8\x9cz") << QStringLiteral("<U+061C>z");
        QTest::newRow("embedding and pop") << QByteArray("\xe2\x80\xab"
                                                         "a\xe2\x80\xac")
                                           << QStringLiteral("<U+202B>a<U+202C>");
        QTest::newRow("first strong isolate") << QByteArray("\xe2\x81\xa8"
                                                            "a")
                                              << QStringLiteral("<U+2068>a");
        // Letters written from right to left are not marked. Only the invisible characters that
        // steer direction are, so an ordinary Hebrew name stays readable.
        QTest::newRow("Hebrew letters") << QByteArray("\xd7\xa9\xd7\x99\xd7\xa8.wav")
                                        << QStringLiteral("\u05e9\u05d9\u05e8.wav");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("a\xffz") << QStringLiteral("a\ufffdz");
        // A name that spells out such a code shows unchanged, so it looks just like a marked
        // character. The shown text therefore cannot be turned back into a file name.
        QTest::newRow("a code as text") << QByteArray("<U+000A>") << QStringLiteral("<U+000A>");
    }
    void displayNameMarks()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QCOMPARE(displayName(name), shown);
    }

    void nameListModelChecked()
    {
        NameListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNames(table({ { "ding.wav", false }, { "caf\xc3\xa9.wav", false }, { "bad\xff.wav", false } }));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1, 0).data().toString(), QString::fromUtf8("caf\xc3\xa9.wav"));
        // The expected text comes from displayName() itself: this checks that the model uses it,
        // while displayNameMarks() checks what it produces.
        QCOMPARE(model.index(2, 0).data().toString(), displayName("bad\xff.wav"));
        QCOMPARE(model.entry(2), QByteArray("bad\xff.wav")); // the bytes stay the identity
        // An invalid value tells the view that the row has no picture.
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
        model.setNames(table({ { "a.wav", false } }));
        QCOMPARE(model.index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("a.wav"));
        model.setNames({});
        QCOMPARE(model.rowCount(), 0);
    }

    // The file list's rows share the bytes of the listing they were chosen from: they must
    // keep their names, invalid UTF-8 and all, when that listing grows or goes away.
    void entryTableSharesNames()
    {
        auto listing = std::make_unique<Listing>();
        listing->entries = table({ { "b.wav", false }, { "sub", true }, { "a\xff.wav", false } });
        const EntryRows rows = listing->entries.picked({ 2, 0 });
        for (int i = 0; i < 1000; ++i) // grows, and moves, the listing's block
            listing->entries.add(QByteArray(64, 'x'), false);
        listing.reset();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows.name(0).toByteArray(), QByteArray("a\xff.wav"));
        QCOMPARE(rows.name(1).toByteArray(), QByteArray("b.wav"));
        QVERIFY(!rows.isFolder(0));

        Listing folder;
        folder.ok = true;
        folder.entries
            = table({ { "take10.wav", false }, { "Take2.wav", false }, { "notes.txt", false }, { "x.wav", true } });
        NameListModel model;
        model.setNames(matchingFileTable(folder, u"*.wav"));
        folder = Listing {};
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.entry(0), QByteArray("Take2.wav"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("take10.wav"));
    }

    void pattern_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("wav lower") << "ding.wav"
                                   << "*.wav" << true;
        QTest::newRow("wav upper") << "CHIMES.WAV"
                                   << "*.wav" << true;
        QTest::newRow("wav mixed") << "Take.Wav"
                                   << "*.wav" << true;
        QTest::newRow("other extension") << "notes.txt"
                                         << "*.wav" << false;
        // The pattern has to cover the name to its end, so .wav in the middle is not enough.
        QTest::newRow("wav inside name only") << "x.wav.txt"
                                              << "*.wav" << false;
        QTest::newRow("longer extension") << "x.wave"
                                          << "*.wav" << false;
        QTest::newRow("bare wav name") << "wav"
                                       << "*.wav" << false;
        // A star may stand for nothing at all, so the bare extension matches. The row above fails
        // only for want of the dot.
        QTest::newRow("dot wav only") << ".wav"
                                      << "*.wav" << true;
        // Taken literally the pattern would demand a dot, but *.* stands for every name, with or
        // without one.
        QTest::newRow("all: no dot") << "README"
                                     << "*.*" << true;
        QTest::newRow("all: dotted") << "a.b.c"
                                     << "*.*" << true;
        QTest::newRow("question mark") << "take1.wav"
                                       << "take?.wav" << true;
        QTest::newRow("question needs one") << "take.wav"
                                            << "take?.wav" << false;
        // The first star takes nothing and the a matches at once. The second star must then take
        // "aa" before "b.wav" fits, so a matcher that does not try longer stretches would fail
        // here.
        QTest::newRow("backtracking star") << "aaab.wav"
                                           << "*a*b.wav" << true;
        QTest::newRow("non-ascii case") << QStringLiteral("ÉTÉ.WAV") << QStringLiteral("été.wav") << true;
        QTest::newRow("non-ascii name, star and extension")
            << QStringLiteral("été.WAV") << QStringLiteral("*.wav") << true;
        // The Kelvin sign folds to k but takes three bytes in UTF-8 where k takes one. Comparing
        // as many bytes at the end of the name as the extension has would miss this match.
        QTest::newRow("folded sign, star and extension")
            << QStringLiteral("take.wa\u212a") << QStringLiteral("*.wak") << true;
        // The name is shorter than the text after the star. A matcher that looks at the name's end
        // has to check the length first, or it would read in front of the name.
        QTest::newRow("star and extension, name too short") << QStringLiteral("av") << QStringLiteral("*wav") << false;
        QTest::newRow("star and whole name") << QStringLiteral("WAV") << QStringLiteral("*wav") << true;
        QTest::newRow("trailing star, empty rest") << QStringLiteral("take") << QStringLiteral("take*") << true;
        QTest::newRow("trailing stars, empty rest") << QStringLiteral("Take") << QStringLiteral("take**") << true;
        QTest::newRow("trailing star, rest") << QStringLiteral("take1.wav") << QStringLiteral("take*") << true;
    }
    void pattern()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        // The name goes in as bytes, the form in which a folder delivers it, while the pattern
        // stays text.
        QCOMPARE(matchesPattern(name.toUtf8(), pattern), matches);
    }

    // One folder with every kind of entry the file list must treat right.
    void listsRealFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        // Neither of these two bytes occurs anywhere in valid UTF-8, so the name can be carried
        // only as bytes.
        const QByteArray nonUtf8("bad\xff\xfename.wav");
        for (const QByteArray& name : { QByteArray("take10.wav"), QByteArray("take2.wav"), QByteArray("LOUD.WAV"),
                                        QByteArray("README"), QByteArray("notes.txt"), QByteArray(".hidden.wav"),
                                        QByteArray("sp ace $x 'q\".wav"), QByteArray("new\nline.wav"), nonUtf8 })
            touch(childPath(root, name));
        QVERIFY(::mkdir(childPath(root, "folder.wav").constData(), 0755) == 0);
        QVERIFY(::mkdir(childPath(root, ".git").constData(), 0755) == 0);
        // The targets are relative and resolve from the folder that holds the links. A link counts
        // as what it leads to: link.wav must appear among the files and linkdir among the
        // subfolders.
        QVERIFY(::symlink("take2.wav", childPath(root, "link.wav").constData()) == 0);
        QVERIFY(::symlink("folder.wav", childPath(root, "linkdir").constData()) == 0);

        const Listing listing = PosixFileSystem().list(root);
        QVERIFY(listing.ok);

        const std::vector<QByteArray> all = matchingFiles(listing, u"*.*");
        // Nine files were created; the hidden one drops out and link.wav comes in, which makes
        // nine again.
        QCOMPARE(displays(all).size(), 9);
        QVERIFY(!displays(all).contains(QStringLiteral(".hidden.wav")));
        QVERIFY(!displays(all).contains(QStringLiteral("folder.wav")));
        QVERIFY(!displays(all).contains(QStringLiteral("linkdir")));
        QVERIFY(displays(all).contains(QStringLiteral("README")));

        const std::vector<QByteArray> wavs = matchingFiles(listing, u"*.wav");
        QStringList names = displays(wavs);
        // README and notes.txt go from the nine, leaving seven. LOUD.WAV stays, as the pattern
        // ignores case.
        QCOMPARE(names.size(), 7);
        // Natural, case-insensitive order.
        QVERIFY(names.indexOf(QStringLiteral("take2.wav")) < names.indexOf(QStringLiteral("take10.wav")));
        QVERIFY(names.indexOf(QStringLiteral("LOUD.WAV")) < names.indexOf(QStringLiteral("take2.wav")));
        // The odd names keep their bytes, so they can be opened again.
        bool foundBad = false, foundNewline = false;
        for (const QByteArray& name : wavs) {
            foundBad = foundBad || name == nonUtf8;
            foundNewline = foundNewline || name == "new\nline.wav";
            struct stat st {
            };
            QVERIFY2(::stat(childPath(root, name).constData(), &st) == 0, name.constData());
        }
        QVERIFY(foundBad);
        QVERIFY(foundNewline);

        // The subfolder .git is hidden and left out, while folder.wav is a folder in spite of its
        // extension.
        const QStringList folders = displays(visibleSubfolders(listing));
        QCOMPARE(folders, QStringList({ QStringLiteral("folder.wav"), QStringLiteral("linkdir") }));
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The sign expected for a against b: -1 when a comes first, 0 when neither does.
        QTest::addColumn<int>("order");
        QTest::newRow("2 before 10") << "take2.wav"
                                     << "take10.wav" << -1;
        QTest::newRow("leading zeros") << "take007.wav"
                                       << "take7.wav" << 0;
        QTest::newRow("case ignored") << "Alpha"
                                      << "alpha" << 0;
        QTest::newRow("letters") << "apple"
                                 << "Banana" << -1;
        QTest::newRow("prefix first") << "take"
                                      << "take1" << -1;
        QTest::newRow("big numbers") << "x99999999999999999999"
                                     << "x100000000000000000000" << -1;
        QTest::newRow("digit before letter") << "a1"
                                             << "ab" << -1;
        // The space, the dot and the underscore take their places by character code: space and dot
        // are below the digits, the underscore is above them. That is why a.wav comes before
        // a1.wav, but a1 before a_.
        QTest::newRow("space before digit") << "a 1"
                                            << "a1" << -1;
        QTest::newRow("underscore after digit") << "a_"
                                                << "a1" << 1;
        QTest::newRow("dot before digit") << "a.wav"
                                          << "a1.wav" << -1;
        QTest::newRow("zeros only") << "t00"
                                    << "t0" << 0;
        QTest::newRow("run then more") << "v2b"
                                       << "v2a" << 1;
        QTest::newRow("accented letters fold") << QStringLiteral("Été10") << QStringLiteral("été9") << 1;
        QTest::newRow("accent after ascii") << QStringLiteral("z") << QStringLiteral("é") << -1;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(naturalCompare(a, b), order);
        // Swapping the names must turn the sign around. A comparison that failed this could not be
        // used for sorting.
        QCOMPARE(naturalCompare(b, a), -order);
        // The sort key orders the same way.
        const int byKey = naturalSortKey(a.toUtf8()).compare(naturalSortKey(b.toUtf8()));
        // compare() promises only a sign, not a particular number, so it is brought down to -1, 0
        // or 1 first.
        QCOMPARE(byKey < 0 ? -1 : byKey > 0 ? 1 : 0, order);
    }

    // The lists' sort against the plain comparison it stands for, on a jumble of names:
    // ASCII and not, digit runs with and without zeros, names equal but for case, bytes that
    // are not UTF-8. A large set is keyed in chunks and sorted on several threads; a shared
    // start longer than the bytes that settle most comparisons leaves the rest to the keys'
    // tails.
    void sortAgreesWithComparison_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("a handful") << 40 << QByteArray();
        QTest::newRow("a large folder") << 40'000 << QByteArray();
        QTest::newRow("a large folder, a long shared start")
            << 40'000 << QByteArray("Grand Piano, Soft, Sustain Pedal ");
    }
    void sortAgreesWithComparison()
    {
        QFETCH(int, count);
        QFETCH(QByteArray, start);
        const char* parts[] = { "take",
                                "Take",
                                "TAKE",
                                "\xc3\xa9t\xc3\xa9",
                                "\xc3\x89T\xc3\x89",
                                "\xce\xa3\xcf\x89",
                                "a",
                                "B",
                                "_",
                                " ",
                                ".wav",
                                "007",
                                "7",
                                "10",
                                "\xff\xfe",
                                "\xd0\x96",
                                "\xd0\xb6" };
        Listing listing;
        listing.ok = true;
        quint32 seed = 12345;
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
        for (int i = 0; i < count; ++i) {
            QByteArray n = start;
            for (quint32 k = 0, pieces = 1 + next() % 4; k < pieces; ++k)
                n += parts[next() % std::size(parts)];
            listing.entries.add(n, false);
        }
        const std::vector<QByteArray> sorted = matchingFiles(listing, u"*.*");
        const std::vector<QByteArray> expected = expectedRows(listing, false, QStringLiteral("*.*"));
        QCOMPARE(sorted.size(), expected.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            QVERIFY2(sorted[i] == expected[i],
                     qPrintable(QString::number(i) + u' ' + displayName(sorted[i]) + QStringLiteral(" / ")
                                + displayName(expected[i])));
    }

    // A slot holds a name's length in 16 bits: a longer name is refused whole, never cut
    // short, and the names after it are taken as before.
    void namesBeyondTheSlotAreRefused()
    {
        DirEntries entries;
        const QByteArray longest(DirEntries::kMaxNameBytes, 'a');
        QVERIFY(entries.add("one.wav", false));
        QVERIFY(!entries.add(QByteArray(DirEntries::kMaxNameBytes + 1, 'b'), false));
        QCOMPARE(entries.size(), size_t(1));
        QVERIFY(entries.add(longest, true));
        QVERIFY(entries.add("two.wav", false));
        QCOMPARE(entries.size(), size_t(3));
        QCOMPARE(entries.name(1).toByteArray(), longest);
        QVERIFY(entries.isFolder(1));
        QCOMPARE(entries.name(2).toByteArray(), QByteArray("two.wav"));
    }

    // The file list's rows are indices into the listing the folder list keeps: they must
    // name the same entries, in their bytes, after the folder list has moved on to another
    // folder and the folder they came from has changed.
    void fileRowsOutliveTheFolderListsListing()
    {
        fakes::World world;
        world.fs->addFolder("/home/ann/odd", { "b.wav", "a\xff.wav", "c.txt" }, { "sub" });
        FolderNavigation nav(world.fs, world.volumes, world.volumes->volumes(), "/home/ann/odd");
        NameListModel model;
        model.setNames(matchingFileTable(nav.listing(), u"*.wav"));
        const EntryRows all = matchingFileTable(nav.listing(), u"*.*");
        QVERIFY(all.name(0).data() == nav.listing().entries.name(1).data()); // one block of names

        QVERIFY(nav.setPath("/media/usb").ok);
        world.fs->addFolder("/home/ann/odd", { "0.wav" });
        QVERIFY(nav.setPath("/home/ann/odd").ok);
        QCOMPARE(matchingFiles(nav.listing(), u"*.wav"), std::vector<QByteArray>({ "0.wav", "a\xff.wav", "b.wav" }));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.entry(0), QByteArray("a\xff.wav"));
        QCOMPARE(model.entry(1), QByteArray("b.wav"));
        QCOMPARE(namesOf(all), std::vector<QByteArray>({ "a\xff.wav", "b.wav", "c.txt" }));
    }

    // A copy of a table keeps its entries when the original grows or is cleared.
    void entryTablesCopy()
    {
        DirEntries original = table({ { "one.wav", false }, { "dir", true } });
        const DirEntries copy = original;
        // The original is changed in two ways, by growing and by clearing, and after each the copy
        // must still hold its own two entries.
        original.add("two.wav", false);
        QCOMPARE(copy.size(), size_t(2));
        original.clear();
        QCOMPARE(copy.name(1).toByteArray(), QByteArray("dir"));
        QVERIFY(copy.isFolder(1));
    }

    // The rows of a large jumbled folder against the oracle: files by pattern, subfolders,
    // hidden names left out, on either side of the size from which two threads sort.
    void rowsAgreeWithComparison_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one thread") << 5000;
        QTest::newRow("two threads") << 40'000;
    }
    void rowsAgreeWithComparison()
    {
        QFETCH(int, count);
        Listing listing;
        listing.ok = true;
        const char* ends[] = { ".wav", ".WAV", "", ".txt", "a.wav" };
        for (int i = 0; i < count; ++i) { // unique, as in a folder; some hidden, some folders
            // Entry 0 becomes ".Take0.wav", hidden and a folder; entry 1 becomes "take1.WAV", a
            // plain file. As 11, 7 and 5 share no factor, hidden, folder and ending occur in every
            // combination within 385 entries.
            const QByteArray name = (i % 11 ? "" : ".") + jumbledName(i) + QByteArray::number(i) + ends[i % 5];
            listing.entries.add(name, i % 7 == 0);
        }
        // The patterns cover the match-all form, a plain extension, a star with a question mark, a
        // longer tail in capitals, and a letter outside ASCII between two stars.
        for (const QString& pattern : { QStringLiteral("*.*"), QStringLiteral("*.wav"), QStringLiteral("*a?.*"),
                                        QStringLiteral("*1.WAV"), QStringLiteral("*\u00c9*") }) {
            const std::vector<QByteArray> rows = matchingFiles(listing, pattern);
            QCOMPARE(rows, expectedRows(listing, false, pattern));
            // Keeps the comparison above from passing on two empty or nearly empty lists.
            QVERIFY(rows.size() > 20);
        }
        QCOMPARE(visibleSubfolders(listing), expectedRows(listing, true));
        QVERIFY(visibleSubfolders(listing).size() > 100);
    }

    // The row the file list sizes its rows by: a name with the most characters among the
    // rows shown, wherever it sorts and in whichever part of a large folder it lies.
    void longestFileRow_data()
    {
        QTest::addColumn<std::vector<QByteArray>>("names"); // a folder's ends in '/'
        QTest::addColumn<int>("before"); // short names listed first
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("longest");
        QTest::newRow("sorted in the middle")
            << std::vector<QByteArray> { "a.wav", "b_longer.wav", "c.wav" } << 0 << "*.*" << QByteArray("b_longer.wav");
        QTest::newRow("sorted first") << std::vector<QByteArray> { "z.wav", "a_longer.wav", "y.wav" } << 0 << "*.*"
                                      << QByteArray("a_longer.wav");
        // Nine characters of nineteen bytes, then thirteen of as many.
        QTest::newRow("characters, not bytes")
            << std::vector<QByteArray> { "\xe5\xa4\xaa\xe9\xbc\x93\xe5\xa4\xaa\xe9\xbc\x93\xe5\xa4\xaa.wav",
                                         "drum_loop.wav" }
            << 0 << "*.*" << QByteArray("drum_loop.wav");
        QTest::newRow("only the rows shown")
            << std::vector<QByteArray> { "a_very_long_folder_name/", ".a_long_hidden_name.wav",
                                         "long_but_not_a_wave.txt", "kick.wav" }
            << 0 << "*.wav" << QByteArray("kick.wav");
        QTest::newRow("past many others")
            << std::vector<QByteArray> { "a_longest_name.wav" } << 20'000 << "*.*" << QByteArray("a_longest_name.wav");
        QTest::newRow("no rows") << std::vector<QByteArray> { "notes.txt" } << 0 << "*.wav" << QByteArray();
    }
    void longestFileRow()
    {
        QFETCH(std::vector<QByteArray>, names);
        QFETCH(int, before);
        QFETCH(QString, pattern);
        QFETCH(QByteArray, longest);
        Listing listing;
        listing.ok = true;
        for (int i = 0; i < before; ++i)
            listing.entries.add("t" + QByteArray::number(i), false);
        for (const QByteArray& name : names)
            listing.entries.add(name.endsWith('/') ? name.chopped(1) : name, name.endsWith('/'));
        size_t row = 99;
        const EntryRows rows = matchingFileTable(listing, pattern, &row);
        if (longest.isEmpty()) {
            QCOMPARE(rows.size(), size_t(0));
            QCOMPARE(row, size_t(0));
            return;
        }
        QVERIFY(row < rows.size());
        QCOMPARE(rows.name(row).toByteArray(), longest);
    }

    // A real folder in the lists' order: names equal but for case by their bytes, numbers by
    // value, subfolders apart.
    void realFolderInOrder()
    {
        QTemporaryDir dir;
        const QByteArray top = QFile::encodeName(dir.path());
        // Odd numbers get "Take" and even ones "take", and every third file is a .txt: the files
        // begin take0.txt, Take1.wav, take2.wav, Take3.txt.
        for (int i = 0; i < 9000; ++i)
            touch(childPath(top, (i % 2 ? "Take" : "take") + QByteArray::number(i) + (i % 3 ? ".wav" : ".txt")));
        touch(childPath(top, ".hidden.wav"));
        for (const char* sub : { "sub10", "sub9", "Sub" })
            QCOMPARE(::mkdir(childPath(top, sub).constData(), 0755), 0);
        const Listing listed = PosixFileSystem().list(top);
        QVERIFY(listed.ok);
        // The 9000 files, the hidden one and three subfolders. The listing itself keeps hidden
        // names, which are dropped only when rows are chosen, and it leaves out the entries "."
        // and "..".
        QCOMPARE(listed.entries.size(), size_t(9004));
        const std::vector<QByteArray> files = matchingFiles(listed, u"*.WAV");
        // A third of the 9000 are .txt files, which leaves 6000; .hidden.wav matches the pattern
        // but is hidden.
        QCOMPARE(files.size(), size_t(6000));
        QCOMPARE(files, expectedRows(listed, false, QStringLiteral("*.WAV")));
        QCOMPARE(files.front(), QByteArray("Take1.wav"));
        QCOMPARE(files[1], QByteArray("take2.wav"));
        // Regardless of case, "Sub" is the beginning of the other two and so comes first; then 9
        // comes before 10 by value.
        QCOMPARE(visibleSubfolders(listed), (std::vector<QByteArray> { "Sub", "sub9", "sub10" }));
    }

    // A name's key is the key of the text the lists show for it: bytes that are not UTF-8 key
    // as the replacement characters shown in their place, a byte order mark at the start is
    // not shown and not keyed, and letters fold alike whatever their encoded length. Rows
    // without a twin compare with the shown text encoded again.
    void sortKeyFollowsShownText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("twin");
        // Never assigned and therefore null, which marks a row without a twin. The test looks for
        // null, so a row that needs a comparison text must give a real one.
        const QByteArray shown;
        QTest::newRow("stray continuation") << QByteArray("a\x80z7") << shown;
        QTest::newRow("lead byte at the end") << QByteArray("take\xc3") << shown;
        QTest::newRow("lead byte before ASCII") << QByteArray("\xc3(x") << shown;
        QTest::newRow("lead byte before a lead byte") << QByteArray("\xc3\xc3\xa9") << shown;
        QTest::newRow("overlong two bytes") << QByteArray("\xc0\xafz") << shown;
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << shown;
        QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf") << shown;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80z") << shown;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << shown;
        QTest::newRow("cut four bytes") << QByteArray("\xf0\x9f\x8e_1") << shown;
        QTest::newRow("lead bytes never used") << QByteArray("\xf5\xfe\xff") << shown;
        QTest::newRow("no byte UTF-8") << QByteArray("\xff\xfe\xff\xfe\xff") << shown;
        QTest::newRow("mark at the start") << QByteArray("\xef\xbb\xbfTake7") << QByteArray("take7");
        QTest::newRow("mark inside") << QByteArray("Take\xef\xbb\xbf_7") << shown;
        // Capital, ordinary and final sigma must all fold to one letter, or the same word would
        // sort apart depending on how it is written.
        QTest::newRow("final sigma") << QByteArray("\xce\xa3\xce\xbf\xcf\x82")
                                     << QByteArray("\xcf\x83\xce\xbf\xcf\x83");
        QTest::newRow("Kelvin sign") << QByteArray("x\xe2\x84\xaa") << QByteArray("xk");
        // Folding can lengthen a name, here from two bytes to three, so a key may not be assumed
        // to fit in the space its name took.
        QTest::newRow("two bytes fold to three") << QByteArray("\xc8\xba") << QByteArray("\xe2\xb1\xa5");
        // Checks two things at once: a letter of four bytes folds to its small form, and 2 keys
        // like 02.
        QTest::newRow("four bytes") << QByteArray("\xf0\x90\x90\x80_2") << QByteArray("\xf0\x90\x90\xa8_02");
    }
    void sortKeyFollowsShownText()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, twin);
        // displayName() puts replacement characters where bytes are invalid, and encoding that
        // text again gives valid UTF-8. Equal keys then show that the raw bytes were read just as
        // they are displayed.
        const QByteArray other = twin.isNull() ? displayName(name).toUtf8() : twin;
        QCOMPARE(naturalSortKey(name), naturalSortKey(other));
    }

    void listingErrors()
    {
        const Listing missing = PosixFileSystem().list("/no/such/folder/here");
        QVERIFY(!missing.ok);
        QVERIFY(!missing.error.isEmpty());
        QTemporaryDir dir;
        const QByteArray file = childPath(QFile::encodeName(dir.path()), "plain.wav");
        touch(file);
        // A path that exists but is a plain file must fail as well, and not come back as an empty
        // folder.
        const Listing notFolder = PosixFileSystem().list(file);
        QVERIFY(!notFolder.ok);
    }

    void boundedListingGivesUp()
    {
        auto hanging = std::make_shared<HangingFileSystem>();
        // A second: some sixty slices of waiting, of which a busy machine serves a few.
        BoundedFileSystem bounded(hanging, std::chrono::milliseconds(1000), &countingPump);
        g_pumps = 0;
        QElapsedTimer t;
        t.start();
        const Listing l = bounded.list("/net/share");
        QVERIFY(!l.ok);
        QVERIFY(l.error.contains(QStringLiteral("did not answer")));
        QVERIFY(t.elapsed() >= 1000);
        QVERIFY(g_pumps > 3); // the window kept being served while it waited
        hanging->release();
    }

    // The pump ends the wait (the window it kept painted was closed): the listing is given
    // up at once, however long the limit, and left to its worker.
    void boundedListingEndsWithThePump()
    {
        auto hanging = std::make_shared<HangingFileSystem>();
        BoundedFileSystem bounded(hanging, std::chrono::hours(1), &countingPump);
        g_pumps = 0;
        g_onPump = [] { return g_pumps < 3; };
        const auto noHook = qScopeGuard([] { g_onPump = nullptr; });
        const Listing l = bounded.list("/net/share");
        QVERIFY(!l.ok);
        QCOMPARE(l.error, QStringLiteral("The wait for the folder was given up."));
        QCOMPARE(g_pumps.load(), 3);
        QTRY_COMPARE(hanging->started("/net/share"), 1);
        hanging->release();
    }

    // Each retry of a hung share would leave one more thread stuck in the kernel: a folder
    // has at most one listing under way, and a retry waits on it.
    void boundedListingsDoNotPileUp()
    {
        auto hanging = std::make_shared<HangingFileSystem>();
        // Long enough that a listing which answers while its retry waits is in before the
        // bound on a busy machine.
        BoundedFileSystem bounded(hanging, std::chrono::milliseconds(1000), &countingPump);
        for (int retry = 0; retry < 3; ++retry)
            QVERIFY(!bounded.list("/net/share").ok);
        QVERIFY(!bounded.list("/net/other").ok); // another folder has its own
        QTRY_COMPARE(hanging->started("/net/other"), 1);
        QCOMPARE(hanging->started("/net/share"), 1);
        // The share answers while a retry waits: the retry gets that listing.
        g_pumps = 0;
        g_onPump = [&] {
            if (g_pumps == 2)
                hanging->release();
            return true;
        };
        const auto noHook = qScopeGuard([] { g_onPump = nullptr; });
        const Listing answered = bounded.list("/net/share");
        QVERIFY(answered.ok);
        QCOMPARE(answered.entries.size(), size_t(1));
        QCOMPARE(hanging->started("/net/share"), 1);
        // Done, it is not kept: the next listing reads the folder again.
        QVERIFY(bounded.list("/net/share").ok);
        QCOMPARE(hanging->started("/net/share"), 2);
    }

    // Two waiters on one listing under way (a retry that comes while another still waits)
    // both get every entry when it answers.
    void boundedListingForEveryWaiter()
    {
        auto hanging = std::make_shared<HangingFileSystem>();
        // The limit is generous so that neither waiter gives up before the release below.
        const BoundedFileSystem bounded(hanging, std::chrono::seconds(20), &waiterPump);
        g_waiters = 0;
        Listing first, second;
        std::thread a([&] { first = bounded.list("/net/share"); });
        std::thread b([&] { second = bounded.list("/net/share"); });
        // Both threads must be waiting before the release. Otherwise the first could be finished
        // before the second asks, and the second would start a listing of its own, making two.
        QTRY_COMPARE(g_waiters.load(), 2);
        hanging->release();
        // The threads write `first` and `second`, so both must have ended before those are read.
        a.join();
        b.join();
        QCOMPARE(hanging->started("/net/share"), 1);
        for (const Listing* l : { &first, &second }) {
            QVERIFY(l->ok);
            QCOMPARE(namesOf(l->entries), std::vector<QByteArray> { "a.wav" });
        }
    }

    void boundedListingPassesResults()
    {
        QTemporaryDir dir;
        touch(childPath(QFile::encodeName(dir.path()), "a.wav"));
        // Also covers running without a pump: a null one is accepted, and the real folder's
        // entries come through.
        BoundedFileSystem bounded(std::make_shared<PosixFileSystem>(), std::chrono::milliseconds(2000), nullptr);
        const Listing l = bounded.list(QFile::encodeName(dir.path()));
        QVERIFY(l.ok);
        QCOMPARE(l.entries.size(), size_t(1));
    }

    void paths_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("clean");
        // Counts the folders from the root down to the cleaned path, both included: /home/ann
        // gives /, /home and /home/ann, so 3.
        QTest::addColumn<int>("chainLength");
        QTest::newRow("root") << QByteArray("/") << QByteArray("/") << 1;
        QTest::newRow("trailing") << QByteArray("/home/ann/") << QByteArray("/home/ann") << 3;
        QTest::newRow("doubled") << QByteArray("//home//ann") << QByteArray("/home/ann") << 3;
        QTest::newRow("dots") << QByteArray("/home/./ann/../bob") << QByteArray("/home/bob") << 3;
        // Going up from the root stays at the root, so the chain never becomes empty.
        QTest::newRow("above root") << QByteArray("/../..") << QByteArray("/") << 1;
    }
    void paths()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, clean);
        QFETCH(int, chainLength);
        QCOMPARE(cleanFolderPath(input), clean);
        // Given the raw input, not the cleaned path: folderChain() has to clean it itself, as the
        // last element shows.
        const auto chain = folderChain(input);
        QCOMPARE(int(chain.size()), chainLength);
        QCOMPARE(chain.back(), clean);
        QCOMPARE(chain.front(), QByteArray("/"));
    }

    void mountTable()
    {
        // Ten lines give five drives: sysfs, proc, tmpfs and cgroup2 are dropped, and /home,
        // listed twice, is kept once. The table writes a space as \040, doubled backslash here for
        // C++, and it must come back as a space. The root stands late in the table but first in
        // the result.
        const QByteArray table = "sysfs /sys sysfs rw 0 0\n"
                                 "proc /proc proc rw 0 0\n"
                                 "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
                                 "/dev/sda2 /home ext4 rw 0 0\n"
                                 "tmpfs /run tmpfs rw 0 0\n"
                                 "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                                 "/dev/sda1 / ext4 rw 0 0\n"
                                 "server:/music /mnt/music nfs4 rw 0 0\n"
                                 "/dev/sda2 /home ext4 rw 0 0\n"
                                 "/dev/sdc1 /run/media/ann/CARD exfat rw 0 0\n";
        const std::vector<Volume> v = parseMountTable(table);
        QStringList points;
        for (const Volume& vol : v)
            points << QString::fromUtf8(vol.mountPoint);
        QCOMPARE(points, QStringList({ "/", "/home", "/media/ann/USB STICK", "/mnt/music", "/run/media/ann/CARD" }));

        // The numbers are positions in the list checked above. The deepest mount point that holds
        // the path wins, and only whole path parts count: /homework starts with the text /home but
        // lies on the root.
        QCOMPARE(volumeOf(v, "/home/ann/music"), 1);
        QCOMPARE(volumeOf(v, "/homework"), 0);
        QCOMPARE(volumeOf(v, "/media/ann/USB STICK/x"), 2);
        QCOMPARE(volumeOf(v, "/"), 0);
    }

    // Mounted over, a mount point is what the later entry mounted there.
    void mountTableLaterEntryWins_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("fsType"); // of /mnt/data, empty when it is no drive
        QTest::newRow("real over real") << QByteArray("/dev/sdb1 /mnt/data vfat rw 0 0\n"
                                                      "/dev/sdc1 /mnt/data ext4 rw 0 0\n")
                                        << QByteArray("ext4");
        // The later tmpfs covers the disk, so what can be reached at the mount point is no drive
        // any more, and the entry beneath must not show through.
        QTest::newRow("pseudo over real") << QByteArray("/dev/sdb1 /mnt/data ext4 rw 0 0\n"
                                                        "tmpfs /mnt/data tmpfs rw 0 0\n")
                                          << QByteArray();
        QTest::newRow("real over pseudo") << QByteArray("tmpfs /mnt/data tmpfs rw 0 0\n"
                                                        "/dev/sdb1 /mnt/data ext4 rw 0 0\n")
                                          << QByteArray("ext4");
        QTest::newRow("other entries between") << QByteArray("/dev/sdb1 /mnt/data ext4 rw 0 0\n"
                                                             "/dev/sda1 / ext4 rw 0 0\n"
                                                             "/dev/sdd1 /mnt/data xfs rw 0 0\n")
                                               << QByteArray("xfs");
    }
    void mountTableLaterEntryWins()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, fsType);
        const std::vector<Volume> v = parseMountTable(table);
        const auto data = std::find_if(v.begin(), v.end(), [](const Volume& x) { return x.mountPoint == "/mnt/data"; });
        QCOMPARE(data == v.end() ? QByteArray() : data->fsType, fsType);
        // Finding the right type is not enough: the covered entry must be gone too, not merely
        // listed after the one that won.
        QCOMPARE(std::count_if(v.begin(), v.end(), [](const Volume& x) { return x.mountPoint == "/mnt/data"; }),
                 fsType.isEmpty() ? 0 : 1);
        // Some of these tables have no line for the root, yet it is there and comes first.
        QCOMPARE(v.front().mountPoint, QByteArray("/"));
    }

    // Only folders are drives: a file mounted over a file (as containers bind /etc/hosts) is
    // none, nor a mount point that is not there; a folder is one whatever its name.
    void mountedFilesAreNoDrives_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("drive");
        QTest::newRow("folder") << QByteArray("folder") << QByteArray("music") << true;
        QTest::newRow("folder with a space") << QByteArray("folder") << QByteArray("my music") << true;
        QTest::newRow("link to a folder") << QByteArray("link to folder") << QByteArray("linked") << true;
        QTest::newRow("file") << QByteArray("file") << QByteArray("hosts") << false;
        QTest::newRow("file with a space") << QByteArray("file") << QByteArray("resolv conf") << false;
        QTest::newRow("link to a file") << QByteArray("link to file") << QByteArray("hostname") << false;
        QTest::newRow("not there") << QByteArray("missing") << QByteArray("gone") << false;
    }
    void mountedFilesAreNoDrives()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, name);
        QFETCH(bool, drive);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray point = root + '/' + name;
        if (kind == "folder") {
            QCOMPARE(::mkdir(point.constData(), 0755), 0);
        } else if (kind == "file") {
            touch(point);
        } else if (kind != "missing") {
            // Both kinds of link point to an entry named "target" beside them, a folder or a file,
            // so only what lies behind the link differs.
            const QByteArray target = root + "/target";
            if (kind == "link to folder")
                QCOMPARE(::mkdir(target.constData(), 0755), 0);
            else
                touch(target);
            QCOMPARE(::symlink(target.constData(), point.constData()), 0);
        }
        // Spaces separate the fields of the table, so one inside a path has to be written as \040.
        // Unescaped, "my music" would be cut at the space and the wrong path looked up.
        QByteArray escaped = point;
        escaped.replace(' ', "\\040");
        const QByteArray table = "overlay / overlay rw 0 0\n/dev/sda1 " + escaped + " ext4 rw 0 0\n";
        const QString tablePath = dir.filePath(QStringLiteral("mounts"));
        QFile file(tablePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(table), table.size());
        // Closing writes out what is still buffered, so the source below reads the whole table.
        file.close();

        // Goes through the source, not parseMountTable(): the parser takes mount points that do
        // not exist on this machine, as mountTable() shows, so the look at the disk happens here.
        const std::vector<Volume> v = MountTableVolumeSource(QFile::encodeName(tablePath)).volumes();
        QStringList points;
        for (const Volume& vol : v)
            points << QString::fromUtf8(vol.mountPoint);
        QStringList expected { QStringLiteral("/") };
        if (drive)
            expected << QString::fromUtf8(point);
        QCOMPARE(points, expected);
    }

    // The rows of a navigation: each row's path, with "+" marking the chain down to the
    // folder shown.
    static QStringList rowsOf(FolderNavigation& nav)
    {
        QStringList rows;
        for (int i = 0; i < nav.model().rowCount(); ++i) {
            const FolderModel::Row& r = nav.model().row(i);
            rows << QString::fromUtf8(r.path + (r.open ? "+" : ""));
        }
        return rows;
    }

    void navigationStart_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("failing"); // folders that cannot be listed, comma-separated
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("rows");
        QTest::newRow("listable") << QByteArray("/home/ann/sounds/") << QByteArray() << QByteArray("/home/ann/sounds")
                                  << 6;
        QTest::newRow("gone: the nearest above")
            << QByteArray("/home/ann/sounds/gone") << QByteArray() << QByteArray("/home/ann/sounds") << 6;
        QTest::newRow("unreadable: the nearest above")
            << QByteArray("/home/ann/sounds") << QByteArray("/home/ann/sounds") << QByteArray("/home/ann") << 4;
        QTest::newRow("none listable: stands there")
            << QByteArray("/home/ann") << QByteArray("/home/ann,/home,/") << QByteArray("/home/ann") << 0;
    }

    void navigationStart()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, failing);
        QFETCH(QByteArray, shown);
        QFETCH(int, rows);
        fakes::World world;
        for (const QByteArray& f : failing.split(','))
            if (!f.isEmpty())
                world.fs->setFailing(f, true);
        FolderNavigation nav(world.fs, world.volumes, world.volumes->volumes(), start);
        QCOMPARE(nav.path(), shown);
        QCOMPARE(nav.model().rowCount(), rows);
        QCOMPARE(nav.listing().ok, rows > 0);
        if (rows > 0) {
            QCOMPARE(nav.model().row(nav.currentRow()).path, shown);
            QVERIFY(nav.model().row(nav.currentRow()).open);
        }
    }

    void navigationMoves()
    {
        fakes::World world;
        FolderNavigation nav(world.fs, world.volumes, world.volumes->volumes(), "/home/ann/sounds");
        QCOMPARE(rowsOf(nav),
                 QStringList({ "/+", "/home+", "/home/ann+", "/home/ann/sounds+", "/home/ann/sounds/loops",
                               "/home/ann/sounds/old" }));

        // Into a subfolder by its row, then the drive's root and back: the drive remembers.
        FolderNavigation::Move move = nav.openRow(4);
        QVERIFY(move.ok && move.changed);
        QCOMPARE(nav.path(), QByteArray("/home/ann/sounds/loops"));
        QCOMPARE(nav.listing().entries.size(), size_t(1));
        QVERIFY(nav.setPath("/media/usb").ok);
        QCOMPARE(nav.path(), QByteArray("/media/usb"));
        QVERIFY(nav.openRow(nav.currentRow() + 1).ok);
        QCOMPARE(nav.path(), QByteArray("/media/usb/field"));
        QVERIFY(nav.setPath("/").ok);
        QCOMPARE(nav.path(), QByteArray("/home/ann/sounds/loops"));
        QVERIFY(nav.setPath("/media/usb").ok);
        QCOMPARE(nav.path(), QByteArray("/media/usb/field"));

        // Opening the folder shown lists it again, and is no change.
        const int before = world.fs->listings("/media/usb/field");
        move = nav.openRow(nav.currentRow());
        QVERIFY(move.ok && !move.changed);
        QCOMPARE(world.fs->listings("/media/usb/field"), before + 1);

        // A folder that fails leaves everything as it was, with the system's reason.
        const QStringList rows = rowsOf(nav);
        world.fs->setFailing("/media", true);
        move = nav.openRow(1);
        QVERIFY(!move.ok);
        QCOMPARE(move.error, QStringLiteral("Input/output error"));
        QCOMPARE(nav.path(), QByteArray("/media/usb/field"));
        QCOMPARE(rowsOf(nav), rows);
        QCOMPARE(nav.listing().entries.size(), size_t(1));
        QVERIFY(!nav.openRow(rows.size()).ok); // no such row

        // The drive's folder went away: back to the drive's root.
        QVERIFY(nav.setPath("/").ok);
        world.fs->setFailing("/media/usb/field", true);
        QVERIFY(nav.setPath("/media/usb").ok);
        QCOMPARE(nav.path(), QByteArray("/media/usb"));
    }

    void navigationFollowsDrives()
    {
        fakes::World world;
        FolderNavigation nav(world.fs, world.volumes, world.volumes->volumes(), "/home/ann/sounds");
        // A drive mounted later is known at the next assignment, and remembered as any other.
        world.fs->addFolder("/media/card", { "a.wav" }, { "clips" });
        world.volumes->add("/media/card");
        QVERIFY(nav.setPath("/media/card").ok);
        QVERIFY(nav.openRow(nav.currentRow() + 1).ok);
        QVERIFY(nav.setPath("/").ok);
        QVERIFY(nav.setPath("/media/card").ok);
        QCOMPARE(nav.path(), QByteArray("/media/card/clips"));

        // Unmounted, its mount point is refused rather than listed, though the folder lists.
        QVERIFY(nav.setPath("/").ok);
        world.volumes->remove("/media/card");
        const FolderNavigation::Move move = nav.setPath("/media/card");
        QVERIFY(!move.ok);
        QCOMPARE(move.error, QStringLiteral("The drive is no longer mounted."));
        QCOMPARE(nav.path(), QByteArray("/home/ann/sounds"));
        // A folder below it is an ordinary folder.
        QVERIFY(nav.setPath("/media/card/clips").ok);
    }

    // A watch of the mount table hears of a mount and an unmount, and of nothing else. A mount
    // needs a mount namespace of its own: the test runs again inside one, made by an
    // unprivileged user namespace.
    void mountTableWatch()
    {
        if (qEnvironmentVariableIsEmpty("AMBREL_IN_MOUNT_NAMESPACE")) {
            const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            if (unshare.isEmpty())
                QSKIP("No unshare (util-linux) to make a mount namespace with.");
            QProcess probe;
            probe.start(unshare, { QStringLiteral("-Urm"), QStringLiteral("true") });
            QVERIFY(probe.waitForFinished(60000));
            if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                QSKIP(
                    qPrintable(QStringLiteral("Unprivileged user and mount namespaces are off here (unshare -Urm: %1).")
                                   .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed())));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("AMBREL_IN_MOUNT_NAMESPACE"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(
                unshare,
                { QStringLiteral("-Urm"), QCoreApplication::applicationFilePath(), QStringLiteral("mountTableWatch") });
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestBrowse::mountTableWatch()"), output.constData());
            return;
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray from = QFile::encodeName(dir.filePath(QStringLiteral("from")));
        const QByteArray to = QFile::encodeName(dir.filePath(QStringLiteral("to")));
        QCOMPARE(::mkdir(from.constData(), 0700), 0);
        QCOMPARE(::mkdir(to.constData(), 0700), 0);
        MountTableVolumeSource source;
        int told = 0;
        const std::unique_ptr<QObject> watch = source.watch([&] { ++told; });
        QVERIFY(watch);
        QTest::qWait(100);
        QCOMPARE(told, 0);

        QCOMPARE(::mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr), 0);
        QTRY_VERIFY(told > 0);
        const int afterMount = told;
        QCOMPARE(::umount2(to.constData(), 0), 0);
        QTRY_VERIFY(told > afterMount);
    }

    void containerRootStays()
    {
        // An overlay is what a container has for its root, and there it must count as a drive;
        // proc beside it is dropped as usual.
        const std::vector<Volume> v = parseMountTable("overlay / overlay rw 0 0\nproc /proc proc rw 0 0\n");
        QCOMPARE(v.size(), size_t(1));
        QCOMPARE(v[0].mountPoint, QByteArray("/"));
        // With no table at all there is still the root.
        QCOMPARE(parseMountTable("").size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestBrowse)
#include "tst_browse.moc"
