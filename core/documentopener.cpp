#include "core/documentopener.h"

#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// xdg-open's status for "a required tool could not be found": no viewer.
const int kOpenerNoTool = 3;

// The opener with the write end of the pipe as its standard error; the end
// itself is close-on-exec, so only its copy on fd 2 reaches the program.
class CL_OpenerProcess : public QProcess
{
public:
    using QProcess::QProcess;
    int errorsWriteEnd = -1;

protected:
    void setupChildProcess() override
    {
        if (errorsWriteEnd >= 0)
            ::dup2(errorsWriteEnd, STDERR_FILENO);
    }
};

void passOn(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // no stderr to pass it on to
        data += n;
        size -= n;
    }
}
} // namespace

CL_DocumentOpener::CL_DocumentOpener(QObject *parent) : QObject(parent) {}

CL_DocumentOpener::~CL_DocumentOpener()
{
    if (pv_opener != nullptr && pv_opener->state() != QProcess::NotRunning) {
        // Without a desktop the opener lives as long as the viewer: it is
        // ended quietly, the viewer (its child) stays open.
        pv_opener->disconnect();
        pv_opener->kill();
        pv_opener->waitForFinished(1000);
    }
    // Not drained here: a viewer still writing would hold the exit. The cat
    // forwards what the pipe holds and what comes after.
    if (pv_readEnd >= 0)
        pv_fn_HandPipeToCat();
}

bool CL_DocumentOpener::pb_fn_IsRunning() const
{
    return pv_opener != nullptr;
}

void CL_DocumentOpener::pb_fn_Start(const QString &program, const QString &argument)
{
    if (pv_opener != nullptr || pv_reported)
        return;
    auto *opener = new CL_OpenerProcess(this);
    pv_opener = opener;
    opener->setProgram(program);
    opener->setArguments({argument});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());

    // Both ends close-on-exec: no other child (another viewer included)
    // may hold them, or this pipe would never end. Without a pipe stderr
    // is left as it is and the report stays empty.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        pv_readEnd = ends[0];
        opener->errorsWriteEnd = ends[1];
        pv_notifier = new QSocketNotifier(pv_readEnd, QSocketNotifier::Read, this);
        connect(pv_notifier, &QSocketNotifier::activated, this,
                [this] { pv_fn_Drain(kBytesPerWakeUp); });
    }

    connect(opener, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash or kill also ends in finished(), which reports it.
        if (error == QProcess::FailedToStart)
            pv_fn_OpenerEnded(E_DOCUMENT_OPEN::NoOpener);
    });
    connect(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                if (status == QProcess::NormalExit && code == 0)
                    pv_fn_OpenerEnded(E_DOCUMENT_OPEN::Opened);
                else if (status == QProcess::NormalExit && code == kOpenerNoTool)
                    pv_fn_OpenerEnded(E_DOCUMENT_OPEN::NoOpener);
                else
                    pv_fn_OpenerEnded(E_DOCUMENT_OPEN::ViewerFailed);
            });
    opener->start();
    // The child has its copy; the pipe ends once every writer is gone.
    if (opener->errorsWriteEnd >= 0) {
        ::close(opener->errorsWriteEnd);
        opener->errorsWriteEnd = -1;
    }
}

void CL_DocumentOpener::pv_fn_OpenerEnded(E_DOCUMENT_OPEN result)
{
    if (pv_reported)
        return;
    pv_reported = true;
    pv_opener->deleteLater();
    pv_opener = nullptr;
    // What the opener wrote before it ended is in the pipe, at most one
    // pipe-full ahead of what comes after it: read that much now, or its
    // last lines would be missing from the report.
    if (pv_readEnd >= 0) {
        const int capacity = ::fcntl(pv_readEnd, F_GETPIPE_SZ);
        pv_fn_Drain(capacity > 0 ? capacity : 65536);
    }
    emit pb_sg_Ended(result, result == E_DOCUMENT_OPEN::Opened ? QString() : pv_fn_Report());
    pv_fn_GoWhenDone();
}

void CL_DocumentOpener::pv_fn_Drain(qint64 maxBytes)
{
    char buffer[4096];
    while (pv_readEnd >= 0 && maxBytes > 0) {
        const ssize_t n = ::read(pv_readEnd, buffer, size_t(qMin<qint64>(sizeof buffer, maxBytes)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // Every writer is gone.
            pv_fn_ClosePipe();
            pv_fn_GoWhenDone();
            return;
        }
        passOn(buffer, n);
        pv_fn_Keep(buffer, n);
        maxBytes -= n;
    }
}

void CL_DocumentOpener::pv_fn_Keep(const char *data, qint64 size)
{
    pv_tail.append(data, int(size));
    if (pv_tail.size() > kKeptBytes) {
        pv_tail.remove(0, pv_tail.size() - kKeptBytes);
        pv_tailCut = true;
    }
}

// The last lines written, few enough for a message box to fit a screen;
// whole lines where it had to be cut, led by an ellipsis line.
QString CL_DocumentOpener::pv_fn_Report() const
{
    QByteArray kept = pv_tail;
    if (pv_tailCut) {
        const int newline = kept.indexOf('\n');
        if (newline >= 0 && newline + 1 < kept.size())
            kept.remove(0, newline + 1);
        // One long line: at least no broken character.
        while (!kept.isEmpty() && (uchar(kept.at(0)) & 0xC0) == 0x80)
            kept.remove(0, 1);
    }
    QStringList lines = QString::fromLocal8Bit(kept).trimmed().split(QLatin1Char('\n'));
    bool cut = pv_tailCut;
    if (lines.size() > kShownLines) {
        lines = lines.mid(lines.size() - kShownLines);
        cut = true;
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (!cut || text.isEmpty())
        return text;
    return QString(QChar(0x2026)) + QLatin1Char('\n') + text;
}

void CL_DocumentOpener::pv_fn_ClosePipe()
{
    // Maybe called from the notifier's own signal: it goes later.
    pv_notifier->setEnabled(false);
    pv_notifier->deleteLater();
    pv_notifier = nullptr;
    ::close(pv_readEnd);
    pv_readEnd = -1;
}

void CL_DocumentOpener::pv_fn_GoWhenDone()
{
    if (pv_reported && pv_readEnd < 0)
        deleteLater();
}

void CL_DocumentOpener::pv_fn_HandPipeToCat()
{
    // Blocking again, as cat reads until the end; the flag belongs to the
    // pipe, which cat shares.
    ::fcntl(pv_readEnd, F_SETFL, ::fcntl(pv_readEnd, F_GETFL) & ~O_NONBLOCK);
    // Everything the children need is made before the fork: in a program
    // with threads, a forked child may only make plain system calls.
    QString found = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (found.isEmpty())
        found = QStringLiteral("/bin/cat");
    const QByteArray path = QFile::encodeName(found);
    char name[] = "cat";
    char *const argv[] = {name, nullptr};
    const int readEnd = pv_readEnd;
    // Two forks: the middle child ends at once and is waited for here, so
    // cat belongs to init, which reaps it whenever the viewer lets it end.
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0) {
            ::dup2(readEnd, STDIN_FILENO);
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ::execve(path.constData(), argv, environ);
        }
        ::_exit(0);
    }
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pv_fn_ClosePipe();
}
