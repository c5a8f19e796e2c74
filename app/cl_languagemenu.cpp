/*
 * Loads, checks and installs the translators for one language, and offers the languages as a menu.
 * CL_LanguageCatalogues removes any installed pair, then installs Qt's own catalogue of the
 * language (when one exists and loads) and the program's catalogue, which loadQmCatalogue checks
 * before a QTranslator gets it. CL_LanguageMenu makes one action per entry of G_Languages, with
 * the language code as its data. A triggered action reaches pv_fn_LoadLanguage, which falls back
 * to the first language when the file is missing, stores the choice in G_AppConfig.Language, marks
 * the current action in bold, and reinstalls the catalogues. The first language only removes the
 * translators.
 */
#include "app/cl_languagemenu.h"

#include "core/projectrecord.h"
#include "core/qmcatalogue.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QtDebug>

QString CL_LanguageCatalogues::pb_fn_FilePath(const QString &code)
{
    // For a code "de" this gives "<application folder>/languages/<PROJECT_PRODUCT_NAME>_de.qm".
    return QStringLiteral("%1/languages/%2_%3.qm")
        .arg(QCoreApplication::applicationDirPath(), QString::fromLatin1(PROJECT_PRODUCT_NAME),
             code);
}

bool CL_LanguageCatalogues::pb_fn_Install(const QString &code, QString *why)
{
    // Removing first keeps the previous language's translators from staying installed beside the
    // new ones.
    pb_fn_Remove();
    // Qt's catalogue first, so the program's own texts take precedence.
    pv_fn_LoadQtCatalogue(code);
    // QTranslator takes a damaged file and then crashes while translating:
    // only a catalogue that passed the check is handed to it.
    if (!loadQmCatalogue(pb_fn_FilePath(code), translator, catalogue, why))
        return false;
    // Installing posts the language-change event that makes the widgets retranslate.
    QCoreApplication::installTranslator(&translator);
    return true;
}

void CL_LanguageCatalogues::pb_fn_Remove()
{
    // Removing a translator that is not installed does nothing, so this may run before any
    // Install, or twice.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtTranslator);
}

// Qt's own catalogue of the language; none, or a bad one, leaves Qt's texts
// in English and changes nothing else.
bool CL_LanguageCatalogues::pv_fn_LoadQtCatalogue(const QString &code)
{
    // An empty qtCatalogueFolder, the program's own case, means Qt's translations folder.
    const QString folder = CL_LanguageMenu::qtCatalogueFolder.isEmpty()
                               ? QLibraryInfo::location(QLibraryInfo::TranslationsPath)
                               : CL_LanguageMenu::qtCatalogueFolder;
    const QString path = QStringLiteral("%1/qtbase_%2.qm").arg(folder, code);
    // A missing file is the usual case and is not logged; only a file that exists but fails the
    // check is warned about below.
    if (!QFileInfo::exists(path))
        return false;
    QString why;
    if (loadQmCatalogue(path, qtTranslator, qtCatalogue, &why)) {
        QCoreApplication::installTranslator(&qtTranslator);
        return true;
    }
    qWarning().noquote() << QStringLiteral("Qt's catalogue not used (%1): %2").arg(path, why);
    return false;
}

// Empty unless a test sets it.
QString CL_LanguageMenu::qtCatalogueFolder;

CL_LanguageMenu::CL_LanguageMenu() : QMenu(nullptr)
{
    actionGroup = new QActionGroup(this);
    // The actions are not checkable, so the group shows no check mark; the current language is
    // shown in bold by pv_fn_UpdateActions.
    actionGroup->setExclusive(true);
    for (const ST_LANGUAGE &language : qAsConst(G_Languages)) {
        auto *action =
            new QAction(QIcon(QStringLiteral("://resources/menu/flag_%1.png").arg(language.code)),
                        QString(), this);
        // Language names are shown in their own language, never translated.
        action->setText(language.displayName);
        // The code stored here is what load_triggered_language and pv_fn_UpdateActions compare
        // with G_AppConfig.Language.
        action->setData(language.code);
        action->setCheckable(false);
        actionGroup->addAction(action);
    }
    addActions(actionGroup->actions());
    connect(actionGroup, &QActionGroup::triggered, this, &CL_LanguageMenu::load_triggered_language);

    const QString defaultCode = G_Languages.isEmpty() ? QString() : G_Languages.first().code;
    // A saved language other than the source one is loaded now; the source language only needs its
    // action marked.
    if (G_AppConfig.Language != defaultCode)
        pv_fn_LoadLanguage(G_AppConfig.Language);
    else
        pv_fn_UpdateActions();
}

CL_LanguageMenu::~CL_LanguageMenu() = default;

void CL_LanguageMenu::load_triggered_language(QAction *action)
{
    if (action == nullptr)
        return;
    const QString code = action->data().toString();
    // Choosing the current language again neither removes nor reloads anything.
    if (code == G_AppConfig.Language)
        return;
    pv_fn_LoadLanguage(code);
}

void CL_LanguageMenu::pv_fn_LoadLanguage(const QString &requested)
{
    QString code = requested;
    const QString defaultCode = G_Languages.isEmpty() ? QString() : G_Languages.first().code;
    bool defaultRequest = code == defaultCode;

    const QString fileCode = findLanguage(code).code;
    const QString path = CL_LanguageCatalogues::pb_fn_FilePath(fileCode);
    // The source language needs no file and skips this check; a missing file warns the user and
    // switches to the source language.
    if (!defaultRequest && !QFileInfo::exists(path)) {
        CL_PopUpManager::pb_fn_PopUp(CL_Generic::pb_fn_GetText(E_TEXT_LANGUAGE_NOT_FOUND),
                                     E_POPUP_WARNING);
        code = defaultCode;
        defaultRequest = true;
    }

    // The setting is stored before the load, so a file that exists but fails to load still leaves
    // the requested code as the language.
    G_AppConfig.Language = code;
    pv_fn_UpdateActions();

    catalogues.pb_fn_Remove();
    // For the source language the removal above is all that is needed: the texts go back to the
    // source strings.
    if (defaultRequest)
        return;

    QString why;
    if (!catalogues.pb_fn_Install(fileCode, &why)) {
        if (!why.isEmpty())
            qInfo().noquote() << path << ":" << why;
        qWarning() << QStringLiteral("Failed to load language ! (%1)").arg(path);
    }
}

void CL_LanguageMenu::pv_fn_UpdateActions()
{
    QAction *current = nullptr;
    const QList<QAction *> actions = actionGroup->actions();
    for (QAction *action : actions) {
        // When no action carries the stored code, the fonts stay as they are and only the warning
        // is logged.
        if (action->data().toString() == G_AppConfig.Language)
            current = action;
    }
    if (current == nullptr) {
        qWarning("Failed to find and update language QAction !");
        return;
    }
    QFont font = current->font();
    // 50 and 75 are Qt 5's normal and bold weights: every action is set to normal, then the
    // current one to bold.
    font.setWeight(50);
    for (QAction *action : actions)
        action->setFont(font);
    font.setWeight(75);
    current->setFont(font);
}
