#pragma once

#include <QByteArray>
#include <QMenu>
#include <QString>
#include <QTranslator>

class QAction;
class QActionGroup;

// Language sub-menu of the main menu and owner of the program's only
// translator. The first language of G_Languages is the source language and
// needs no file; any other is loaded from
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
    bool pv_fn_LoadQtCatalogue(const QString &code);

    // The catalogues are read and checked here, and the translators work on
    // these bytes, so they are declared first and outlive the translators.
    QByteArray catalogue;
    QByteArray qtCatalogue;
    QTranslator translator;
    // Qt's own texts (file dialogs, standard buttons) in the same language.
    QTranslator qtTranslator;
    QActionGroup *actionGroup = nullptr;
};
