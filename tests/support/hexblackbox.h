// The start the black-box tests of the built program share: a fresh folder
// with the demo model under a temporary root of the test's own, the program
// started on it, and its main window found through the test's X connection.
// A test that includes this defines TALORYN_BINARY and links Xlib.
#pragma once

#include "hexdemo.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "hexxclient.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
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

// Empty when a program started through HexOwnerRightsProcess may not enter
// the folder (of mode 0600, as HexLockedFolder leaves it); else why it may,
// for a skip.
inline QString heldBackBy(const QString &folder)
{
    HexOwnerRightsProcess probe;
    probe.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("cd \"$1\" 2>/dev/null"),
                 QStringLiteral("sh"), folder});
    if (!probe.waitForFinished(HEX_HANG_MS) || probe.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("no shell to probe the folder with: %1").arg(probe.errorString());
    return probe.exitCode() != 0 ? QString()
                                 : QStringLiteral("the capabilities that pass folder modes "
                                                  "cannot be dropped for a started program");
}

// Starts the program as Run::start does, through HexOwnerRightsProcess and
// with the data folder given.
inline void startOwnerRightsOnly(Run &run, const QString &base, const QString &dataFolder,
                                 const QStringList &arguments = {})
{
    run.process = std::make_unique<HexOwnerRightsProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALORYN_DATA_DIR", dataFolder);
    env.insert("TMPDIR", base + "/tmp");
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.process->setProcessEnvironment(env);
    run.process->setProcessChannelMode(QProcess::MergedChannels);
    run.process->start(QStringLiteral(TALORYN_BINARY), arguments);
}

} // namespace hexx
