// Translation files beside the test program, and delivery of the
// language-change events that installing a translator posts.
#pragma once

#include "gui/cl_popupmanager.h"
#include "hexlanguages.h"
#include "hextest.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QUrl>

// The application re-posts the event to every top-level widget, so two
// rounds reach them all; a third costs nothing.
inline void hexDeliverLanguageChange()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

// Records every message box instead of showing it.
struct HexPopUpRecorder
{
    QList<ST_POPUP_RECORD> records;
    HexPopUpRecorder()
    {
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            records.append(record);
            return QMessageBox::Ok;
        });
    }
    ~HexPopUpRecorder() { CL_PopUpManager::pb_fn_SetPopUpHook({}); }
};

// Web pages handed to the desktop services, caught by a URL handler.
class HexUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    HexUrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "pb_sl_Open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "pb_sl_Open");
    }
    ~HexUrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
public slots:
    void pb_sl_Open(const QUrl &url) { urls.append(url); }
};
