/*
 * Tests the lookup of user-facing texts by integer id. The lookup checks G_GenericTexts,
 * G_WindowTexts, G_ExtraTexts1 and G_ExtraTexts2 in that order, and pb_fn_InitGenericTexts
 * rebuilds the first of them. The tables are globals that outlive each test function, so most
 * tests rebuild first and remove whatever they inserted into the other tables. QtTest runs private
 * slots in declaration order, which lets emptyBeforeFirstBuild observe the table before anything
 * has built it.
 */
#include "gui/cl_generic.h"
#include "hextest.h"

#include <QTranslator>

namespace {

// Translates the table's context with a marker, like a loaded .qm would.
class MarkerTranslator : public QTranslator
{
public:
    // The marker is put in front of every source text this translator handles, so a translated
    // lookup is easy to tell from the English one.
    explicit MarkerTranslator(const QString &marker) : marker(marker) {}
    // A translator with nothing loaded reports itself empty, and for that installTranslator
    // returns false and sends no LanguageChange event; answering false makes installing it behave
    // like a loaded file.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null result for other contexts lets Qt fall through to the next translator or the
        // untranslated source text.
        if (qstrcmp(context, "CL_Generic") != 0)
            return QString();
        return marker + QString::fromUtf8(sourceText);
    }

private:
    QString marker;
};

} // namespace

class TestGeneric : public QObject
{
    Q_OBJECT
private slots:
    void emptyBeforeFirstBuild();
    void everyId_data();
    void everyId();
    void idsWithoutEntry();
    void fallbackOrder();
    void rebuiltOnTranslatorChange();
    void withArgs();
};

void TestGeneric::emptyBeforeFirstBuild()
{
    // Both ids exist once the table is built, so empty results here show that nothing fills the
    // table before the first build.
    QVERIFY(CL_Generic::pb_fn_GetText(-1).isEmpty());
    QVERIFY(CL_Generic::pb_fn_GetText(145).isEmpty());
}

void TestGeneric::everyId_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // Expected English source text for every id the generic table holds; ids -13 and -14 are
    // deliberately absent.
    const QList<QPair<int, QString>> rows = {
        {-1, "Yes"},
        {-2, "No"},
        {-3, "Ok"},
        {-4, "Cancel"},
        {-5, "Validate"},
        {-6, "Apply"},
        {-7, "New"},
        {-8, "Open"},
        {-9, "Save"},
        {-10, "Clear"},
        {-11, "Export"},
        {-12, "file"},
        {-15, "Start"},
        {-16, "Stop"},
        {140, "Factory workspace limits"},
        {141, "Machine workspace limits"},
        {142, "User workspace limits"},
        {143, "Actuator limits"},
        {144, "Joint limits"},
        {145, "Due to backlash compensation"},
        {146, "Actuator force"},
        {147, "Payload"},
        {200, "Screen resolution is smaller than minimal resolution required by the software. "
              "Software may not be "
              "entirely visible."},
        {201, "Unable to open the directory with LOG files."},
        {202, "Multiple instances of %1 cannot be run at the same time."},
        {203, "You are about to close the application."},
        {204, "Do you really want to exit the software?"},
        {205, "Documentation file '%1' could not be found."},
        {206, "The demanded language resource file could not be found. The default language (ie "
              "English) will be "
              "used."},
        {207, "Copy values"},
        {208, "Paste values"},
        {209, "Add values to sequence"},
        {210, "Reset values"},
        {211, "The screenshot could not be saved to \"%1\"."},
        {212, "Do you really want to delete the acquisition data?"},
        {213, "Show rotation matrix"}};
    // Each row is named by its id, so a failing row points straight at the id.
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
}

void TestGeneric::everyId()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    // Rebuilt per row because earlier tests may have overwritten entries in the shared table.
    CL_Generic::pb_fn_InitGenericTexts();
    QCOMPARE(CL_Generic::pb_fn_GetText(id), text);
}

void TestGeneric::idsWithoutEntry()
{
    CL_Generic::pb_fn_InitGenericTexts();
    // These are the gaps inside the negative range and the ids just outside each populated range.
    for (int id : {-13, -14, 0, 139, 148, 199, 214})
        QVERIFY2(CL_Generic::pb_fn_GetText(id).isEmpty(), qPrintable(QString::number(id)));
    // 36 rows, and only those.
    QCOMPARE(G_GenericTexts.size(), 36);
}

void TestGeneric::fallbackOrder()
{
    CL_Generic::pb_fn_InitGenericTexts();
    // Id 93 has no generic entry, so its text can only come from the window table.
    G_WindowTexts.insert(93, QStringLiteral("Invalid project file: '%1'"));
    QCOMPARE(CL_Generic::pb_fn_GetText(93), QStringLiteral("Invalid project file: '%1'"));

    // The first table with a non-empty text wins; an empty one counts as missing.
    const int id = 900;
    G_ExtraTexts2.insert(id, QStringLiteral("fourth"));
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("fourth"));
    G_ExtraTexts1.insert(id, QStringLiteral("third"));
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("third"));
    G_WindowTexts.insert(id, QString());
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("third"));
    G_WindowTexts.insert(id, QStringLiteral("second"));
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("second"));
    G_GenericTexts.insert(id, QString());
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("second"));
    G_GenericTexts.insert(id, QStringLiteral("first"));
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("first"));

    // A rebuild clears only the generic table.
    CL_Generic::pb_fn_InitGenericTexts();
    QCOMPARE(CL_Generic::pb_fn_GetText(id), QStringLiteral("second"));
    // Cleanup keeps ids 900 and 93 from leaking into later tests through the shared tables.
    G_WindowTexts.remove(id);
    G_ExtraTexts1.remove(id);
    G_ExtraTexts2.remove(id);
    G_WindowTexts.remove(93);
}

void TestGeneric::rebuiltOnTranslatorChange()
{
    CL_Generic::pb_fn_InitGenericTexts();
    QCOMPARE(CL_Generic::pb_fn_GetText(145), QStringLiteral("Due to backlash compensation"));

    // No explicit rebuild: installing the translator alone must refresh the table.
    MarkerTranslator french(QStringLiteral("FR:"));
    // Installing sends a LanguageChange event, and the table must react to that by itself; -1 is
    // checked too to show that the whole table is rebuilt and not just one entry.
    QVERIFY(QCoreApplication::installTranslator(&french));
    QCOMPARE(CL_Generic::pb_fn_GetText(145), QStringLiteral("FR:Due to backlash compensation"));
    QCOMPARE(CL_Generic::pb_fn_GetText(-1), QStringLiteral("FR:Yes"));

    // Removing the translator is also a language change, so the English texts must come back.
    QVERIFY(QCoreApplication::removeTranslator(&french));
    QCOMPARE(CL_Generic::pb_fn_GetText(145), QStringLiteral("Due to backlash compensation"));
}

void TestGeneric::withArgs()
{
    CL_Generic::pb_fn_InitGenericTexts();
    // With an empty argument list the marker is left in the text as it is.
    QCOMPARE(CL_Generic::pb_fn_GetTextWithArgs(202, {QStringLiteral("Taloryn")}),
             QStringLiteral("Multiple instances of Taloryn cannot be run at the same time."));
    QCOMPARE(CL_Generic::pb_fn_GetTextWithArgs(202, {}),
             QStringLiteral("Multiple instances of %1 cannot be run at the same time."));

    // Each argument takes the lowest remaining marker, in list order.
    G_ExtraTexts1.insert(901, QStringLiteral("%2 then %1"));
    // "a" fills %1 and "b" fills %2, so "%2 then %1" becomes "b then a".
    QCOMPARE(CL_Generic::pb_fn_GetTextWithArgs(901, {QStringLiteral("a"), QStringLiteral("b")}),
             QStringLiteral("b then a"));
    G_ExtraTexts1.remove(901);
    // An id with no entry gives an empty result whatever arguments are passed.
    QVERIFY(CL_Generic::pb_fn_GetTextWithArgs(-13, {QStringLiteral("x")}).isEmpty());
}

HEX_TEST_MAIN_CORE(TestGeneric)
#include "tst_generic.moc"
