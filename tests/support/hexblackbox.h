// The start the black-box tests of the built program share: a fresh folder
// with the demo model under a temporary root of the test's own, the program
// started on it, and its main window found through the test's X connection.
// A test that includes this defines TALORYN_BINARY and links Xlib.
#pragma once

#include "hexdemo.h"
#include "hextest.h"
#include "hexxclient.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <linux/capability.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hexx {

class BlackBox
{
public:
    explicit BlackBox(const QString &name) : m_root(QDir::tempPath() + "/" + name + "-XXXXXX") {}

    // For initTestCase: why no run can be made; empty when they can.
    QString problem() const
    {
        if (!m_root.isValid())
            return QStringLiteral("no temporary folder");
        return x.ok() ? QString() : QStringLiteral("no X display");
    }

    // "<root>/<name>" with the demo model in its data folder, and its
    // temporary folder; empty when the model could not be copied.
    QString newRunFolder(const QString &name) { return hexNewRunFolder(m_root.filePath(name)); }

    // Starts the program on the folder and waits for its main window; 0
    // when it did not start or no window showed. within, when given, runs
    // the start under conditions the program inherits (a limit), and is
    // false when it could not set them.
    Window start(Run &run, const QString &base, const QStringList &arguments = {},
                 const std::function<bool(const std::function<void()> &)> &within = {})
    {
        bool started = false;
        const std::function<void()> launch = [&]() {
            run.start(base, arguments);
            started = run.process->waitForStarted(HEX_HANG_MS);
        };
        if (within) {
            if (!within(launch))
                return 0;
        } else {
            launch();
        }
        return started ? run.waitForWindow(x) : 0;
    }

    XClient x;

private:
    QTemporaryDir m_root;
};

// A process that starts its program without the capabilities that let root
// pass file modes: between fork and exec they leave the child's bounding
// and inheritable sets, so that the program, still root, keeps only the
// rights the modes give it (the effective set a test thread lowers comes
// back at exec). A child that may not drop them is left as it is: see
// heldBackBy. No other user is involved, so the checkout may lie anywhere.
class OwnerRightsProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        // Only system calls here: the child of a threaded process.
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].inheritable &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, data);
        }
    }
};

// Empty when a program started through OwnerRightsProcess may not enter
// the folder (of mode 0600, as HexLockedFolder leaves it); else why it may,
// for a skip.
inline QString heldBackBy(const QString &folder)
{
    OwnerRightsProcess probe;
    probe.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("cd \"$1\" 2>/dev/null"),
                 QStringLiteral("sh"), folder});
    if (!probe.waitForFinished(HEX_HANG_MS) || probe.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("no shell to probe the folder with: %1").arg(probe.errorString());
    return probe.exitCode() != 0 ? QString()
                                 : QStringLiteral("the capabilities that pass folder modes "
                                                  "cannot be dropped for a started program");
}

// Starts the program as Run::start does, through OwnerRightsProcess and
// with the data folder given.
inline void startOwnerRightsOnly(Run &run, const QString &base, const QString &dataFolder,
                                 const QStringList &arguments = {})
{
    run.process = std::make_unique<OwnerRightsProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALORYN_DATA_DIR", dataFolder);
    env.insert("TMPDIR", base + "/tmp");
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.process->setProcessEnvironment(env);
    run.process->setProcessChannelMode(QProcess::MergedChannels);
    run.process->start(QStringLiteral(TALORYN_BINARY), arguments);
}

} // namespace hexx
