/*
 * Tests the file helpers of CL_FileManager: date stamps and formatting, file names from paths, the
 * open and save dialogs, CSV log handles, whole-file writes, recursive copies and file hashes.
 * Dialogs are never shown; DialogAnswers installs a hook that records each ST_FILE_DIALOG_REQUEST
 * and returns a fixed answer. Tests then inspect the title, filter and start path built from their
 * arguments, and what the in-out path becomes. File tests share one QTemporaryDir made in
 * initTestCase, each under its own name, and read warnings through LogCapture. A check that
 * involves the clock accepts either of two stamps taken just before and just after the call.
 */
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "hextest.h"
#include "servicestest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>

namespace {

// Answers file dialogs with a fixed path and keeps the requests.
class DialogAnswers
{
public:
    explicit DialogAnswers(const QString &answer) : answer(answer)
    {
        // The hook stays installed while this object lives; the destructor removes it so the
        // lambda, which captures this, is not called once the object is gone.
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &request) {
            requests << request;
            return this->answer;
        });
    }
    ~DialogAnswers() { CL_FileManager::pb_fn_SetFileDialogHook({}); }
    QString answer;
    QList<ST_FILE_DIALOG_REQUEST> requests;
};

// A marker rather than empty data is returned on failure, so a missing file never compares equal
// to an expected empty content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// QVERIFY only returns from this helper on failure: the test is marked failed, but the caller
// keeps running.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestFileManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dateStamp_data();
    void dateStamp();
    void formatDateTime();
    void fileName_data();
    void fileName();
    void openDialogFilterTitleAndStart();
    void openDialogDefaultFolderAndCancel();
    void openDialogRemovesEveryOccurrenceOfName();
    void saveDialogProposedName();
    void saveDialogAddsMissingExtension_data();
    void saveDialogAddsMissingExtension();
    void bothDialogsAskTheSameWay_data();
    void bothDialogsAskTheSameWay();
    void logFileOpenWriteClose();
    void logFileReopenClosesOld();
    void logFileFailures();
    void writeTextFile();
    void writeTextFileFailureKeepsTarget();
    void copyPath();
    void fileHash();

private:
    // Shared by every test; removed with its contents when the test object is destroyed.
    QTemporaryDir tmp;
};

void TestFileManager::initTestCase()
{
    QVERIFY(tmp.isValid());
    CL_Generic::pb_fn_InitGenericTexts();
}

void TestFileManager::dateStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("stamp");
    // The stamp is the date as yyyyMMdd, then "_", then hours, minutes and seconds tagged h, m and
    // s without leading zeros, so 09:05:03 becomes 9h5m3s.
    QTest::newRow("new year's eve")
        << QDateTime(QDate(2021, 12, 31), QTime(23, 59, 7)) << true << "20211231_23h59m7s";
    QTest::newRow("no leading zeros")
        << QDateTime(QDate(2020, 12, 1), QTime(9, 5, 3)) << true << "20201201_9h5m3s";
    QTest::newRow("midnight") << QDateTime(QDate(2020, 1, 2), QTime(0, 0, 0)) << true
                              << "20200102_0h0m0s";
    // With withTime false, everything after the date is left out, underscore included.
    QTest::newRow("date only") << QDateTime(QDate(2020, 12, 1), QTime(9, 5, 3)) << false
                               << "20201201";
}

void TestFileManager::dateStamp()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, withTime);
    QFETCH(QString, stamp);
    QCOMPARE(CL_FileManager::pb_fn_GetDateStamp(when, withTime), stamp);
}

void TestFileManager::formatDateTime()
{
    // Milliseconds keep one digit, cut rather than rounded: 456 ms gives .4 and 99 ms gives .0.
    QCOMPARE(
        CL_FileManager::pb_fn_FormatDateTime(QDateTime(QDate(2021, 12, 31), QTime(23, 59, 7, 456))),
        QStringLiteral("31/12/2021 23:59:07.4"));
    QCOMPARE(CL_FileManager::pb_fn_FormatDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 99))),
             QStringLiteral("02/01/2020 03:04:05.0"));
}

void TestFileManager::fileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // The name is the last non-empty segment: trailing separators are skipped, a path of
    // separators alone gives an empty name, and a bare name comes back whole.
    QTest::newRow("file") << "C:/a/b.txt"
                          << "b.txt";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("separators only") << "///"
                                     << "";
    QTest::newRow("trailing separator") << "/tmp/dir/"
                                        << "dir";
    QTest::newRow("bare name") << "name.obj"
                               << "name.obj";
}

void TestFileManager::fileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(CL_FileManager::pb_fn_GetFileName(path), name);
}

void TestFileManager::openDialogFilterTitleAndStart()
{
    DialogAnswers answers(QStringLiteral("/chosen/b.taloryn"));
    QString path = QStringLiteral("C:/p/a.taloryn");
    // The title is "Open " plus the given name, the filter is the name followed by " ( *ext)", and
    // a non-empty answer replaces the path and makes the call return true.
    QVERIFY(CL_FileManager::pb_fn_GetOpenFileName(nullptr, QStringLiteral("Project"),
                                                  {QStringLiteral(".taloryn")}, &path,
                                                  QStringLiteral("D")));
    QCOMPARE(answers.requests.size(), 1);
    const ST_FILE_DIALOG_REQUEST &request = answers.requests.first();
    QVERIFY(request.kind == E_FILE_DIALOG_KIND::Open);
    QCOMPARE(request.title, QStringLiteral("Open Project"));
    QCOMPARE(request.filter, QStringLiteral("Project ( *.taloryn)"));
    // The file name is taken off the given path, and the folder keeps its trailing separator.
    QCOMPARE(request.startPath, QStringLiteral("C:/p/"));
    QCOMPARE(path, QStringLiteral("/chosen/b.taloryn"));

    // Several extensions, in list order; a path without any is left whole.
    path = QStringLiteral("/models");
    // Only the request is checked here, so the return value is ignored.
    CL_FileManager::pb_fn_GetOpenFileName(nullptr, QStringLiteral("Model"),
                                          {QStringLiteral(".vqm"), QStringLiteral(".txt")}, &path,
                                          QString());
    QCOMPARE(answers.requests.last().filter, QStringLiteral("Model ( *.vqm *.txt)"));
    QCOMPARE(answers.requests.last().startPath, QStringLiteral("/models"));
}

void TestFileManager::openDialogDefaultFolderAndCancel()
{
    // An empty answer stands for a cancelled dialog.
    DialogAnswers answers{QString()};
    QString path;
    QVERIFY(!CL_FileManager::pb_fn_GetOpenFileName(nullptr, QStringLiteral("Sequence file"),
                                                   {QStringLiteral(".txt")}, &path,
                                                   QStringLiteral("D")));
    // An empty path starts from the default folder, and that folder is written back into the path
    // even though the dialog was cancelled.
    QCOMPARE(answers.requests.first().startPath, QStringLiteral("D"));
    QCOMPARE(path, QStringLiteral("D"));
}

void TestFileManager::openDialogRemovesEveryOccurrenceOfName()
{
    DialogAnswers answers{QString()};
    QString path = QStringLiteral("C:/x.txt/x.txt");
    CL_FileManager::pb_fn_GetOpenFileName(nullptr, QStringLiteral("Sequence file"),
                                          {QStringLiteral(".txt")}, &path, QString());
    QCOMPARE(answers.requests.first().startPath, QStringLiteral("C://"));
    QCOMPARE(path, QStringLiteral("C://"));
}

void TestFileManager::saveDialogProposedName()
{
    DialogAnswers answers{QString()};

    // A folder path gets one separator, the default base name and a dated stamp.
    QString path = QStringLiteral("C:/seq");
    QString base;
    // Stamps taken on either side of the call cover a second boundary crossed during it.
    const QString before = CL_FileManager::pb_fn_GetDateStamp(true);
    QVERIFY(!CL_FileManager::pb_fn_GetSaveFileName(nullptr, QStringLiteral("Sequence file"),
                                                   {QStringLiteral(".txt")}, &path, QString(),
                                                   &base));
    const QString after = CL_FileManager::pb_fn_GetDateStamp(true);
    // An empty base name on entry comes back as "file", the default.
    QCOMPARE(base, QStringLiteral("file"));
    const ST_FILE_DIALOG_REQUEST request = answers.requests.first();
    QVERIFY(request.kind == E_FILE_DIALOG_KIND::Save);
    QCOMPARE(request.title, QStringLiteral("Save Sequence file"));
    QCOMPARE(request.filter, QStringLiteral("Sequence file ( *.txt)"));
    QVERIFY2(request.startPath == "C:/seq/file_" + before ||
                 request.startPath == "C:/seq/file_" + after,
             qPrintable(request.startPath));
    QCOMPARE(path, QStringLiteral("C:/seq")); // a cancel leaves the path as it was
    // So the next proposal sits in the same folder, not one level deeper.
    CL_FileManager::pb_fn_GetSaveFileName(nullptr, QStringLiteral("Sequence file"),
                                          {QStringLiteral(".txt")}, &path, QString(), &base);
    // Two separators means the proposal is again C:/seq/file_<stamp>, not a name nested under the
    // previous proposal.
    QVERIFY2(answers.requests.last().startPath.startsWith(QStringLiteral("C:/seq/file_")) &&
                 answers.requests.last().startPath.count('/') == 2,
             qPrintable(answers.requests.last().startPath));
    QCOMPARE(path, QStringLiteral("C:/seq"));

    // A file path is cut to its folder, which keeps its separator.
    path = QStringLiteral("C:/seq/old.txt");
    base = QStringLiteral("base");
    CL_FileManager::pb_fn_GetSaveFileName(nullptr, QStringLiteral("Sequence file"),
                                          {QStringLiteral(".txt")}, &path, QString(), &base);
    // Cutting "old.txt" keeps the folder's separator, and the proposal adds its own, hence "//".
    QVERIFY2(answers.requests.last().startPath.startsWith(QStringLiteral("C:/seq//base_")),
             qPrintable(answers.requests.last().startPath));
    QCOMPARE(path, QStringLiteral("C:/seq/old.txt"));

    // An empty path starts from the default folder.
    path.clear();
    CL_FileManager::pb_fn_GetSaveFileName(nullptr, QStringLiteral("Project"),
                                          {QStringLiteral(".taloryn")}, &path,
                                          QStringLiteral("/data"), &base);
    // With an empty path the default folder takes its place, and then the base name and stamp
    // follow it.
    QVERIFY(answers.requests.last().startPath.startsWith(QStringLiteral("/data/base_")));
    QCOMPARE(path, QString());
}

void TestFileManager::saveDialogAddsMissingExtension_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QStringList txt = {QStringLiteral(".txt")};
    // The first extension is appended unless the name already ends with one from the list,
    // ignoring case. A dot in a folder name or a different suffix does not count, so ".csv"
    // becomes ".csv.txt".
    QTest::newRow("no extension") << txt << "/s/seq1"
                                  << "/s/seq1.txt";
    QTest::newRow("has extension") << txt << "/s/seq1.txt"
                                   << "/s/seq1.txt";
    QTest::newRow("other case") << txt << "/s/seq1.TXT"
                                << "/s/seq1.TXT";
    QTest::newRow("other suffix") << txt << "/s/seq1.csv"
                                  << "/s/seq1.csv.txt";
    QTest::newRow("dot in folder") << QStringList{QStringLiteral(".taloryn")} << "/a.taloryn/p"
                                   << "/a.taloryn/p.taloryn";
    QTest::newRow("second extension")
        << QStringList{QStringLiteral(".obj"), QStringLiteral(".stl")} << "/o/m.stl"
        << "/o/m.stl";
}

void TestFileManager::saveDialogAddsMissingExtension()
{
    QFETCH(QStringList, extensions);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    DialogAnswers answers(typed);
    QString path = QStringLiteral("/s");
    QString base = QStringLiteral("b");
    // A non-empty answer is accepted: the call returns true and the path becomes the answer with
    // any missing extension added.
    QVERIFY(CL_FileManager::pb_fn_GetSaveFileName(nullptr, QStringLiteral("T"), extensions, &path,
                                                  QString(), &base));
    QCOMPARE(path, stored);
}

// The open and save dialogs take the same path, default folder, extensions
// and title the same way; the save dialog only adds its proposed name.
void TestFileManager::bothDialogsAskTheSameWay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("folder"); // where both start
    QTest::addColumn<QString>("openTitle");
    QTest::addColumn<QString>("saveTitle");
    const QStringList objects = {QStringLiteral(".obj"), QStringLiteral(".stl")};
    // A file path loses its name and keeps "/o/"; a folder path is used as it is.
    QTest::newRow("file of the second extension")
        << "/o/m.stl"
        << "/d" << objects << QString() << "Object ( *.obj *.stl)"
        << "/o/"
        << "Open Object"
        << "Save Object";
    QTest::newRow("folder") << "/o"
                            << "/d" << objects << QString() << "Object ( *.obj *.stl)"
                            << "/o"
                            << "Open Object"
                            << "Save Object";
    QTest::newRow("empty path, default folder")
        << QString() << "/d" << QStringList{QStringLiteral(".txt")} << QString()
        << "Object ( *.txt)"
        << "/d"
        << "Open Object"
        << "Save Object";
    // A given title replaces both "Open Object" and "Save Object" as it stands.
    QTest::newRow("title given") << "/o/m.obj"
                                 << "/d" << objects << "Pick one"
                                 << "Object ( *.obj *.stl)"
                                 << "/o/"
                                 << "Pick one"
                                 << "Pick one";
}

void TestFileManager::bothDialogsAskTheSameWay()
{
    QFETCH(QString, path);
    QFETCH(QString, defaultFolder);
    QFETCH(QStringList, extensions);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, folder);
    QFETCH(QString, openTitle);
    QFETCH(QString, saveTitle);
    DialogAnswers answers{QString()};
    // The parent widget is only passed through; both requests must carry it.
    QWidget parent;

    QString openPath = path;
    QVERIFY(!CL_FileManager::pb_fn_GetOpenFileName(&parent, QStringLiteral("Object"), extensions,
                                                   &openPath, defaultFolder, title));
    QString savePath = path;
    QString base = QStringLiteral("b");
    const QString before = CL_FileManager::pb_fn_GetDateStamp(true);
    QVERIFY(!CL_FileManager::pb_fn_GetSaveFileName(&parent, QStringLiteral("Object"), extensions,
                                                   &savePath, defaultFolder, &base, title));
    const QString after = CL_FileManager::pb_fn_GetDateStamp(true);
    QCOMPARE(answers.requests.size(), 2);

    const ST_FILE_DIALOG_REQUEST open = answers.requests.at(0);
    const ST_FILE_DIALOG_REQUEST save = answers.requests.at(1);
    QVERIFY(open.kind == E_FILE_DIALOG_KIND::Open);
    QVERIFY(save.kind == E_FILE_DIALOG_KIND::Save);
    QVERIFY(open.parent == &parent && save.parent == &parent);
    QCOMPARE(open.filter, filter);
    QCOMPARE(save.filter, filter);
    QCOMPARE(open.title, openTitle);
    QCOMPARE(save.title, saveTitle);
    QCOMPARE(open.startPath, folder);
    // The save proposal is the open folder plus "/b_" and the stamp; for a file path that folder
    // already ends with a separator.
    QVERIFY2(save.startPath == folder + "/b_" + before || save.startPath == folder + "/b_" + after,
             qPrintable(save.startPath));
    // Cancelled: the open path keeps what was made of it, the save path is
    // left as it was.
    QCOMPARE(openPath, folder);
    QCOMPARE(savePath, path);
}

void TestFileManager::logFileOpenWriteClose()
{
    // Neither folder level exists yet; opening the log must create both.
    const QString folder = tmp.filePath(QStringLiteral("logs/deeper"));
    ST_LOG_FILE log;
    const QString before = CL_FileManager::pb_fn_GetDateStamp(true);
    // The file is named from the base, an underscore, the timed stamp and ".csv".
    CL_FileManager::pb_fn_OpenCsvFile(log, folder, QStringLiteral("run"));
    const QString after = CL_FileManager::pb_fn_GetDateStamp(true);
    QVERIFY(log.open);
    QVERIFY2(log.path == folder + "/run_" + before + ".csv" ||
                 log.path == folder + "/run_" + after + ".csv",
             qPrintable(log.path));

    // Owner can read and write; others can read.
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(log.path).constData(), &info), 0);
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    QCOMPARE(int(info.st_mode & 0777), 0644);

    // Text is written as given, with no line ending added: "c" after "a;b\r\n" ends the file
    // without a newline.
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("a;b\r\n"));
    // Flushed at once: visible to another reader before closing.
    QCOMPARE(readAll(log.path), QByteArray("a;b\r\n"));
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("c"));
    CL_FileManager::pb_fn_CloseFile(log);
    QVERIFY(!log.open);
    // Closing frees both the file and the stream, which is why a second close finds nothing left
    // to close.
    QVERIFY(log.file == nullptr && log.stream == nullptr);
    CL_FileManager::pb_fn_CloseFile(log); // closing twice is harmless
    QCOMPARE(readAll(log.path), QByteArray("a;b\r\nc"));

    // Writing to a closed handle is refused with a warning.
    LogCapture capture;
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("lost"));
    QCOMPARE(capture.count(QStringLiteral("Error : Trying to write in a file not opened !")), 1);
    QCOMPARE(readAll(log.path), QByteArray("a;b\r\nc"));

    // Re-opening the same name in the same second appends.
    ST_LOG_FILE again;
    // Both opens normally fall in the same second and so name the same file; the check only
    // confirms that the second write lands at its end.
    CL_FileManager::pb_fn_OpenCsvFile(again, folder, QStringLiteral("append"));
    CL_FileManager::pb_fn_WriteLine(again, QStringLiteral("1"));
    CL_FileManager::pb_fn_CloseFile(again);
    CL_FileManager::pb_fn_OpenCsvFile(again, folder, QStringLiteral("append"));
    CL_FileManager::pb_fn_WriteLine(again, QStringLiteral("2"));
    const QString appended = again.path;
    CL_FileManager::pb_fn_CloseFile(again);
    QVERIFY(readAll(appended).endsWith("2"));
}

void TestFileManager::logFileReopenClosesOld()
{
    const QString folder = tmp.filePath(QStringLiteral("reopen"));
    ST_LOG_FILE log;
    CL_FileManager::pb_fn_OpenCsvFile(log, folder, QStringLiteral("x"));
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("first"));
    const QString firstPath = log.path;
    QTest::qWait(1100); // the next stamp differs by at least a second
    // Re-opening a handle that is still open closes the first file, which keeps exactly what was
    // written to it.
    CL_FileManager::pb_fn_OpenCsvFile(log, folder, QStringLiteral("x"));
    QVERIFY(log.open);
    QVERIFY(log.path != firstPath);
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("second"));
    CL_FileManager::pb_fn_CloseFile(log);
    QCOMPARE(readAll(firstPath), QByteArray("first"));
    QCOMPARE(readAll(log.path), QByteArray("second"));
}

void TestFileManager::logFileFailures()
{
    // A plain file where the folder should be: neither folder nor file can be made.
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    // A plain file named blocker makes blocker/sub impossible to create, so both the folder and
    // the file fail.
    writeFile(blocker, "x");
    LogCapture capture;
    ST_LOG_FILE log;
    CL_FileManager::pb_fn_OpenCsvFile(log, blocker + QStringLiteral("/sub"),
                                      QStringLiteral("debug"));
    QVERIFY(!log.open);
    QCOMPARE(capture.count(QStringLiteral("Creation of %1 folder failed !").arg(blocker + "/sub")),
             1);
    // The handle's path is filled in even when the open fails, which lets the message be matched.
    QCOMPARE(capture.count(QStringLiteral("Cannot open file at %1").arg(log.path)), 1);
    // Logged as plain text, the reason on its own line after "path:".
    QVERIFY(capture.messages.contains(
        QStringLiteral("warning|Creation of %1 folder failed !").arg(blocker + "/sub")));
    bool reasonOnOwnLine = false;
    for (const QString &message : capture.messages) {
        // The reason follows the path on its own line after ":\n" and must not be empty.
        const QString head = QStringLiteral("warning|Cannot open file at %1:\n").arg(log.path);
        reasonOnOwnLine =
            reasonOnOwnLine || (message.startsWith(head) && message.size() > head.size());
    }
    QVERIFY2(reasonOnOwnLine, qPrintable(capture.messages.join(QLatin1Char('|'))));
    CL_FileManager::pb_fn_WriteLine(log, QStringLiteral("dropped"));
    // The failed handle refuses writes in the same way as a closed one.
    QCOMPARE(capture.count(QStringLiteral("Error : Trying to write in a file not opened !")), 1);

    // A handle that was never opened.
    ST_LOG_FILE never;
    // A default-constructed handle counts as closed.
    CL_FileManager::pb_fn_WriteLine(never, QStringLiteral("dropped"));
    QCOMPARE(capture.count(QStringLiteral("Error : Trying to write in a file not opened !")), 2);
}

void TestFileManager::writeTextFile()
{
    const QString path = tmp.filePath(QStringLiteral("seq.txt"));
    // The old content is longer than the new one, so any leftover tail would show in the compare.
    writeFile(path, "a much longer previous content that must disappear\n");
    QCOMPARE(CL_FileManager::pb_fn_WriteTextFile(path, QStringLiteral("1\t2\n3\t4\n")),
             E_WRITE_RESULT::Done);
    QCOMPARE(readAll(path), QByteArray("1\t2\n3\t4\n"));

    // A new file is readable and writable by its owner.
    const QString fresh = tmp.filePath(QStringLiteral("fresh.txt"));
    // Empty content still creates the file.
    QCOMPARE(CL_FileManager::pb_fn_WriteTextFile(fresh, QString()), E_WRITE_RESULT::Done);
    const QFile::Permissions permissions = QFile::permissions(fresh);
    QVERIFY(permissions.testFlag(QFile::ReadOwner) && permissions.testFlag(QFile::WriteOwner));
    QCOMPARE(readAll(fresh), QByteArray());

    // No temporary file is left beside the target.
    const QStringList left =
        QDir(tmp.path()).entryList({QStringLiteral("seq.txt*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{QStringLiteral("seq.txt")});
}

void TestFileManager::writeTextFileFailureKeepsTarget()
{
    // Missing parent folders are not created, and the attempt leaves no trace.
    QCOMPARE(
        CL_FileManager::pb_fn_WriteTextFile(tmp.filePath(QStringLiteral("missing/dir/f.txt")), "x"),
        E_WRITE_RESULT::NotWritten);
    QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("missing"))));

    // The target is a folder: the write fails and the folder keeps its content.
    const QString folder = tmp.filePath(QStringLiteral("isafolder"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/inside.txt"), "kept");
    // A target that is a folder is refused instead of being replaced.
    QCOMPARE(CL_FileManager::pb_fn_WriteTextFile(folder, QStringLiteral("content")),
             E_WRITE_RESULT::NotWritten);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(readAll(folder + QStringLiteral("/inside.txt")), QByteArray("kept"));
}

void TestFileManager::copyPath()
{
    const QString source = tmp.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/sub")));
    writeFile(source + QStringLiteral("/a.txt"), "A");
    // A hidden file is copied along with the rest.
    writeFile(source + QStringLiteral("/.hidden"), "H");
    writeFile(source + QStringLiteral("/sub/b.txt"), "B");

    const QString destination = tmp.filePath(QStringLiteral("dst"));
    QVERIFY(CL_FileManager::pb_fn_CopyPath(source, destination));
    QCOMPARE(readAll(destination + QStringLiteral("/a.txt")), QByteArray("A"));
    QCOMPARE(readAll(destination + QStringLiteral("/.hidden")), QByteArray("H"));
    QCOMPARE(readAll(destination + QStringLiteral("/sub/b.txt")), QByteArray("B"));

    // An existing destination folder: refused, nothing copied into it.
    const QString existing = tmp.filePath(QStringLiteral("existing"));
    QVERIFY(QDir().mkpath(existing));
    // An existing destination folder makes the copy fail before anything is written into it.
    QVERIFY(!CL_FileManager::pb_fn_CopyPath(source, existing));
    QVERIFY(
        QDir(existing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // A single file onto an existing file fails.
    QVERIFY(!CL_FileManager::pb_fn_CopyPath(source + QStringLiteral("/a.txt"),
                                            destination + QStringLiteral("/a.txt")));
}

void TestFileManager::fileHash()
{
    const QString path = tmp.filePath(QStringLiteral("hash.bin"));
    writeFile(path, "abc");
    // MD5("abc"), from RFC 1321's test suite.
    const QByteArray md5abc = QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72");
    // Without append, the file is only read.
    QCOMPARE(CL_FileManager::pb_fn_GetFileHash(path, QCryptographicHash::Md5, false), md5abc);
    QCOMPARE(readAll(path), QByteArray("abc"));

    // With append the digest still covers the content, then follows it.
    QCOMPARE(CL_FileManager::pb_fn_GetFileHash(path, QCryptographicHash::Md5, true), md5abc);
    // The raw 16 digest bytes, not their hex text, follow the original content.
    QCOMPARE(readAll(path), QByteArray("abc") + md5abc);

    // A missing file gives an empty digest.
    QVERIFY(CL_FileManager::pb_fn_GetFileHash(tmp.filePath(QStringLiteral("none")),
                                              QCryptographicHash::Md5, false)
                .isEmpty());
}

HEX_TEST_MAIN(TestFileManager)
#include "tst_filemanager.moc"
