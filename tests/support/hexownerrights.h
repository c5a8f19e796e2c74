// Reading a file as its mode allows, even as root.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread has the rights the modes of files and
// folders give it and no more: the capabilities that let root pass them
// (override of the access checks, reading and searching any folder) leave
// its effective set, and come back when it goes. Root keeps its identity, so
// the folders it made and the ones above a checkout of its own stay open to
// it, while a file of its own of mode 0000 cannot be opened. A process
// without those capabilities is left as it is. Linux keeps capabilities per
// thread: only this thread's reads are concerned.
// Capabilities that cannot be given back stop the test program: all that
// follows would run with the wrong rights.
class HexOwnerRightsOnly
{
public:
    HexOwnerRightsOnly()
    {
        if (::syscall(SYS_capget, &header, saved) != 0) {
            why = QStringLiteral("the thread's capabilities cannot be read: %1").arg(errorText());
            return;
        }
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &header, reduced) == 0;
        if (!dropped)
            why = QStringLiteral("the capabilities that pass file modes cannot be dropped: %1")
                      .arg(errorText());
    }
    ~HexOwnerRightsOnly()
    {
        if (!dropped || ::syscall(SYS_capset, &header, saved) == 0)
            return;
        const int error = errno;
        // Written out first: a case's own message handler (a log capture)
        // would keep the fatal message to itself.
        QByteArray text("The capabilities that pass file modes cannot be given back (");
        text += std::strerror(error);
        text += "): the tests that follow would run without them";
        std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
        qFatal("%s", text.constData());
    }
    HexOwnerRightsOnly(const HexOwnerRightsOnly &) = delete;
    HexOwnerRightsOnly &operator=(const HexOwnerRightsOnly &) = delete;

    // Whether the thread now has only the rights of file modes.
    bool ok() const { return dropped; }
    bool isActive() const { return dropped; }
    // Why not, for a skip.
    QString reason() const { return why; }

private:
    static QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
    bool dropped = false;
    QString why;
};

// The one rule for a case that needs a helper of these (HexOwnerRightsOnly,
// HexLockedFolder): where it could not take effect, the case is skipped,
// saying why. Whatever the case must put back before it returns belongs in
// a guard that is made before the helper.
#define HEX_SKIP_UNLESS_ACTIVE(helper)                                                             \
    do {                                                                                           \
        if (!(helper).isActive())                                                                  \
            QSKIP(qPrintable(QStringLiteral("cannot be tested here: ") + (helper).reason()));      \
    } while (false)

// A process that starts its program without the capabilities that let root
// pass file modes: between fork and exec they leave the child's bounding,
// inheritable and ambient sets, so that the program, still root, keeps only
// the rights the modes give it (the effective set a test thread lowers
// comes back at exec). A child that may not drop them is left as it is: a
// case checks what the program may reach before it counts on it. No other
// user is involved, so the checkout may lie anywhere.
class HexOwnerRightsProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        // Only system calls here: the child of a threaded process.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            (void)::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].inheritable &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            (void)::syscall(SYS_capset, &header, data);
        }
        (void)::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    }
};
