// The French catalogue: every text of the program has a finished French
// translation that keeps its place markers, and the built .qm carries the
// catalogue as it is in the source tree.
#include "hextest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// One message from the .ts file, together with the name of the context it belongs to.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString translationType; // "unfinished", "obsolete", "vanished" or empty
};

// error must not be null. On an open failure, the function sets error and returns an empty list.
// On a parse error, it keeps the messages read so far.
QList<Message> readCatalogue(const QString &path, QString *error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Each new message starts from empty fields, so text from the previous message cannot
            // carry over.
            message = Message{context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // A message is recorded only when its translation element is read, so its source must
            // come before the translation.
            message.translationType = xml.attributes().value("type").toString();
            message.translation = xml.readElementText();
            messages << message;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Place markers in order of their number, so "%2 %1" matches "%1 ... %2".
QStringList markers(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression("%\\d+").globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorting makes the order in the text irrelevant: both "%2 of %1" and "%1 then %2" give ["%1",
    // "%2"].
    found.sort();
    return found;
}

bool isLive(const Message &message)
{
    // Obsolete and vanished entries are no longer used. Every other entry, finished or unfinished,
    // is checked.
    return message.translationType != QLatin1String("obsolete") &&
           message.translationType != QLatin1String("vanished");
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        messages = readCatalogue(hexSourcePath("translations/Taloryn_fr.ts"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!messages.isEmpty());
    }

    void everyTextIsTranslated()
    {
        QStringList faults;
        // The checks run in order, so each message reports only its first fault.
        for (const Message &m : qAsConst(messages)) {
            if (!isLive(m))
                continue;
            const QString where = m.context + QStringLiteral(": \"") + m.source + '"';
            // On a live message, any type attribute, such as "unfinished", means the translation
            // is not finished.
            if (m.translation.trimmed().isEmpty() || !m.translationType.isEmpty())
                faults << where + QStringLiteral(" has no finished translation");
            else if (markers(m.translation) != markers(m.source))
                faults << where + QStringLiteral(" loses or adds a place marker");
            else if (m.source.contains(QLatin1String("Taloryn")) !=
                     m.translation.contains(QLatin1String("Taloryn")))
                faults << where + QStringLiteral(" translates the product name");
            else if (m.source.endsWith('\n') != m.translation.endsWith('\n') ||
                     m.source.count('\n') != m.translation.count('\n'))
                faults << where + QStringLiteral(" changes the line breaks");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A stale .qm would show old texts: the build must carry what the
    // catalogue holds now.
    void builtFileMatchesCatalogue()
    {
        QTranslator translator;
        // The same build path is used as in the catalogue test; when the variable is unset, the
        // path starts at /app.
        const QString path = QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) +
                             QStringLiteral("/app/languages/Taloryn_fr.qm");
        QVERIFY2(translator.load(path), qPrintable(path));
        QStringList faults;
        for (const Message &m : qAsConst(messages)) {
            if (!isLive(m))
                continue;
            // translate returns an empty string for a message missing from the .qm, so both stale
            // texts and missing texts show up here as a mismatch.
            const QString shown =
                translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData());
            if (shown != m.translation)
                faults << m.context + QStringLiteral(": \"") + m.source +
                              QStringLiteral("\" gives \"") + shown + '"';
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The language names are shown as they are and never enter the catalogue.
    void languageNamesStayOut()
    {
        // No message may have a language name as its source, because those names are shown
        // untranslated.
        for (const Message &m : qAsConst(messages)) {
            QVERIFY(m.source != QLatin1String("English"));
            QVERIFY(m.source != QStringLiteral("Français"));
        }
    }

private:
    QList<Message> messages;
};

HEX_TEST_MAIN_CORE(TestTranslations)
#include "tst_translations.moc"
