// The sequence dock's readers against hostile files and texts: Open, the
// autosave restore at construction, paste and insert. Each case ends with
// the dock answering, its rows as they were (or cut at the table's limit
// with the limit message), the message naming the problem, and the file
// left as it was.
#include "../foundation/logcapture.h"
#include "../sequence/sequencetest.h"
#include "core/boundedread.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "hostilefiles.h"

#include <QElapsedTimer>

#include <cstdio>

using A = TestSequenceAccess;

Q_DECLARE_METATYPE(E_HOSTILE)

namespace {

const QString K_OPEN_FAILED = QStringLiteral("The software failed to open the sequence file. File "
                                             "must be corrupted or with a wrong format.");
const QString K_LIMIT = QStringLiteral(
    "The maximum limit of 9999 rows has been reached. The extra lines have been ignored.");

QString autosaveFile()
{
    return G_DataFolder + QStringLiteral("/sequence_autosave.txt");
}

// n rows "i 0 0 0 0 0" joined by CR LF, the row index in Tx.
QByteArray rowsText(int n, int first = 0)
{
    QByteArray text;
    text.reserve(n * 16);
    for (int r = first; r < first + n; ++r) {
        if (r > first)
            text += "\r\n";
        text += QByteArray::number(r) + "\t0\t0\t0\t0\t0";
    }
    return text;
}

bool writeBig(const QString &path, const QByteArray &head, char fill, qint64 fillBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    const QByteArray block(1 << 20, fill);
    for (qint64 left = fillBytes; left > 0; left -= block.size()) {
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

bool anyContains(const QStringList &lines, const QString &part)
{
    for (const QString &line : lines)
        if (line.contains(part))
            return true;
    return false;
}

} // namespace

class TestReadsSequence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void openRefusesNonRegularFiles_data();
    void openRefusesNonRegularFiles();
    void openStopsAtTheTablesLimit_data();
    void openStopsAtTheTablesLimit();
    void restoreRefusesNonRegularAutosave_data();
    void restoreRefusesNonRegularAutosave();
    void largeTextsStopAtTheTablesLimit_data();
    void largeTextsStopAtTheTablesLimit();
    void insertTakesOnlyWhatFits();
};

void TestReadsSequence::openRefusesNonRegularFiles_data()
{
    QTest::addColumn<E_HOSTILE>("kind");
    for (E_HOSTILE kind :
         {E_HOSTILE_FIFO, E_HOSTILE_FOLDER, E_HOSTILE_LINK_TO_ZERO, E_HOSTILE_LINK_TO_FIFO})
        QTest::newRow(hostileName(kind)) << kind;
}

// Before: a FIFO blocked in open() for good, /dev/zero read until bad_alloc.
void TestReadsSequence::openRefusesNonRegularFiles()
{
    QFETCH(E_HOSTILE, kind);
    const QString path = G_DataFolder + "/hostile.txt";
    QVERIFY(makeHostile(path, kind));
    const QString before = entryKind(path);

    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6\r\n7 8 9 10 11 12", true);
    PopUps popUps;
    Dialogs dialogs;
    LogCapture log;
    dialogs.queue << path;
    {
        HangGuard guard(QStringLiteral("Sequence > Open of a %1").arg(hostileName(kind)));
        A::open(dock);
    }
    QCOMPARE(popUps.texts, QStringList{K_OPEN_FAILED});
    QVERIFY2(anyContains(log.warnings(), path + "' is not a regular file"),
             qPrintable(log.warnings().join('\n')));
    QCOMPARE(A::internal(dock)->rowCount(), 2);
    QCOMPARE(A::row(A::internal(dock), 1), (QVector<double>{7, 8, 9, 10, 11, 12}));
    QVERIFY(!A::hasFile(dock));
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QCOMPARE(entryKind(path), before);
}

void TestReadsSequence::openStopsAtTheTablesLimit_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<char>("fill");
    QTest::addColumn<qint64>("fillBytes");
    QTest::addColumn<int>("rows");        // rows after the open; 2: unchanged
    QTest::addColumn<QString>("message"); // the pop-up
    QTest::addColumn<QString>("logged");  // part of a warning, or empty
    QTest::addColumn<bool>("longRead");   // read to the byte bound: progress shown

    // About 50 MB of rows: the first 9999 are taken and the rest never read.
    const QByteArray many = rowsText(3'300'000);
    QTest::newRow("50 MB of rows")
        << many << ' ' << qint64(0) << 9999 << K_LIMIT << QString() << false;
    // Rows the table cannot hold, then 50 MB that are no sequence at all:
    // refused whole before, since every byte was read and tested.
    QTest::newRow("rows, then 50 MB of letters")
        << rowsText(10'001) + "\r\n"
        << 'x' << qint64(50'000'000) << 9999 << K_LIMIT << QString() << false;
    // One line longer than any row can be (31 values): refused at its 4096th
    // byte instead of 50 MB later.
    QTest::newRow("a 50 MB line") << QByteArray("1\t2\t3\t4\t5\t6") << '\t' << qint64(50'000'000)
                                  << 2 << K_OPEN_FAILED << QString("is longer than 4096 bytes")
                                  << false;
    // Short lines only, more bytes than 10,000 lines of a row's length.
    QTest::newRow("50 MB of short lines")
        << QByteArray() << '\n'
        << qint64(50'000'000) << 2 << K_OPEN_FAILED
        << QString("is larger than %1 bytes").arg(K_SEQUENCE_MAX_BYTES) << true;
}

// Before: every case read the file whole, and the second was refused.
void TestReadsSequence::openStopsAtTheTablesLimit()
{
    QFETCH(QByteArray, head);
    QFETCH(char, fill);
    QFETCH(qint64, fillBytes);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    QFETCH(bool, longRead);
    const QString path = G_DataFolder + "/large.txt";
    QVERIFY(writeBig(path, head, fill, fillBytes));
    const qint64 size = QFileInfo(path).size();

    CL_SubWin_Sequence dock(nullptr);
    FakeHost host;
    dock.pb_fn_SetHost(&host);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6\r\n7 8 9 10 11 12", true);
    PopUps popUps;
    Dialogs dialogs;
    LogCapture log;
    dialogs.queue << path;
    QElapsedTimer timer;
    timer.start();
    A::open(dock);
    // A figure for the reader, not checked (the log is captured here).
    std::fprintf(stderr, "open took %lld ms\n", static_cast<long long>(timer.elapsed()));
    QCOMPARE(popUps.texts, QStringList{message});
    QCOMPARE(A::internal(dock)->rowCount(), rows);
    if (rows == 9999) {
        QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
        QVERIFY(A::hasFile(dock));
    } else {
        QCOMPARE(A::row(A::internal(dock), 1), (QVector<double>{7, 8, 9, 10, 11, 12}));
        QVERIFY(!A::hasFile(dock));
    }
    if (!logged.isEmpty())
        QVERIFY2(anyContains(log.warnings(), logged), qPrintable(log.warnings().join('\n')));
    // A read that takes long shows in the status bar, and the bar is hidden after it.
    if (longRead)
        QVERIFY(host.progress.size() > 1);
    if (!host.progress.isEmpty())
        QCOMPARE(host.progress.last(), 100);
    QCOMPARE(QFileInfo(path).size(), size);
    QFile::remove(path);
}

void TestReadsSequence::restoreRefusesNonRegularAutosave_data()
{
    QTest::addColumn<E_HOSTILE>("kind");
    for (E_HOSTILE kind : {E_HOSTILE_FIFO, E_HOSTILE_FOLDER, E_HOSTILE_LINK_TO_ZERO,
                           E_HOSTILE_LINK_TO_FIFO, E_HOSTILE_BROKEN_LINK})
        QTest::newRow(hostileName(kind)) << kind;
}

// Before: a FIFO blocked the start for good, /dev/zero aborted it, and a
// link to nothing got a file created at its target.
void TestReadsSequence::restoreRefusesNonRegularAutosave()
{
    QFETCH(E_HOSTILE, kind);
    QVERIFY(makeHostile(autosaveFile(), kind));
    const QString before = entryKind(autosaveFile());
    PopUps popUps;
    LogCapture log;
    {
        HangGuard guard(QStringLiteral("restore of a %1 as the autosave").arg(hostileName(kind)));
        CL_SubWin_Sequence dock(nullptr);
        QCOMPARE(A::internal(dock)->rowCount(), 0);
        QCOMPARE(dock.windowTitle(), QString("Sequence"));
    }
    QVERIFY(popUps.texts.isEmpty());
    QVERIFY2(anyContains(log.warnings(), autosaveFile() + "' is not a regular file"),
             qPrintable(log.warnings().join('\n')));
    QCOMPARE(entryKind(autosaveFile()), before);
    QVERIFY(!QFileInfo::exists(autosaveFile() + ".nowhere"));
    QFile::remove(autosaveFile());
    QDir(autosaveFile()).removeRecursively();
}

void TestReadsSequence::largeTextsStopAtTheTablesLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("paste"); // else the project's replace
    const QString many = QString::fromLatin1(rowsText(20'000));
    // The lines past the limit are not read: a bad one there no longer
    // refuses the rows the table can hold.
    const QString badTail = QString::fromLatin1(rowsText(10'000)) + "\r\nnot a row\r\n" +
                            QString::fromLatin1(rowsText(5'000, 10'000));
    QTest::newRow("paste of 20,000 lines") << many << true;
    QTest::newRow("paste, a bad line past the limit") << badTail << true;
    QTest::newRow("project text of 20,000 lines") << many << false;
    QTest::newRow("project text, a bad line past the limit") << badTail << false;
}

void TestReadsSequence::largeTextsStopAtTheTablesLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, paste);
    CL_SubWin_Sequence dock(nullptr);
    PopUps popUps;
    QElapsedTimer timer;
    timer.start();
    if (paste) {
        CL_GuiManager::pb_fn_CopyToClipboard(text);
        A::paste(dock);
    } else {
        dock.pb_sl_InsertSequence(text, true);
    }
    qInfo() << "load took" << timer.elapsed() << "ms"; // a figure for the reader, not checked
    QCOMPARE(popUps.texts, QStringList{K_LIMIT});
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::display(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 0)[0], 0.0);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
}

// Insert here reads only the lines there is room for; a full table takes
// nothing and stays as it was (before, it was marked changed).
void TestReadsSequence::insertTakesOnlyWhatFits()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(QString::fromLatin1(rowsText(9990)), true);
    PopUps popUps;
    const QString many = QString::fromLatin1(rowsText(20'000, 100'000));
    CL_GuiManager::pb_fn_CopyToClipboard(many);
    A::view(dock)->setCurrentIndex(A::display(dock)->index(9989, 0));
    A::insertSelection(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 9990)[0], 100'000.0);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 100'008.0);
    QVERIFY(popUps.texts.isEmpty());

    dock.pb_sl_InsertSequence(QString::fromLatin1(rowsText(9999)), true);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    A::insertSelection(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QVERIFY(popUps.texts.isEmpty());
}

HEX_TEST_MAIN(TestReadsSequence)
#include "tst_reads_sequence.moc"
