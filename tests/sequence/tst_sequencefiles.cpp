// Sequence files: title, New / Open / Save with their questions, autosave
// and its restore at the next start.
#include "../foundation/logcapture.h"
#include "gui/cl_generic.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "sequencetest.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

using A = TestSequenceAccess;

namespace {

const QString K_QUESTION =
    QStringLiteral("The positioning sequence has not been saved. Do you want to save it?");

QString autosaveFile()
{
    return G_DataFolder + QStringLiteral("/sequence_autosave.txt");
}

QString expertText()
{
    QStringList row{"5", "0",  "0",  "0", "0", "0", "2.5", "1", "2", "3", "0",
                    "0", "-1", "10", "0", "0", "0", "0",   "0", "0", "0", "5",
                    "0", "0",  "0",  "0", "0", "0", "0",   "0", "0"};
    return CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\r\n" + row.join('\t');
}

// A table changed by the user (unsaved).
void editTable(CL_SubWin_Sequence &dock)
{
    A::addRow(dock, {"1", "2", "3", "4", "5", "6"});
}

} // namespace

class TestSequenceFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init()
    {
        resetSequenceEnvironment();
        QDir(G_DataFolder + "/sequence").removeRecursively();
    }

    void startWithoutAutosave();
    void titleInEachState();
    void newFileAnswers_data();
    void newFileAnswers();
    void nothingAskedWhenSavedOrEmpty();
    void openFile();
    void saveFile();
    void failedSaveShowsMessageAndStaysUnsaved();
    void expertFileKeepsItsConfigurations();
    void autosaveLoop();
    void failingAutosaveWarnsOnce();
    void autosaveRestoredAtNextStart();
    void closeRequestIgnored();
    void fileBar();
    void oversizedAutosaveWarnsLater();
};

void TestSequenceFiles::startWithoutAutosave()
{
    CL_SubWin_Sequence dock(nullptr);
    QCOMPARE(A::internal(dock)->rowCount(), 0);
    QCOMPARE(A::display(dock)->rowCount(), 0);
    QCOMPARE(dock.ui.label_Index_Max->text(), QString("0"));
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QCOMPARE(dock.objectName(), QString("Sequence"));
    QVERIFY(dock.ui.pushButton_GenerateSeq->isHidden());
    QVERIFY(dock.ui.spinBox_NumberOfTrigger->isHidden());
    // The autosave file exists from the first dock on, empty.
    QVERIFY(QFile::exists(autosaveFile()));
    QCOMPARE(readFileBytes(autosaveFile()), QByteArray());
}

void TestSequenceFiles::titleInEachState()
{
    const QString path = G_DataFolder + "/named.txt";
    QVERIFY(writeFileBytes(path, expertText().toLatin1()));
    CL_SubWin_Sequence dock(nullptr);
    editTable(dock);
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    Dialogs dialogs;
    PopUps popUps;
    popUps.queue << QMessageBox::No;
    dialogs.queue << path;
    A::open(dock);
    QCOMPARE(dock.windowTitle(), QString("Sequence - EXPERT (named.txt)"));
    // The first edit leaves the expert mode.
    A::addRow(dock, {"1"});
    QCOMPARE(dock.windowTitle(), QString("Sequence (*) (named.txt)"));
    QVERIFY(dock.ui.label_ExpertText->isHidden());
    dialogs.queue << G_DataFolder + "/other.txt";
    QVERIFY(dock.pb_sl_SaveSequenceFile());
    QCOMPARE(dock.windowTitle(), QString("Sequence (other.txt)"));
    dock.pb_sl_NewFile(true);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
}

void TestSequenceFiles::newFileAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("savePath"); // empty: the save dialog is cancelled
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QString() << 1;
    QTest::newRow("yes, save cancelled") << int(QMessageBox::Yes) << QString() << 1;
    QTest::newRow("yes, saved") << int(QMessageBox::Yes) << QString("saved.txt") << 0;
    QTest::newRow("no") << int(QMessageBox::No) << QString() << 0;
}

void TestSequenceFiles::newFileAnswers()
{
    QFETCH(int, answer);
    QFETCH(QString, savePath);
    QFETCH(int, rowsLeft);
    CL_SubWin_Sequence dock(nullptr);
    editTable(dock);
    PopUps popUps;
    Dialogs dialogs;
    popUps.queue << QMessageBox::StandardButton(answer);
    dialogs.queue << (savePath.isEmpty() ? QString() : G_DataFolder + "/" + savePath);
    A::fileMenu(dock)->pb_fn_GetNewButton()->click();
    QCOMPARE(popUps.texts, QStringList{K_QUESTION});
    QCOMPARE(popUps.types, QList<int>{E_POPUP_QUESTION_CANCEL});
    QCOMPARE(A::internal(dock)->rowCount(), rowsLeft);
    QCOMPARE(dock.windowTitle(), rowsLeft ? QString("Sequence (*)") : QString("Sequence"));
    if (!savePath.isEmpty())
        QCOMPARE(readFileBytes(G_DataFolder + "/" + savePath), QByteArray("1\t2\t3\t4\t5\t6"));
}

void TestSequenceFiles::nothingAskedWhenSavedOrEmpty()
{
    PopUps popUps;
    Dialogs dialogs;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6", true);
    dock.pb_sl_NewFile();
    QCOMPARE(A::internal(dock)->rowCount(), 0);
    A::open(dock); // empty table: straight to the (cancelled) dialog
    QVERIFY(popUps.texts.isEmpty());
    QCOMPARE(dialogs.requests.size(), 1);
    // Save on an empty table: no dialog, false.
    QVERIFY(!dock.pb_sl_SaveSequenceFile());
    QCOMPARE(dialogs.requests.size(), 1);
}

void TestSequenceFiles::openFile()
{
    const QString good = G_DataFolder + "/good.txt";
    const QString bad = G_DataFolder + "/bad.txt";
    QVERIFY(writeFileBytes(good, "7\t8\t9\t10\t11\t12"));
    QVERIFY(writeFileBytes(bad, "Tx Ty Tz\r\nfoo"));
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6\r\n1 1 1 1 1 1", true);
    PopUps popUps;
    Dialogs dialogs;

    dialogs.queue << bad;
    A::open(dock);
    QCOMPARE(popUps.texts, QStringList{"The software failed to open the sequence file. File must "
                                       "be corrupted or with a wrong format."});
    QCOMPARE(A::internal(dock)->rowCount(), 2);
    QVERIFY(!A::hasFile(dock));
    // The folder of the dialogs is created when missing.
    QCOMPARE(dialogs.requests.last().startPath, G_DataFolder + "/sequence");
    QVERIFY(QDir(G_DataFolder + "/sequence").exists());

    dialogs.queue << QString(); // cancelled
    A::open(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 2);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));

    dialogs.queue << good;
    A::open(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 1);
    QCOMPARE(A::row(A::internal(dock), 0), (QVector<double>{7, 8, 9, 10, 11, 12}));
    QCOMPARE(dock.windowTitle(), QString("Sequence (good.txt)"));
    QCOMPARE(dock.ui.label_Index_Max->text(), QString("1"));
    QVERIFY(A::view(dock)->selectionModel()->isRowSelected(0, QModelIndex()));
    // The next dialog starts in the file's folder.
    dialogs.queue << QString();
    A::open(dock);
    QCOMPARE(QDir::cleanPath(dialogs.requests.last().startPath), G_DataFolder);
}

void TestSequenceFiles::saveFile()
{
    Dialogs dialogs;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6\r\n-1 0 0 0 0 0.5", false);
    dialogs.queue << QString();
    QVERIFY(!dock.pb_sl_SaveSequenceFile());
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    QVERIFY(dialogs.requests.last().startPath.startsWith(G_DataFolder + "/sequence/Sequence_"));

    const QString path = G_DataFolder + "/sequence/mine.txt";
    dialogs.queue << path;
    QVERIFY(dock.pb_sl_SaveSequenceFile());
    QCOMPARE(readFileBytes(path), QByteArray("1\t2\t3\t4\t5\t6\r\n-1\t0\t0\t0\t0\t0.5"));
    QCOMPARE(dock.windowTitle(), QString("Sequence (mine.txt)"));
    // The next save proposes a new dated name in the same folder.
    dialogs.queue << QString();
    dock.pb_sl_SaveSequenceFile();
    const QString proposed = dialogs.requests.last().startPath;
    QVERIFY2(QDir::cleanPath(proposed).startsWith(G_DataFolder + "/sequence/Sequence_"),
             qPrintable(proposed));
    QCOMPARE(dock.windowTitle(), QString("Sequence (mine.txt)"));
}

void TestSequenceFiles::failedSaveShowsMessageAndStaysUnsaved()
{
    Dialogs dialogs;
    PopUps popUps;
    CL_SubWin_Sequence dock(nullptr);
    editTable(dock);
    const QString path = G_DataFolder + "/missing/folder/x.txt";
    dialogs.queue << path;
    QVERIFY(!dock.pb_sl_SaveSequenceFile());
    QCOMPARE(popUps.texts.size(), 1);
    QVERIFY(popUps.texts[0].contains(path));
    QCOMPARE(popUps.types, QList<int>{E_POPUP_WARNING});
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    QVERIFY(!A::hasFile(dock));
    // A New that asked for that save stops.
    popUps.queue << QMessageBox::Yes;
    dialogs.queue << path;
    dock.pb_sl_NewFile();
    QCOMPARE(A::internal(dock)->rowCount(), 1);
}

void TestSequenceFiles::expertFileKeepsItsConfigurations()
{
    const QString source = G_DataFolder + "/expert.txt";
    const QString copy = G_DataFolder + "/expert_copy.txt";
    QVERIFY(writeFileBytes(source, expertText().toLatin1()));
    Dialogs dialogs;
    {
        CL_SubWin_Sequence dock(nullptr);
        dialogs.queue << source << copy;
        A::open(dock);
        QVERIFY(A::expert(dock));
        QVERIFY(dock.pb_sl_SaveSequenceFile());
        QCOMPARE(readFileBytes(copy), expertText().toLatin1());
        // The project keeps six columns.
        QCOMPARE(dock.pb_fn_GetSequenceText(true), QString("5\t0\t0\t0\t0\t0"));
        dock.pb_fn_Autosave();
        QCOMPARE(readFileBytes(autosaveFile()), expertText().toLatin1());
    }
    // The restore at start reads the expert table back.
    CL_SubWin_Sequence restored(nullptr);
    QVERIFY(A::expert(restored));
    QCOMPARE(A::expertRows(restored).size(), 1);
    QCOMPARE(A::expertRows(restored)[0][6], QString("2.5"));
    QCOMPARE(restored.windowTitle(), QString("Sequence - EXPERT"));
    CL_SubWin_Sequence reopened(nullptr);
    dialogs.queue << copy;
    A::open(reopened);
    QVERIFY(A::expert(reopened));
    QCOMPARE(A::expertRows(reopened)[0].size(), 31);
}

void TestSequenceFiles::autosaveLoop()
{
    HexManualClock clock;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 2 3 4 5 6", true);
    QVERIFY(QFile::remove(autosaveFile()));
    // Hidden: nothing is written, no loop runs.
    QCOMPARE(clock.pending(), 0);
    clock.advance(10000);
    QVERIFY(!QFile::exists(autosaveFile()));
    // Written at the first show, readable by others.
    dock.show();
    QCOMPARE(readFileBytes(autosaveFile()), QByteArray("1\t2\t3\t4\t5\t6"));
    // rw-r--r-- (owner, group, others)
    QCOMPARE(int(QFileInfo(autosaveFile()).permissions()) & 0x7077, 0x6044);
    // Without an edit the next tick, 5 s on, writes nothing.
    QVERIFY(QFile::remove(autosaveFile()));
    QCOMPARE(clock.untilNext(), qint64(5000));
    clock.advance(5000);
    QVERIFY(!QFile::exists(autosaveFile()));
    // After an edit the file is rewritten at the next tick.
    A::addRow(dock, {"7", "7", "7", "7", "7", "7"});
    clock.advance(4999);
    QVERIFY(!QFile::exists(autosaveFile()));
    clock.advance(1);
    QCOMPARE(readFileBytes(autosaveFile()), QByteArray("1\t2\t3\t4\t5\t6\r\n7\t7\t7\t7\t7\t7"));
    // Hidden, the loop ends at its next tick.
    dock.hide();
    clock.advance(5000);
    QCOMPARE(clock.pending(), 0);
    // The main window's last call after the dock was hidden.
    A::addRow(dock, {"8"});
    dock.pb_fn_Autosave();
    QVERIFY(readFileBytes(autosaveFile()).endsWith("\r\n8\t0\t0\t0\t0\t0"));
}

// An autosave that fails is tried again at every tick and said once, until
// one succeeds; a later failure is said again.
void TestSequenceFiles::failingAutosaveWarnsOnce()
{
    HexManualClock clock;
    CL_SubWin_Sequence dock(nullptr);
    dock.show();
    QVERIFY(QFileInfo(autosaveFile()).isFile());
    LogCapture log;
    const auto failures = [&log]() { return log.warnings().filter(autosaveFile()).size(); };
    // A failed case leaves no folder in the autosave's place for the next.
    struct RemoveFolder
    {
        ~RemoveFolder() { QDir(autosaveFile()).removeRecursively(); }
    } cleanup;
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(QFile::remove(autosaveFile()));
        QVERIFY(QDir().mkpath(autosaveFile())); // a folder takes the file's place
        editTable(dock);
        clock.advance(15000);
        QCOMPARE(failures(), round);
        QVERIFY(QDir(autosaveFile()).removeRecursively());
        clock.advance(5000);
        QVERIFY(QFileInfo(autosaveFile()).isFile());
        QCOMPARE(failures(), round);
    }
}

void TestSequenceFiles::autosaveRestoredAtNextStart()
{
    G_AppConfig.Unit_trans = "m";
    {
        CL_SubWin_Sequence dock(nullptr);
        dock.pb_sl_InsertSequence("250 0 0 0 0 0\r\n1 2 3 4 5 6", false);
        dock.pb_fn_Autosave();
    }
    {
        CL_SubWin_Sequence dock(nullptr);
        QCOMPARE(A::internal(dock)->rowCount(), 2);
        QCOMPARE(A::row(A::display(dock), 0)[0], 0.25);
        QCOMPARE(dock.ui.label_Index_Max->text(), QString("2"));
        QCOMPARE(dock.windowTitle(), QString("Sequence"));
        // Emptied by New: an empty file, and the next start has no rows.
        dock.pb_sl_NewFile(true);
        dock.pb_fn_Autosave();
        QCOMPARE(readFileBytes(autosaveFile()), QByteArray());
    }
    CL_SubWin_Sequence dock(nullptr);
    QCOMPARE(A::internal(dock)->rowCount(), 0);
    // An unreadable content restores nothing and no message.
    PopUps popUps;
    QVERIFY(writeFileBytes(autosaveFile(), "garbage"));
    CL_SubWin_Sequence other(nullptr);
    QCOMPARE(A::internal(other)->rowCount(), 0);
    QVERIFY(popUps.texts.isEmpty());
}

void TestSequenceFiles::closeRequestIgnored()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.show();
    QVERIFY(!dock.close());
    QVERIFY(dock.isVisible());
}

void TestSequenceFiles::fileBar()
{
    CL_CustomFileMenu normal(nullptr, true, false, false);
    QCOMPARE(normal.pb_fn_GetNewButton()->text(), QString("New"));
    QCOMPARE(normal.pb_fn_GetOpenButton()->text(), QString("Open"));
    QCOMPARE(normal.pb_fn_GetSaveButton()->text(), QString("Save"));
    CL_CustomFileMenu special(nullptr, false, true, true);
    QVERIFY(special.pb_fn_GetOpenButton()->isHidden());
    QCOMPARE(special.pb_fn_GetNewButton()->text(), QString("Clear"));
    QCOMPARE(special.pb_fn_GetSaveButton()->text(), QString("Export"));
}

// A restore of more rows than the table holds opens no box while the dock is
// built: it keeps the first 9999 rows, logs the warning and shows it when
// the rows are kept.
void TestSequenceFiles::oversizedAutosaveWarnsLater()
{
    const QString warning =
        "The maximum limit of 9999 rows has been reached. The extra lines have been ignored.";
    QVERIFY(writeFileBytes(autosaveFile(), indexedRows(10050).toUtf8()));
    PopUps popUps;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    CL_SubWin_Sequence dock(nullptr);
    QVERIFY(popUps.texts.isEmpty());
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
    QVERIFY(dock.pb_fn_RestoredAutosave());
    dock.pb_fn_KeepRestoredRows();
    QCOMPARE(popUps.texts, QStringList{warning});
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    // Shown once.
    dock.pb_fn_KeepRestoredRows();
    QCOMPARE(popUps.texts.size(), 1);
}

HEX_TEST_MAIN(TestSequenceFiles)
#include "tst_sequencefiles.moc"
