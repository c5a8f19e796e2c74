/*
 * Formats each Qt message as a type prefix, the text and a tab, writes it to standard output and
 * flushes at once. Lines from the GUI thread also go to the popup manager's debug log once the
 * application object exists.
 */
#include "app/messagehandler.h"

#include "gui/cl_popupmanager.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include <cstdio>

QThread *G_MainThread = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    QTextStream out(stdout, QIODevice::ReadWrite);
    QString line;
    switch (type) {
    case QtDebugMsg:
        line = QStringLiteral("Debug: ");
        break;
    case QtWarningMsg:
        line = QStringLiteral("Warning: ");
        break;
    case QtCriticalMsg:
        line = QStringLiteral("Critical: ");
        break;
    case QtFatalMsg:
        line = QStringLiteral("Fatal: ");
        break;
    case QtInfoMsg:
        line = QStringLiteral("Info: ");
        break;
    }
    line += message + QLatin1Char('\t');
    out << line << "\n";
    out.flush();
    // Before the application object exists the debug-log widget cannot be
    // built; such early lines go to standard output only.
    if (QThread::currentThread() == G_MainThread && QCoreApplication::instance() != nullptr) {
        // Skipped when the popup manager returns no instance.
        if (CL_PopUpManager *log = CL_PopUpManager::pb_fn_GetInstance())
            log->pb_fn_WriteDebugLog(line);
    }
}
