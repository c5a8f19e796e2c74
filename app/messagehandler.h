#pragma once

#include <QString>
#include <QtGlobal>

class QThread;

// Thread that runs main (the GUI thread); only its messages reach the debug log.
extern QThread *G_MainThread;

// Writes every message to standard output; those of the GUI thread also go
// to the debug log once the application object exists.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
