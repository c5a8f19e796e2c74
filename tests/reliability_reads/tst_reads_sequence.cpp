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
#include "hexlockedfolder.h"
#include "hextest.h"
#include "hostilefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <optional>

using A = TestSequenceAccess;

Q_DECLARE_METATYPE(E_HOSTILE)

namespace {

const QString K_OPEN_FAILED = QStringLiteral("The software failed to open the sequence file. File "
                                             "must be corrupted or with a wrong format.");
const QString K_LIMIT = QStringLiteral(
    "The maximum limit of 9999 rows has been reached. The extra lines have been ignored.");

// 64 MiB: 67108864 bytes.
QString tooLargePopUp(const QString &path)
{
    return QStringLiteral("The sequence file '%1' is larger than 64 MiB and was not opened.")
        .arg(path);
}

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

const QString K_TWO_ROWS = QStringLiteral("1 2 3 4 5 6\r\n7 8 9 10 11 12");

// What a case looks at: the pop-ups, the file dialog's answers and the log,
// caught from before the dock is built (it restores the autosave then), and
// the dock with a host and the rows it holds before the read.
struct Reading
{
    explicit Reading(const QString &rows = K_TWO_ROWS)
    {
        dock.pb_fn_SetHost(&host);
        if (!rows.isEmpty())
            dock.pb_sl_InsertSequence(rows, true);
    }
    void open(const QString &path)
    {
        dialogs.queue << path;
        A::open(dock);
    }
    bool logged(const QString &part) const
    {
        return anyContains(log.messages(QtInfoMsg) + log.warnings(), part);
    }
    QString warnings() const { return log.warnings().join('\n'); }
    // The two rows are there as before the read, tied to no file.
    bool keptTwoRows()
    {
        return A::internal(dock)->rowCount() == 2 &&
               A::row(A::internal(dock), 1) == QVector<double>{7, 8, 9, 10, 11, 12} &&
               !A::hasFile(dock);
    }

    PopUps popUps;
    Dialogs dialogs;
    LogCapture log;
    FakeHost host;
    CL_SubWin_Sequence dock{nullptr};
};

} // namespace

class TestReadsSequence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void openRefusesNonRegularFiles_data();
    void openRefusesNonRegularFiles();
    void openTellsAFileItMayNotRead_data();
    void openTellsAFileItMayNotRead();
    void openStopsAtTheTablesLimit_data();
    void openStopsAtTheTablesLimit();
    void restoreRefusesNonRegularAutosave_data();
    void restoreRefusesNonRegularAutosave();
    void largeTextsStopAtTheTablesLimit_data();
    void largeTextsStopAtTheTablesLimit();
    void insertTakesOnlyWhatFits();
    void badCharacterPastTheRoomRefusesTheText_data();
    void badCharacterPastTheRoomRefusesTheText();
    void lineBoundLeavesOutTheLineEnd_data();
    void lineBoundLeavesOutTheLineEnd();
    void fileAboveTheBoundIsNotRead_data();
    void fileAboveTheBoundIsNotRead();
    void fileGrowingPastTheBoundIsRefused_data();
    void fileGrowingPastTheBoundIsRefused();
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

    Reading reading;
    {
        HangGuard guard(QStringLiteral("Sequence > Open of a %1").arg(hostileName(kind)));
        reading.open(path);
    }
    QCOMPARE(reading.popUps.texts, QStringList{K_OPEN_FAILED});
    QVERIFY2(reading.logged(path + "' is not a regular file"), qPrintable(reading.warnings()));
    QVERIFY(reading.keptTwoRows());
    QCOMPARE(reading.dock.windowTitle(), QString("Sequence"));
    QCOMPARE(entryKind(path), before);
}

void TestReadsSequence::openTellsAFileItMayNotRead_data()
{
    QTest::addColumn<bool>("locked"); // else of mode 0000
    QTest::newRow("in a folder that may not be searched") << true;
    QTest::newRow("no read permission") << false;
}

// Before: a file the open refused for its mode was passed over without a
// word, as if the dialog had been cancelled.
void TestReadsSequence::openTellsAFileItMayNotRead()
{
    QFETCH(bool, locked);
    const QString folder = G_DataFolder + (locked ? "/locked" : "/open");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/moves.txt";
    QVERIFY(writeFileBytes(path, "1\t2\t3\t4\t5\t6\n"));
    if (!locked)
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

    Reading reading;
    {
        std::optional<HexLockedFolder> lock;
        std::optional<HexOwnerRightsOnly> ownerRights;
        if (locked) {
            lock.emplace(folder);
            HEX_SKIP_UNLESS_ACTIVE(*lock);
        } else {
            ownerRights.emplace();
            HEX_SKIP_UNLESS_ACTIVE(*ownerRights);
        }
        reading.open(path);
    }
    QCOMPARE(reading.popUps.texts, QStringList{K_OPEN_FAILED});
    const QString reason = locked ? QString("File '%1' cannot be reached").arg(path)
                                  : QString("File '%1' cannot be opened for reading").arg(path);
    QVERIFY2(reading.logged(reason), qPrintable(reading.warnings()));
    QVERIFY(reading.keptTwoRows());
    QCOMPARE(reading.dock.windowTitle(), QString("Sequence"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readFileBytes(path), QByteArray("1\t2\t3\t4\t5\t6\n"));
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

    // About 50 MB of rows: the first 9999 are taken, the rest is only tested
    // for its characters.
    const QByteArray many = rowsText(3'300'000);
    QTest::newRow("50 MB of rows")
        << many << ' ' << qint64(0) << 9999 << K_LIMIT << QString() << true;
    // A bad character at the very end of it refuses the file.
    QTest::newRow("50 MB of rows, a letter at the end")
        << many + "\r\n1 2 3 4 5 x" << ' ' << qint64(0) << 2 << K_OPEN_FAILED
        << QString("Invalid character in sequence file") << true;
    // The text ends at the first zero byte: what follows it is not tested.
    QTest::newRow("rows, a zero byte, letters")
        << rowsText(10'005) + QByteArray(1, '\0') + "letters" << ' ' << qint64(0) << 9999 << K_LIMIT
        << QString() << false;
    // Rows the table cannot hold, then 50 MB that are no sequence at all.
    QTest::newRow("rows, then 50 MB of letters")
        << rowsText(10'001) + "\r\n"
        << 'x' << qint64(50'000'000) << 2 << K_OPEN_FAILED
        << QString("Invalid character in sequence file") << false;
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

    Reading reading;
    QElapsedTimer timer;
    timer.start();
    reading.open(path);
    // A figure for the reader, not checked (the log is captured here).
    std::fprintf(stderr, "open took %lld ms\n", static_cast<long long>(timer.elapsed()));
    QCOMPARE(reading.popUps.texts, QStringList{message});
    QCOMPARE(A::internal(reading.dock)->rowCount(), rows);
    if (rows == 9999) {
        QCOMPARE(A::row(A::internal(reading.dock), 9998)[0], 9998.0);
        QVERIFY(A::hasFile(reading.dock));
    } else {
        QVERIFY(reading.keptTwoRows());
    }
    if (!logged.isEmpty())
        QVERIFY2(reading.logged(logged), qPrintable(reading.warnings()));
    // A read that takes long shows in the status bar, and the bar is hidden after it.
    const QList<int> &progress = reading.host.progress;
    if (longRead)
        QVERIFY(progress.size() > 1);
    if (!progress.isEmpty())
        QCOMPARE(progress.last(), 100);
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
    QTest::newRow("paste of 20,000 lines") << many << true;
    QTest::newRow("project text of 20,000 lines") << many << false;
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

enum E_TEXT_WAY
{
    E_WAY_OPEN,
    E_WAY_RESTORE,
    E_WAY_PASTE,
    E_WAY_PROJECT,
    E_WAY_INSERT_HERE,
    E_WAY_GENERATOR_ADD
};
Q_DECLARE_METATYPE(E_TEXT_WAY)

void TestReadsSequence::badCharacterPastTheRoomRefusesTheText_data()
{
    QTest::addColumn<E_TEXT_WAY>("way");
    QTest::addColumn<int>("tableRows"); // rows in the table before
    QTest::addColumn<QByteArray>("text");
    // The file: 10,000 good rows and a bad 10,001st.
    const QByteArray rowThen = rowsText(10'000) + "\r\nx 0 0 0 0 0";
    // A line of no row right after the 9999th: neither split nor counted.
    const QByteArray shortThen = rowsText(9'999) + "\r\nx";
    // Past the 10,001 rows a file is read for at all.
    const QByteArray farThen = rowsText(12'000) + "\nx 0 0 0 0 0\r\n" + rowsText(10);
    // Two rows fit in a table of 9997; the 4th line is bad.
    const QByteArray fourth = rowsText(3, 500) + "\r\n1 2 3 4 5 T";
    const struct
    {
        const char *name;
        E_TEXT_WAY way;
        int tableRows;
        QByteArray text;
    } cases[] = {
        {"open, bad 10,001st row", E_WAY_OPEN, 2, rowThen},
        {"open, bad short line after the 9999th", E_WAY_OPEN, 2, shortThen},
        {"open, bad line after 12,000 rows", E_WAY_OPEN, 2, farThen},
        {"restore, bad 10,001st row", E_WAY_RESTORE, 0, rowThen},
        {"restore, bad line after 12,000 rows", E_WAY_RESTORE, 0, farThen},
        {"paste, bad 10,001st row", E_WAY_PASTE, 2, rowThen},
        {"paste, bad short line after the 9999th", E_WAY_PASTE, 2, shortThen},
        {"project text, bad 10,001st row", E_WAY_PROJECT, 2, rowThen},
        {"insert here, bad 4th line into 9997 rows", E_WAY_INSERT_HERE, 9997, fourth},
        {"insert here, bad line into a full table", E_WAY_INSERT_HERE, 9999, fourth},
        {"generator add, bad 4th line into 9997 rows", E_WAY_GENERATOR_ADD, 9997, fourth},
    };
    for (const auto &c : cases)
        QTest::newRow(c.name) << c.way << c.tableRows << c.text;
}

// Before: the lines past the table's room were not looked at, so each of
// these kept or added the rows that fit (9999, or 2 of the 4 lines).
void TestReadsSequence::badCharacterPastTheRoomRefusesTheText()
{
    QFETCH(E_TEXT_WAY, way);
    QFETCH(int, tableRows);
    QFETCH(QByteArray, text);
    const QString path = G_DataFolder + "/bad_past_room.txt";
    if (way == E_WAY_RESTORE)
        QVERIFY(writeFileBytes(autosaveFile(), text));
    if (way == E_WAY_OPEN)
        QVERIFY(writeFileBytes(path, text));
    Reading reading(tableRows > 0 ? QString::fromLatin1(rowsText(tableRows)) : QString());
    CL_SubWin_Sequence &dock = reading.dock;
    A::view(dock)->setCurrentIndex(A::display(dock)->index(0, 0));
    const QString before = dock.pb_fn_GetSequenceText(true);
    switch (way) {
    case E_WAY_OPEN:
        reading.open(path);
        break;
    case E_WAY_RESTORE:
        break; // the dock read it when it was built
    case E_WAY_PASTE:
        CL_GuiManager::pb_fn_CopyToClipboard(QString::fromLatin1(text));
        A::paste(dock);
        break;
    case E_WAY_PROJECT:
        dock.pb_sl_InsertSequence(QString::fromLatin1(text), true);
        break;
    case E_WAY_INSERT_HERE:
        CL_GuiManager::pb_fn_CopyToClipboard(QString::fromLatin1(text));
        A::insertSelection(dock);
        break;
    case E_WAY_GENERATOR_ADD:
        A::generated(dock, QString::fromLatin1(text), true);
        break;
    }
    QCOMPARE(A::internal(dock)->rowCount(), tableRows);
    QCOMPARE(A::display(dock)->rowCount(), tableRows);
    QVERIFY(dock.pb_fn_GetSequenceText(true) == before);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QCOMPARE(reading.popUps.texts, way == E_WAY_OPEN ? QStringList{K_OPEN_FAILED} : QStringList());
    QVERIFY2(reading.logged("Invalid character in sequence"), qPrintable(reading.warnings()));
    QFile::remove(path);
}

void TestReadsSequence::lineBoundLeavesOutTheLineEnd_data()
{
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<int>("offset"); // where the long line starts
    QTest::addColumn<bool>("opened");
    for (const QByteArray &end : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray name = end == "\n" ? "LF" : "CR LF";
        QTest::newRow("4096 bytes, " + name) << 4096 << end << 0 << true;
        QTest::newRow("4097 bytes, " + name) << 4097 << end << 0 << false;
    }
    // The file is read in pieces of 64 KiB: here the CR is the last byte of
    // the first piece and its LF the first of the next.
    QTest::newRow("4096 bytes, CR LF across two pieces")
        << 4096 << QByteArray("\r\n") << 65536 - 1 - 4096 << true;
    QTest::newRow("4097 bytes, CR LF across two pieces")
        << 4097 << QByteArray("\r\n") << 65536 - 1 - 4097 << false;
}

// Before: the CR of a CR LF counted against the bound, so a line of 4096
// bytes opened with LF line ends and was refused with CR LF.
void TestReadsSequence::lineBoundLeavesOutTheLineEnd()
{
    QFETCH(int, lineBytes);
    QFETCH(QByteArray, lineEnd);
    QFETCH(int, offset);
    QFETCH(bool, opened);
    // A row padded with TABs, which the reader skips, to the given length.
    const auto paddedRow = [](int value, int bytes) {
        QByteArray line = QByteArray::number(value) + "\t1\t2\t3\t4\t5";
        return line + QByteArray(bytes - line.size(), '\t');
    };
    QByteArray content;
    int filler = 0;
    while (content.size() < offset) {
        const int left = offset - content.size() - lineEnd.size();
        content += paddedRow(100 + filler++, qMin(4000, left)) + lineEnd;
    }
    QCOMPARE(content.size(), offset);
    content += paddedRow(7, lineBytes) + lineEnd + "8\t1\t2\t3\t4\t5";
    const QString path = G_DataFolder + "/long_line.txt";
    QVERIFY(writeFileBytes(path, content));

    Reading reading;
    reading.open(path);
    QStandardItemModel *internal = A::internal(reading.dock);
    if (opened) {
        QVERIFY(reading.popUps.texts.isEmpty());
        QCOMPARE(internal->rowCount(), filler + 2);
        QCOMPARE(A::row(internal, filler)[0], 7.0);
        QCOMPARE(A::row(internal, filler + 1)[0], 8.0);
    } else {
        QCOMPARE(reading.popUps.texts, QStringList{K_OPEN_FAILED});
        QVERIFY(reading.keptTwoRows());
        const QString logged = QString("Line %1 of sequence file '%2' is longer than 4096 bytes")
                                   .arg(filler + 1)
                                   .arg(path);
        QVERIFY2(reading.logged(logged), qPrintable(reading.warnings()));
    }
    QFile::remove(path);
}

void TestReadsSequence::fileAboveTheBoundIsNotRead_data()
{
    QTest::addColumn<bool>("restore"); // else Open
    QTest::addColumn<qint64>("size");
    for (bool restore : {false, true}) {
        const QByteArray way = restore ? "restore, " : "open, ";
        QTest::newRow(way + "one byte above the bound") << restore << K_SEQUENCE_MAX_TEXT_BYTES + 1;
        QTest::newRow(way + "at the bound") << restore << K_SEQUENCE_MAX_TEXT_BYTES;
    }
}

// Rows the table cannot hold, then a hole up to the file's size: the hole
// reads as zero bytes, where the text ends, so the test writes no large file.
// Before: a file of any size was read past the table's rows to its end.
void TestReadsSequence::fileAboveTheBoundIsNotRead()
{
    QFETCH(bool, restore);
    QFETCH(qint64, size);
    const QString path = restore ? autosaveFile() : G_DataFolder + "/huge.txt";
    QVERIFY(writeFileBytes(path, rowsText(10'001)));
    QVERIFY(QFile(path).resize(size));
    const bool refused = size > K_SEQUENCE_MAX_TEXT_BYTES;

    Reading reading(restore ? QString() : K_TWO_ROWS);
    if (!restore)
        reading.open(path);
    const QString tooLarge = QString("File '%1' is larger than %2 bytes: not read")
                                 .arg(path)
                                 .arg(K_SEQUENCE_MAX_TEXT_BYTES);
    QCOMPARE(reading.logged(tooLarge), refused);
    QStandardItemModel *internal = A::internal(reading.dock);
    if (restore) {
        // The restore holds its limit message back until the window is up.
        QVERIFY(reading.popUps.texts.isEmpty());
        QCOMPARE(internal->rowCount(), refused ? 0 : 9999);
    } else if (refused) {
        QCOMPARE(reading.popUps.texts, QStringList{tooLargePopUp(path)});
        QVERIFY(reading.keptTwoRows());
    } else {
        QCOMPARE(reading.popUps.texts, QStringList{K_LIMIT});
        QCOMPARE(internal->rowCount(), 9999);
    }
    QCOMPARE(QFileInfo(path).size(), size);
    QFile::remove(path);
}

void TestReadsSequence::fileGrowingPastTheBoundIsRefused_data()
{
    QTest::addColumn<bool>("grows");
    QTest::newRow("grows past the bound while read") << true;
    QTest::newRow("stays at the bound") << false;
}

// Rows the table cannot hold, then line ends up to the bound: the whole file
// is read for its characters. Once the read has begun, a writer adds 1 MiB.
// Before: only the size at the start was looked at, and a file that grew
// meanwhile was read to its end.
void TestReadsSequence::fileGrowingPastTheBoundIsRefused()
{
    QFETCH(bool, grows);
    const QString path = G_DataFolder + "/growing.txt";
    const QByteArray rows = rowsText(10'001) + "\r\n";
    QVERIFY(writeBig(path, rows, '\n', K_SEQUENCE_MAX_TEXT_BYTES - rows.size()));
    QCOMPARE(QFileInfo(path).size(), K_SEQUENCE_MAX_TEXT_BYTES);
    // Set once the dock is built: it reads its autosave then.
    Reading reading;
    QList<qint64> probed;
    CL_SubWin_Sequence::pb_fn_SetReadProbeForTests([&](qint64 position) {
        if (grows && probed.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::Append))
                file.write(QByteArray(1 << 20, '\n'));
        }
        probed << position;
    });
    reading.open(path);
    CL_SubWin_Sequence::pb_fn_SetReadProbeForTests({});
    // The file grew once its first piece was read.
    QVERIFY(!probed.isEmpty());
    QCOMPARE(probed.first(), qint64(64 * 1024));
    const qint64 size = K_SEQUENCE_MAX_TEXT_BYTES + (grows ? 1 << 20 : 0);
    QCOMPARE(QFileInfo(path).size(), size);
    if (grows) {
        QCOMPARE(reading.popUps.texts, QStringList{tooLargePopUp(path)});
        QVERIFY(reading.keptTwoRows());
        QVERIFY2(
            reading.logged(QString("File '%1' is larger than 67108864 bytes: not read").arg(path)),
            qPrintable(reading.warnings()));
        // The read stopped within one piece past the bound.
        QVERIFY(probed.last() <= K_SEQUENCE_MAX_TEXT_BYTES + 64 * 1024);
    } else {
        QCOMPARE(reading.popUps.texts, QStringList{K_LIMIT});
        QCOMPARE(A::internal(reading.dock)->rowCount(), 9999);
        QCOMPARE(probed.last(), K_SEQUENCE_MAX_TEXT_BYTES);
    }
    QFile::remove(path);
}

HEX_TEST_MAIN(TestReadsSequence)
#include "tst_reads_sequence.moc"
