#pragma once

#include <QToolButton>

class QAction;

// The main menu button of the title tool bar. Stand-in until the menu lands:
// the actions the main window connects, in a plain drop-down menu.
class CL_Menu : public QToolButton
{
    Q_OBJECT

public:
    explicit CL_Menu(QWidget *parent = nullptr);

    QAction *action_NewProject = nullptr;
    QAction *action_OpenProject = nullptr;
    QAction *action_SaveProject = nullptr;
    QAction *action_InstallModel = nullptr;
    QAction *action_Exit = nullptr;
    QAction *action_3DDisplay = nullptr;
    QAction *action_3DObjects = nullptr;
    QAction *action_Documentation = nullptr;
    QAction *action_About = nullptr;
};
