// Opens a document with the desktop's opener (xdg-open) and tells how that
// went, with the last lines the viewer wrote on its standard error.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QProcess;
class QSocketNotifier;

enum class E_DOCUMENT_OPEN
{
    Opened,      // the opener ended with status 0
    NoOpener,    // the opener could not start, or found no tool (status 3)
    ViewerFailed // any other status, a crash or a kill: the report holds the tail
};

// The opener's standard error, and that of the viewer it starts, goes
// through a pipe of our own rather than QProcess's: QProcess closes its
// pipe when the opener ends, and a viewer that outlives it (a desktop's
// opener returns at once) would die of SIGPIPE at its next warning. The
// pipe is read on the event loop for as long as a viewer holds it, a few
// reads per wake-up, and every byte goes on to the program's stderr.
//
// The object goes by itself once it has reported and every writer of the
// pipe is gone. Destroyed before that (its parent going), it ends a running
// opener (the viewer, its child, stays open) and hands the pipe to a cat of
// its own that forwards the rest to the program's stderr; the cat is no
// child of the program, so nobody has to wait for it.
class CL_DocumentOpener : public QObject
{
    Q_OBJECT

public:
    // Bytes read from the pipe at most per wake-up of the event loop, so a
    // viewer that floods its stderr never holds the GUI thread.
    static constexpr int kBytesPerWakeUp = 16384;
    // Bytes of the viewer's output kept for the report, and lines shown.
    static constexpr int kKeptBytes = 2048;
    static constexpr int kShownLines = 15;

    explicit CL_DocumentOpener(QObject *parent = nullptr);
    ~CL_DocumentOpener() override;

    // Runs program with the one argument; pb_sg_Ended follows once. Only
    // the first start of an object counts.
    void pb_fn_Start(const QString &program, const QString &argument);
    // Started and not yet reported.
    bool pb_fn_IsRunning() const;

signals:
    // report: the last lines written on the pipe (whole lines, led by an
    // ellipsis line where older ones were left out), empty when none.
    void pb_sg_Ended(E_DOCUMENT_OPEN result, const QString &report);

private:
    void pv_fn_OpenerEnded(E_DOCUMENT_OPEN result);
    // Reads at most maxBytes of what the pipe holds now, never waiting.
    void pv_fn_Drain(qint64 maxBytes);
    void pv_fn_Keep(const char *data, qint64 size);
    QString pv_fn_Report() const;
    void pv_fn_ClosePipe();
    void pv_fn_GoWhenDone();
    void pv_fn_HandPipeToCat();

    // The opener while it runs: set at the start, gone once it has ended.
    QProcess *pv_opener = nullptr;
    int pv_readEnd = -1;
    QSocketNotifier *pv_notifier = nullptr;
    QByteArray pv_tail;
    bool pv_tailCut = false;
    bool pv_reported = false;
};
