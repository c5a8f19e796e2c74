// The settings format of the program's own files against Qt's INI format:
// what Qt writes reads back the same through ours, ours writes the text Qt
// writes, and a variant form stays text.
#include "core/textiniformat.h"
#include "hextest.h"

#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

namespace {

// Qt's settings keep a parsed file per path and reuse it while the file is
// unchanged, whichever format asks: each reader gets a copy of its own.
QString copyOf(const QString &path)
{
    static int n = 0;
    const QString copy = path + QStringLiteral(".qt%1").arg(++n);
    QFile::copy(path, copy);
    return copy;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Keys and values with every kind of quoting and escaping Qt's INI text uses.
QList<QPair<QString, QVariant>> sampleValues()
{
    return {
        {"plain", "text"},
        {"empty", ""},
        {"spaces", "  lead and trail  "},
        {"commas", "a, b, c"},
        {"list", QStringList{"1", "-2.5", "3e-05"}},
        {"list with commas", QStringList{"a, b", " c ", ""}},
        {"empty list", QStringList()},
        {"quotes", "say \"hi\" 'there'"},
        {"comment signs", "semi;colon #hash"},
        {"controls", "tab\tnew\nline\r\x01"},
        {"latin1", QString::fromUtf8("µm °")},
        {"beyond latin1", QString::fromUtf8("€ \u4e2d")},
        {"at sign", "@at start"},
        {"double at", "@@twice"},
        {"bytes", QByteArray("\x00\x01\xff geometry", 13)},
        {"size", QSize(-1, -1)},
        {"point", QPoint(3, -4)},
        {"rect", QRect(1, 2, 30, 40)},
        {"bool", true},
        {"double", 1.25},
        {"int", -5},
        {"Group/key=odd", "x"},
        {"General/inside", "g"},
        {"3D/3D_View", QStringList{"11", "11", "11", "0", "0", "1.25"}},
        {"Configuration/Model", "VEKO"},
    };
}

} // namespace

class TestTextIniFormat : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }

private slots:
    void readsWhatQtWrites_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("latin1 with escapes") << false;
        QTest::newRow("utf8") << true;
    }

    void readsWhatQtWrites()
    {
        QFETCH(bool, utf8);
        const QString path = freshPath();
        {
            QSettings qt(path, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            for (const auto &entry : sampleValues())
                qt.setValue(entry.first, entry.second);
        }
        QSettings qt(copyOf(path), QSettings::IniFormat);
        if (utf8)
            qt.setIniCodec("UTF-8");
        QSettings ours(copyOf(path), textIniFormat(utf8));
        QCOMPARE(ours.status(), QSettings::NoError);
        QCOMPARE(ours.allKeys(), qt.allKeys());
        for (const QString &key : qt.allKeys())
            QVERIFY2(ours.value(key) == qt.value(key),
                     qPrintable(key + ": " + ours.value(key).toString() + " / " +
                                qt.value(key).toString()));
    }

    void writesWhatQtWrites_data() { readsWhatQtWrites_data(); }

    void writesWhatQtWrites()
    {
        QFETCH(bool, utf8);
        const QString qtPath = freshPath();
        const QString ourPath = freshPath();
        {
            QSettings qt(qtPath, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            QSettings ours(ourPath, textIniFormat(utf8));
            for (const auto &entry : sampleValues()) {
                qt.setValue(entry.first, entry.second);
                ours.setValue(entry.first, entry.second);
            }
            ours.sync();
            QCOMPARE(ours.status(), QSettings::NoError);
        }
        QCOMPARE(fileBytes(ourPath), fileBytes(qtPath));
    }

    // Hand-written lines: quoting, comments, continuation, sections.
    void handWrittenText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comments and blanks")
            << QByteArray("; comment\n\n[Sec]\n  a = 1 ; trailing\n# not a key\nb=\"x; y\"\n");
        QTest::newRow("crlf and bom") << QByteArray("\xef\xbb\xbf[A]\r\nk=v\r\nl=1, 2\r\n");
        QTest::newRow("escapes") << QByteArray("k=\\x41\\102\\t\\q\\\nnext\nm=\"\\\"\"\n");
        QTest::newRow("percent keys") << QByteArray("[%General]\na%20b=1\n[General]\nc%U00e9=2\n");
        QTest::newRow("unterminated section") << QByteArray("[Open\nk=v\n[Ok]\nj=w\n");
        QTest::newRow("no equals") << QByteArray("[S]\njunk line\nk=v\n=empty key\n");
    }

    void handWrittenText()
    {
        QFETCH(QByteArray, text);
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QSettings qt(copyOf(path), QSettings::IniFormat);
        QSettings ours(copyOf(path), textIniFormat(false));
        QCOMPARE(ours.allKeys(), qt.allKeys());
        for (const QString &key : qt.allKeys())
            QVERIFY2(ours.value(key) == qt.value(key),
                     qPrintable(key + ": " + ours.value(key).toString() + " / " +
                                qt.value(key).toString()));
    }

    // Qt decodes these from a stream (a huge count is a huge allocation);
    // here they stay the text they are, in lists too, and write back as text.
    void variantFormsStayText()
    {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a=@Variant(\\0\\0\\0\\t\\x10\\0\\0\\0)\n"
                   "b=@DateTime(\\0\\0\\0\\x10)\n"
                   "c=1, @Variant(\\0\\0\\0\\t\\x10\\0\\0\\0), 3\n"
                   "d=@Size(1 2 3)\n");
        file.close();
        {
            QSettings ours(path, textIniFormat(false));
            QCOMPARE(ours.value("a").type(), QVariant::String);
            QVERIFY(ours.value("a").toString().startsWith("@Variant("));
            QVERIFY(ours.value("b").toString().startsWith("@DateTime("));
            const QStringList list = ours.value("c").toStringList();
            QCOMPARE(list.size(), 3);
            QVERIFY(list.at(1).startsWith("@Variant("));
            QCOMPARE(ours.value("d").toString(), QStringLiteral("@Size(1 2 3)"));
            ours.setValue("e", 1);
        }
        // Written back as plain text that Qt's own reader keeps as text.
        QSettings qt(copyOf(path), QSettings::IniFormat);
        QCOMPARE(qt.value("a").type(), QVariant::String);
        QVERIFY(qt.value("a").toString().startsWith("@Variant("));
        QCOMPARE(qt.value("e").toString(), QStringLiteral("1"));
    }
};

HEX_TEST_MAIN_CORE(TestTextIniFormat)
#include "tst_textiniformat.moc"
