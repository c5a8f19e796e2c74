// Language menu: switching the translation, the bold current language, the
// missing-file box and the failed-load warning.
#include "app/cl_languagemenu.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "menufixture.h"

#include <QAction>
#include <QFileInfo>
#include <QSettings>
#include <QToolBar>
#include <QWidget>

#include <memory>

namespace {

const QString kText206En = QStringLiteral(
    "The demanded language resource file could not be found. The default language (ie English) "
    "will be used.");

// Counts the language-change events that reach one top-level widget.
class LanguageChangeCounter : public QWidget
{
public:
    int count = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        QWidget::changeEvent(event);
    }
};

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
    for (QAction *action : menu->languageMenu->actions()) {
        if (action->font().weight() == 75)
            codes << action->data().toString();
        else if (action->font().weight() != 50)
            codes << QStringLiteral("weight %1").arg(action->font().weight());
    }
    return codes;
}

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
    return {menu->action_File->text(), menu->action_Exit->text(), menu->action_Language->text(),
            CL_Generic::pb_fn_GetText(E_TEXT_NO),
            QCoreApplication::translate("CL_SubWin3DView", "Top view")};
}

const QStringList kEnglishTexts = {"File", "Exit", "Language", "No", "Top view"};
const QStringList kFrenchTexts = {"Fichier", "Quitter", "Langue", "Non", "Vue de dessus"};

} // namespace

class TestLanguageMenu : public QObject, private HexMenuHolder
{
    Q_OBJECT

private slots:
    void init()
    {
        hexStartInEnglish();
        QFile::remove(G_ConfigPath);
    }

    void cleanup()
    {
        pv_fn_DropMenu();
        hexDeliverLanguageChange();
        QCOMPARE(CL_Generic::pb_fn_GetText(E_TEXT_NO), QStringLiteral("No"));
    }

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
        LanguageChangeCounter window;

        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(programTexts(menu), kFrenchTexts);
        QCOMPARE(menu->text(), QStringLiteral("Menu"));
        QCOMPARE(menu->toolTip(), QStringLiteral("Menu"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        QCOMPARE(languageNames(menu), (QStringList{"English", "Français"}));
        QCOMPARE(window.count, 1);
        // The record changes; config.ini is the main window's to write at exit.
        QVERIFY(!QFileInfo::exists(G_ConfigPath));
        saveConfig();
        QCOMPARE(QSettings(G_ConfigPath, QSettings::IniFormat).value("HMI/Language").toString(),
                 QStringLiteral("fr"));

        // English needs no file: with it gone the way back still works.
        hexRemoveLanguages();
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
        QCOMPARE(menu->action_File->text(), QStringLiteral("Fichier"));
        QCOMPARE(menu->action_BugReport->text(), QStringLiteral("Signaler un bug"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        hexDeliverLanguageChange();
        QCOMPARE(programTexts(menu), kFrenchTexts);
        QCOMPARE(popups.records.size(), 0);

        // The translator goes with the menu.
        pv_fn_DropMenu();
        hexDeliverLanguageChange();
        QCOMPARE(QCoreApplication::translate("CL_Menu", "File"), QStringLiteral("File"));
    }

    void missingFileFallsBackToEnglish_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("picked in the menu") << false;
        QTest::newRow("configured at start") << true;
    }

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

    void unreadableFileIsLogged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("this is not a translation file\n").repeated(20);
        QTest::newRow("empty") << QByteArray();
    }

    void unreadableFileIsLogged()
    {
        QFETCH(QByteArray, content);
        HexPopUpRecorder popups;
        QVERIFY(hexWriteFrenchFile(content));
        pv_fn_MakeMenu();
        const QByteArray warning =
            "\"Failed to load language ! (" + hexFrenchQmPath().toUtf8() + ")\"";
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        languageAction(menu, "fr")->trigger();
        hexDeliverLanguageChange();
        QCOMPARE(popups.records.size(), 0);
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(boldLanguages(menu), QStringList{"fr"});
        QCOMPARE(programTexts(menu), kEnglishTexts);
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
