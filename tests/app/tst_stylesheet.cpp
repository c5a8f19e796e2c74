// The application style sheet: it loads from the resources and the rules the
// program relies on reach the widgets.
#include "hextest.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class TestStyleSheet : public QObject
{
    Q_OBJECT

    QString sheet;

private slots:
    void initTestCase()
    {
        QFile file(":/resources/styles/styles.qss");
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        sheet = QString::fromUtf8(file.readAll());
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
    }

    void fieldColours_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QColor>("text");
        QTest::newRow("error") << "error" << QVariant(true) << QColor(Qt::red);
        QTest::newRow("slider limits") << "slider" << QVariant(true) << QColor(0x60, 0x60, 0x60);
        QTest::newRow("slider value") << "slider" << QVariant(false) << QColor(Qt::black);
    }
    void fieldColours()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QColor, text);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        edit->setProperty(property.toLatin1().constData(), value);
        window.ensurePolished();
        edit->ensurePolished();
        QCOMPARE(edit->palette().color(QPalette::Text), text);
    }

    void titleLabel()
    {
        QWidget window;
        auto *label = new QLabel(&window);
        label->setObjectName("label_title");
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x43, 0xB7, 0xF5));
        QVERIFY(label->font().italic());
        QCOMPARE(label->font().pixelSize(), 20);
    }

    // Every image the sheet names is in the resources, except the indicator
    // whose absence hides the menu arrow.
    void imagesExist()
    {
        QRegularExpression url("url\\(([^)]*)\\)");
        auto it = url.globalMatch(sheet);
        int named = 0;
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            ++named;
            if (path == "myindicator.png")
                QVERIFY(!QFile::exists(":/resources/" + path) && !QFile::exists(":/" + path));
            else
                QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        QVERIFY(named >= 6);
    }
};

HEX_TEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
