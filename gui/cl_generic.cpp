/*
 * Shared text lookup over four global maps searched in a fixed order. pb_fn_InitGenericTexts
 * refills G_GenericTexts with translated button words, limitation names and messages. Its first
 * call with an application object present also installs an event filter that reruns it on each
 * LanguageChange. Texts fetched after a language switch are therefore in the new language.
 */
#include "gui/cl_generic.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

QMap<int, QString> G_GenericTexts;
QMap<int, QString> G_WindowTexts;
QMap<int, QString> G_ExtraTexts1;
QMap<int, QString> G_ExtraTexts2;

namespace {

// Rebuilds the table as soon as the application announces a language
// change (a translator installed or removed), before any window
// retranslates itself and fetches texts from it.
class CL_GenericLanguageWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            CL_Generic::pb_fn_InitGenericTexts();
        // The base result passes the event on, so the application and any other filters still
        // receive it.
        return QObject::eventFilter(watched, event);
    }
};

void watchLanguageChanges()
{
    // Guarded: the watcher goes with its application object.
    static QPointer<QObject> watcher;
    QCoreApplication *app = QCoreApplication::instance();
    // QPointer becomes null when the application deletes its child watcher. This check keeps
    // repeated init calls from stacking filters on the same application.
    if (app == nullptr || (watcher && watcher->parent() == app))
        return;
    // Parented to the application, so a later application object in the
    // same process (tests) gets a watcher of its own.
    watcher = new CL_GenericLanguageWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace

QString CL_Generic::pb_fn_GetText(int id)
{
    // The first table holding a non-empty text wins; an empty entry in an earlier table does not
    // hide a later one.
    for (const QMap<int, QString> *table :
         {&G_GenericTexts, &G_WindowTexts, &G_ExtraTexts1, &G_ExtraTexts2}) {
        const QString text = table->value(id);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString CL_Generic::pb_fn_GetTextWithArgs(int id, const QStringList &args)
{
    QString text = pb_fn_GetText(id);
    // Each arg replaces the lowest-numbered marker left: "%1 of %2" with {"a", "b"} becomes "a of
    // %2", then "a of b".
    for (const QString &arg : args)
        text = text.arg(arg);
    return text;
}

void CL_Generic::pb_fn_InitGenericTexts()
{
    watchLanguageChanges();

    // The table is replaced whole, so the rebuild leaves no texts from the previous language.
    G_GenericTexts = QMap<int, QString>();
    G_GenericTexts.insert(-1, tr("Yes"));
    G_GenericTexts.insert(-2, tr("No"));
    G_GenericTexts.insert(-3, tr("Ok"));
    G_GenericTexts.insert(-4, tr("Cancel"));
    G_GenericTexts.insert(-5, tr("Validate"));
    G_GenericTexts.insert(-6, tr("Apply"));
    G_GenericTexts.insert(-7, tr("New"));
    G_GenericTexts.insert(-8, tr("Open"));
    G_GenericTexts.insert(-9, tr("Save"));
    G_GenericTexts.insert(-10, tr("Clear"));
    G_GenericTexts.insert(-11, tr("Export"));
    G_GenericTexts.insert(-12, tr("file"));
    G_GenericTexts.insert(-15, tr("Start"));
    G_GenericTexts.insert(-16, tr("Stop"));
    G_GenericTexts.insert(140, tr("Factory workspace limits"));
    G_GenericTexts.insert(141, tr("Machine workspace limits"));
    G_GenericTexts.insert(142, tr("User workspace limits"));
    G_GenericTexts.insert(143, tr("Actuator limits"));
    G_GenericTexts.insert(144, tr("Joint limits"));
    G_GenericTexts.insert(145, tr("Due to backlash compensation"));
    G_GenericTexts.insert(146, tr("Actuator force"));
    G_GenericTexts.insert(147, tr("Payload"));
    G_GenericTexts.insert(
        200, tr("Screen resolution is smaller than minimal resolution required by the software. "
                "Software may not be entirely visible."));
    G_GenericTexts.insert(201, tr("Unable to open the directory with LOG files."));
    // Messages with %1 are meant to be filled through pb_fn_GetTextWithArgs.
    G_GenericTexts.insert(202, tr("Multiple instances of %1 cannot be run at the same time."));
    G_GenericTexts.insert(203, tr("You are about to close the application."));
    G_GenericTexts.insert(204, tr("Do you really want to exit the software?"));
    G_GenericTexts.insert(205, tr("Documentation file '%1' could not be found."));
    G_GenericTexts.insert(206, tr("The demanded language resource file could not be found. "
                                  "The default language (ie English) will be used."));
    G_GenericTexts.insert(207, tr("Copy values"));
    G_GenericTexts.insert(208, tr("Paste values"));
    G_GenericTexts.insert(209, tr("Add values to sequence"));
    G_GenericTexts.insert(210, tr("Reset values"));
    G_GenericTexts.insert(211, tr("The screenshot could not be saved to \"%1\"."));
    G_GenericTexts.insert(212, tr("Do you really want to delete the acquisition data?"));
    G_GenericTexts.insert(213, tr("Show rotation matrix"));
}
