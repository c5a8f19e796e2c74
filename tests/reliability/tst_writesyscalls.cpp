// The writer's own calls to the system, each failing for real: the sync of
// the new file, its close, the sync of its folder. The write runs in a child
// process (this binary again) started with a preloaded library that makes
// the call fail for one folder, so a writer that skips a call, or ignores
// what it returned, is seen.
#include "core/checkedwrite.h"
#include "hexfiles.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

const char childFlag[] = "--write-in-child";

// Longer than a page, every byte unlike its neighbours.
QByteArray newContent()
{
    QByteArray out(5000, '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] = char('N' + i * 7 + i / 251);
    return out;
}

const QByteArray oldContent("old content, kept on every failure\n");

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

ino_t inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The child: <writer> <target> [<source>], where writer is replace, new or
// copy. Prints what the writer gave back and what the preload failed, as
// JSON.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString writer = args.at(2);
    const QString target = args.at(3);
    LogCapture log;
    QString why;
    QString reason;
    E_WRITE_RESULT result = E_WRITE_RESULT::NotWritten;
    if (writer == QLatin1String("replace"))
        result = writeFileChecked(target, newContent(), std::nullopt, &why, &reason);
    else if (writer == QLatin1String("new"))
        result = writeNewFileChecked(target, newContent(), &why);
    else if (writer == QLatin1String("copy") && args.size() > 4)
        result = copyFileChecked(args.at(4), target, 1 << 20, &why, &reason);
    else
        return 2;

    using T_REPORT = const char *(*)();
    const auto report = reinterpret_cast<T_REPORT>(dlsym(RTLD_DEFAULT, "hexFailSyscallsReport"));
    const QJsonObject out{
        {QStringLiteral("result"), int(result)},
        {QStringLiteral("why"), why},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(log.warnings())},
        {QStringLiteral("preloaded"), report != nullptr},
        {QStringLiteral("failed"),
         QJsonArray::fromStringList(
             report != nullptr ? QString::fromLocal8Bit(report()).split('\n', Qt::SkipEmptyParts)
                               : QStringList())}};
    const QByteArray bytes = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 3;
}

} // namespace

class TestWriteSyscalls : public QObject
{
    Q_OBJECT

private slots:
    void failingCall_data();
    void failingCall();
};

// Each writer with each call failing in its folder, and with the same call
// failing only in another folder (the copy's source is there).
void TestWriteSyscalls::failingCall_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<int>("expected"); // E_WRITE_RESULT
    QTest::addColumn<int>("error");    // the errno the call fails with

    const struct
    {
        const char *call;
        const char *label;
        E_WRITE_RESULT result;
        int error;
    } calls[] = {{"file-sync", "file sync", E_WRITE_RESULT::NotWritten, EIO},
                 {"close", "close", E_WRITE_RESULT::NotWritten, ENOSPC},
                 {"folder-sync", "folder sync", E_WRITE_RESULT::InPlaceNotSynced, EIO}};
    for (const char *writer : {"replace", "new", "copy"}) {
        for (const auto &call : calls) {
            QTest::addRow("%s, %s fails", writer, call.label)
                << QString::fromLatin1(writer) << QString::fromLatin1(call.call) << false
                << int(call.result) << call.error;
            QTest::addRow("%s, %s fails in another folder", writer, call.label)
                << QString::fromLatin1(writer) << QString::fromLatin1(call.call) << true
                << int(E_WRITE_RESULT::Done) << 0;
        }
    }
}

void TestWriteSyscalls::failingCall()
{
    QFETCH(QString, writer);
    QFETCH(QString, call);
    QFETCH(bool, elsewhere);
    QFETCH(int, expected);
    QFETCH(int, error);

    const QString preload = QStringLiteral(HEX_FAILSYSCALLS_LIB);
    QVERIFY2(QFileInfo::exists(preload), qPrintable(preload));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    const QString folder = root + QStringLiteral("/target");
    const QString other = root + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(other));
    const QString path = folder + QStringLiteral("/f.bin");
    const QString source = other + QStringLiteral("/source.bin");
    QVERIFY(putFile(source, newContent()));
    const bool replacing = writer == QLatin1String("replace");
    if (replacing)
        QVERIFY(putFile(path, oldContent));
    const ino_t oldInode = inodeOf(path);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), preload);
    env.insert(QStringLiteral("HEX_FAIL_FOLDER"), elsewhere ? other : folder);
    env.insert(QStringLiteral("HEX_FAIL_CALL"), call);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childFlag), writer, path, source});
    QVERIFY2(child.waitForStarted(HEX_HANG_MS), qPrintable(child.errorString()));
    if (!child.waitForFinished(HEX_HANG_MS)) {
        child.kill();
        child.waitForFinished(HEX_HANG_MS);
        QFAIL("the writing child did not finish");
    }
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("the child ended with %1%2: %3")
                            .arg(child.exitStatus() == QProcess::CrashExit ? "a crash, " : "code ")
                            .arg(child.exitCode())
                            .arg(QString::fromLocal8Bit(errors))));
    const QJsonObject out = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QVERIFY2(out.value(QStringLiteral("preloaded")).toBool(), errors.constData());

    // The preload failed the call asked for, on this folder only.
    const QStringList failed = out.value(QStringLiteral("failed")).toVariant().toStringList();
    if (elsewhere) {
        QCOMPARE(failed, QStringList());
    } else {
        QVERIFY2(!failed.isEmpty(), "the writer never made the call");
        const QStringList names =
            call == QLatin1String("close")
                ? QStringList{QStringLiteral("close")}
                : QStringList{QStringLiteral("fsync"), QStringLiteral("fdatasync")};
        for (const QString &line : failed) {
            QVERIFY2(names.contains(line.section(QLatin1Char(' '), 0, 0)), qPrintable(line));
            QVERIFY2(line.section(QLatin1Char(' '), 1).startsWith(folder), qPrintable(line));
        }
    }

    const auto result = E_WRITE_RESULT(out.value(QStringLiteral("result")).toInt());
    const QString why = out.value(QStringLiteral("why")).toString();
    const QString reason = out.value(QStringLiteral("reason")).toString();
    const QStringList warnings = out.value(QStringLiteral("warnings")).toVariant().toStringList();
    QCOMPARE(int(result), expected);

    if (result == E_WRITE_RESULT::Done) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(reason, QString());
        QCOMPARE(warnings, QStringList());
    } else {
        // The system's words reach the caller: the bare reason where the
        // writer gives one, the message naming the file, or (a copy, which
        // says only what was copied where) the writer's own warning.
        const QString words = systemText(error);
        if (writer != QLatin1String("new"))
            QCOMPARE(reason, words);
        const bool copyInPlace =
            writer == QLatin1String("copy") && result == E_WRITE_RESULT::InPlaceNotSynced;
        if (!copyInPlace)
            QVERIFY2(why.contains(path), qPrintable(why));
        if (writer == QLatin1String("copy")) {
            if (!copyInPlace)
                QVERIFY2(why.contains(source), qPrintable(why));
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().contains(path) && warnings.first().contains(words),
                     qPrintable(warnings.first()));
        } else {
            QVERIFY2(why.contains(words), qPrintable(why));
            QCOMPARE(warnings, QStringList());
        }
    }

    if (result == E_WRITE_RESULT::NotWritten) {
        // The old file as it was (or still no file), nothing beside it.
        if (replacing) {
            QCOMPARE(readAll(path), oldContent);
            QCOMPARE(inodeOf(path), oldInode);
            QCOMPARE(entries(folder), QStringList{QStringLiteral("f.bin")});
        } else {
            QCOMPARE(entries(folder), QStringList());
        }
    } else {
        QCOMPARE(readAll(path), newContent());
        QCOMPARE(entries(folder), QStringList{QStringLiteral("f.bin")});
    }
    QCOMPARE(readAll(source), newContent());
    QCOMPARE(entries(other), QStringList{QStringLiteral("source.bin")});
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], childFlag) == 0)
        return runChild(argc, argv);
    hexRequireTestDataFolder();
    QCoreApplication app(argc, argv);
    TestWriteSyscalls tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_writesyscalls.moc"
