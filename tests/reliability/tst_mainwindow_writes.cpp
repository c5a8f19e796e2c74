// The main window's writes on a nearly full disk: "Save project" and
// "Install new model" either put the whole new file in place or keep the old
// one, say so with the writer's reason, and count nothing as saved or
// installed. A project in place whose folder could not be synced is saved,
// and the user hears of the sync.
#include "core/checkedwrite.h"
#include "core/settingsglobals.h"
#include "core/textiniformat.h"
#include "core/vqmwriter.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "mwfixture.h"
#include "ui_cl_mainwindow.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// The demo model with a later data version: other bytes, same size.
bool writeModelCopy(const QString &path)
{
    ST_PARAM_TABLE set;
    parseFormalism(set, getFormalismText(readVqmFile(hexDemoModelPath())));
    readAllValues(set);
    const int version = getParamValues(set, 5).value(0).toInt() + 1;
    return setParamValue(set, 5, QVariant(QStringList{QString::number(version)})) == 0 &&
           writeVqmFile(set, path) == E_WRITE_RESULT::Done;
}

qint64 pagesFor(qint64 bytes)
{
    return (bytes + HexSmallDisk::page - 1) / HexSmallDisk::page;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir outside{QDir::tempPath() + "/writes-XXXXXX"};
    std::unique_ptr<HexSmallDisk> modelDisk; // under the data folder's "models"
    CL_MainWindow *w = nullptr;
    QStringList popups;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QStringList chosen;

private slots:
    void initTestCase()
    {
        QVERIFY(outside.isValid());
        modelDisk = std::make_unique<HexSmallDisk>(G_DataFolder + "/models", 200 * 1024);
        if (!modelDisk->isMounted())
            QSKIP(qPrintable(modelDisk->reason()));
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return box.type < E_POPUP_QUESTION ? QMessageBox::Ok : answer;
        });
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &) {
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
        w = mw::openWindow();
        QVERIFY(w != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(w->projectState, int(PROJECT_SAVED), 20000);
    }

    void cleanupTestCase()
    {
        delete w;
        w = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
        modelDisk.reset();
    }

    void init()
    {
        popups.clear();
        chosen.clear();
        answer = QMessageBox::Ok;
    }

    // Free space from none to four times the project's size, for a project
    // below and one above the size a file device buffers (16 kB).
    void saveProjectOnFullDisk_data()
    {
        QTest::addColumn<int>("noteSize");
        QTest::addColumn<double>("freeShare"); // of the project's pages
        for (int note : {6000, 20000}) {
            for (double share : {0.0, 0.5, 0.9, 1.0, 1.5, 1.9, 2.0, 2.5, 3.0, 4.0})
                QTest::newRow(qPrintable(
                    QStringLiteral("note of %1, %2 of its size free").arg(note).arg(share)))
                    << note << share;
        }
    }
    void saveProjectOnFullDisk()
    {
        QFETCH(int, noteSize);
        QFETCH(double, freeShare);
        // A note of some size, so that a cut can fall inside the file.
        w->ui->textEdit_project->setPlainText(QString(noteSize, QLatin1Char('n')));

        // The same project on a roomy disk, for its bytes.
        const QString reference = outside.filePath(QStringLiteral("reference.taloryn"));
        chosen << reference;
        QVERIFY(w->pv_sl_ExportSettings());
        const QByteArray whole = bytesOf(reference);
        QVERIFY(whole.contains(QByteArray(noteSize, 'n')));

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        HexSmallDisk disk(tmp.filePath(QStringLiteral("disk")), 200 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.reason()));
        const QString path = disk.path(QStringLiteral("project.taloryn"));
        const QByteArray old("[General]\nVersion=5.1\nEditor=Taloryn_1.1.775.211201\nNote=old\n");
        QVERIFY(putFile(path, old));
        const qint64 pages = pagesFor(whole.size());
        QVERIFY(disk.leaveFree(qint64(pages * freeShare) * HexSmallDisk::page));

        w->projectState = PROJECT_MODIFIED;
        w->projectPathLabel->setText(QStringLiteral("before"));
        popups.clear();
        chosen << path;
        const bool saved = w->pv_sl_ExportSettings();
        if (saved) {
            QCOMPARE(bytesOf(path), whole);
            QVERIFY(popups.isEmpty());
            QCOMPARE(w->projectState, int(PROJECT_SAVED));
            QCOMPARE(w->projectPathLabel->text(), path);
        } else {
            QCOMPARE(bytesOf(path), old);
            // The system's reason on a line of its own.
            QCOMPARE(popups, QStringList{QStringLiteral("The project could not be saved to '%1'.\n"
                                                        "No space left on device")
                                             .arg(path)});
            QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
            QCOMPARE(w->projectPathLabel->text(), QStringLiteral("before"));
        }
        if (freeShare < 1.0)
            QVERIFY(!saved);
        if (freeShare >= 4.0)
            QVERIFY(saved);
        QCOMPARE(namesIn(disk.path(QString())), QStringList{QStringLiteral("project.taloryn")});
    }

    // A save whose write fails after the rename (the folder's sync) is whole
    // in place: saved, with a warning that says so; one that fails before it
    // is not saved.
    void saveProjectWithoutSync_data()
    {
        QTest::addColumn<int>("failing"); // E_WRITE_STEP
        QTest::newRow("folder sync fails") << int(E_WRITE_STEP::FolderSynced);
        QTest::newRow("file sync fails") << int(E_WRITE_STEP::FileSynced);
    }
    void saveProjectWithoutSync()
    {
        QFETCH(int, failing);
        const bool inPlace = failing == int(E_WRITE_STEP::FolderSynced);
        w->ui->textEdit_project->setPlainText(QStringLiteral("not synced"));
        const QString reference = outside.filePath(QStringLiteral("synced.taloryn"));
        chosen << reference;
        QVERIFY(w->pv_sl_ExportSettings());
        const QByteArray whole = bytesOf(reference);
        QVERIFY(whole.contains("not synced"));

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("project.taloryn"));
        const QByteArray old("[General]\nVersion=5.1\nEditor=Taloryn_1.1.775.211201\nNote=old\n");
        QVERIFY(putFile(path, old));
        const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
        setWriteProbeForTests([failing, folder, path](E_WRITE_STEP step, const QString &at) {
            const bool ours =
                step == E_WRITE_STEP::FolderSynced
                    ? at == folder
                    : QFileInfo(at).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
            return ours && int(step) == failing ? QStringLiteral("input/output error") : QString();
        });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });

        w->projectState = PROJECT_MODIFIED;
        w->projectPathLabel->setText(QStringLiteral("before"));
        popups.clear();
        chosen << path;
        QCOMPARE(w->pv_sl_ExportSettings(), inPlace);
        setWriteProbeForTests(nullptr);
        const QString said =
            inPlace ? QStringLiteral("The project is saved to '%1', but its folder could not be "
                                     "synced to the disk.")
                    : QStringLiteral("The project could not be saved to '%1'.");
        QCOMPARE(popups, QStringList{said.arg(path) + QStringLiteral("\ninput/output error")});
        // The date stamp aside, which a save across midnight changes.
        const auto undated = [](QByteArray bytes) {
            const int at = bytes.indexOf("\nDate=");
            return at < 0 ? bytes : bytes.remove(at, bytes.indexOf('\n', at + 1) - at);
        };
        QCOMPARE(undated(bytesOf(path)), inPlace ? undated(whole) : old);
        QCOMPARE(w->projectState, inPlace ? int(PROJECT_SAVED) : int(PROJECT_MODIFIED));
        QCOMPARE(w->projectPathLabel->text(), inPlace ? path : QStringLiteral("before"));
        QCOMPARE(namesIn(tmp.path()), QStringList{QStringLiteral("project.taloryn")});
    }

    // A save refused before any byte is written: the box gives the reason on
    // a line of its own, in the system's words or the writer's, and nothing
    // at the path changes.
    void saveProjectRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // the box's second line ends with it
        QTest::newRow("folder that does not exist") << "missing folder"
                                                    << "No such file or directory";
        QTest::newRow("FIFO at the path") << "fifo"
                                          << "it is not a regular file";
        QTest::newRow("folder at the path") << "folder"
                                            << "it is not a regular file";
        QTest::newRow("name of 300 bytes") << "long name"
                                           << "File name too long";
        // Saved over as root may, not as its owner may: refused, as editors do.
        QTest::newRow("project the user made read-only") << "read-only"
                                                         << "Permission denied";
    }
    void saveProjectRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path =
            plantRefusedTarget(tmp.path(), QStringLiteral("project.taloryn"), kind);
        QVERIFY(!path.isEmpty());
        if (kind == QLatin1String("long name"))
            QCOMPARE(QFileInfo(path).fileName().toUtf8().size(), 300);
        const QByteArray old("[General]\nVersion=5.1\n");
        struct stat oldInfo = {};
        std::optional<HexOwnerRightsOnly> ownerRights;
        if (kind == QLatin1String("read-only")) {
            QVERIFY(putFile(path, old));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
            QVERIFY(::stat(QFile::encodeName(path).constData(), &oldInfo) == 0);
            ownerRights.emplace();
            HEX_SKIP_UNLESS_ACTIVE(*ownerRights);
        }
        const QStringList before = namesIn(tmp.path());

        w->projectState = PROJECT_MODIFIED;
        w->projectPathLabel->setText(QStringLiteral("before"));
        popups.clear();
        chosen << path;
        QVERIFY(!w->pv_sl_ExportSettings());
        QCOMPARE(popups.size(), 1);
        const QStringList lines = popups.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(),
                 QStringLiteral("The project could not be saved to '%1'.").arg(path));
        QVERIFY2(lines.last().endsWith(reason), qPrintable(lines.last()));
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QCOMPARE(w->projectPathLabel->text(), QStringLiteral("before"));
        QCOMPARE(namesIn(tmp.path()), before);
        if (kind == QLatin1String("read-only")) {
            ownerRights.reset();
            struct stat now = {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &now) == 0);
            QCOMPARE(quint64(now.st_ino), quint64(oldInfo.st_ino));
            QCOMPARE(bytesOf(path), old);
        }
    }

    // The settings writer's own refusals give their reason too, for the
    // project's box: a text above the reader's bound, a value the file
    // cannot hold. The old file stays.
    void settingsRefusalGivesItsReason()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("project.taloryn"));
        const QByteArray old("[General]\nVersion=5.1\n");
        QVERIFY(putFile(path, old));
        const QVariantMap map{{QStringLiteral("Note"), QString(40, QLatin1Char('n'))}};
        QString reason;
        QCOMPARE(writeSettingsFile(path, map, false, 20, &reason), E_WRITE_RESULT::NotWritten);
        // "[General]", "Note=" and 40 letters, two line ends: 56 bytes.
        QCOMPARE(reason, QStringLiteral(
                             "its text of 56 bytes is larger than the 20 bytes the program reads"));
        QCOMPARE(bytesOf(path), old);
        reason.clear();
        // A date: no form of the file holds it.
        const QVariantMap odd{{QStringLiteral("Odd"), QVariant(QDate(2020, 1, 2))}};
        QCOMPARE(writeSettingsFile(path, odd, false, 1000, &reason), E_WRITE_RESULT::NotWritten);
        QCOMPARE(reason, QStringLiteral("a value has a form the file cannot hold"));
        QCOMPARE(bytesOf(path), old);
    }

    // A new model, and one over the installed model, with the model folder
    // too full for it: refused, and the folder as it was.
    void installModelOnFullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("freeShare"); // of the model's pages
        for (const char *name : {"NEWMODEL", "VEKO"}) {
            for (double share : {0.0, 0.5, 0.9})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2 of its size free").arg(name).arg(share)))
                    << QString::fromLatin1(name) << share;
        }
    }
    void installModelOnFullDisk()
    {
        QFETCH(QString, name);
        QFETCH(double, freeShare);

        const QString source = outside.filePath(name + ".vqm");
        QVERIFY(writeModelCopy(source));
        const QString folder = G_DataFolder + "/models";
        const QStringList namesBefore = namesIn(folder);
        const QByteArray installedBefore = bytesOf(folder + "/VEKO.vqm");
        QVERIFY(bytesOf(source) != installedBefore);
        const qint64 pages = pagesFor(bytesOf(source).size());
        QVERIFY(modelDisk->leaveFree(qint64(pages * freeShare) * HexSmallDisk::page));

        answer = QMessageBox::Yes; // to the overwrite question
        chosen << source;
        w->pv_sl_ImportModel();
        QVERIFY(!popups.isEmpty());
        // The system's reason on a line of its own.
        const QStringList lines = popups.last().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("Operation cancelled. Failed to copy new model"));
        QVERIFY2(lines.last().contains(QStringLiteral("No space left on device")),
                 qPrintable(lines.last()));
        QCOMPARE(namesIn(folder), namesBefore);
        QCOMPARE(bytesOf(folder + "/VEKO.vqm"), installedBefore);
        QVERIFY(QFile::remove(folder + "/.filler"));
    }
};

HEX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow_writes.moc"
