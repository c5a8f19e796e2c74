// The mark the program's temporary names carry, made here from its rule
// rather than by the program: "<final name>.~<8 letters or digits>-<the
// first 6 bytes of SHA-256(key, final name, letters) in lower-case hex>".
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

inline QString hexMarkedName(const QByteArray &key, const QString &finalName,
                             const QByteArray &letters = "Ab12Cd34")
{
    const QByteArray name = finalName.toUtf8();
    const QByteArray check =
        QCryptographicHash::hash(key + name + letters, QCryptographicHash::Sha256).left(6).toHex();
    return finalName + QStringLiteral(".~") + QString::fromLatin1(letters + '-' + check);
}

// The key a data folder's lock file keeps: 32 lower-case hex digits and a
// line end.
inline QByteArray hexStoredKey(const QByteArray &key)
{
    return key.toHex() + '\n';
}
