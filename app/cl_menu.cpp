#include "app/cl_menu.h"

#include <QAction>
#include <QMenu>

CL_Menu::CL_Menu(QWidget *parent) : QToolButton(parent)
{
    setObjectName("CL_Menu");
    setText(tr("Menu"));
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    action_NewProject = menu->addAction(tr("New project"));
    action_OpenProject = menu->addAction(tr("Open project"));
    action_SaveProject = menu->addAction(tr("Save project"));
    action_InstallModel = menu->addAction(tr("Install new model"));
    menu->addSeparator();
    action_3DDisplay = menu->addAction(tr("3D display"));
    action_3DObjects = menu->addAction(tr("3D objects"));
    menu->addSeparator();
    action_Documentation = menu->addAction(tr("Documentation"));
    action_About = menu->addAction(tr("About"));
    menu->addSeparator();
    action_Exit = menu->addAction(tr("Exit"));
    setMenu(menu);
}
