// Runs code with every write past a file-size limit failing, as on a full
// disk (the limit holds for root too).
#pragma once

#include <csignal>
#include <sys/resource.h>

// False when the limit cannot be set. By default SIGXFSZ is ignored for the
// time, so a write past the limit fails (or comes back short) instead of
// ending the process; a child started inside the action with SIG_DFL keeps
// the limit and the signal's default action, as a shell with "ulimit -f"
// leaves them. Both are restored afterwards.
template <typename Action>
bool hexWithFileSizeLimit(rlim_t limit, Action action, void (*sigxfsz)(int) = SIG_IGN)
{
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, sigxfsz);
    struct rlimit limited = saved;
    limited.rlim_cur = limit;
    const bool set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (set) {
        action();
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    std::signal(SIGXFSZ, previousHandler);
    return set;
}

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A small tmpfs mounted on a folder of the test, to fill a disk without
// touching any other. Needs root; reason() says why it is not there.
// Unmounted (with whatever is in it) when it goes out of scope.
class HexSmallDisk
{
public:
    static constexpr qint64 page = 4096;

    HexSmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::geteuid() != 0)
            m_reason = QStringLiteral("a tmpfs can be mounted only as root");
        else if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                         options.constData()) != 0)
            m_reason = QStringLiteral("mounting a tmpfs failed: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_mounted = true;
    }
    ~HexSmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    HexSmallDisk(const HexSmallDisk &) = delete;
    HexSmallDisk &operator=(const HexSmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    qint64 freeBytes() const
    {
        struct statvfs info;
        if (::statvfs(QFile::encodeName(m_folder).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    // Fills the disk with a file of its own until exactly bytes (whole
    // pages) stay free; false when less than that is free even without it.
    bool leaveFree(qint64 bytes)
    {
        const QByteArray filler = QFile::encodeName(path(QStringLiteral(".filler")));
        ::unlink(filler.constData());
        const qint64 fill = freeBytes() - bytes;
        if (fill < 0 || bytes % page != 0)
            return false;
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        static const char zeros[page] = {};
        qint64 done = 0;
        while (done < fill) {
            const ssize_t n = ::write(fd, zeros, size_t(qMin<qint64>(page, fill - done)));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        return done == fill && freeBytes() == bytes;
    }

private:
    QString m_folder;
    QString m_reason;
    bool m_mounted = false;
};
