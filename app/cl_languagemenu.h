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
// "<program folder>/languages/Taloryn_<code>.qm". Installing or removing the
// translator is what makes every window retranslate itself.
class CL_LanguageMenu : public QMenu
{
    Q_OBJECT

public:
    CL_LanguageMenu();
    ~CL_LanguageMenu() override;

private slots:
    void load_triggered_language(QAction *action);

private:
    void pv_fn_LoadLanguage(const QString &code);
    void pv_fn_UpdateActions();

    // The catalogue is read and checked here, and the translator works on
    // these bytes, so they are declared first and outlive the translator.
    QByteArray catalogue;
    QTranslator translator;
    QActionGroup *actionGroup = nullptr;
};
