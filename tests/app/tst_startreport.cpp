// The start's one box about the data folder, from what the start found:
// which trouble is said, each with its own cause, and in which language.
#include "app/startreport.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexfiles.h"
#include "hexlanguages.h"
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTranslator>

#include <pwd.h>
#include <unistd.h>

// Drives CL_StartReport through its four setters (folder out of reach, models not copied, lock
// unavailable, foreign entries) and compares both pb_fn_Text and the box that pb_fn_Show raises
// with expected strings. A pop-up hook installed once records each box instead of showing it, so
// every test reads `boxes`, which init empties before each row. Expected strings hold placeholders
// that expectedText resolves against G_DataFolder and the effective user. The macro lets
// ST_FOREIGN_ENTRIES serve as a data column and as a QFETCH type.
Q_DECLARE_METATYPE(ST_FOREIGN_ENTRIES)

namespace {

// Findings in the table name paths in the data folder as "@/name" (the
// folder itself as "@"), and expected texts hold "@" for the data folder and
// "%U" for the name of the user running the test.
QString inFolder(const QString &text)
{
    // Works on a copy because the argument is const and QString::replace edits in place; every "@"
    // is replaced, so "@/models" becomes G_DataFolder followed by "/models".
    return QString(text).replace("@", G_DataFolder);
}

// Maps each path through the string overload, keeping the order; an empty list gives an empty
// list.
QStringList inFolder(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << inFolder(path);
    return result;
}

// Resolves "@" first, then puts the login name of the effective user, read from the passwd
// database and decoded with the local 8-bit codec, in place of "%U".
QString expectedText(const QString &text)
{
    const passwd *entry = ::getpwuid(::geteuid());
    return inFolder(text).replace("%U", QString::fromLocal8Bit(entry->pw_name));
}

// Builds the finding from "@"-style paths: files and folders that belong to another user, and
// (path, cause) pairs for files that could not be given back; unwritten defaults to empty, so most
// rows pass only the two lists.
ST_FOREIGN_ENTRIES foreignOf(const QStringList &files, const QStringList &folders,
                             const QList<QPair<QString, QString>> &unwritten = {})
{
    ST_FOREIGN_ENTRIES entries;
    entries.files = inFolder(files);
    entries.folders = inFolder(folders);
    for (const auto &file : unwritten)
        entries.unwritten << ST_UNWRITTEN_FILE{inFolder(file.first), file.second};
    return entries;
}

// One shared cause text, so that rows giving it to several unwritten files can check that files
// with the same cause are grouped.
const char *const kNoSpace = "No space left on device";

} // namespace

// `boxes` holds every record the hook receives, in order; `qtCancel` is filled inside the hook,
// while a box is up.
class TestStartReport : public QObject
{
    Q_OBJECT

    QList<ST_POPUP_RECORD> boxes;
    // Looked up while the box shows: Qt's own catalogue in place.
    QString qtCancel;

private slots:
    // Installs the French catalogue before anything else; the generic texts filled last are the
    // ones the language test later reads back through pb_fn_GetText.
    void initTestCase()
    {
        // The program's catalogue beside the test, where the program has it.
        QVERIFY(hexInstallFrenchFile());
        // Returning Ok answers the box at once, so pb_fn_Show never waits for a user.
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            boxes << record;
            // Translating here, while the box shows, tells which Qt catalogue was installed at
            // that moment; the language test checks the same lookup afterwards.
            qtCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
            return QMessageBox::Ok;
        });
        CL_Generic::pb_fn_InitGenericTexts();
    }

    // Removes the installed languages and the config.ini that the language test writes.
    void cleanupTestCase()
    {
        hexRemoveLanguages();
        QFile::remove(G_ConfigPath);
    }

    // Each row starts with no recorded boxes, so boxes.size() counts only the box of that row.
    void init() { boxes.clear(); }

    // One text from what the start found: the folder's trouble said once,
    // by the first of its findings; what another user has after it; each
    // failed take-back with its own cause, and the command that gives
    // files back only for what another user has.
    void text_data()
    {
        // The three string columns are the causes the start reports; an empty string means that
        // trouble was not found.
        QTest::addColumn<QString>("unreachable");
        QTest::addColumn<QString>("notCopied");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<ST_FOREIGN_ENTRIES>("foreign");
        QTest::addColumn<QString>("expected");

        // Default-constructed: nothing belongs to another user and nothing is left unwritten.
        const ST_FOREIGN_ENTRIES none;
        // All four findings empty: the text is empty, and the check in text() expects zero boxes.
        QTest::newRow("nothing found: no box") << ""
                                               << ""
                                               << "" << none << "";
        QTest::newRow("data folder out of reach")
            << "Permission denied"
            << ""
            << "" << none << "The data folder '@' cannot be reached: Permission denied.";
        // The models and lock causes are given, yet only the unreachable sentence appears.
        QTest::newRow("out of reach, so no models and no lock: said once")
            << "Permission denied"
            << "Permission denied"
            << "Permission denied" << none
            << "The data folder '@' cannot be reached: Permission denied.";
        // A models cause drops the lock cause and adds the retry sentence.
        QTest::newRow("models not copied, so no lock either")
            << "" << kNoSpace << "No locks available" << none
            << "The models delivered with the program could not all be copied into the data "
               "folder '@': No space left on device. The next start tries again.";
        QTest::newRow("lock alone")
            << ""
            << ""
            << "No locks available" << none
            << "The data folder '@' cannot be locked: No locks available. Another instance on "
               "the same data folder is not refused, and files left by an interrupted write are "
               "not removed.";
        // A foreign file alone gives three parts: the list of paths, what this run loses (here
        // only what config.ini holds), and the chown command with the user and the folder.
        QTest::newRow("another user's config.ini")
            << ""
            << ""
            << "" << foreignOf({"@/config.ini"}, {})
            << "These belong to another user and may not be written by this user: "
               "'@/config.ini'. Of this run, these are not kept for the next start: the "
               "settings, the window's state. To give them back to this user, run as root: "
               "chown -R %U '@'";
        // The lock sentence comes first; folders are listed before files, and foreign folders
        // widen what is lost and add that models cannot be installed.
        QTest::newRow("another user's data folder, in the lock's box")
            << ""
            << ""
            << "Permission denied" << foreignOf({"@/config.ini"}, {"@", "@/models", "@/objects"})
            << "The data folder '@' cannot be locked: Permission denied. Another instance on "
               "the same data folder is not refused, and files left by an interrupted write are "
               "not removed. These belong to another user and may not be written by this user: "
               "'@', '@/models', '@/objects', '@/config.ini'. Of this run, these are not kept "
               "for the next start: the settings, the window's state, the project's set-up, the "
               "sequence rows. Models cannot be installed. To give them back to this user, run "
               "as root: chown -R %U '@'";
        // With only unwritten files, the cause and retry are said and no chown command appears.
        QTest::newRow("full disk: its cause, no chown")
            << ""
            << ""
            << "" << foreignOf({}, {}, {{"@/project_autosave.taloryn", kNoSpace}})
            << "'@/project_autosave.taloryn' could not be made this user's again: No space left "
               "on device. The next start tries again. Of this run, these are not kept for the "
               "next start: the project's set-up, the sequence rows.";
        // The two "No space" files share one sentence although config.ini was found between them;
        // cause sentences follow the order in which each cause first appears, and the retry
        // sentence is said once.
        QTest::newRow("two causes, one sentence each, in the order found")
            << ""
            << ""
            << ""
            << foreignOf({}, {},
                         {{"@/sequence_autosave.txt", kNoSpace},
                          {"@/config.ini", "File too large"},
                          {"@/unsaved_work.txt", kNoSpace}})
            << "'@/sequence_autosave.txt', '@/unsaved_work.txt' could not be made this user's "
               "again: No space left on device. '@/config.ini' could not be made this user's "
               "again: File too large. The next start tries again. Of this run, these are not "
               "kept for the next start: the settings, the window's state, the project's set-up, "
               "the sequence rows, if this run does not end cleanly.";
        // The foreign sentence precedes the unwritten one, the losses of both are merged into one
        // list, and chown closes the text.
        QTest::newRow("another user's file and a full disk")
            << ""
            << ""
            << "" << foreignOf({"@/config.ini"}, {}, {{"@/project_autosave.taloryn", kNoSpace}})
            << "These belong to another user and may not be written by this user: "
               "'@/config.ini'. '@/project_autosave.taloryn' could not be made this user's "
               "again: No space left on device. The next start tries again. Of this run, these "
               "are not kept for the next start: the settings, the window's state, the "
               "project's set-up, the sequence rows. To give them back to this user, run as "
               "root: chown -R %U '@'";
        // The retry already said after the models sentence is not repeated after the unwritten
        // file, and this file adds no loss sentence.
        QTest::newRow("models not copied and a full disk: one box, the retry said once")
            << "" << kNoSpace << "" << foreignOf({}, {}, {{"@/clean_exit.txt", kNoSpace}})
            << "The models delivered with the program could not all be copied into the data "
               "folder '@': No space left on device. The next start tries again. "
               "'@/clean_exit.txt' could not be made this user's again: No space left on "
               "device.";
    }
    // Checks the composed text first, then the shown box against the same expected text.
    void text()
    {
        QFETCH(QString, unreachable);
        QFETCH(QString, notCopied);
        QFETCH(QString, lock);
        QFETCH(ST_FOREIGN_ENTRIES, foreign);
        QFETCH(QString, expected);
        CL_StartReport report;
        report.pb_fn_SetFolderUnreachable(unreachable);
        report.pb_fn_SetModelsNotCopied(notCopied);
        report.pb_fn_SetLockUnavailable(lock);
        report.pb_fn_SetForeignEntries(foreign);
        QCOMPARE(report.pb_fn_Text(), expectedText(expected));
        // Shown as one warning, or not at all.
        G_AppConfig.Language = "en";
        report.pb_fn_Show();
        // An empty expected text means pb_fn_Show raises no box at all; otherwise exactly one
        // warning.
        QCOMPARE(boxes.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty()) {
            QCOMPARE(boxes.first().text, expectedText(expected));
            QCOMPARE(boxes.first().type, int(E_POPUP_WARNING));
        }
    }

    // The box in the language config.ini names, its Ok button and Qt's own
    // texts too; once it is closed, no translator is left for the window's
    // language menu to meet. A language without its catalogue leaves the
    // box in English.
    void language_data()
    {
        // configured is the language written to config.ini; catalogue tells whether the French .qm
        // file is present during the row.
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("fr") << "fr" << true;
        QTest::newRow("fr without its catalogue") << "fr" << false;
        QTest::newRow("en") << "en" << true;
    }
    void language()
    {
        QFETCH(QString, configured);
        QFETCH(bool, catalogue);
        // Without a catalogue the .qm file is renamed aside; the scope guard renames it back even
        // when a QVERIFY leaves the function early.
        const QString file = hexFrenchQmPath();
        const QString aside = file + ".aside";
        if (!catalogue)
            QVERIFY(QFile::rename(file, aside));
        const auto putBack = qScopeGuard([&] {
            if (!catalogue)
                QFile::rename(aside, file);
        });
        // Writes the language into config.ini and rereads the configuration, so pb_fn_Show finds
        // that language.
        QVERIFY(putFile(G_ConfigPath, QString("[HMI]\nLanguage=%1\n").arg(configured).toUtf8()));
        initConfig();

        CL_StartReport report;
        // A lock cause plus an unwritten file yields both a fixed sentence and the retry sentence
        // to translate.
        report.pb_fn_SetLockUnavailable("Permission denied");
        report.pb_fn_SetForeignEntries(
            foreignOf({}, {}, {{"@/project_autosave.taloryn", kNoSpace}}));
        report.pb_fn_Show();
        QCOMPARE(boxes.size(), 1);
        // French is expected only when a non-English language is configured and its catalogue
        // exists; otherwise English.
        const bool french = configured != "en" && catalogue;
        const QString english =
            "The data folder '@' cannot be locked: Permission denied. Another instance on the "
            "same data folder is not refused, and files left by an interrupted write are not "
            "removed. '@/project_autosave.taloryn' could not be made this user's again: No "
            "space left on device. The next start tries again. Of this run, these are not kept "
            "for the next start: the project's set-up, the sequence rows.";
        // The French text puts no-break spaces before colons, while the causes stay in English
        // because they are passed in as they are.
        const QString frenchText = QString::fromUtf8(
            "Le dossier de données '@' ne peut pas être verrouillé\u00a0: Permission denied. Une "
            "autre instance sur le même dossier de données n'est pas refusée, et les fichiers "
            "laissés par une écriture interrompue ne sont pas supprimés. Impossible de rendre "
            "'@/project_autosave.taloryn' à cet utilisateur\u00a0: No space left on device. Le "
            "prochain démarrage essaiera de nouveau. De cette exécution, ceci n'est pas conservé "
            "pour le prochain démarrage\u00a0: la configuration du projet, les lignes de la "
            "séquence.");
        QCOMPARE(boxes.first().text, expectedText(french ? frenchText : english));
        // The Ok button is "OK" in French and the generic "Ok" in English.
        QCOMPARE(boxes.first().buttonTexts.value(QMessageBox::Ok), QString(french ? "OK" : "Ok"));
        // Shows that Qt's own French catalogue was installed while the box was up.
        QCOMPARE(qtCancel, QString(french ? "Annuler" : "Cancel"));

        // Gone with the box.
        QCOMPARE(QCoreApplication::translate("CL_StartReport", "The next start tries again."),
                 QString("The next start tries again."));
        // After pb_fn_Show returns, both the program's and Qt's translators are gone, and the
        // generic Ok text is English again.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
        QCOMPARE(CL_Generic::pb_fn_GetText(E_TEXT_OK), QString("Ok"));
    }
};

HEX_TEST_MAIN(TestStartReport)
#include "tst_startreport.moc"
