#pragma once

#include <QToolButton>

class CL_LanguageMenu;
class QAction;
class QEvent;
class QMenu;

// The "Menu" button of the title tool bar and owner of every action of the
// application menu. It handles Help's catalogue links and bug-report box
// itself; the main window connects the other actions to its own slots.
class CL_Menu : public QToolButton
{
    Q_OBJECT

public:
    explicit CL_Menu(QWidget *parent);
    ~CL_Menu() override;

    QAction *action_File = nullptr;
    QAction *action_NewProject = nullptr;
    QAction *action_OpenProject = nullptr;
    QAction *action_SaveProject = nullptr;
    QAction *action_InstallModel = nullptr;
    QAction *action_Exit = nullptr;
    QAction *action_Configuration = nullptr;
    QAction *action_3DDisplay = nullptr;
    QAction *action_3DObjects = nullptr;
    QAction *action_Help = nullptr;
    QAction *action_Documentation = nullptr;
    QAction *action_Catalogue = nullptr;
    QAction *action_Positioning = nullptr;
    QAction *action_Motion = nullptr;
    QAction *action_About = nullptr;
    QAction *action_BugReport = nullptr;
    QAction *action_Language = nullptr;
    CL_LanguageMenu *languageMenu = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void pv_sl_Report();
    void pv_sl_CatalogPOSI();
    void pv_sl_CatalogDYNA();

private:
    void pv_fn_BuildMenus();
    void pv_fn_Retranslate();
};
