// SPDX-License-Identifier: MIT

#include "platform/posix/mounttable.h"

#include "core/browse/paths.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrel {

namespace {

QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int value = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3 && value < 256) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

bool isPseudoFileSystem(const QByteArray& type, const QByteArray& mountPoint)
{
    static const std::set<QByteArray> kPseudo = {
        "proc",        "sysfs",      "cgroup",     "cgroup2", "devtmpfs",  "devpts",
        "tmpfs",       "ramfs",      "mqueue",     "debugfs", "tracefs",   "securityfs",
        "pstore",      "bpf",        "configfs",   "fusectl", "hugetlbfs", "autofs",
        "binfmt_misc", "efivarfs",   "rpc_pipefs", "nsfs",    "selinuxfs", "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs", "squashfs",   "nfsd",    "overlay",   "none",
    };
    // A container's root is often an overlay; the root always stays.
    if (mountPoint == "/")
        return false;
    if (kPseudo.count(type))
        return true;
    // Kernel and runtime areas are no place for a user's sounds, whatever they are mounted as.
    for (const char* area : { "/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi" }) {
        if (isWithin(mountPoint, QByteArray(area)))
            return !mountPoint.startsWith("/run/media/");
    }
    return false;
}

// False for a mount point known not to be a folder: a file bound over a file (containers
// mount /etc/hosts and its kin so) or one that is not there. The type is taken from what the
// kernel already holds, with no round trip to a server, so that a share that does not answer
// cannot hold up the drive list; a mount point that cannot be looked at stays a drive, and
// choosing it tells the user it is unavailable.
bool mayBeFolder(const QByteArray& mountPoint)
{
    struct statx st = {};
    if (::statx(AT_FDCWD, mountPoint.constData(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return !(st.stx_mask & STATX_TYPE) || S_ISDIR(st.stx_mode);
}

// The mount table held open, and the notifier that waits for the kernel's mark on it.
class MountTableWatch final : public QObject
{
public:
    MountTableWatch(int fd, std::function<void()> changed)
        : m_fd(fd)
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Exception, this))
    {
        connect(m_notifier, &QSocketNotifier::activated, this, [changed = std::move(changed)] { changed(); });
    }
    ~MountTableWatch() override
    {
        // The notifier leaves the event loop before its descriptor closes.
        delete m_notifier;
        ::close(m_fd);
    }

private:
    int m_fd;
    QSocketNotifier* m_notifier;
};

} // namespace

std::vector<Volume> parseMountTable(const QByteArray& text)
{
    // A mount point mounted over is what its last entry mounted there, pseudo or not.
    std::map<QByteArray, QByteArray> inForce; // mount point -> file system type
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#'))
            continue;
        const QByteArray mountPoint = unescapeMountField(fields[1]);
        if (mountPoint.startsWith('/'))
            inForce[mountPoint] = fields[2];
    }
    std::vector<Volume> result;
    for (const auto& [mountPoint, type] : inForce) {
        if (!isPseudoFileSystem(type, mountPoint))
            result.push_back({ mountPoint, type });
    }
    if (!inForce.count("/"))
        result.push_back({ QByteArrayLiteral("/"), QByteArrayLiteral("rootfs") });
    std::sort(result.begin(), result.end(), [](const Volume& a, const Volume& b) {
        if ((a.mountPoint == "/") != (b.mountPoint == "/"))
            return a.mountPoint == "/";
        return a.mountPoint < b.mountPoint;
    });
    return result;
}

MountTableVolumeSource::MountTableVolumeSource(QByteArray mountTable)
    : m_mountTable(std::move(mountTable))
{
}

std::unique_ptr<QObject> MountTableVolumeSource::watch(std::function<void()> changed) const
{
    const int fd = ::open(m_mountTable.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<MountTableWatch>(fd, std::move(changed));
}

std::vector<Volume> MountTableVolumeSource::volumes() const
{
    QFile f(QString::fromLocal8Bit(m_mountTable));
    // /proc files report size 0: read to the end rather than by size.
    QByteArray text;
    if (f.open(QIODevice::ReadOnly))
        text = f.readAll();
    std::vector<Volume> volumes = parseMountTable(text);
    // Only folders are drives; the root always stays.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                 [](const Volume& v) { return v.mountPoint != "/" && !mayBeFolder(v.mountPoint); }),
                  volumes.end());
    return volumes;
}

} // namespace ambrel
