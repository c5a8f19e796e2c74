// About dialog: texts, size limits, flags, the random model picture, the
// social links and the language switch.
#include "app/cl_qdialog_about.h"
#include "languagefixture.h"

#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTextStream>
#include <QToolButton>
#include <QTranslator>

#include <memory>

namespace {

// These are the six model names. picture() turns each one into a resource path, and the
// random-picture test accepts only these.
const QStringList kPictures = {"VEKO", "LUSKO", "PALIX", "Vertino", "TAKI", "FERIM"};

QImage picture(const QString &model)
{
    // The image is converted to ARGB32 so that it can be compared with the shown pixmap, which is
    // converted to the same format before indexOf.
    return QImage(
               QStringLiteral(":/resources/windows/qdialog_about/Hexapode_%1_200px.png").arg(model))
        .convertToFormat(QImage::Format_ARGB32);
}

QString year()
{
    // The rights line ends with the current year, so the expected text is built when the test runs
    // instead of being fixed.
    return QString::number(QDate::currentDate().year());
}

} // namespace

class TestQDialogAbout : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        product = QPixmap(QStringLiteral(":/resources/corvane/Taloryn_about.png"));
        QVERIFY(!product.isNull());
        // Each test gets a new parent. The dialog is its child, so cleanup's reset deletes both.
        parent.reset(new QWidget);
        dialog = new CL_QDialog_About(product, parent.get());
    }

    // After this, dialog points at a deleted widget until the next init assigns it again.
    void cleanup() { parent.reset(); }

    void textsAndLinks()
    {
        QCOMPARE(dialog->objectName(), QStringLiteral("About"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
        QCOMPARE(label("label_appName")->text(), QStringLiteral("Taloryn 1.1"));
        QVERIFY(label("label_appName")->font().bold());
        QCOMPARE(label("label_appVersions")->text(), QStringLiteral("Software: 1.1.775.211201"));
        QCOMPARE(label("label_rights")->text(),
                 QStringLiteral("\u00a9 2005-%1 Corvane. All rights reserved.").arg(year()));
        QCOMPARE(label("label_email")->text(),
                 QStringLiteral("<a href=\"mailto:?to=contact@corvane.example\">"
                                "contact@corvane.example</a>"));
        QCOMPARE(label("label_website")->text(),
                 QStringLiteral("<a href=\"https://www.corvane.example\">www.corvane.example</a>"));
        for (const char *name : {"label_email", "label_website"}) {
            QCOMPARE(label(name)->textFormat(), Qt::RichText);
            QVERIFY(label(name)->openExternalLinks());
        }
        // The address spans three lines, which means exactly two line breaks.
        QCOMPARE(label("label_adress")->text().count('\n'), 2);
        QVERIFY(!label("label_phone")->text().isEmpty());
        for (const char *name : {"label_adress", "label_phone", "label_email", "label_rights"})
            QVERIFY(label(name)->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

        // label_icon must show the same pixmap that was passed to the constructor, compared pixel
        // by pixel as images.
        QCOMPARE(label("label_icon")->pixmap(Qt::ReturnByValue).toImage(), product.toImage());
        QVERIFY(!dialog->windowIcon().isNull());
        for (const char *name : {"label_logo", "label_phoneTitle", "label_emailTitle"})
            QVERIFY2(!label(name)->pixmap(Qt::ReturnByValue).isNull(), name);
        // Every tool button shows only an icon: it has no text, and its icon must have an image.
        for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
            QVERIFY(button->text().isEmpty());
            QVERIFY2(!button->icon().availableSizes().isEmpty(), qPrintable(button->objectName()));
        }
    }

    void sizeAndFlags()
    {
        const Qt::WindowFlags flags = dialog->windowFlags();
        // WindowType_Mask removes the hint bits, so only the window type is compared.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Sizes outside the limits are clamped. A 100×100 request gives the 500×350 minimum, and a
        // 2000×2000 request gives the 505×355 maximum.
        dialog->resize(100, 100);
        QCOMPARE(dialog->size(), QSize(500, 350));
        dialog->resize(2000, 2000);
        QCOMPARE(dialog->size(), QSize(505, 355));
    }

    // Every opening shows one of the six pictures, drawn anew. With 1200
    // openings each is expected 200 times (standard deviation 12.9): the
    // bounds lie more than four deviations away.
    void randomPictureOverRepeatedOpens()
    {
        // The reference pictures must all load at 200×200 and must differ from one another in
        // pairs, so that indexOf identifies a shown picture without ambiguity.
        QList<QImage> images;
        for (const QString &model : kPictures) {
            images << picture(model);
            QVERIFY2(!images.last().isNull(), qPrintable(model));
            QCOMPARE(images.last().size(), QSize(200, 200));
        }
        for (int i = 0; i < images.size(); ++i)
            for (int j = i + 1; j < images.size(); ++j)
                QVERIFY(images[i] != images[j]);

        QVector<int> counts(kPictures.size(), 0);
        int changes = 0;
        int previous = -1;
        // Each round asks for a new picture, shows the dialog, and maps the picture in
        // label_hexapod back to one of the six.
        for (int draw = 0; draw < 1200; ++draw) {
            dialog->pb_fn_ShowRandomPicture();
            dialog->show();
            const QImage shown = label("label_hexapod")->pixmap(Qt::ReturnByValue).toImage();
            // The shown image is converted to the references' format first. Otherwise equal pixels
            // could still fail to match.
            const int index = images.indexOf(shown.convertToFormat(QImage::Format_ARGB32));
            QVERIFY2(index >= 0, "a picture outside the six");
            ++counts[index];
            // The first round has previous at -1 and is not counted, so at most 1199 successive
            // pairs can count as changes.
            changes += previous >= 0 && index != previous;
            previous = index;
            dialog->hide();
        }
        for (int i = 0; i < counts.size(); ++i)
            QVERIFY2(
                counts[i] > 140 && counts[i] < 260,
                qPrintable(QStringLiteral("%1 shown %2 times").arg(kPictures[i]).arg(counts[i])));
        // Repeats happen (about one opening in six) but the picture changes mostly.
        QVERIFY(changes > 900 && changes < 1100);
    }

    // Each row gives a button's object name and the single page its click must ask to open.
    void socialButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QUrl>("page");
        QTest::newRow("twitter") << "toolButton_twitter" << QUrl("https://twitter.example/corvane");
        QTest::newRow("instagram")
            << "toolButton_instagram" << QUrl("https://instagram.example/corvane");
        QTest::newRow("linkedin") << "toolButton_linkedin"
                                  << QUrl("https://linkedin.example/company/corvane");
        QTest::newRow("youtube") << "toolButton_youtube" << QUrl("https://youtube.example/corvane");
        QTest::newRow("pinterest")
            << "toolButton_pinterest" << QUrl("https://pinterest.example/corvane");
    }

    void socialButtons()
    {
        QFETCH(QString, button);
        QFETCH(QUrl, page);
        HexUrlCatcher catcher;
        // findChild searches the dialog's children by object name and returns null if no button
        // has that name.
        auto *toolButton = dialog->findChild<QToolButton *>(button);
        QVERIFY(toolButton != nullptr);
        QCOMPARE(toolButton->size(), QSize(32, 32));
        toolButton->click();
        // One click must request exactly one address.
        QCOMPARE(catcher.urls, QList<QUrl>{page});
    }

    // Title, the word before the version and the closing sentence follow the
    // language; the rest stays.
    void languageSwitch()
    {
        QVERIFY(hexInstallFrenchFile());
        // The pixmap's cache key and the fixed texts are taken before any translator is installed.
        // An unchanged key afterwards shows the switch did not draw a new picture.
        dialog->pb_fn_ShowRandomPicture();
        const qint64 pictureKey = label("label_hexapod")->pixmap(Qt::ReturnByValue).cacheKey();
        const QStringList fixedLabels = {"label_appName", "label_email", "label_website",
                                         "label_adress", "label_phone"};
        QStringList fixedTexts;
        for (const QString &name : fixedLabels)
            fixedTexts << label(name)->text();

        QTranslator translator;
        QVERIFY(translator.load(hexFrenchQmPath()));
        // The translator lives on the stack, so it must be removed before the slot returns.
        // Otherwise the application would keep a pointer to a destroyed object.
        QCoreApplication::installTranslator(&translator);
        hexDeliverLanguageChange();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("À propos"));
        QCOMPARE(label("label_appVersions")->text(),
                 QStringLiteral("Version\u00a0: 1.1.775.211201"));
        QCOMPARE(label("label_rights")->text(),
                 QStringLiteral("\u00a9 2005-%1 Corvane. Tous droits réservés.").arg(year()));
        for (int i = 0; i < fixedLabels.size(); ++i)
            QCOMPARE(label(fixedLabels[i])->text(), fixedTexts[i]);
        QCOMPARE(label("label_hexapod")->pixmap(Qt::ReturnByValue).cacheKey(), pictureKey);

        // Removing the translator and delivering the change again must bring back the English
        // texts.
        QCoreApplication::removeTranslator(&translator);
        hexDeliverLanguageChange();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
        QCOMPARE(label("label_appVersions")->text(), QStringLiteral("Software: 1.1.775.211201"));
        QVERIFY(label("label_rights")->text().endsWith(" All rights reserved."));
    }

    // The version line stays on one line, in both languages, with the
    // program's style sheet.
    void versionOnOneLine()
    {
        // The program's style sheet is applied to the whole application because its fonts and
        // spacing change the label's size. It is cleared at the end so later tests run unstyled.
        QFile sheet(":/resources/styles/styles.qss");
        QVERIFY(sheet.open(QIODevice::ReadOnly | QIODevice::Text));
        qApp->setStyleSheet(QTextStream(&sheet).readAll());
        QVERIFY(hexInstallFrenchFile());
        QTranslator translator;
        QVERIFY(translator.load(hexFrenchQmPath()));
        // The first pass is English and the second is French; the translator is installed only
        // before the second pass.
        for (bool french : {false, true}) {
            if (french)
                QCoreApplication::installTranslator(&translator);
            hexDeliverLanguageChange();
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QLabel *version = label("label_appVersions");
            const QFontMetrics metrics(version->font());
            // A height under two line spacings means the text was not wrapped onto a second line.
            // For example, with a 16 px line spacing the label must be under 32 px high.
            QVERIFY2(
                version->height() < 2 * metrics.lineSpacing(),
                qPrintable(
                    QStringLiteral("%1: %2 px high").arg(version->text()).arg(version->height())));
            // Not squeezed below the width its text asks for.
            QVERIFY2(version->width() >= version->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 px for %3 px")
                                    .arg(version->text())
                                    .arg(version->width())
                                    .arg(version->sizeHint().width())));
            dialog->hide();
        }
        // This restores English and the empty style sheet for the tests that follow.
        QCoreApplication::removeTranslator(&translator);
        hexDeliverLanguageChange();
        qApp->setStyleSheet(QString());
    }

private:
    QLabel *label(const char *name) const
    {
        auto *found = dialog->findChild<QLabel *>(QString::fromLatin1(name));
        // qFatal stops the whole run instead of returning null, because every caller dereferences
        // the result at once.
        if (found == nullptr)
            qFatal("no label %s", name);
        return found;
    }
    // The QString overload goes through Latin-1 so that it shares the same lookup and the same
    // fatal message.
    QLabel *label(const QString &name) const { return label(name.toLatin1().constData()); }

    QPixmap product;
    std::unique_ptr<QWidget> parent;
    // The dialog is owned by parent, not by the test, and is assigned anew in each init.
    CL_QDialog_About *dialog = nullptr;
};

HEX_TEST_MAIN(TestQDialogAbout)
#include "tst_qdialog_about.moc"
