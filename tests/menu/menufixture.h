// The main menu on a tool bar of its own, as the main window holds it, and
// the English start every menu case begins from.
#pragma once

#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "languagefixture.h"

#include <QToolBar>

#include <memory>

// English configured, no translation files, the program's texts in English.
inline void hexStartInEnglish()
{
    hexRemoveLanguages();
    G_AppConfig.Language = QStringLiteral("en");
    CL_Generic::pb_fn_InitGenericTexts();
}

// Mixed into a test class (after QObject): the menu and its tool bar. As in
// the program, the button stands in a tool bar, so language changes reach it
// through its window.
class HexMenuHolder
{
protected:
    void pv_fn_MakeMenu()
    {
        toolBar.reset(new QToolBar);
        menu = new CL_Menu(toolBar.get());
        toolBar->addWidget(menu);
    }
    void pv_fn_DropMenu()
    {
        toolBar.reset();
        menu = nullptr;
    }

    std::unique_ptr<QToolBar> toolBar;
    CL_Menu *menu = nullptr;
};
