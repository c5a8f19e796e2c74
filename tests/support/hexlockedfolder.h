// A folder that the test's own thread may not search, so that a name in it
// cannot be looked up (EACCES), also when the tests run as root: the
// folder's mode leaves out the search bits, and the capabilities that pass
// folder permissions are left out of the thread's effective set while the
// object lives (the permitted set keeps them, so they come back). No other
// user and no other folder are involved, so it works wherever the
// temporary folder lies. Capabilities are per thread: the code under test
// must run on the thread that made the object.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class HexLockedFolder
{
public:
    explicit HexLockedFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::chmod(m_folder.constData(), 0600) != 0) {
            m_reason = QStringLiteral("the folder's mode cannot be set: %1").arg(errorText());
            return;
        }
        m_chmodded = true;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            m_reason = QStringLiteral("the capabilities cannot be read: %1").arg(errorText());
            return;
        }
        const __u32 passing = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if ((m_saved[0].effective & passing) != 0) {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            lowered[0].effective &= ~passing;
            if (::syscall(SYS_capset, &m_header, lowered) != 0) {
                m_reason = QStringLiteral("the capabilities that pass folder permissions cannot "
                                          "be dropped: %1")
                               .arg(errorText());
                return;
            }
            m_lowered = true;
        }
        struct stat info;
        const QByteArray inside = m_folder + "/.probe";
        if (::stat(inside.constData(), &info) == 0 || errno != EACCES) {
            m_reason = QStringLiteral("a name in a folder of mode 0600 can still be looked up");
            return;
        }
        m_active = true;
    }
    ~HexLockedFolder()
    {
        if (m_lowered)
            (void)::syscall(SYS_capset, &m_header, m_saved);
        if (m_chmodded)
            (void)::chmod(m_folder.constData(), 0700);
    }
    HexLockedFolder(const HexLockedFolder &) = delete;
    HexLockedFolder &operator=(const HexLockedFolder &) = delete;

    // Whether a name in the folder now fails to be looked up with EACCES.
    bool isActive() const { return m_active; }
    // Why not, for a skip.
    QString reason() const { return m_reason; }

private:
    static QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    QByteArray m_folder;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_chmodded = false;
    bool m_lowered = false;
    bool m_active = false;
    QString m_reason;
};
