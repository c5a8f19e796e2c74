// The document opener driven with fake openers and viewers (shell scripts in
// the test's own folder): what it leaves open and running, what a viewer
// inherits, the report of an opener that ends at once, the drain of a
// flooded pipe and the hand-over of the pipe when it goes.
#include "core/documentopener.h"
#include "hexstderrcapture.h"
#include "hextest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct ST_CHILD
{
    int pid;
    char state; // 'Z' for a zombie
};

// The processes whose parent is this one, from every process's stat line.
QList<ST_CHILD> childProcesses()
{
    QList<ST_CHILD> children;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = name.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const int nameEnd = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
        if (nameEnd > 0 && fields.size() > 1 && fields.at(1) == self)
            children.append({pid, fields.at(0).isEmpty() ? '?' : fields.at(0).at(0)});
    }
    return children;
}

QString childrenText()
{
    QStringList text;
    for (const ST_CHILD &child : childProcesses())
        text << QStringLiteral("%1 %2").arg(child.pid).arg(QLatin1Char(child.state));
    return text.join(QLatin1String(", "));
}

bool hasLivingChild()
{
    for (const ST_CHILD &child : childProcesses())
        if (child.state != 'Z')
            return true;
    return false;
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// Waits for the condition with the event loop held, as a GUI thread busy
// elsewhere would; false only on a hang.
template <typename Condition>
bool holdLoopUntil(Condition condition)
{
    QDeadlineTimer deadline(HEX_HANG_MS);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(2000);
    }
    return true;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    return script.setPermissions(script.permissions() | QFile::ExeOwner);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool touch(const QString &path)
{
    return QFile(path).open(QIODevice::WriteOnly);
}

// Numbered lines of filler, size bytes in all.
QByteArray filler(int size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "filler line " + QByteArray::number(i) + QByteArray(40, '.') + '\n';
    return bytes.left(size - 1) + '\n';
}

// What a fresh pipe holds before its writer blocks.
int pipeCapacity()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
    ::close(ends[0]);
    ::close(ends[1]);
    return capacity;
}

// The pipes this process holds, as "pipe:[inode]".
QSet<QString> heldPipes()
{
    QSet<QString> pipes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        const QString text = QString::fromLocal8Bit(target, n > 0 ? int(n) : 0);
        if (text.startsWith(QLatin1String("pipe:")))
            pipes.insert(text);
    }
    return pipes;
}

// fd -> target of each "ls -l /proc/<pid>/fd" line.
QMap<int, QString> listedDescriptors(const QByteArray &listing)
{
    QMap<int, QString> fds;
    for (const QByteArray &line : listing.split('\n')) {
        const int arrow = line.indexOf(" -> ");
        if (arrow < 0)
            continue;
        const int blank = line.lastIndexOf(' ', arrow - 1);
        fds.insert(line.mid(blank + 1, arrow - blank - 1).toInt(),
                   QString::fromLocal8Bit(line.mid(arrow + 4)));
    }
    return fds;
}

} // namespace

class TestDocumentOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir bin;

    QString script(const QString &name) const { return bin.path() + QLatin1Char('/') + name; }

    // Started with the ends it reports recorded; parented to holder.
    CL_DocumentOpener *start(const QString &program, QObject *holder,
                             QList<QPair<E_DOCUMENT_OPEN, QString>> *ends)
    {
        auto *opener = new CL_DocumentOpener(holder);
        connect(opener, &CL_DocumentOpener::pb_sg_Ended, this,
                [ends](E_DOCUMENT_OPEN result, const QString &report) {
                    ends->append({result, report});
                });
        opener->pb_fn_Start(program, bin.path() + QStringLiteral("/manual file.pdf"));
        return opener;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(bin.isValid());
        QVERIFY(childProcesses().isEmpty());
    }

    void cleanup()
    {
        // Every viewer a case left waiting ends.
        touch(script("go"));
        QTRY_VERIFY2(!hasLivingChild(), qPrintable(childrenText()));
        QFile::remove(script("go"));
    }

    // Twenty opens whose viewers stay after the opener returned (as a
    // desktop's opener does): one pipe end each is all that is left open,
    // the openers are reaped, and once the viewers end nothing is left.
    void twentyOpensWithViewersThatStay()
    {
        QVERIFY(writeScript(script("viewer"),
                            "while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.05; done\n"
                            "echo \"viewer $1 done\" >&2\n"));
        QVERIFY(writeScript(script("opener"), "\"${0%/*}/viewer\" \"$1\" &\nexit 0\n"));
        QObject holder;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        // One open first, so whatever Qt sets up once is open before counting.
        start(script("opener"), &holder, &ends);
        QTRY_COMPARE(ends.size(), 1);
        touch(script("go"));
        QTRY_VERIFY(holder.findChildren<CL_DocumentOpener *>().isEmpty());
        QTRY_VERIFY2(childProcesses().isEmpty(), qPrintable(childrenText()));
        QFile::remove(script("go"));
        ends.clear();

        HexStderrCapture captured;
        const int before = openDescriptors();
        for (int i = 0; i < 20; ++i)
            start(script("opener"), &holder, &ends);
        QTRY_COMPARE(ends.size(), 20);
        for (const auto &end : ends)
            QCOMPARE(end.first, E_DOCUMENT_OPEN::Opened);
        QCOMPARE(holder.findChildren<CL_DocumentOpener *>().size(), 20);
        // The read end of each viewer's pipe; no write end, nothing of the
        // openers.
        QTRY_COMPARE(openDescriptors(), before + 20);
        QTRY_VERIFY2(childProcesses().isEmpty(), qPrintable(childrenText()));

        touch(script("go"));
        QTRY_VERIFY(holder.findChildren<CL_DocumentOpener *>().isEmpty());
        QTRY_COMPARE(openDescriptors(), before);
        QVERIFY(childProcesses().isEmpty());
        QTRY_COMPARE(captured.text().count("manual file.pdf done\n"), 20);
    }

    // A viewer holds its own pipe's write end as its stderr and no other
    // end of the opener's pipes: neither its own read end nor another
    // viewer's ends. (Pipes the test runner left open are not ours.)
    void viewerHoldsOnlyItsOwnPipe()
    {
        QVERIFY(writeScript(script("viewer"),
                            "ls -l /proc/$$/fd > \"${0%/*}/list.$$\"\n"
                            "mv \"${0%/*}/list.$$\" \"${0%/*}/fds.$$\"\n"
                            "while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.05; done\n"));
        QVERIFY(writeScript(script("opener"), "\"${0%/*}/viewer\" &\nexit 0\n"));
        const QSet<QString> outside = heldPipes();
        QObject holder;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        // One after the other, so the second starts while the first's pipe
        // is open in this process.
        start(script("opener"), &holder, &ends);
        QTRY_COMPARE(ends.size(), 1);
        start(script("opener"), &holder, &ends);
        QTRY_COMPARE(ends.size(), 2);
        const QDir folder(bin.path());
        QTRY_COMPARE(folder.entryList({"fds.*"}).size(), 2);
        // The read ends of the two viewers' pipes, once the openers' own
        // handles are gone.
        QTRY_COMPARE((heldPipes() - outside).size(), 2);
        const QSet<QString> ours = heldPipes() - outside;
        QSet<QString> stderrPipes;
        for (const QString &name : folder.entryList({"fds.*"})) {
            const QByteArray listing = readFile(folder.filePath(name));
            const QMap<int, QString> fds = listedDescriptors(listing);
            QVERIFY2(ours.contains(fds.value(2)), listing.constData());
            for (auto fd = fds.cbegin(); fd != fds.cend(); ++fd)
                QVERIFY2(fd.key() == 2 || !ours.contains(fd.value()), listing.constData());
            stderrPipes << fds.value(2);
        }
        QCOMPARE(stderrPipes, ours);
        touch(script("go"));
        QTRY_VERIFY(holder.findChildren<CL_DocumentOpener *>().isEmpty());
    }

    // An opener that reports and ends at once, while the GUI thread is busy:
    // its end comes with far more in the pipe than one wake-up reads, and
    // the report still holds its last lines.
    void openerThatReportsAndEndsAtOnce()
    {
        const QByteArray printed =
            filler(3 * CL_DocumentOpener::kBytesPerWakeUp) + "next to last line\nlast line\n";
        if (pipeCapacity() < printed.size())
            QSKIP("pipes on this machine hold too little for the case");
        QFile text(script("printed"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write(printed) == printed.size());
        text.close();
        QVERIFY(writeScript(script("opener"), "/bin/cat \"${0%/*}/printed\" >&2\nexit 1\n"));
        HexStderrCapture captured;
        QObject holder;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        start(script("opener"), &holder, &ends);
        // Started, ended: the opener is a zombie or already reaped.
        QVERIFY(holdLoopUntil([] { return !hasLivingChild(); }));
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.at(0).first, E_DOCUMENT_OPEN::ViewerFailed);
        QVERIFY2(ends.at(0).second.endsWith(QLatin1String("\nnext to last line\nlast line")),
                 qPrintable(ends.at(0).second.right(200)));
        QTRY_VERIFY(holder.findChildren<CL_DocumentOpener *>().isEmpty());
        QCOMPARE(captured.text(), printed);
    }

    // A pipe filled far beyond one wake-up's reads is drained over several
    // turns of the event loop: a timer gets to run between them, and every
    // byte still goes on to stderr, in order.
    void floodedPipeLeavesTheEventLoopRunning()
    {
        const QByteArray printed = filler(3 * CL_DocumentOpener::kBytesPerWakeUp);
        if (pipeCapacity() < printed.size())
            QSKIP("pipes on this machine hold too little for the case");
        QFile text(script("printed"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write(printed) == printed.size());
        text.close();
        QVERIFY(writeScript(script("opener"),
                            "/bin/cat \"${0%/*}/printed\" >&2\n"
                            ": > \"${0%/*}/filled\"\n"
                            "while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.05; done\n"));
        HexStderrCapture captured;
        QObject holder;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        CL_DocumentOpener *opener = start(script("opener"), &holder, &ends);
        // The whole flood is in the pipe before the loop runs again.
        QVERIFY(holdLoopUntil([this] { return QFile::exists(script("filled")); }));
        QList<int> seen; // bytes passed on, at each tick of the timer
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, this, [&] { seen << captured.text().size(); });
        ticks.start(0);
        QTRY_COMPARE(captured.text().size(), printed.size());
        ticks.stop();
        const bool between = std::any_of(seen.cbegin(), seen.cend(),
                                         [&](int n) { return n > 0 && n < printed.size(); });
        QVERIFY2(between,
                 qPrintable(QStringLiteral("%1 ticks, none between the drains").arg(seen.size())));
        QCOMPARE(captured.text(), printed);
        QVERIFY(opener->pb_fn_IsRunning());
        touch(script("go"));
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.at(0).first, E_DOCUMENT_OPEN::Opened);
    }

    // Gone while the opener and its viewer still run: the opener is ended
    // and reaped, the viewer stays and what it writes later reaches stderr
    // through a cat that is no child of this process, so no zombie is left.
    void catTakesThePipeAndIsNoChild()
    {
        QVERIFY(writeScript(script("opener"),
                            "( : > \"${0%/*}/started\"\n"
                            "  while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.05; done\n"
                            "  echo 'late warning' >&2 ) &\n"
                            "wait\n"));
        HexStderrCapture captured;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        {
            QObject holder;
            start(script("opener"), &holder, &ends);
            QTRY_VERIFY(QFile::exists(script("started")));
        }
        QVERIFY(ends.isEmpty());
        QVERIFY2(childProcesses().isEmpty(), qPrintable(childrenText()));
        touch(script("go"));
        QTRY_COMPARE(captured.text(), QByteArray("late warning\n"));
        QVERIFY2(childProcesses().isEmpty(), qPrintable(childrenText()));
    }

    // No program of that name: no opener, and no report.
    void missingOpener()
    {
        QObject holder;
        QList<QPair<E_DOCUMENT_OPEN, QString>> ends;
        const int before = openDescriptors();
        start(script("no such opener"), &holder, &ends);
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.at(0).first, E_DOCUMENT_OPEN::NoOpener);
        QCOMPARE(ends.at(0).second, QString());
        QTRY_VERIFY(holder.findChildren<CL_DocumentOpener *>().isEmpty());
        QTRY_COMPARE(openDescriptors(), before);
    }
};

HEX_TEST_MAIN_CORE(TestDocumentOpener)
#include "tst_documentopener.moc"
