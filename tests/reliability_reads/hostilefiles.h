// Files a reader may meet where it expects one of its own: a FIFO, a folder,
// a link to /dev/zero, a link to a FIFO, a link to nothing, and a regular
// file larger than any the program writes. A reader that blocks on one of
// them is caught by a guard that ends the test with a message rather than
// leaving it to hang.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

enum E_HOSTILE
{
    E_HOSTILE_FIFO,
    E_HOSTILE_FOLDER,
    E_HOSTILE_LINK_TO_ZERO,
    E_HOSTILE_LINK_TO_FIFO,
    E_HOSTILE_BROKEN_LINK,
    E_HOSTILE_OVERSIZED // sparse: no disk space taken
};

inline const char *hostileName(E_HOSTILE kind)
{
    switch (kind) {
    case E_HOSTILE_FIFO:
        return "FIFO";
    case E_HOSTILE_FOLDER:
        return "folder";
    case E_HOSTILE_LINK_TO_ZERO:
        return "link to /dev/zero";
    case E_HOSTILE_LINK_TO_FIFO:
        return "link to a FIFO";
    case E_HOSTILE_BROKEN_LINK:
        return "link to nothing";
    case E_HOSTILE_OVERSIZED:
        return "oversized file";
    }
    return "?";
}

// Puts the hostile kind at path (removing what was there); oversizedBytes is
// the size of an oversized file.
inline bool makeHostile(const QString &path, E_HOSTILE kind, qint64 oversizedBytes = 0)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
    const QByteArray local = QFile::encodeName(path);
    const QString fifo = path + QStringLiteral(".fifo");
    switch (kind) {
    case E_HOSTILE_FIFO:
        return ::mkfifo(local.constData(), 0644) == 0;
    case E_HOSTILE_FOLDER:
        return QDir().mkpath(path);
    case E_HOSTILE_LINK_TO_ZERO:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case E_HOSTILE_LINK_TO_FIFO:
        QFile::remove(fifo);
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 && QFile::link(fifo, path);
    case E_HOSTILE_BROKEN_LINK:
        return QFile::link(path + QStringLiteral(".nowhere"), path);
    case E_HOSTILE_OVERSIZED: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(oversizedBytes);
    }
    }
    return false;
}

// A settings text of at most `bytes` bytes after head: one section whose
// name takes half of them, over short keys "k0=v", "k1=v", ... Each key
// carries its section's name, so a reader that holds every key whole needs
// memory that grows with the square of the size.
inline QByteArray longSectionText(qint64 bytes, const QByteArray &head = QByteArray())
{
    QByteArray text = head + "[" + QByteArray(int(bytes / 2), 'a') + "]\n";
    text.reserve(int(bytes));
    for (int i = 0;; ++i) {
        const QByteArray line = "k" + QByteArray::number(i) + "=v\n";
        if (text.size() + line.size() > bytes)
            return text;
        text += line;
    }
}

// What lies at the path, links not followed, in words: the test checks that
// the reader left it as it was.
inline QString entryKind(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file of %1 bytes").arg(qint64(st.st_size));
    return QStringLiteral("other");
}

// Ends the process with a message when the guarded code has not returned
// within the timeout: a reader blocked in open() or read() never returns.
class HangGuard
{
public:
    explicit HangGuard(const QString &what, int seconds = 60)
        : m_what(what.toLocal8Bit()), m_thread([this, seconds]() {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds),
                                   [this] { return m_over; })) {
                  std::fprintf(stderr, "FAIL: no answer within %d s: %s\n", seconds,
                               m_what.constData());
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {}
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};
