// The application style sheet: it loads from the resources and the rules the
// program relies on reach the widgets.
#include "hextest.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

// Loads the application style sheet once from the resources and applies it to the whole
// application, then builds small widget trees and checks their palettes, fonts and drawn pixels.
// Dynamic properties such as "error", "slider" and "input" are set before the widgets are
// polished, because Qt matches property selectors at polish time; ensurePolished forces that
// without showing anything. imagesExist scans the stored sheet text for url(...) references.
class TestStyleSheet : public QObject
{
    Q_OBJECT

    QString sheet;

private slots:
    // Applied to qApp, so every widget created by the later tests takes the sheet when polished;
    // an empty read fails here rather than in each test.
    void initTestCase()
    {
        QFile file(":/resources/styles/styles.qss");
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        sheet = QString::fromUtf8(file.readAll());
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
    }

    // Each row sets one property on a line edit and names the expected text colour; "slider" true
    // (limits) gives grey 0x606060, false (value) gives black.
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
        // setProperty takes a const char* name, hence the Latin-1 conversion.
        edit->setProperty(property.toLatin1().constData(), value);
        // The palette is read only after both widgets are polished, since that is when the sheet
        // sets it.
        window.ensurePolished();
        edit->ensurePolished();
        QCOMPARE(edit->palette().color(QPalette::Text), text);
    }

    // A disabled field (its page disabled during playback) looks disabled
    // whatever style properties it carries: the text colour and, drawn, the
    // background differ from the same field enabled.
    void disabledFieldsLookDisabled_data()
    {
        // ownBackground false marks a field drawn transparent, whose background must look the same
        // enabled or disabled.
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<bool>("ownBackground"); // false: drawn transparent
        QTest::newRow("entry field") << QVariantMap{{"input", true}} << true;
        QTest::newRow("entry field in error")
            << QVariantMap{{"input", true}, {"error", true}} << true;
        QTest::newRow("slider value") << QVariantMap{{"input", true}, {"slider", false}} << true;
        QTest::newRow("slider value in error")
            << QVariantMap{{"input", true}, {"slider", false}, {"error", true}} << true;
        QTest::newRow("slider limit") << QVariantMap{{"slider", true}} << false;
    }
    void disabledFieldsLookDisabled()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(bool, ownBackground);
        QWidget window;
        auto *enabledPage = new QWidget(&window);
        auto *disabledPage = new QWidget(&window);
        // The pages sit one above the other, 40 pixels each, so the two fields never overlap.
        disabledPage->setGeometry(0, 40, 200, 40);
        enabledPage->setGeometry(0, 0, 200, 40);
        QLineEdit *fields[2] = {new QLineEdit(enabledPage), new QLineEdit(disabledPage)};
        for (QLineEdit *field : fields) {
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                field->setProperty(it.key().toLatin1().constData(), it.value());
            field->setGeometry(0, 0, 120, 30);
            field->setText("12.5");
        }
        // The field is disabled through its page, as in playback, after its properties and text
        // are set.
        disabledPage->setEnabled(false);
        window.ensurePolished();
        for (QLineEdit *field : fields)
            field->ensurePolished();

        // Compares the Active text colour of the enabled field with the Disabled one of the field
        // on the disabled page.
        const QColor enabledText = fields[0]->palette().color(QPalette::Active, QPalette::Text);
        const QColor disabledText = fields[1]->palette().color(QPalette::Disabled, QPalette::Text);
        QVERIFY2(enabledText != disabledText, qPrintable(disabledText.name()));

        // The background as drawn, well away from the text.
        const QImage enabledImage = fields[0]->grab().toImage();
        const QImage disabledImage = fields[1]->grab().toImage();
        // With a 120x30 field this is (116, 15), near the right edge, away from the left-aligned
        // "12.5".
        const QPoint inside(fields[0]->width() - 4, fields[0]->height() / 2);
        const QColor enabledBack = enabledImage.pixelColor(inside);
        const QColor disabledBack = disabledImage.pixelColor(inside);
        // A transparent field shows the same pixel either way; one with its own background must
        // differ.
        if (ownBackground)
            QVERIFY2(enabledBack != disabledBack, qPrintable(disabledBack.name()));
        else
            QCOMPARE(disabledBack, enabledBack);
    }

    // Picked out by object name label_title: colour 0x43B7F5, italic, 20 pixels.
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
        // Captures everything between "url(" and the next ")"; the capture is checked as written,
        // so the sheet must name full resource paths.
        QRegularExpression url("url\\(([^)]*)\\)");
        auto it = url.globalMatch(sheet);
        int named = 0;
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            ++named;
            // This indicator must be absent under both the ":/resources/" and ":/" prefixes.
            if (path == "myindicator.png")
                QVERIFY(!QFile::exists(":/resources/" + path) && !QFile::exists(":/" + path));
            else
                QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        // Requiring at least six references keeps a sheet with no url() at all from passing.
        QVERIFY(named >= 6);
    }
};

HEX_TEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
