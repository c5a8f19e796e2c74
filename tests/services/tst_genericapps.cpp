// The text table across application objects: a program (or a test) that
// builds a second application object after the first one is gone must still
// get its table rebuilt on a language change.
#include "gui/cl_generic.h"
#include "hextest.h"

#include <QTranslator>

namespace {

class MarkerTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return qstrcmp(context, "CL_Generic") == 0
                   ? QStringLiteral("DE:") + QString::fromUtf8(sourceText)
                   : QString();
    }
};

} // namespace

class TestGenericApps : public QObject
{
    Q_OBJECT
private slots:
    void secondApplicationWatchesLanguage();
};

void TestGenericApps::secondApplicationWatchesLanguage()
{
    CL_Generic::pb_fn_InitGenericTexts();
    QCOMPARE(CL_Generic::pb_fn_GetText(-4), QStringLiteral("Cancel"));

    MarkerTranslator german;
    QVERIFY(QCoreApplication::installTranslator(&german));
    QCOMPARE(CL_Generic::pb_fn_GetText(-4), QStringLiteral("DE:Cancel"));
    QVERIFY(QCoreApplication::removeTranslator(&german));
    QCOMPARE(CL_Generic::pb_fn_GetText(-4), QStringLiteral("Cancel"));
}

int main(int argc, char **argv)
{
    hexRequireTestDataFolder();
    {
        // A first application whose table watcher goes with it.
        QCoreApplication first(argc, argv);
        CL_Generic::pb_fn_InitGenericTexts();
    }
    // Rebuilding with no application at all is harmless.
    CL_Generic::pb_fn_InitGenericTexts();

    QCoreApplication app(argc, argv);
    TestGenericApps tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_genericapps.moc"
