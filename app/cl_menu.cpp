/*
 * A menu tool button groups File, Configuration, Language and Help entries. pv_fn_BuildMenus
 * creates every action with an icon and no text. pv_fn_Retranslate then fills in all texts, and it
 * runs again whenever the button's own event filter sees a language change. Only the bug report
 * and the two catalogue actions get connections here: one shows a popup with a mail link, the
 * others open web pages. The button owns the parentless language submenu and deletes it in the
 * destructor.
 */
#include "app/cl_menu.h"

#include "app/cl_addresses.h"
#include "app/cl_languagemenu.h"
#include "gui/cl_popupmanager.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QUrl>

namespace {

// The text stays empty until retranslation. A null path gives an action with no icon.
QAction *newAction(const char *icon, QObject *parent)
{
    return new QAction(icon != nullptr ? QIcon(QString::fromUtf8(icon)) : QIcon(), QString(),
                       parent);
}

void openWebPage(const char *address)
{
    // TolerantMode parses the address leniently instead of rejecting small errors.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address), QUrl::TolerantMode));
}

} // namespace

CL_Menu::CL_Menu(QWidget *parent) : QToolButton(parent)
{
    // Watches its own events so a LanguageChange reaches eventFilter.
    installEventFilter(this);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFixedSize(110, 80);
    setIcon(QIcon(QStringLiteral(":/resources/menu/Menu_32px.png")));
    // A click opens the menu at once instead of triggering a default action.
    setPopupMode(QToolButton::InstantPopup);

    // The language menu installs the configured translator, so the texts set
    // right after are already in that language.
    pv_fn_BuildMenus();
    // Must follow the build, since it sets texts on the actions created there.
    pv_fn_Retranslate();

    connect(action_BugReport, &QAction::triggered, this, &CL_Menu::pv_sl_Report);
    connect(action_Positioning, &QAction::triggered, this, &CL_Menu::pv_sl_CatalogPOSI);
    connect(action_Motion, &QAction::triggered, this, &CL_Menu::pv_sl_CatalogDYNA);
}

// The language menu has no parent widget (it is only the sub-menu of an
// action), so it would outlive the button and keep its translator installed.
CL_Menu::~CL_Menu()
{
    delete languageMenu;
}

bool CL_Menu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        pv_fn_Retranslate();
    // The event is passed on and never consumed.
    return QObject::eventFilter(watched, event);
}

void CL_Menu::pv_fn_BuildMenus()
{
    // Menus are parented to the button so they are deleted with it.
    auto *menu = new QMenu(this);

    action_File = newAction(":/resources/menu/Moleskine_22px.png", this);
    auto *fileMenu = new QMenu(this);
    action_NewProject = newAction(":/resources/menu/File_22px.png", this);
    action_OpenProject = newAction(":/resources/menu/Opened Folder_22px.png", this);
    action_SaveProject = newAction(":/resources/menu/Save_22px.png", this);
    action_InstallModel = newAction(":/resources/menu/Software Installer_22px.png", this);
    action_Exit = newAction(":/resources/menu/Exit_22px.png", this);
    fileMenu->addAction(action_NewProject);
    fileMenu->addAction(action_OpenProject);
    fileMenu->addAction(action_SaveProject);
    fileMenu->addSeparator();
    fileMenu->addAction(action_InstallModel);
    fileMenu->addSeparator();
    fileMenu->addAction(action_Exit);
    action_File->setMenu(fileMenu);

    action_Configuration = newAction(":/resources/menu/Adjustment_22px.png", this);
    auto *configurationMenu = new QMenu(this);
    action_3DDisplay = newAction(":/resources/menu/Show_Property_22px.png", this);
    action_3DObjects = newAction(":/resources/menu/OBJ_22px.png", this);
    configurationMenu->addAction(action_3DDisplay);
    configurationMenu->addAction(action_3DObjects);
    action_Configuration->setMenu(configurationMenu);

    action_Help = newAction(":/resources/menu/Help_22px.png", this);
    auto *helpMenu = new QMenu(this);
    action_Documentation = newAction(":/resources/menu/PDF_22px.png", this);
    action_Catalogue = newAction(":/resources/menu/Magazine_22px.png", this);
    auto *catalogueMenu = new QMenu(this);
    action_Positioning = newAction(nullptr, this);
    action_Motion = newAction(nullptr, this);
    catalogueMenu->addAction(action_Positioning);
    catalogueMenu->addAction(action_Motion);
    action_Catalogue->setMenu(catalogueMenu);
    action_About = newAction(":/resources/menu/Information_22px.png", this);
    // The sequence dock's maintenance icon.
    action_BugReport =
        newAction("://resources/windows/sub_win_sequence/Maintenance_22px.png", this);
    helpMenu->addAction(action_Documentation);
    helpMenu->addAction(action_Catalogue);
    helpMenu->addAction(action_About);
    helpMenu->addAction(action_BugReport);
    action_Help->setMenu(helpMenu);

    action_Language = newAction(":/resources/menu/Translation_22px.png", this);
    // Created without a parent, and deleted in the destructor.
    languageMenu = new CL_LanguageMenu();
    action_Language->setMenu(languageMenu);

    menu->addAction(action_File);
    menu->addAction(action_Configuration);
    menu->addAction(action_Help);
    // Inserted before Help, so the top-level order is File, Configuration, Language, Help.
    menu->insertAction(action_Help, action_Language);
    setMenu(menu);
}

void CL_Menu::pv_fn_Retranslate()
{
    setText(tr("Menu"));
    setToolTip(tr("Menu"));
    action_File->setText(tr("File"));
    action_NewProject->setText(tr("New project"));
    action_OpenProject->setText(tr("Open project"));
    action_SaveProject->setText(tr("Save project"));
    action_InstallModel->setText(tr("Install new model"));
    action_Exit->setText(tr("Exit"));
    action_Configuration->setText(tr("Configuration"));
    action_3DDisplay->setText(tr("3D display"));
    action_3DObjects->setText(tr("3D objects"));
    action_Help->setText(tr("Help"));
    action_Documentation->setText(tr("Documentation"));
    action_Catalogue->setText(tr("Catalogue"));
    action_Positioning->setText(tr("Positioning"));
    action_Motion->setText(tr("Motion"));
    action_About->setText(tr("About"));
    action_BugReport->setText(tr("Bug report"));
    action_Language->setText(tr("Language"));
}

void CL_Menu::pv_sl_Report()
{
    // HTML-escaped because it is placed inside an anchor tag, where it fills both the mailto
    // target and the visible text.
    const QString address = QString::fromUtf8(HexAddresses::SupportEmail).toHtmlEscaped();
    const QString link = QStringLiteral("<a href=\"mailto:?to=%1\">%1</a>").arg(address);
    CL_PopUpManager::pb_fn_PopUp(tr("For bug reports and feedbacks, please contact %1.").arg(link),
                                 E_POPUP_INFORMATION);
}

void CL_Menu::pv_sl_CatalogPOSI()
{
    openWebPage(HexAddresses::CataloguePositioning);
}

void CL_Menu::pv_sl_CatalogDYNA()
{
    openWebPage(HexAddresses::CatalogueMotion);
}
