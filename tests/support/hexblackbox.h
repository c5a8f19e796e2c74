// The start the black-box tests of the built program share: a fresh folder
// with the demo model under a temporary root of the test's own, the program
// started on it, and its main window found through the test's X connection.
// A test that includes this defines TALORYN_BINARY and links Xlib.
#pragma once

#include "hexdemo.h"
#include "hextest.h"
#include "hexxclient.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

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

} // namespace hexx
