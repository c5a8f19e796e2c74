// Start-up time: from starting the program's process to the demo model drawn
// (the scene's loaded signal), median over several starts. Needs an X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_startup [starts]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
bool copyTree(const QString &from, const QString &to)
{
    // Copies files and subfolders recursively and stops at the first failed copy. QFile::copy does
    // not overwrite an existing target.
    QDir().mkpath(to);
    for (const QFileInfo &entry :
         QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 7 starts. A non-numeric or non-positive argument gives at least 1.
    const int starts = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    // The temporary folder holds the data and tmp folders and is removed when main returns.
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    QDir().mkpath(data + "/models");
    QDir().mkpath(dir.path() + "/tmp");
    if (!QFile::copy(BENCH_MODEL, data + "/models/VEKO.vqm") ||
        !copyTree(BENCH_OBJECTS, data + "/objects/VEKO")) {
        std::fprintf(stderr, "cannot install the demo model\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < starts; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child gets the installed data folder and its own TMPDIR inside the temporary
        // folder.
        env.insert("TALORYN_DATA_DIR", data);
        env.insert("TMPDIR", dir.path() + "/tmp");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        // The timer started before the process, so process creation is part of the measured time.
        child.start(BENCH_CHILD, QStringList());
        QByteArray out;
        double ms = -1;
        // Reads stdout until "LOADED" appears. The 30 s elapsed check ends the wait even while the
        // child keeps running.
        while (child.waitForReadyRead(30000) || child.state() == QProcess::Running) {
            out += child.readAllStandardOutput();
            if (out.contains("LOADED")) {
                ms = timer.nsecsElapsed() / 1e6;
                break;
            }
            if (timer.elapsed() > 30000)
                break;
        }
        // A child that printed "LOADED" has quit; waiting here lets its exit code and stderr be
        // read.
        child.waitForFinished(30000);
        if (ms < 0) {
            std::fprintf(stderr, "start %d: no model loaded (exit %d)\n%s\n", i + 1,
                         child.exitCode(), child.readAllStandardError().constData());
            return 1;
        }
        std::printf("start %d: %.0f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // With 7 starts this is times[3]; with 6 it is the mean of times[2] and times[3].
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("median start-up to model loaded over %zu starts: %.0f ms (target < 1500 ms)\n", n,
                median);
    return 0;
}
