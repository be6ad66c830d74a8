// SPDX-License-Identifier: MIT

// The Windows platform layer against the system itself (under Wine in CI): the path
// grammar, names carried as WTF-8, listing with FindFirstFileExW, the drive letters, sound
// files opened by their wide names and decoded by the confined helper, the winmm service, and
// the main window on real drives.
#include "builtdecoder.h"
#include "core/browse/folderlisting.h"
#include "core/browse/paths.h"
#include "core/playback/playpath.h"
#include "decoder/protocol.h"
#include "dragdata.h"
#include "fakes.h"
#include "platform/system.h"
#include "platform/windows/drivelettervolumes.h"
#include "platform/windows/widename.h"
#include "platform/windows/winapi.h"
#include "platform/windows/windowsdecoderprocess.h"
#include "platform/windows/windowsfilesystem.h"
#include "platform/windows/winmmsoundservice.h"
#include "soundfixtures.h"
#include "ui/app/environment.h"
#include "ui/app/mainform.h"
#include "ui/lists/drivelistbox.h"
#include "ui/lists/filelistbox.h"
#include "ui/lists/folderlistbox.h"
#include "ui/toolkit/label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sndfile.h>

#include <dbt.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using namespace ambrel;

namespace {

// The names of the files the file list shows for `pattern`.
std::vector<QByteArray> matchingFiles(const Listing& listing, QStringView pattern)
{
    const EntryRows table = matchingFileTable(listing, pattern);
    std::vector<QByteArray> out;
    for (size_t i = 0; i < table.size(); ++i)
        out.push_back(table.name(i).toByteArray());
    return out;
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// A temporary folder in the program's own path form ("C:\...\x").
QByteArray nativeFolder(const QTemporaryDir& dir)
{
    return cleanFolderPath(QDir::toNativeSeparators(dir.path()).toUtf8());
}

bool writeBytes(const QByteArray& path, const QByteArray& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    HANDLE h = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == static_cast<DWORD>(bytes.size());
    CloseHandle(h);
    return ok;
}

// The bytes of a short WAV file, written once by libsndfile.
QByteArray wavBytes()
{
    static QByteArray bytes;
    if (bytes.isEmpty()) {
        QTemporaryDir dir;
        const QByteArray path = childPath(nativeFolder(dir), "tone.wav");
        if (fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 2205, fixtures::tone(440, 22050))) {
            QFile f(QString::fromUtf8(path));
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
    }
    return bytes;
}

// Decodes the whole file through the decoder helper, as the sound service does: the frames,
// or -1 with the reason.
std::int64_t framesDecoded(const QByteArray& path, QString* error, const QByteArray& program = AMBREL_DECODER)
{
    const std::vector<float> frames = decodeThroughHelper(path, error, program);
    return frames.empty() ? -1 : static_cast<std::int64_t>(frames.size() / 2);
}

// Wine runs Windows programs without all of Windows' security: some of what confines the
// helper it takes and does not enforce, and that only Windows itself can show.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A started helper, as its Windows self, to read its confinement back from outside.
std::unique_ptr<DecoderProcess> startHelper(WindowsDecoderProcess** windows)
{
    QString error;
    std::unique_ptr<DecoderProcess> helper = startDecoderProcess(AMBREL_DECODER, &error);
    *windows = dynamic_cast<WindowsDecoderProcess*>(helper.get());
    if (!helper)
        qWarning("%s", qPrintable(error));
    return helper;
}

// A policy's flags: the one DWORD the system reads and writes.
template <typename Policy> DWORD flagsOf(const Policy& policy)
{
    return policy.Flags;
}

// A drive letter that nothing uses, mapped with DefineDosDevice for the length of a test.
class MappedDrive
{
public:
    explicit MappedDrive(const QByteArray& target)
    {
        const DWORD used = GetLogicalDrives();
        for (char c = 'Y'; c >= 'D'; --c) {
            if (used & (DWORD(1) << (c - 'A')))
                continue;
            m_device = std::wstring(1, static_cast<wchar_t>(c)) + L":";
            if (DefineDosDeviceW(0, m_device.c_str(), widePath(target).c_str())) {
                m_root = QByteArray(1, c) + ":\\";
                return;
            }
        }
    }
    ~MappedDrive()
    {
        if (!m_root.isEmpty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, m_device.c_str(), nullptr);
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;
    QByteArray root() const { return m_root; } // "R:\", or empty when none could be made

private:
    std::wstring m_device;
    QByteArray m_root;
};

// A drive letter named by the environment ("R:"), as scripts/windows/test maps them in the
// Wine prefix: Wine's file access goes by the prefix's drive links, not by DefineDosDevice.
QByteArray driveFromEnvironment(const char* name)
{
    const QByteArray letter = qgetenv(name).left(1).toUpper();
    return letter.isEmpty() ? QByteArray() : letter + ":\\";
}

void pickDrive(DriveListBox* box, const QByteArray& drive)
{
    const int index = box->findData(drive);
    QVERIFY2(index >= 0, drive.constData());
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void clickFile(FileListBox* list, const QString& name)
{
    const QModelIndexList hits
        = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    QVERIFY2(!hits.isEmpty(), qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.first()).center());
}

// Presses on the entry named `name` and moves past the drag distance, as a user starts a
// drag; gives the text/uri-list of the drag that the list started (empty if none).
QByteArray dragFile(FileListBox* list, const QString& name)
{
    const QModelIndexList hits
        = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    if (hits.isEmpty())
        return {};
    // An earlier drag waits for the event loop to delete it.
    qDeleteAll(list->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly));
    const QPoint at = list->visualRect(hits.first()).center();
    const QPoint to = at + QPoint(QApplication::startDragDistance() + 1, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, to, list->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, list->viewport()->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    const QDrag* drag = list->findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
    return drag ? drag->mimeData()->data(QStringLiteral("text/uri-list")) : QByteArray();
}

void press(std::initializer_list<Qt::Key> keys)
{
    for (Qt::Key key : keys)
        QTest::keyClick(QApplication::focusWidget(), key);
}

// Tells every top-level window that the volume on `letter` arrived or went, as the system
// does when a medium is inserted or a network drive mapped.
void broadcastVolumeChange(WPARAM event, char letter)
{
    DEV_BROADCAST_VOLUME volume {};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = DWORD(1) << (letter - 'A');
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG,
                        5000, &result);
}

// Wine makes top-level windows only through a display driver, which needs a display.
bool topLevelWindowsCanBeMade()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return false;
    DestroyWindow(window);
    return true;
}

// The system's answers, but for the drive letters in use and their types, which the test sets.
DriveLetterVolumeSource::Queries fakeDrives(std::function<std::uint32_t()> letters,
                                            std::function<unsigned(const std::wstring&)> type)
{
    DriveLetterVolumeSource::Queries q;
    q.letters = std::move(letters);
    q.type = std::move(type);
    q.label = [](const std::wstring& root, unsigned driveType) {
        return driveType == DRIVE_REMOTE ? QStringLiteral("\\\\server\\sounds")
                                         : QStringLiteral("DISK ") + QChar(static_cast<char16_t>(root[0]));
    };
    return q;
}

const Volume* volumeAt(const std::vector<Volume>& volumes, const QByteArray& root)
{
    const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.mountPoint == root; });
    return it == volumes.end() ? nullptr : &*it;
}

// The program's environment on the system itself, starting in `folder`.
Environment systemEnvironmentIn(const QByteArray& folder, fakes::Sound& sound)
{
    Environment env = systemEnvironment(sound);
    env.startFolder = folder;
    return env;
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void paths_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("clean");
        QTest::addColumn<QByteArrayList>("chain");
        QTest::newRow("root") << QByteArray("C:\\") << QByteArray("C:\\") << QByteArrayList { "C:\\" };
        QTest::newRow("bare drive") << QByteArray("d:") << QByteArray("D:\\") << QByteArrayList { "D:\\" };
        QTest::newRow("trailing") << QByteArray("C:\\SOUNDS\\") << QByteArray("C:\\SOUNDS")
                                  << QByteArrayList { "C:\\", "C:\\SOUNDS" };
        QTest::newRow("slashes and dots")
            << QByteArray("c:/a//b/./c/..") << QByteArray("C:\\a\\b") << QByteArrayList { "C:\\", "C:\\a", "C:\\a\\b" };
        QTest::newRow("above root") << QByteArray("C:\\..\\..") << QByteArray("C:\\") << QByteArrayList { "C:\\" };
        QTest::newRow("long prefix") << QByteArray("\\\\?\\C:\\x") << QByteArray("C:\\x")
                                     << QByteArrayList { "C:\\", "C:\\x" };
        QTest::newRow("share") << QByteArray("\\\\srv\\music\\old\\") << QByteArray("\\\\srv\\music\\old")
                               << QByteArrayList { "\\\\srv\\music\\", "\\\\srv\\music\\old" };
        QTest::newRow("share root") << QByteArray("\\\\srv\\music") << QByteArray("\\\\srv\\music\\")
                                    << QByteArrayList { "\\\\srv\\music\\" };
    }
    void paths()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, clean);
        QFETCH(QByteArrayList, chain);
        QCOMPARE(cleanFolderPath(input), clean);
        const std::vector<QByteArray> got = folderChain(input);
        QCOMPARE(QByteArrayList(got.begin(), got.end()), chain);
    }

    void composePath_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("full");
        QTest::newRow("root") << QByteArray("C:\\") << QByteArray("DING.WAV") << QByteArray("C:\\DING.WAV");
        QTest::newRow("subfolder") << QByteArray("C:\\SOUNDS") << QByteArray("DING.WAV")
                                   << QByteArray("C:\\SOUNDS\\DING.WAV");
        QTest::newRow("nothing selected") << QByteArray("C:\\SOUNDS") << QByteArray() << QByteArray("C:\\SOUNDS\\");
        QTest::newRow("nothing selected at root") << QByteArray("C:\\") << QByteArray() << QByteArray("C:\\");
        QTest::newRow("empty folder path") << QByteArray() << QByteArray("a.wav") << QByteArray("\\a.wav");
    }
    void composePath()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, full);
        QCOMPARE(composePlayPath(folder, name), full);
    }

    void within_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("ancestor");
        QTest::addColumn<bool>("within");
        QTest::newRow("on the drive") << QByteArray("C:\\SOUNDS\\OLD") << QByteArray("C:\\") << true;
        QTest::newRow("the root itself") << QByteArray("C:\\") << QByteArray("C:\\") << true;
        QTest::newRow("other drive") << QByteArray("D:\\SOUNDS") << QByteArray("C:\\") << false;
        QTest::newRow("case ignored") << QByteArray("c:\\Sounds\\x") << QByteArray("C:\\SOUNDS") << true;
        QTest::newRow("accents folded") << QByteArray("C:\\\xc3\x89T\xc3\x89\\a") << QByteArray("C:\\\xc3\xa9t\xc3\xa9")
                                        << true;
        QTest::newRow("longer name") << QByteArray("C:\\SOUNDSX") << QByteArray("C:\\SOUNDS") << false;
    }
    void within()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, ancestor);
        QFETCH(bool, within);
        QCOMPARE(isWithin(folder, ancestor), within);
    }

    // A file dragged out to another program: its URL, from which Qt makes the shell's
    // file-drop list, and its path as text.
    void dragData_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("shown"); // the path as text, as the lists show it
        QTest::newRow("in a folder") << QByteArray("C:\\SOUNDS") << QByteArray("DING.WAV")
                                     << QByteArray("file:///C:/SOUNDS/DING.WAV")
                                     << QStringLiteral("C:\\SOUNDS\\DING.WAV");
        QTest::newRow("at the root") << QByteArray("C:\\") << QByteArray("DING.WAV")
                                     << QByteArray("file:///C:/DING.WAV") << QStringLiteral("C:\\DING.WAV");
        QTest::newRow("deeper") << QByteArray("D:\\SOUNDS\\OLD\\2024") << QByteArray("ding.wav")
                                << QByteArray("file:///D:/SOUNDS/OLD/2024/ding.wav")
                                << QStringLiteral("D:\\SOUNDS\\OLD\\2024\\ding.wav");
        // Windows names hold no '?'.
        QTest::newRow("space # %") << QByteArray("C:\\SOUNDS") << QByteArray("take 1#2 100%.wav")
                                   << QByteArray("file:///C:/SOUNDS/take%201%232%20100%25.wav")
                                   << QStringLiteral("C:\\SOUNDS\\take 1#2 100%.wav");
        QTest::newRow("outside the code page")
            << QByteArray("C:\\SOUNDS") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac.wav")
            << QByteArray("file:///C:/SOUNDS/%E6%97%A5%E6%9C%AC.wav") << QStringLiteral("C:\\SOUNDS\\\u65e5\u672c.wav");
        QTest::newRow("lone surrogate") << QByteArray("C:\\SOUNDS") << bytesOf({ 'a', 0xed, 0xa0, 0x80, '.', 'w' })
                                        << QByteArray("file:///C:/SOUNDS/a%ED%A0%80.w")
                                        << QStringLiteral("C:\\SOUNDS\\a\uFFFD\uFFFD\uFFFD.w");
        QTest::newRow("share") << QByteArray("\\\\srv\\music\\") << QByteArray("a.wav")
                               << QByteArray("file://srv/music/a.wav") << QStringLiteral("\\\\srv\\music\\a.wav");
    }
    void dragData()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, url);
        QFETCH(QString, shown);
        const QByteArray path = composePlayPath(folder, name);
        QUrl got;
        verifyDragData(path, url, shown, &got);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QByteArray::fromPercentEncoding(got.toEncoded()), "file:" + fileUrlPart(path));
        // The shell's list is made of the URL's local file in native form: the path itself,
        // for every name that is valid UTF-16.
        if (!name.contains("\xed\xa0"))
            QCOMPARE(QDir::toNativeSeparators(got.toLocalFile()), QString::fromStdU16String(utf16FromWtf8(path)));
    }

    void wtf8_data()
    {
        QTest::addColumn<QString>("units"); // UTF-16 code units, lone surrogates allowed
        QTest::addColumn<QByteArray>("wtf8");
        QTest::newRow("ascii") << QStringLiteral("ding.wav") << QByteArray("ding.wav");
        QTest::newRow("latin") << QStringLiteral("\u00e9t\u00e9") << QByteArray("\xc3\xa9t\xc3\xa9");
        QTest::newRow("cjk") << QStringLiteral("\u65e5\u672c") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
        QTest::newRow("pair") << QString(QChar(0xD834)) + QChar(0xDD1E) << bytesOf({ 0xF0, 0x9D, 0x84, 0x9E });
        QTest::newRow("lone high") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                   << bytesOf({ 'a', 0xED, 0xA0, 0x80, 'b' });
        QTest::newRow("lone low") << QString(QChar(0xDC00)) << bytesOf({ 0xED, 0xB0, 0x80 });
        QTest::newRow("high at end") << QStringLiteral("x") + QChar(0xDBFF) << bytesOf({ 'x', 0xED, 0xAF, 0xBF });
        QTest::newRow("reversed pair") << QString(QChar(0xDC00)) + QChar(0xD800)
                                       << bytesOf({ 0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80 });
    }
    void wtf8()
    {
        QFETCH(QString, units);
        QFETCH(QByteArray, wtf8);
        const std::u16string wide(units.utf16(), units.utf16() + units.size());
        QCOMPARE(wtf8FromUtf16(wide), wtf8);
        QVERIFY(utf16FromWtf8(wtf8) == wide);
    }

    void brokenBytesBecomeReplacements()
    {
        QVERIFY(utf16FromWtf8(bytesOf({ 'a', 0xFF, 'b' })) == u"a\uFFFDb");
        QVERIFY(utf16FromWtf8(bytesOf({ 0xE6, 0x97 })) == u"\uFFFD\uFFFD");
        QVERIFY(utf16FromWtf8(bytesOf({ 0xC0, 0x80 })) == u"\uFFFD\uFFFD"); // overlong
    }

    // One folder with every kind of entry: each visible name lists, and each listed sound
    // decodes through its listed name.
    void listsAndPlaysEveryName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = nativeFolder(dir);
        const QByteArray wav = wavBytes();
        QVERIFY(!wav.isEmpty());
        const QByteArrayList shown = {
            "take2.wav",
            "take10.wav",
            "LOUD.WAV",
            ".dotted.wav", // no hidden file on Windows
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.wav", // not in the ANSI code page
            "\xf0\x9f\x98\x80 smile.wav", // outside the BMP
            "NUL.wav", // a device name to the Win32 layer
            "trailing dot.wav.", // cut off by the Win32 layer
            "sp ace $x 'q.wav",
        };
        for (const QByteArray& name : shown)
            QVERIFY2(writeBytes(childPath(root, name), wav), name.constData());
        QVERIFY(writeBytes(childPath(root, "hidden.wav"), wav, FILE_ATTRIBUTE_HIDDEN));
        QVERIFY(writeBytes(childPath(root, "system.wav"), wav, FILE_ATTRIBUTE_SYSTEM));
        QVERIFY(CreateDirectoryW(systemPath(childPath(root, "sub.wav")).c_str(), nullptr));
        QVERIFY(CreateDirectoryW(systemPath(childPath(root, "hiddensub")).c_str(), nullptr));
        SetFileAttributesW(systemPath(childPath(root, "hiddensub")).c_str(), FILE_ATTRIBUTE_HIDDEN);

        const Listing listing = WindowsFileSystem().list(root);
        for (const char* marked : { "hidden.wav", "system.wav", "hiddensub" }) // so the folder can go
            SetFileAttributesW(systemPath(childPath(root, marked)).c_str(), FILE_ATTRIBUTE_NORMAL);
        QVERIFY2(listing.ok, qPrintable(listing.error));
        const std::vector<QByteArray> files = matchingFiles(listing, u"*.*");
        QByteArrayList expected = shown;
        std::sort(expected.begin(), expected.end());
        QByteArrayList got(files.begin(), files.end());
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
        const std::vector<QByteArray> folders = visibleSubfolders(listing);
        QCOMPARE(QByteArrayList(folders.begin(), folders.end()), QByteArrayList { "sub.wav" });

        // The pattern ignores case, also for names the ANSI page has no room for.
        QCOMPARE(matchingFiles(listing, u"*.WAV").size(), shown.size() - 1); // all but the trailing dot

        for (const QByteArray& name : files) {
            QString error;
            QVERIFY2(framesDecoded(composePlayPath(root, name), &error) == 2205,
                     qPrintable(displayName(name) + QStringLiteral(": ") + error));
        }
        // Names the Win32 layer would bend are removed by their "\\?\" form.
        for (const QByteArray& name : shown)
            DeleteFileW(systemPath(childPath(root, name)).c_str());
    }

    // Windows allows a lone surrogate in a name; its WTF-8 form must come back as the very
    // same units for the open. Wine keeps names on a UTF-8 file system and cannot make such
    // a file, so there the name is checked up to the system call only.
    void loneSurrogateName()
    {
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        const std::wstring wide = std::wstring(L"a") + wchar_t(0xD800) + L"b.wav";
        const QByteArray name = programName(wide.c_str());
        QCOMPARE(name, bytesOf({ 'a', 0xED, 0xA0, 0x80, 'b', '.', 'w', 'a', 'v' }));
        const std::wstring forOpen = systemPath(composePlayPath(root, name));
        QVERIFY(forOpen.size() > wide.size());
        QVERIFY(forOpen.compare(forOpen.size() - wide.size(), wide.size(), wide) == 0);

        if (!writeBytes(childPath(root, name), wavBytes())) {
            qInfo("This system cannot hold a lone surrogate in a file name; checked up to the open only.");
            return;
        }
        const Listing listing = WindowsFileSystem().list(root);
        QVERIFY(listing.ok);
        QCOMPARE(listing.entries.size(), size_t(1));
        QCOMPARE(listing.entries.name(0).toByteArray(), name);
        QString error;
        QCOMPARE(framesDecoded(composePlayPath(root, name), &error), std::int64_t(2205));
    }

    void listingErrors()
    {
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        QVERIFY(writeBytes(childPath(root, "plain.wav"), "x"));
        for (const QByteArray& folder : { childPath(root, "missing"), childPath(root, "plain.wav") }) {
            const Listing l = WindowsFileSystem().list(folder);
            QVERIFY2(!l.ok, folder.constData());
            QVERIFY(!l.error.isEmpty());
        }
    }

    // Only a file on a disk opens: a folder, a device and a pipe are refused on the open
    // handle, before anything is read.
    void soundFileRefusesWhatIsNoFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!openSoundFile(nativeFolder(dir), &error).isOpen());
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!openSoundFile("\\\\.\\NUL", &error).isOpen());
        QCOMPARE(error, QStringLiteral("not a regular file"));

        HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\ambrel-test-pipe.wav", PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                       4096, 4096, 0, nullptr);
        QVERIFY(pipe != INVALID_HANDLE_VALUE);
        error.clear();
        QVERIFY(!openSoundFile("\\\\.\\pipe\\ambrel-test-pipe.wav", &error).isOpen());
        QCOMPARE(error, QStringLiteral("not a regular file"));
        CloseHandle(pipe);

        error.clear();
        const QByteArray missing = childPath(nativeFolder(dir), "missing.wav");
        QVERIFY(!openSoundFile(missing, &error).isOpen());
        QVERIFY(!error.isEmpty());
    }

    // The helper is found beside the program's executable.
    void decoderBesideTheProgram()
    {
        std::vector<wchar_t> self(32768);
        GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        QByteArray folder = programName(self.data());
        folder.truncate(folder.lastIndexOf('\\') + 1);
        QCOMPARE(programDecoderPath(), folder + "ambrel-decoder.exe");
    }

    // The helper's job, read back from outside: it ends with the program's handle, holds one
    // process, bounds its memory and ends it on an unhandled exception.
    void helperRunsInItsJob()
    {
        WindowsDecoderProcess* helper = nullptr;
        const std::unique_ptr<DecoderProcess> owner = startHelper(&helper);
        QVERIFY(helper);
        BOOL inJob = FALSE;
        QVERIFY(IsProcessInJob(helper->processHandle(), helper->job(), &inJob));
        QVERIFY(inJob);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        QVERIFY(QueryInformationJobObject(helper->job(), JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                          nullptr));
        const DWORD wanted = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_ACTIVE_PROCESS
            | JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
        if (underWine() && limits.BasicLimitInformation.LimitFlags == 0)
            QSKIP("Wine reads back no limit of a job.");
        QCOMPARE(limits.BasicLimitInformation.LimitFlags & wanted, wanted);
        QVERIFY(!(limits.BasicLimitInformation.LimitFlags
                  & (JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK)));
        QCOMPARE(limits.BasicLimitInformation.ActiveProcessLimit, DWORD(1));
        QCOMPARE(limits.ProcessMemoryLimit, SIZE_T(256) << 20);
    }

    // The mitigations the helper runs with, read back from outside. Wine takes them and
    // answers with none set: there only Windows itself can show them.
    void helperMitigations_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<uint>("flags");
        PROCESS_MITIGATION_DYNAMIC_CODE_POLICY dynamicCode {};
        dynamicCode.ProhibitDynamicCode = 1;
        QTest::newRow("no dynamic code") << int(ProcessDynamicCodePolicy) << uint(flagsOf(dynamicCode));
        PROCESS_MITIGATION_IMAGE_LOAD_POLICY imageLoad {};
        imageLoad.NoRemoteImages = 1;
        imageLoad.NoLowMandatoryLabelImages = 1;
        QTest::newRow("no remote or low-label images") << int(ProcessImageLoadPolicy) << uint(flagsOf(imageLoad));
        PROCESS_MITIGATION_STRICT_HANDLE_CHECK_POLICY handles {};
        handles.RaiseExceptionOnInvalidHandleReference = 1;
        handles.HandleExceptionsPermanentlyEnabled = 1;
        QTest::newRow("strict handle checks") << int(ProcessStrictHandleCheckPolicy) << uint(flagsOf(handles));
        PROCESS_MITIGATION_EXTENSION_POINT_DISABLE_POLICY extensionPoints {};
        extensionPoints.DisableExtensionPoints = 1;
        QTest::newRow("no extension points")
            << int(ProcessExtensionPointDisablePolicy) << uint(flagsOf(extensionPoints));
        PROCESS_MITIGATION_FONT_DISABLE_POLICY fonts {};
        fonts.DisableNonSystemFonts = 1;
        QTest::newRow("system fonts only") << int(ProcessFontDisablePolicy) << uint(flagsOf(fonts));
        PROCESS_MITIGATION_ASLR_POLICY aslr {};
        aslr.EnableBottomUpRandomization = 1;
        aslr.EnableForceRelocateImages = 1;
        aslr.EnableHighEntropy = 1;
        QTest::newRow("every image relocated") << int(ProcessASLRPolicy) << uint(flagsOf(aslr));
    }
    void helperMitigations()
    {
        QFETCH(int, policy);
        QFETCH(uint, flags);
        WindowsDecoderProcess* helper = nullptr;
        const std::unique_ptr<DecoderProcess> owner = startHelper(&helper);
        QVERIFY(helper);
        DWORD got = 0;
        QVERIFY(GetProcessMitigationPolicy(helper->processHandle(), static_cast<PROCESS_MITIGATION_POLICY>(policy),
                                           &got, sizeof got));
        if (underWine() && got == 0)
            QSKIP("Wine reads back no mitigation policy of a process.");
        QCOMPARE(got & flags, DWORD(flags));
    }

    // Where the helper was given the restricted token, it runs at low integrity.
    void helperRunsAtLowIntegrity()
    {
        WindowsDecoderProcess* helper = nullptr;
        const std::unique_ptr<DecoderProcess> owner = startHelper(&helper);
        QVERIFY(helper);
        if (!helper->lowIntegrity()) {
            QVERIFY2(underWine(), "Windows started the helper without its low-integrity token");
            QSKIP("Wine starts no process with a restricted token.");
        }
        HANDLE token = nullptr;
        QVERIFY(OpenProcessToken(helper->processHandle(), TOKEN_QUERY, &token));
        const auto closeToken = qScopeGuard([&] { CloseHandle(token); });
        std::vector<unsigned char> buffer(256);
        DWORD size = 0;
        QVERIFY(GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), DWORD(buffer.size()), &size));
        const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
        const DWORD rid = *GetSidSubAuthority(label->Label.Sid, *GetSidSubAuthorityCount(label->Label.Sid) - 1);
        if (underWine() && rid != SECURITY_MANDATORY_LOW_RID)
            QSKIP("Wine takes the low-integrity token and runs the helper at its own level.");
        QCOMPARE(rid, DWORD(SECURITY_MANDATORY_LOW_RID));
    }

    // A helper started some other way than the program starts it (here: in no job) decodes
    // nothing and says why.
    void helperOutsideAJobRefuses()
    {
        BOOL testInJob = FALSE;
        QVERIFY(IsProcessInJob(GetCurrentProcess(), nullptr, &testInJob));
        if (testInJob)
            QSKIP("The test itself runs in a job, and so would any helper it starts.");
        QTemporaryDir dir;
        const QByteArray good = childPath(nativeFolder(dir), "good.wav");
        QVERIFY(writeBytes(good, wavBytes()));
        QString error;
        SoundFile file = openSoundFile(good, &error);
        QVERIFY2(file.isOpen(), qPrintable(error));

        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        HANDLE ends[4] = {}; // input's read and write ends, output's read and write ends
        QVERIFY(CreatePipe(&ends[0], &ends[1], &inheritable, 0));
        QVERIFY(CreatePipe(&ends[2], &ends[3], &inheritable, 0));
        const auto closeEnds = qScopeGuard([&] {
            for (HANDLE h : ends)
                if (h)
                    CloseHandle(h);
        });
        SetHandleInformation(ends[1], HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(ends[2], HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ends[0];
        startup.hStdOutput = ends[3];
        startup.hStdError = ends[3];
        PROCESS_INFORMATION started {};
        std::wstring commandLine = L"ambrel-decoder";
        QVERIFY(CreateProcessW(widePath(AMBREL_DECODER).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               DETACHED_PROCESS, nullptr, nullptr, &startup, &started));
        const auto endHelper = qScopeGuard([&] {
            TerminateProcess(started.hProcess, 1);
            WaitForSingleObject(started.hProcess, INFINITE);
            CloseHandle(started.hProcess);
            CloseHandle(started.hThread);
        });
        CloseHandle(ends[0]);
        CloseHandle(ends[3]);
        ends[0] = ends[3] = nullptr;
        HANDLE theirs = nullptr;
        QVERIFY(DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file.native()), started.hProcess, &theirs,
                                GENERIC_READ, FALSE, 0));
        const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(theirs));
        DWORD written = 0;
        QVERIFY(WriteFile(ends[1], &value, sizeof value, &written, nullptr));
        QByteArray answer;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(ends[2], buffer, sizeof buffer, &got, nullptr) && got > 0)
            answer.append(buffer, static_cast<qsizetype>(got));
        constexpr qsizetype header = sizeof(decoderprotocol::Header);
        QVERIFY2(answer.size() > header, answer.toHex().constData());
        decoderprotocol::Header h;
        std::memcpy(&h, answer.constData(), sizeof h);
        QCOMPARE(h.sampleRate, 0);
        QCOMPARE(answer.mid(header), QByteArray("the decoder could not be confined: it was not started in a job"));
    }

    // A helper that faults, or tries to get out of its confinement, ends only its own play:
    // the program says what happened and the next file plays. Some ways out are closed only
    // by what Wine does not enforce (the job's process limit, integrity levels, the
    // dynamic-code policy); under Wine those rows are shown as skipped when they get through.
    void helperFaultEndsOnlyItsPlay_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("expected"); // a pattern of the error the play ends with
        QTest::addColumn<bool>("wineEnforces");
        QTest::newRow("crash") << QByteArray("crash")
                               << QStringLiteral("^the decoder ended by exception 0xC0000005 \\(access violation\\)$")
                               << true;
        QTest::newRow("hang") << QByteArray("hang") << QStringLiteral("^the decoder did not answer$") << true;
        QTest::newRow("garbage header") << QByteArray("garbage header")
                                        << QStringLiteral("^the decoder answered in a form it does not speak$") << true;
        QTest::newRow("no end mark") << QByteArray("no end mark") << QStringLiteral("^the decoder exited with 0$")
                                     << true;
        QTest::newRow("start a process") << QByteArray("start a process") << QStringLiteral("^refused: CreateProcess")
                                         << false;
        // A variable of the program's own (the test sets it) is not in the helper's environment.
        QTest::newRow("read the program's environment")
            << QByteArray("read the program's environment\nAMBREL_TEST_MARKER")
            << QStringLiteral("^refused: GetEnvironmentVariable AMBREL_TEST_MARKER") << true;
        QTest::newRow("write a file") << QByteArray("write a file")
                                      << QStringLiteral("^refused: CreateFile for writing") << false;
        QTest::newRow("make memory executable")
            << QByteArray("make memory executable") << QStringLiteral("^refused: VirtualAlloc") << false;
        // An inheritable handle of the program's is not among those the helper inherits: using
        // its value is an error or, with strict handle checks, the helper's end.
        QTest::newRow("use a handle of the program's")
            << QByteArray("use a handle of the program's\n%1")
            << QStringLiteral("^(refused: SetEvent|the decoder ended by exception 0xC0000008 \\(invalid handle\\)$)")
            << true;
    }
    void helperFaultEndsOnlyItsPlay()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QString, expected);
        QFETCH(bool, wineEnforces);
        QVERIFY(SetEnvironmentVariableW(L"AMBREL_TEST_MARKER", L"the program's"));
        const auto clearMarker = qScopeGuard([] { SetEnvironmentVariableW(L"AMBREL_TEST_MARKER", nullptr); });
        SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
        const HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
        QVERIFY(event);
        const auto closeEvent = qScopeGuard([&] { CloseHandle(event); });
        fault.replace("%1", QByteArray::number(quint64(reinterpret_cast<std::uintptr_t>(event))));
        QTemporaryDir dir;
        const QByteArray faulty = childPath(nativeFolder(dir), "fault.wav");
        const QByteArray good = childPath(nativeFolder(dir), "good.wav");
        QVERIFY(writeBytes(faulty, "AMBREL-FAULT:" + fault + "\n"));
        QVERIFY(writeBytes(good, wavBytes()));

        QString error;
        QCOMPARE(framesDecoded(faulty, &error, AMBREL_DECODER_FAULTS), std::int64_t(-1));
        const bool asExpected = QRegularExpression(expected).match(error).hasMatch();
        if (underWine() && !wineEnforces && !asExpected)
            QSKIP(qPrintable(QStringLiteral("Wine does not enforce this: ") + error));
        QVERIFY2(asExpected, qPrintable(error));
        QCOMPARE(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
        error.clear();
        QCOMPARE(framesDecoded(good, &error, AMBREL_DECODER_FAULTS), std::int64_t(2205));
    }

    // Through the sound service, as the program plays: a helper that crashes, before it
    // answers or while its sound plays, ends that play alone, said as the way it ended; the
    // service goes on and the next file plays to its end.
    void crashingHelperEndsOnlyItsPlay_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<bool>("started");
        QTest::newRow("before it answers") << QByteArray("crash") << false;
        QTest::newRow("while it plays") << QByteArray("crash after a second") << true;
    }
    void crashingHelperEndsOnlyItsPlay()
    {
        QFETCH(QByteArray, fault);
        QFETCH(bool, started);
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        const QByteArray faulty = childPath(root, "fault.wav");
        const QByteArray good = childPath(root, "good.wav");
        QVERIFY(writeBytes(faulty, "AMBREL-FAULT:" + fault + "\n"));
        QVERIFY(writeBytes(good, wavBytes()));
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", childPath(root, "device.raw"));
        const auto restore = qScopeGuard([] {
            qunsetenv("SDL_AUDIODRIVER");
            qunsetenv("SDL_DISKAUDIOFILE");
        });
        fixtures::Reports reports;
        SdlSoundService::Options options = withBuiltDecoder();
        options.decoderProgram = AMBREL_DECODER_FAULTS;
        options.onReport = reports.sink();
        // Wine starts its debugger on the crash before the process ends: more time than the
        // shipped limit, so that the end is seen as the crash it is.
        options.stallLimit = std::chrono::seconds(20);
        {
            SdlSoundService service(options);
            QCOMPARE(service.play(faulty.constData(), SND_ASYNC), 1u);
            QVERIFY(reports.waitFor(1, PlayOutcome::NotPlayable));
            const std::vector<PlayOutcome> first = reports.outcomesOf(1);
            QCOMPARE(std::count(first.begin(), first.end(), PlayOutcome::Started), started ? 1 : 0);
            for (const PlayReport& r : reports.all())
                if (r.request.id == 1 && r.outcome == PlayOutcome::NotPlayable)
                    QVERIFY2(r.detail.contains(QStringLiteral("ended by exception 0xC0000005")), qPrintable(r.detail));
            QCOMPARE(service.play(good.constData(), SND_ASYNC), 1u);
            QVERIFY(reports.waitFor(2, PlayOutcome::Finished));
        }
        QCOMPARE(reports.outcomesOf(2), (std::vector<PlayOutcome> { PlayOutcome::Started, PlayOutcome::Finished }));
    }

    // MP3 inside a WAV file (format tag 0x55) on Windows: this libsndfile has its MPEG codecs
    // (mpg123 and LAME, as on Linux), reads the flavour and decodes the tone, and the program
    // decodes the same frames. tst_playback plays every bitrate.
    void mp3InWav_data()
    {
        QTest::addColumn<int>("kbps");
        QTest::addColumn<int>("channels");
        QTest::newRow("320 kbps stereo") << 320 << 2;
        QTest::newRow("64 kbps mono") << 64 << 1;
    }
    void mp3InWav()
    {
        QFETCH(int, kbps);
        QFETCH(int, channels);
        constexpr int rate = 44100;
        constexpr std::int64_t frames = 44100;
        QVERIFY(fixtures::canEncodeMpeg());
        QTemporaryDir dir;
        const QByteArray wav = childPath(nativeFolder(dir), "tone.wav");
        QVERIFY(fixtures::writeMp3InWav(wav, kbps, channels, rate, frames, fixtures::tone(440, rate)));

        SF_INFO info {};
        SNDFILE* f = sf_open(wav.constData(), SFM_READ, &info);
        QVERIFY2(f, sf_strerror(nullptr));
        sf_close(f);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_MPEG_LAYER_III);
        QCOMPARE(info.channels, channels);
        const std::vector<float> stereo = fixtures::decodedStereo(wav);
        const auto got = static_cast<std::int64_t>(stereo.size() / 2);
        // The whole second, give or take the codec's delay and last frame, and the tone itself
        // in its middle half on the first channel: 440 Hz, two zero crossings a period.
        QVERIFY2(std::abs(got - frames) < 3 * 1152, qPrintable(QString::number(got)));
        int crossings = 0;
        for (std::int64_t i = frames / 4; i < 3 * frames / 4; ++i)
            crossings
                += (stereo[static_cast<std::size_t>(2 * i)] < 0) != (stereo[static_cast<std::size_t>(2 * i + 2)] < 0);
        QVERIFY2(std::abs(crossings - 440) <= 4, qPrintable(QString::number(crossings)));

        QString error;
        QCOMPARE(framesDecoded(wav, &error), got);
    }

    void drives()
    {
        QTemporaryDir dir;
        MappedDrive gone(childPath(nativeFolder(dir), "missing"));
        QVERIFY(!gone.root().isEmpty());
        const std::vector<Volume> volumes = DriveLetterVolumeSource().volumes();
        QByteArrayList roots;
        const QRegularExpression form(QStringLiteral("^[a-z]:( \\[.+\\])?$"));
        for (const Volume& v : volumes) {
            roots << v.mountPoint;
            QVERIFY2(form.match(v.display).hasMatch(), qPrintable(v.display));
            QCOMPARE(v.display.left(2), QString::fromLatin1(v.mountPoint.left(2)).toLower());
            QCOMPARE(cleanFolderPath(v.mountPoint), v.mountPoint); // Dir1 takes it as it is
        }
        QVERIFY(roots.contains("C:\\"));
        // A letter mapped to nothing is a drive, and an unavailable one.
        QVERIFY(roots.contains(gone.root()));
        QVERIFY(!WindowsFileSystem().list(gone.root()).ok);
        QCOMPARE(driveDisplayText("D:\\", QStringLiteral("SOUNDS")), QStringLiteral("d: [SOUNDS]"));
    }

    // A drive that never says what it is, as a mapped drive whose server went away: the
    // reading is bounded and lists it all the same, and it is asked once however often the
    // drives are read, until it answers.
    void driveThatDoesNotAnswer()
    {
        struct Slow {
            std::mutex mutex;
            std::condition_variable released;
            bool free = false;
            int questions = 0;
        };
        const auto slow = std::make_shared<Slow>();
        const auto source = std::make_shared<DriveLetterVolumeSource>(
            std::chrono::milliseconds(300),
            fakeDrives([] { return std::uint32_t((1 << ('C' - 'A')) | (1 << ('Q' - 'A'))); },
                       [slow](const std::wstring& root) -> unsigned {
                           if (root != L"Q:\\")
                               return DRIVE_FIXED;
                           std::unique_lock lock(slow->mutex);
                           ++slow->questions;
                           slow->released.wait_for(lock, std::chrono::seconds(60), [&] { return slow->free; });
                           return DRIVE_REMOTE;
                       }));
        const auto release = [slow] {
            std::lock_guard lock(slow->mutex);
            slow->free = true;
            slow->released.notify_all();
        };
        const auto releaseAtEnd = qScopeGuard(release);
        const auto questions = [&] {
            std::lock_guard lock(slow->mutex);
            return slow->questions;
        };

        QElapsedTimer took;
        took.start();
        const std::vector<Volume> volumes = source->volumes();
        QVERIFY2(took.elapsed() < 30000, "the reading waited for the drive");
        const Volume* c = volumeAt(volumes, "C:\\");
        const Volume* q = volumeAt(volumes, "Q:\\");
        QVERIFY(c && q);
        QCOMPARE(c->fsType, QByteArray("fixed"));
        QCOMPARE(c->display, QStringLiteral("c: [DISK C]"));
        QCOMPARE(q->fsType, QByteArray("unknown"));
        QCOMPARE(q->display, QStringLiteral("q:"));

        // Opened, and read again on every drive assignment: still one question.
        DriveListBox box(source, volumes, "C:\\");
        box.showPopup();
        QVERIFY(box.findData(QByteArray("Q:\\")) >= 0);
        box.hidePopup();
        QVERIFY(volumeAt(source->volumes(), "Q:\\"));
        QCOMPARE(questions(), 1);

        release();
        QTRY_VERIFY(volumeAt(source->volumes(), "Q:\\")->fsType == "remote");
        QCOMPARE(volumeAt(source->volumes(), "Q:\\")->display, QStringLiteral("q: [\\\\server\\sounds]"));
    }

    // The system broadcasts the arrival and removal of a volume to every top-level window; the
    // drive list hears it and reads its drives again.
    void driveListHearsVolumeChanges()
    {
        if (!topLevelWindowsCanBeMade())
            QSKIP("No top-level window can be made here (Wine without a display driver; scripts/windows/test sets "
                  "Wine's null driver).");
        const auto letters = std::make_shared<std::atomic<std::uint32_t>>(1 << ('C' - 'A'));
        const auto source = std::make_shared<DriveLetterVolumeSource>(
            std::chrono::milliseconds(300),
            fakeDrives([letters] { return letters->load(); },
                       [](const std::wstring&) { return unsigned(DRIVE_FIXED); }));
        DriveListBox box(source, source->volumes(), "C:\\");
        QCOMPARE(box.count(), 1);

        letters->fetch_or(1 << ('Q' - 'A'));
        broadcastVolumeChange(DBT_DEVICEARRIVAL, 'Q');
        QTRY_COMPARE(box.count(), 2);
        QCOMPARE(box.itemText(box.findData(QByteArray("Q:\\"))), QStringLiteral("q: [DISK Q]"));
        QCOMPARE(box.Drive(), QByteArray("C:\\"));

        letters->fetch_and(~std::uint32_t(1 << ('Q' - 'A')));
        broadcastVolumeChange(DBT_DEVICEREMOVECOMPLETE, 'Q');
        QTRY_COMPARE(box.count(), 1);
        QCOMPARE(box.Drive(), QByteArray("C:\\"));
    }

    void workingFolder()
    {
        QTemporaryDir dir;
        std::vector<wchar_t> before(MAX_PATH + 1);
        GetCurrentDirectoryW(MAX_PATH, before.data());
        QVERIFY(SetCurrentDirectoryW(widePath(nativeFolder(dir)).c_str()));
        QCOMPARE(systemWorkingFolder(), nativeFolder(dir));
        QVERIFY(SetCurrentDirectoryW(L"C:\\"));
        QCOMPARE(systemWorkingFolder(), QByteArray("C:\\"));
        SetCurrentDirectoryW(before.data());
    }

    void codePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("codePage");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QByteArray>("converted");
        QTest::newRow("ascii") << QStringLiteral("C:\\DING.WAV") << 1252u << true << QByteArray("C:\\DING.WAV");
        QTest::newRow("latin in 1252") << QStringLiteral("C:\\\u00e9t\u00e9.wav") << 1252u << true
                                       << QByteArray("C:\\\xe9t\xe9.wav");
        QTest::newRow("cjk in 1252") << QStringLiteral("C:\\\u65e5\u672c.wav") << 1252u << false << QByteArray();
        // Best fit would write "l": another file.
        QTest::newRow("no best fit") << QStringLiteral("C:\\\u0142.wav") << 1252u << false << QByteArray();
        QTest::newRow("cjk in 932") << QStringLiteral("C:\\\u65e5\u672c.wav") << 932u << true
                                    << QByteArray("C:\\\x93\xfa\x96\x7b.wav");
        QTest::newRow("utf-8 page") << QStringLiteral("C:\\\u0142.wav") << uint(CP_UTF8) << true
                                    << QByteArray("C:\\\xc5\x82.wav");
        QTest::newRow("lone surrogate, utf-8 page") << QStringLiteral("C:\\") + QChar(0xD800) + QStringLiteral(".wav")
                                                    << uint(CP_UTF8) << false << QByteArray();
    }
    void codePage()
    {
        QFETCH(QString, text);
        QFETCH(uint, codePage);
        QFETCH(bool, fits);
        QFETCH(QByteArray, converted);
        QByteArray out;
        QCOMPARE(toCodePage(text.toStdWString(), codePage, &out), fits);
        if (fits)
            QCOMPARE(out, converted);
    }

    // The routine is bound by name at the first play; a name that the ANSI page cannot
    // write goes over in a form that names the same file.
    void winmmService()
    {
        WinmmSoundService missing(L"no-such-library-here.dll");
        QCOMPARE(missing.play("C:\\DING.WAV", SND_ASYNC), 0u);

        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        const QByteArray plain = childPath(root, "ding.wav");
        const QByteArray foreign = childPath(root, "\xe6\x97\xa5\xe6\x9c\xac.wav");
        QVERIFY(writeBytes(plain, wavBytes()));
        QVERIFY(writeBytes(foreign, wavBytes()));
        WinmmSoundService service;
        QVERIFY(service.play(plain.constData(), SND_ASYNC) != 0);
        QCOMPARE(service.lastForm(), WinmmSoundService::Form::Ansi);
        QVERIFY(service.play(foreign.constData(), SND_ASYNC) != 0);
        const std::wstring shortName = shortPathOf(widePath(foreign));
        QByteArray ansi;
        if (!shortName.empty() && toCodePage(shortName, GetACP(), &ansi)) {
            QCOMPARE(service.lastForm(), WinmmSoundService::Form::Short);
            // The short name is the same file.
            QString error;
            QCOMPARE(framesDecoded(programName(shortName.c_str()), &error), std::int64_t(2205));
        } else {
            QCOMPARE(service.lastForm(), WinmmSoundService::Form::Wide);
        }
        // No file selected: the folder path still goes over.
        QVERIFY(service.play(composePlayPath(root, {}).constData(), SND_ASYNC) != 0);
    }

    // The main window on real drive letters: Dir1's path is "R:\" at a root and has no
    // trailing backslash below it, each drive keeps its folder, and a drive mapped to nothing
    // brings up the box that offers Retry and Cancel.
    void mainWindowOnRealDrives()
    {
        QTemporaryDir dir;
        MappedDrive mapped(nativeFolder(dir));
        MappedDrive mappedToNothing(childPath(nativeFolder(dir), "missing"));
        QByteArray r = driveFromEnvironment("AMBREL_TEST_DRIVE");
        if (r.isEmpty())
            r = mapped.root();
        QByteArray gone = driveFromEnvironment("AMBREL_TEST_UNAVAILABLE_DRIVE");
        if (gone.isEmpty())
            gone = mappedToNothing.root();
        QVERIFY(!gone.isEmpty());
        if (r.isEmpty() || !WindowsFileSystem().list(r).ok)
            QSKIP("No drive letter could be mapped to a folder here (under Wine, AMBREL_TEST_DRIVE names one).");
        QVERIFY(writeBytes(childPath(r, "DING.WAV"), wavBytes()));
        CreateDirectoryW(systemPath(childPath(r, "SOUNDS")).c_str(), nullptr);
        QVERIFY(writeBytes(childPath(childPath(r, "SOUNDS"), "DING.WAV"), wavBytes()));

        std::vector<wchar_t> before(MAX_PATH + 1);
        GetCurrentDirectoryW(MAX_PATH, before.data());
        QVERIFY(SetCurrentDirectoryW(widePath(childPath(r, "SOUNDS")).c_str()));
        fakes::Sound sound;
        const QByteArray start = systemWorkingFolder();
        MainForm w(systemEnvironment(sound));
        SetCurrentDirectoryW(before.data());
        auto* drives = w.findChild<DriveListBox*>(QStringLiteral("Drive1"));
        auto* folders = w.findChild<FolderListBox*>(QStringLiteral("Dir1"));
        auto* files = w.findChild<FileListBox*>(QStringLiteral("File1"));
        auto* play = w.findChild<QPushButton*>(QStringLiteral("Command1"));
        QVERIFY(drives && folders && files && play);
        w.show();

        // Started on the working folder's drive and folder.
        QVERIFY2(drives->Drive() == r,
                 qPrintable(QStringLiteral("started in %3 on %1 of %2 drives")
                                .arg(displayName(drives->Drive()))
                                .arg(drives->count())
                                .arg(displayName(start))));
        QVERIFY(drives->currentText().startsWith(QString::fromLatin1(r.left(2)).toLower()));
        QCOMPARE(folders->Path(), childPath(r, "SOUNDS"));
        clickFile(files, QStringLiteral("DING.WAV"));
        play->click();
        QCOMPARE(sound.calls.back().path, r + "SOUNDS\\DING.WAV");
        // Dragged out: the same file, as a URL.
        QCOMPARE(dragFile(files, QStringLiteral("DING.WAV")), "file:///" + r.left(2) + "/SOUNDS/DING.WAV\r\n");

        // Up to the root, as the user goes there: its row, the first one of the folder list.
        const QPoint rootRow = folders->visualRect(folders->model()->index(0, 0)).center();
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, rootRow);
        QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, rootRow);
        QCOMPARE(folders->Path(), r);
        play->click();
        QCOMPARE(sound.calls.back().path, r);
        clickFile(files, QStringLiteral("DING.WAV"));
        play->click();
        QCOMPARE(sound.calls.back().path, r + "DING.WAV");
        QCOMPARE(dragFile(files, QStringLiteral("DING.WAV")), "file:///" + r.left(2) + "/DING.WAV\r\n");

        // Each drive keeps its current folder.
        QVERIFY(folders->setPath(childPath(r, "SOUNDS")));
        pickDrive(drives, "C:\\");
        QCOMPARE(folders->Path(), QByteArray("C:\\"));
        pickDrive(drives, r);
        QCOMPARE(folders->Path(), childPath(r, "SOUNDS"));

        // The drive mapped to nothing: the box, then Cancel leaves the lists where they were.
        QString title;
        QStringList buttons;
        // Looked for until it is up: the drive is read first, on a busy machine for longer
        // than any one wait.
        QTimer answerer;
        answerer.setInterval(20);
        connect(&answerer, &QTimer::timeout, &w, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            answerer.stop();
            title = box->windowTitle();
            QAbstractButton* cancel = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text().remove(u'&');
                if (buttons.back() == QStringLiteral("Cancel"))
                    cancel = b;
            }
            QVERIFY(cancel);
            cancel->click();
        });
        answerer.start();
        pickDrive(drives, gone);
        QCOMPARE(title, QStringLiteral("Device Unavailable"));
        buttons.sort();
        QCOMPARE(buttons, QStringList({ QStringLiteral("Cancel"), QStringLiteral("Retry") }));
        QCOMPARE(drives->Drive(), gone);
        QCOMPARE(folders->Path(), childPath(r, "SOUNDS"));
        QCOMPARE(files->Path(), childPath(r, "SOUNDS"));
    }

    // By keyboard alone on the system's own folders: Tab, Tab and Down choose the first file
    // of the start folder; Tab to the play button and Space play it.
    void keyboardAlonePlaysTheFirstFile_data()
    {
        QTest::addColumn<QByteArrayList>("files");
        QTest::newRow("one file") << QByteArrayList { "SOLO.WAV" };
        QTest::newRow("three files") << QByteArrayList { "A.WAV", "B.WAV", "C.WAV" };
    }
    void keyboardAlonePlaysTheFirstFile()
    {
        QFETCH(QByteArrayList, files);
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        for (const QByteArray& name : files)
            QVERIFY(writeBytes(childPath(root, name), wavBytes()));
        fakes::Sound sound;
        MainForm w(systemEnvironmentIn(root, sound));
        w.showAtStart();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        press({ Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down });
        QCOMPARE(w.File1->FileName(), files.front());
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: ") + QString::fromUtf8(files.front()));
        press({ Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab });
        QCOMPARE(QApplication::focusWidget(), w.Command1);
        press({ Qt::Key_Space });
        QCOMPARE(sound.calls.size(), size_t(1));
        QCOMPARE(sound.calls[0].path, childPath(root, files.front()));
    }

    // A tree deeper than the Win32 layer's 260 characters: each level lists, and the folder
    // list shows the deepest with its name in view and every row's name within the scroll
    // range.
    void deepFolders()
    {
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        std::vector<QByteArray> levels { root };
        for (int level = 1; level <= 60; ++level) {
            levels.push_back(childPath(levels.back(), "level" + QByteArray::number(level)));
            QVERIFY2(CreateDirectoryW(systemPath(levels.back()).c_str(), nullptr), levels.back().constData());
        }
        const auto removeTree = qScopeGuard([&] {
            for (auto it = levels.rbegin(); it + 1 != levels.rend(); ++it)
                RemoveDirectoryW(systemPath(*it).c_str());
        });
        QVERIFY(levels.back().size() > MAX_PATH);

        const std::shared_ptr<const VolumeSource> volumes = makeSystemVolumeSource();
        FolderListBox list(makeSystemFileSystem(), volumes, volumes->volumes(), root, nullptr, nullptr);
        list.resize(305, 362);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QString error;
        QVERIFY2(list.setPath(levels.back(), &error), qPrintable(error));
        QCOMPARE(list.Path(), levels.back());
        const QModelIndex current = list.currentIndex();
        QCOMPARE(current.data().toString(), QStringLiteral("level60"));
        const int indent = current.data(FolderModel::DepthRole).toInt() * FolderListBox::kIndentStep;
        const int textStart = list.visualRect(current).left() + indent;
        QVERIFY2(textStart >= 0 && textStart < list.viewport()->width(), qPrintable(QString::number(textStart)));
        const int scrollWidth = list.horizontalScrollBar()->maximum() + list.viewport()->width();
        QVERIFY(indent + list.fontMetrics().horizontalAdvance(current.data().toString()) < scrollWidth);
    }

    // Names with bidirectional controls, as Windows allows them: shown with the controls as
    // marks, in stored order, and played by their own bytes.
    void bidiNamesShowAsStored()
    {
        QTemporaryDir dir;
        const QByteArray root = nativeFolder(dir);
        const QByteArray file = "f_rtl_\xe2\x80\xaeVAW.exe.wav";
        const QByteArray folder = "\xe2\x81\xa7lave\xe2\x81\xa9";
        QVERIFY(writeBytes(childPath(root, file), wavBytes()));
        QVERIFY(CreateDirectoryW(systemPath(childPath(root, folder)).c_str(), nullptr));
        fakes::Sound sound;
        MainForm w(systemEnvironmentIn(root, sound));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clickFile(w.File1, QStringLiteral("f_rtl_<U+202E>VAW.exe.wav"));
        QCOMPARE(w.File1->FileName(), file);
        QCOMPARE(w.MrLabel->text(), QStringLiteral("Selected File: f_rtl_<U+202E>VAW.exe.wav"));
        w.Command1->click();
        QCOMPARE(sound.calls.back().path, childPath(root, file));
        const std::wstring forOpen = systemPath(sound.calls.back().path);
        const std::wstring wide = L"f_rtl_\u202EVAW.exe.wav";
        QVERIFY(forOpen.size() > wide.size() && forOpen.compare(forOpen.size() - wide.size(), wide.size(), wide) == 0);
        const QModelIndexList rows = w.Dir1->model()->match(
            w.Dir1->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("<U+2067>lave<U+2069>"), 1, Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        RemoveDirectoryW(systemPath(childPath(root, folder)).c_str());
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
