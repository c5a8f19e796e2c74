// Language menu: switching the translation, the bold current language, the
// missing-file box and the failed-load warning.
#include "app/cl_languagemenu.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "menufixture.h"
#include "qmbytes.h"
#include "storedini.h"

#include <QAction>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>
#include <QXmlStreamReader>

#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

const QString kText206En = QStringLiteral(
    "The demanded language resource file could not be found. The default language (ie English) "
    "will be used.");

// Counts the language-change events that reach one top-level widget.
class LanguageChangeCounter : public QWidget
{
public:
    // Language-change events this widget has received. The tests expect 1 after one switch, 2
    // after switching back, and 0 when the current language is picked again.
    int count = 0;

protected:
    // Counts only LanguageChange events and passes every event on to QWidget, so default handling
    // is kept. The tests create the counter as a top-level window after the menu, so it measures
    // which switches were broadcast to the application's windows from then on.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        QWidget::changeEvent(event);
    }
};

// Returns the first action in the language menu whose data holds the code, or null if no action
// carries it.
QAction *languageAction(CL_Menu *menu, const QString &code)
{
    for (QAction *action : menu->languageMenu->actions()) {
        if (action->data().toString() == code)
            return action;
    }
    return nullptr;
}

// Codes of the language actions shown in bold.
QStringList boldLanguages(CL_Menu *menu)
{
    QStringList codes;
    // Fonts 75 and 50 are Qt 5's Bold and Normal weights. A bold action adds its code. Any weight
    // other than these two adds "weight N" instead, so the comparison against the expected list
    // fails and shows the odd weight. For example, English bold and French normal give {"en"}.
    for (QAction *action : menu->languageMenu->actions()) {
        if (action->font().weight() == 75)
            codes << action->data().toString();
        else if (action->font().weight() != 50)
            codes << QStringLiteral("weight %1").arg(action->font().weight());
    }
    return codes;
}

// Action texts in menu order. The tests expect "English" and "Français" whichever language is
// active.
QStringList languageNames(CL_Menu *menu)
{
    QStringList names;
    for (QAction *action : menu->languageMenu->actions())
        names << action->text();
    return names;
}

// What a few classes of the program show for one text each.
QStringList programTexts(CL_Menu *menu)
{
    // Samples texts from three places: the menu's own actions, CL_Generic's text table, and a
    // lookup in another class's context. A catalogue switch is therefore checked beyond the menu
    // itself. The order must match kEnglishTexts and kFrenchTexts, which are compared position by
    // position.
    return {menu->action_File->text(), menu->action_Exit->text(), menu->action_Language->text(),
            CL_Generic::pb_fn_GetText(E_TEXT_NO),
            QCoreApplication::translate("CL_SubWin3DView", "Top view")};
}

const QStringList kEnglishTexts = {"File", "Exit", "Language", "No", "Top view"};

// One of Qt's own texts, as Qt's French catalogue words it.
const char *const kQtSource = "%1 already exists.\nDo you want to replace it?";
// Looks up kQtSource in Qt's QFileDialog context. Without Qt's French catalogue installed, the
// lookup returns the English source unchanged.
QString qtText()
{
    return QCoreApplication::translate("QFileDialog", kQtSource);
}

// Every text of the program's French catalogue looked up once, so that a
// translator working on a damaged catalogue reads everywhere it can.
void translateEverything()
{
    // The program's French source catalogue is parsed as XML. Each name element sets the context,
    // and each source element that follows is translated in that context. The results are thrown
    // away: only the lookups matter.
    QFile ts(hexSourcePath("translations/Taloryn_fr.ts"));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QByteArray context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText().toUtf8();
        else if (xml.name() == QLatin1String("source"))
            QCoreApplication::translate(context.constData(), xml.readElementText().toUtf8());
    }
}
// French counterparts of kEnglishTexts, in the same order.
const QStringList kFrenchTexts = {"Fichier", "Quitter", "Langue", "Non", "Vue de dessus"};

} // namespace

// HexMenuHolder supplies the menu and its tool bar. Each test builds them with pv_fn_MakeMenu, and
// cleanup drops them.
class TestLanguageMenu : public QObject, private HexMenuHolder
{
    Q_OBJECT

private slots:
    // Removing the config file lets switchToFrenchAndBack check that picking a language alone
    // writes no config.ini.
    void init()
    {
        hexStartInEnglish();
        QFile::remove(G_ConfigPath);
    }

    // Dropping the menu also removes its translator, as restartInFrench shows. After the language
    // change is delivered, CL_Generic's texts must read English again, so a translation left
    // installed by any test fails here.
    void cleanup()
    {
        pv_fn_DropMenu();
        hexDeliverLanguageChange();
        QCOMPARE(CL_Generic::pb_fn_GetText(E_TEXT_NO), QStringLiteral("No"));
    }

    // The French file is present but English is configured, so nothing is loaded and no box
    // appears. The current language is marked by bold, and no action is checkable; each action
    // must have an icon.
    void startInEnglishInstallsNothing()
    {
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        pv_fn_MakeMenu();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(programTexts(menu), kEnglishTexts);
        QCOMPARE(boldLanguages(menu), QStringList{"en"});
        QCOMPARE(languageNames(menu), (QStringList{"English", "Français"}));
        for (QAction *action : menu->languageMenu->actions()) {
            QVERIFY(!action->isCheckable());
            QVERIFY(!action->icon().availableSizes().isEmpty());
        }
    }

    void switchToFrenchAndBack()
    {
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        pv_fn_MakeMenu();
        // Created after the menu, so it counts only the switches below.
        LanguageChangeCounter window;

        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(programTexts(menu), kFrenchTexts);
        // The menu button's own text and tooltip stay "Menu" in French.
        QCOMPARE(menu->text(), QStringLiteral("Menu"));
        QCOMPARE(menu->toolTip(), QStringLiteral("Menu"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        QCOMPARE(languageNames(menu), (QStringList{"English", "Français"}));
        QCOMPARE(window.count, 1);
        // The record changes; config.ini is the main window's to write at exit.
        QVERIFY(!QFileInfo::exists(G_ConfigPath));
        // Only here is the configuration written; after it, the stored HMI/Language key reads
        // "fr".
        saveConfig();
        QCOMPARE(storedIniValue(G_ConfigPath, "HMI/Language", true).toString(),
                 QStringLiteral("fr"));

        // English needs no file: with it gone the way back still works.
        hexRemoveLanguages();
        // With every language file removed, going back to English still raises no box and sends
        // the second language change.
        languageAction(menu, "en")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, QStringLiteral("en"));
        QCOMPARE(programTexts(menu), kEnglishTexts);
        QCOMPARE(boldLanguages(menu), QStringList{"en"});
        QCOMPARE(window.count, 2);
    }

    // Created with French configured, the menu's first texts are French
    // already, before any event is delivered.
    void restartInFrench()
    {
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        G_AppConfig.Language = QStringLiteral("fr");
        pv_fn_MakeMenu();
        // Checked before any event is delivered, so the menu's construction itself must have
        // installed the French translator and set its texts.
        QCOMPARE(menu->action_File->text(), QStringLiteral("Fichier"));
        QCOMPARE(menu->action_BugReport->text(), QStringLiteral("Signaler un bug"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        hexDeliverLanguageChange();
        QCOMPARE(programTexts(menu), kFrenchTexts);
        QCOMPARE(popups.records.size(), 0);

        // The translator goes with the menu.
        pv_fn_DropMenu();
        hexDeliverLanguageChange();
        // With the menu gone, CL_Menu's "File" is English again: the translator lives and dies
        // with the menu.
        QCOMPARE(QCoreApplication::translate("CL_Menu", "File"), QStringLiteral("File"));
    }

    void missingFileFallsBackToEnglish_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("picked in the menu") << false;
        QTest::newRow("configured at start") << true;
    }

    // A missing file, whether picked or configured, gives exactly one warning box. The configured
    // language is reset to "en". This differs from an unusable catalogue, which keeps "fr" and
    // shows no box.
    void missingFileFallsBackToEnglish()
    {
        QFETCH(bool, atStart);
        HexPopUpRecorder popups;
        if (atStart)
            G_AppConfig.Language = QStringLiteral("fr");
        pv_fn_MakeMenu();
        if (!atStart)
            languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();

        QCOMPARE(popups.records.size(), 1);
        QCOMPARE(popups.records.first().text, kText206En);
        QCOMPARE(popups.records.first().type, int(E_POPUP_WARNING));
        QCOMPARE(G_AppConfig.Language, QStringLiteral("en"));
        QCOMPARE(boldLanguages(menu), QStringList{"en"});
        QCOMPARE(programTexts(menu), kEnglishTexts);
    }

    // A catalogue that cannot be used, picked in the menu or configured at
    // start: refused before the translator sees it, with the failed-load
    // warning, English texts, and nothing read out of bounds.
    void unusableCatalogueIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // French configured at start (Language=fr), else picked in the menu.
        QTest::addColumn<bool>("atStart");
        // Not a catalogue at all, picked in the menu.
        QTest::newRow("garbage, picked in the menu")
            << QByteArray("this is not a translation file\n").repeated(20) << false;
        QTest::newRow("empty, picked in the menu") << QByteArray() << false;

        // The built catalogue damaged, configured at start.
        QFile built(hexBuiltFrenchQm());
        QVERIFY(built.open(QIODevice::ReadOnly));
        const QByteArray qm = built.readAll();
        // 0x42 and 0x69 are the kHashesTag and kMessagesTag of qmbytes.h. The size checks keep
        // every offset below inside its block, so that halving the blocks cuts into real content.
        const Block hashes = blockOf(qm, 0x42);
        const Block messages = blockOf(qm, 0x69);
        QVERIFY(hashes.length >= 16 && messages.length > 100);
        // A hash entry holds a 4-byte hash followed by a 4-byte offset. The first entry's offset
        // therefore starts 4 bytes into the table, and the last entry's offset fills the table's
        // last 4 bytes.
        const int firstOffset = hashes.start + 4; // offset field of the first hash entry
        const int lastOffset = hashes.start + int(hashes.length) - 4;
        // First record: a translation tag, then its 32-bit length.
        QCOMPARE(int(qm.at(messages.start)), 3);
        const int firstTextLength = messages.start + 1;

        // blocksOf starts at byte 16, so 16 bytes keep only the header before the first block.
        // Cutting at 19 keeps that block's tag and two of the four bytes of its length.
        QTest::newRow("magic only") << qm.left(16) << true;
        QTest::newRow("cut in the first block header") << qm.left(19) << true;
        QTest::newRow("cut in the hash table")
            << qm.left(hashes.start + int(hashes.length) / 2) << true;
        QTest::newRow("cut in the messages")
            << qm.left(messages.start + int(messages.length) / 2) << true;
        QTest::newRow("last byte cut") << qm.left(qm.size() - 1) << true;
        QTest::newRow("flipped magic") << flipped(qm, 3) << true;
        // hashes.header is the offset of the hash block's length, so the byte before it is the
        // block's tag.
        QTest::newRow("flipped block tag") << flipped(qm, hashes.header - 1) << true;
        QTest::newRow("flipped first hash offset") << flipped(qm, firstOffset) << true;
        QTest::newRow("flipped last hash offset") << flipped(qm, lastOffset + 1) << true;
        QTest::newRow("flipped first text length") << flipped(qm, firstTextLength) << true;
        QTest::newRow("flipped first record tag") << flipped(qm, messages.start) << true;
        QTest::newRow("hash offset past the messages")
            << withBigEndian(qm, firstOffset, messages.length + 1000) << true;
        QTest::newRow("huge hash table length")
            << withBigEndian(qm, hashes.header, 0xfffffff0u) << true;
        QTest::newRow("huge messages length")
            << withBigEndian(qm, messages.header, 0x7fffffffu) << true;
        // Four bytes short of the real length, the table ends halfway through an 8-byte entry.
        QTest::newRow("hash table of an odd length")
            << withBigEndian(qm, hashes.header, hashes.length - 4) << true;
        QTest::newRow("huge text length")
            << withBigEndian(qm, firstTextLength, 0x7ffffff0u) << true;
        // 0xffffffff is -1 as a signed 32-bit value.
        QTest::newRow("text length of -1")
            << withBigEndian(qm, firstTextLength, 0xffffffffu) << true;
        // The last record runs past the messages block, all else whole: the
        // translator would read its text or length from beyond the block.
        QTest::newRow("last text runs past the messages")
            << lastTextPastTheMessages(qm, 16) << true;
        // Keeps the last field's tag and two of its four length bytes, with the block length
        // rewritten to match.
        QTest::newRow("last length runs past the messages")
            << lastLengthPastTheMessages(qm) << true;
        QTest::newRow("zero length") << QByteArray() << true;
    }

    // QTest::ignoreMessage also makes the test fail if that exact warning never comes. A refused
    // catalogue keeps "fr" as the configured and bold language, but the texts stay English and no
    // box appears. translateEverything then runs every French lookup against whatever translator
    // is installed.
    void unusableCatalogueIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, atStart);
        HexPopUpRecorder popups;
        QVERIFY(hexWriteFrenchFile(content));
        if (atStart)
            G_AppConfig.Language = QStringLiteral("fr");
        const QByteArray warning =
            "\"Failed to load language ! (" + hexFrenchQmPath().toUtf8() + ")\"";
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        pv_fn_MakeMenu();
        if (!atStart)
            languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        translateEverything();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        QCOMPARE(programTexts(menu), kEnglishTexts);
    }

    // Something other than a file of sensible size where the catalogue
    // should be: refused without reading it (a FIFO would block the start).
    void notACatalogueFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("17 MiB") << "large";
    }

    void notACatalogueFileIsRefused()
    {
        QFETCH(QString, kind);
        HexPopUpRecorder popups;
        hexRemoveLanguages();
        QDir().mkpath(hexLanguagesFolder());
        // Opening a FIFO for reading blocks until a writer appears, so the catalogue must be
        // refused by its file type before any read. The folder row likewise puts a directory at
        // the catalogue's path.
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(hexFrenchQmPath()).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(hexFrenchQmPath()));
        } else {
            QFile built(hexBuiltFrenchQm());
            QVERIFY(built.open(QIODevice::ReadOnly));
            QVERIFY(hexWriteFrenchFile(built.readAll()));
            // QFile::resize works on the named file without opening it. It pads the real catalogue
            // with zero bytes up to 17 MiB.
            QFile file(hexFrenchQmPath());
            QVERIFY(file.resize(17 * 1024 * 1024));
        }
        const QByteArray warning =
            "\"Failed to load language ! (" + hexFrenchQmPath().toUtf8() + ")\"";
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        pv_fn_MakeMenu();
        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(programTexts(menu), kEnglishTexts);
        // Removes the FIFO, folder or large file so that later tests start without them.
        hexRemoveLanguages();
    }

    // Qt's own French catalogue comes and goes with the program's.
    void qtCatalogueFollowsTheLanguage()
    {
        // qtCatalogueFolder is static, and a copy in a temporary folder is read from there. It is
        // cleared at the end so that later tests load no Qt catalogue.
        const QString installed =
            QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm";
        QVERIFY2(QFileInfo::exists(installed),
                 "Qt's French catalogue is missing: bash install.sh deps installs it");
        QTemporaryDir folder;
        QVERIFY(QFile::copy(installed, folder.path() + "/qtbase_fr.qm"));
        CL_LanguageMenu::qtCatalogueFolder = folder.path();
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        pv_fn_MakeMenu();
        LanguageChangeCounter window;

        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        // Translated by Qt's catalogue, not the program's. Switching back to English below must
        // restore the English source.
        QCOMPARE(qtText(), QString::fromUtf8("Le fichier %1 existe déjà\nVoulez-vous l'écraser ?"));
        QCOMPARE(programTexts(menu), kFrenchTexts);
        QCOMPARE(window.count, 1);

        languageAction(menu, "en")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(qtText(), QString::fromLatin1(kQtSource));
        QCOMPARE(programTexts(menu), kEnglishTexts);
        QCOMPARE(window.count, 2);
        QCOMPARE(popups.records.size(), 0);
        CL_LanguageMenu::qtCatalogueFolder.clear();
    }

    // Without Qt's catalogue, or with a damaged one, the program's French
    // still loads and Qt's texts stay English.
    void qtCatalogueMissingOrDamaged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QFile real(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm");
        QVERIFY(real.open(QIODevice::ReadOnly));
        const QByteArray qm = real.readAll();
        const Block hashes = blockOf(qm, 0x42);
        // "missing" writes no file and expects no warning. The two damaged rows each expect one
        // warning naming the file, matched by prefix.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("cut") << qm.left(qm.size() / 2) << true;
        QTest::newRow("hash offset out of range")
            << withBigEndian(qm, hashes.start + 4, 0x7ffffff0u) << true;
    }

    void qtCatalogueMissingOrDamaged()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QTemporaryDir folder;
        if (present) {
            QFile file(folder.path() + "/qtbase_fr.qm");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Qt's catalogue not used \\(" +
                                                    QRegularExpression::escape(file.fileName())));
        }
        CL_LanguageMenu::qtCatalogueFolder = folder.path();
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        pv_fn_MakeMenu();
        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(programTexts(menu), kFrenchTexts);
        QCOMPARE(qtText(), QString::fromLatin1(kQtSource));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        QCOMPARE(popups.records.size(), 0);
        CL_LanguageMenu::qtCatalogueFolder.clear();
    }

    void currentLanguagePickedAgainDoesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("French") << QStringLiteral("fr");
    }

    void currentLanguagePickedAgainDoesNothing()
    {
        QFETCH(QString, code);
        HexPopUpRecorder popups;
        QVERIFY(hexInstallFrenchFile());
        G_AppConfig.Language = code;
        pv_fn_MakeMenu();
        hexDeliverLanguageChange();
        const QStringList texts = programTexts(menu);
        // The counter is created only after the first delivery, so the language change from the
        // start is not counted.
        LanguageChangeCounter window;
        // Not even a missing file is noticed.
        hexRemoveLanguages();

        languageAction(menu, code)->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(window.count, 0);
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, code);
        QCOMPARE(programTexts(menu), texts);
        QCOMPARE(boldLanguages(menu), QStringList{code});
    }
};

HEX_TEST_MAIN(TestLanguageMenu)
#include "tst_languagemenu.moc"
