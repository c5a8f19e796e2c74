// Helpers shared by the services tests.
#pragma once

#include "gui/cl_popupmanager.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log message as "<level>|<text>" while alive.
class LogCapture
{
public:
    LogCapture()
    {
        current() = this;
        previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList messages;

    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &m : messages)
            n += m.contains(part) ? 1 : 0;
        return n;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        static const char *const names[] = {"debug", "warning", "critical", "fatal", "info"};
        if (current() != nullptr)
            current()->messages << QString::fromLatin1(names[type]) + QLatin1Char('|') + text;
    }
    QtMessageHandler previous = nullptr;
};

// Answers every pop-up with the queued buttons (Ok when the queue is empty)
// and keeps what each box looked like.
class PopUpAnswers
{
public:
    PopUpAnswers()
    {
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            records << record;
            return queue.isEmpty() ? QMessageBox::Ok : queue.takeFirst();
        });
    }
    ~PopUpAnswers() { CL_PopUpManager::pb_fn_SetPopUpHook({}); }
    QList<QMessageBox::StandardButton> queue;
    QList<ST_POPUP_RECORD> records;
};
