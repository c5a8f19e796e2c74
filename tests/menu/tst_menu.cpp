// Main menu: the tree of entries, the button, the bug-report box and the
// catalogue links.
#include "app/cl_addresses.h"
#include "app/cl_languagemenu.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "menufixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// Texts of a menu's entries, "-" for a separator.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Every slot runs between init and cleanup, so each test gets a menu made anew after
// hexStartInEnglish and compares against English texts unless it switches language itself.
class TestMenu : public QObject, private HexMenuHolder
{
    Q_OBJECT

private slots:
    void init()
    {
        hexStartInEnglish();
        pv_fn_MakeMenu();
    }

    void cleanup()
    {
        // The menu is dropped before hexDeliverLanguageChange runs, so that call happens without
        // this test's menu.
        pv_fn_DropMenu();
        hexDeliverLanguageChange();
    }

    void buttonOpensItsMenuOnPress()
    {
        // The button has a fixed 110×80 size, since the minimum and maximum are equal, and shows
        // its text under the icon.
        QCOMPARE(menu->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(menu->minimumSize(), QSize(110, 80));
        QCOMPARE(menu->maximumSize(), QSize(110, 80));
        QCOMPARE(menu->popupMode(), QToolButton::InstantPopup);
        QVERIFY(!menu->icon().availableSizes().isEmpty());
        QCOMPARE(menu->text(), QStringLiteral("Menu"));
        QCOMPARE(menu->toolTip(), QStringLiteral("Menu"));
        // The popup must be parented to the button, so Qt deletes the popup together with the
        // button.
        QCOMPARE(menu->menu()->parent(), menu);

        toolBar->show();
        QVERIFY(QTest::qWaitForWindowExposed(toolBar.get()));
        bool openedDuringPress = false;
        // With InstantPopup, the press runs the menu's own event loop and does not return until
        // the menu closes. The zero-delay timer fires inside that loop, records whether the menu
        // is visible, and closes the menu so that mousePress can return.
        QTimer::singleShot(0, menu->menu(), [this, &openedDuringPress] {
            openedDuringPress = menu->menu()->isVisible();
            menu->menu()->close();
        });
        // The point (100, 70) lies inside the 110×80 button.
        QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(100, 70));
        QVERIFY(openedDuringPress);
    }

    void treeInOrder()
    {
        QMenu *top = menu->menu();
        QCOMPARE(entries(top), (QStringList{"File", "Configuration", "Language", "Help"}));
        // The QAction pointers are compared as well as the texts, so the top level must hold
        // exactly these members in this order.
        QCOMPARE(top->actions(), (QList<QAction *>{menu->action_File, menu->action_Configuration,
                                                   menu->action_Language, menu->action_Help}));
        QCOMPARE(entries(menu->action_File->menu()),
                 (QStringList{"New project", "Open project", "Save project", "-",
                              "Install new model", "-", "Exit"}));
        QCOMPARE(entries(menu->action_Configuration->menu()),
                 (QStringList{"3D display", "3D objects"}));
        QCOMPARE(entries(menu->action_Help->menu()),
                 (QStringList{"Documentation", "Catalogue", "About", "Bug report"}));
        QCOMPARE(entries(menu->action_Catalogue->menu()), (QStringList{"Positioning", "Motion"}));
        // The language entry's submenu must be the languageMenu object itself, not a menu that
        // only has the same entries.
        QCOMPARE(menu->action_Language->menu(), static_cast<QMenu *>(menu->languageMenu));

        const QList<QAction *> items = {
            menu->action_NewProject,   menu->action_OpenProject,   menu->action_SaveProject,
            menu->action_InstallModel, menu->action_Exit,          menu->action_3DDisplay,
            menu->action_3DObjects,    menu->action_Documentation, menu->action_Positioning,
            menu->action_Motion,       menu->action_About,         menu->action_BugReport};
        const QStringList itemTexts = {
            "New project", "Open project", "Save project", "Install new model",
            "Exit",        "3D display",   "3D objects",   "Documentation",
            "Positioning", "Motion",       "About",        "Bug report"};
        // items and itemTexts are parallel lists, so entry i of one matches entry i of the other.
        // Each plain entry must also be enabled, not checkable and without a shortcut.
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->text(), itemTexts[i]);
            QVERIFY(!items[i]->isCheckable());
            QVERIFY(items[i]->isEnabled());
            QVERIFY(items[i]->shortcut().isEmpty());
        }
    }

    void iconsResolve()
    {
        const QList<QAction *> withIcon = {
            menu->action_File,          menu->action_NewProject,    menu->action_OpenProject,
            menu->action_SaveProject,   menu->action_InstallModel,  menu->action_Exit,
            menu->action_Configuration, menu->action_3DDisplay,     menu->action_3DObjects,
            menu->action_Help,          menu->action_Documentation, menu->action_Catalogue,
            menu->action_About,         menu->action_Language};
        // A non-empty list of sizes shows that the icon's image was found. On failure, the entry's
        // text names the action at fault.
        for (QAction *action : withIcon)
            QVERIFY2(!action->icon().availableSizes().isEmpty(), qPrintable(action->text()));
        // Only the two catalogue entries are expected to have no icon.
        QVERIFY(menu->action_Positioning->icon().isNull());
        QVERIFY(menu->action_Motion->icon().isNull());
        // Borrowed from the sequence dock; the doubled slash must still find it.
        QCOMPARE(!menu->action_BugReport->icon().availableSizes().isEmpty(),
                 QFile::exists(":/resources/windows/sub_win_sequence/Maintenance_22px.png"));
    }

    // The same box in either language; only the sentence is translated.
    void bugReportBox()
    {
        const QString link = QStringLiteral("<a href=\"mailto:?to=support@corvane.example\">"
                                            "support@corvane.example</a>");
        // The recorder keeps every popup raised while it lives, in order: records[0] is the
        // English box and records[1] is the French one.
        HexPopUpRecorder popups;
        menu->action_BugReport->trigger();

        QVERIFY(hexInstallFrenchFile());
        G_AppConfig.Language = QStringLiteral("fr");
        // Resetting toolBar deletes the old toolbar and the old menu with it, because the menu is
        // its child. The new menu is built only after the French file is installed and Language is
        // set to "fr".
        toolBar.reset(new QToolBar);
        menu = new CL_Menu(toolBar.get());
        menu->action_BugReport->trigger();

        // Exactly two boxes are expected, one for each trigger.
        QCOMPARE(popups.records.size(), 2);
        QCOMPARE(popups.records[0].type, int(E_POPUP_INFORMATION));
        QCOMPARE(popups.records[0].text,
                 QStringLiteral("For bug reports and feedbacks, please contact %1.").arg(link));
        QCOMPARE(popups.records[1].type, int(E_POPUP_INFORMATION));
        QCOMPARE(popups.records[1].text,
                 QStringLiteral("Pour signaler un bug ou nous faire part de vos remarques, "
                                "veuillez contacter %1.")
                     .arg(link));
    }

    void catalogueLinks()
    {
        // urls collects the addresses that are asked to be opened, in the order of the triggers.
        HexUrlCatcher catcher;
        menu->action_Positioning->trigger();
        menu->action_Motion->trigger();
        QCOMPARE(catcher.urls,
                 (QList<QUrl>{QUrl("https://www.corvane.example/catalogue/positioning"),
                              QUrl("https://www.corvane.example/catalogue/motion")}));
    }
};

HEX_TEST_MAIN(TestMenu)
#include "tst_menu.moc"
