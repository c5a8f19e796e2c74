// Byte-level builders of parameter files and a warning recorder, shared by the
// parameter-file tests. Files are composed here byte by byte, independently of
// the program's writer.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <initializer_list>

namespace vqmfix {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray i32s(std::initializer_list<qint32> values)
{
    QByteArray b;
    for (qint32 v : values)
        b += le32(quint32(v));
    return b;
}

inline QByteArray f64s(std::initializer_list<double> values)
{
    QByteArray b;
    for (double v : values) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            b += char((bits >> (8 * i)) & 0xFF);
    }
    return b;
}

inline QByteArray record(quint32 id, const QByteArray &data)
{
    return le32(id) + le32(quint32(data.size())) + data;
}

// A record whose size field says something other than the data that follows.
inline QByteArray rawRecord(quint32 id, quint32 sizeField, const QByteArray &data)
{
    return le32(id) + le32(sizeField) + data;
}

inline QByteArray formatRecord()
{
    return record(2, QByteArray("VQM", 4) + QByteArray(12, '\0'));
}

inline QByteArray versionRecord(qint32 version = 1)
{
    return record(3, i32s({version}));
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The reader's warning for a refused file: it carries the code as run-time
// text, so the log line holds it between double quotes.
inline QByteArray readFailureMessage(int code)
{
    return QStringLiteral("\"Error %1 : Failed to read vqm file !\"").arg(code).toUtf8();
}

// Records every warning logged while it lives.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&handler);
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList warnings;

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        if (s_self && type == QtWarningMsg)
            s_self->warnings.append(msg);
    }
    static inline WarningRecorder *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace vqmfix
