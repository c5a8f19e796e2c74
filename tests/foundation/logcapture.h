// Collects the messages logged while it lives, so a test can compare the
// exact log lines (or check that nothing was logged).
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture()
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Messages of one level, in order.
    QStringList messages(QtMsgType type) const
    {
        QStringList out;
        for (const auto &entry : m_entries) {
            if (entry.first == type)
                out << entry.second;
        }
        return out;
    }
    QStringList warnings() const { return messages(QtWarningMsg); }
    int count() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (s_active != nullptr)
            s_active->m_entries.append(qMakePair(type, message));
    }

    static inline LogCapture *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<QPair<QtMsgType, QString>> m_entries;
};
