#include "core/textiniformat.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/inireader.h"
#include "core/iniwriter.h"

#include <QByteArray>
#include <QDebug>

E_WRITE_RESULT writeSettingsFile(const QString &path, const QVariantMap &map, bool utf8,
                                 qint64 maxBytes, QString *reason)
{
    const auto refused = [&path, reason](const QString &why, const QString &tail) {
        if (reason != nullptr)
            *reason = why;
        qWarning().noquote()
            << QStringLiteral("File '%1' was not written: %2%3").arg(path, why, tail);
        return E_WRITE_RESULT::NotWritten;
    };
    QByteArray text;
    if (!writeIniText(map, utf8, text))
        return refused(QStringLiteral("a value has a form the file cannot hold"), QString());
    // Re-escaping can make the text longer than the file it came from; a
    // file the reader would then refuse must not take the old one's place.
    if (text.size() > maxBytes)
        return refused(QStringLiteral("its text of %1 bytes is larger than the %2 bytes the "
                                      "program reads")
                           .arg(text.size())
                           .arg(maxBytes),
                       QStringLiteral("; the file is left as it was"));
    return writeFileChecked(path, text, std::nullopt, nullptr, reason);
}

QVariantMap textIniMapOf(const QByteArray &text, bool utf8, QString *problem)
{
    if (problem != nullptr)
        problem->clear();
    // No INI file of ours is larger: such a text reads as nothing, as it
    // does from a device.
    if (text.size() > K_PROJECT_MAX_BYTES) {
        if (problem != nullptr)
            *problem = QStringLiteral("its %1 bytes are more than the %2 of any settings file")
                           .arg(text.size())
                           .arg(K_PROJECT_MAX_BYTES);
        return {};
    }
    QVariantMap map;
    if (!readIniText(text, utf8, map) && problem != nullptr)
        *problem = QStringLiteral("its keys, each with its section's name, would hold more "
                                  "than %1 characters, the most a text of %2 bytes may hold")
                       .arg(iniKeyCharsBound(text.size()))
                       .arg(text.size());
    return map;
}
