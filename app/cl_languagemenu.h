#pragma once

#include <QByteArray>
#include <QMenu>
#include <QString>
#include <QTranslator>

class QAction;
class QActionGroup;

// The program's catalogue of one language with Qt's own catalogue of it
// (file dialogs, standard buttons), installed together: the language
// menu's, and the start's for its boxes before the window (and the menu)
// exists. Destroyed, they are removed.
class CL_LanguageCatalogues
{
public:
    // "<program folder>/languages/Taloryn_<code>.qm".
    static QString pb_fn_FilePath(const QString &code);

    // Removes what is installed, then installs Qt's catalogue of code where
    // one can be used and the program's. False, with *why (empty when the
    // reader gave none), when the program's could not be loaded; it is then
    // not installed.
    bool pb_fn_Install(const QString &code, QString *why);
    // Removing an installed catalogue posts the language-change event.
    void pb_fn_Remove();

private:
    bool pv_fn_LoadQtCatalogue(const QString &code);

    // The catalogues are read and checked here, and the translators work on
    // these bytes, so they are declared first and outlive the translators.
    QByteArray catalogue;
    QByteArray qtCatalogue;
    QTranslator translator;
    QTranslator qtTranslator;
};

// Language sub-menu of the main menu and owner of the program's translator
// while the window lives. The first language of G_Languages is the source
// language and needs no file; any other is loaded from
// "<program folder>/languages/Taloryn_<code>.qm", with Qt's own catalogue of
// that language (its dialogs) when Qt has one. Installing or removing the
// translators is what makes every window retranslate itself.
class CL_LanguageMenu : public QMenu
{
    Q_OBJECT

public:
    CL_LanguageMenu();
    ~CL_LanguageMenu() override;

    // Test seam, never set by the program: the folder of Qt's catalogues in
    // place of Qt's own translations folder.
    static QString qtCatalogueFolder;

private slots:
    void load_triggered_language(QAction *action);

private:
    void pv_fn_LoadLanguage(const QString &code);
    void pv_fn_UpdateActions();

    CL_LanguageCatalogues catalogues;
    QActionGroup *actionGroup = nullptr;
};
