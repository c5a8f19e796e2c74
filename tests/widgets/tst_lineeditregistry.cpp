// Entry-field registry: typed text to stored value and back, the update
// signal's changed flag, refused values, positive-only fields and clamping.
#include "core/appconfig.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

// Each case registers a fresh field with the singleton registry, sets units and digits in
// G_AppConfig, drives the field by typing or by program writes, and checks the shown text, the
// stored record and pb_sg_LineEdit_Updated.
class TST_LineEditRegistry : public QObject
{
    Q_OBJECT

private:
    CL_GuiManager *manager() { return CL_GuiManager::pb_fn_GetInstance(); }

    // A fresh registered field; the registry keeps records for good, so each
    // case gets its own field that lives until the test ends.
    QLineEdit *newField(bool isTranslation, bool convertUnits = true, bool positiveOnly = false,
                        int decimals = -1, bool editable = true, const QString &text = "0")
    {
        // The text is set before registration because registering reads it as the field's first
        // value; the remaining flags are passed to pb_fn_AddLineEdit in their parameter order.
        auto *field = new QLineEdit(text);
        // m_fields owns every field, so all are deleted only together with the test object.
        m_fields.emplace_back(field);
        manager()->pb_fn_AddLineEdit(field, "TestOwner", isTranslation, convertUnits, positiveOnly,
                                     decimals, editable);
        return field;
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        // setText alone does not emit editingFinished, so the signal is emitted by hand to make
        // the registry re-read the text as after a user edit.
        emit field->editingFinished();
    }

    std::vector<std::unique_ptr<QLineEdit>> m_fields;
    ST_APP_CONFIG m_savedConfig;

private slots:
    // Saved once before any case; cleanup puts it back after every case so units and digits set in
    // one case never reach the next.
    void initTestCase() { m_savedConfig = G_AppConfig; }
    void cleanup() { G_AppConfig = m_savedConfig; }

    void typedTextInEveryUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("isTranslation");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");

        // stored values worked out by hand from the unit factors
        QTest::newRow("m") << "m" << true << 3 << "0.25"
                           << "0.250" << 250.0;
        // Stored values keep the typed precision: 12.3456 mm shows rounded as "12.35" but is
        // stored unrounded, and the row above stores 0.25 m as 250 mm.
        QTest::newRow("mm") << "mm" << true << 2 << "12.3456"
                            << "12.35" << 12.3456;
        // 1500 µm is 1.5 mm.
        QTest::newRow("um") << QString::fromUtf8("µm") << true << 1 << "1500"
                            << "1500.0" << 1.5;
        // Angles are stored in degrees: 3.141593 rad × 180 / π = 180.00001984784282, a little over
        // 180 because the typed value is slightly above π.
        QTest::newRow("rad") << "rad" << false << 3 << "3.141593"
                             << "3.142" << 180.00001984784282;
        QTest::newRow("mrad") << "mrad" << false << 2 << "1000"
                              << "1000.00" << 57.29577951308232;
        // 1000 mrad and 1 000 000 µrad are both 1 rad, 57.29577951308232 degrees; zero digits
        // shows no decimal point.
        QTest::newRow("urad") << QString::fromUtf8("µrad") << false << 0 << "1000000"
                              << "1000000" << 57.29577951308232;
        QTest::newRow("deg") << "deg" << false << 4 << "-12.5"
                             << "-12.5000" << -12.5;
        QTest::newRow("mdeg") << "mdeg" << false << 1 << "1500"
                              << "1500.0" << 1.5;
        // 5400 sec / 3600 = 1.5 degrees, as 1500 mdeg / 1000 is in the row above.
        QTest::newRow("sec") << "sec" << false << 3 << "5400"
                             << "5400.000" << 1.5;
        // Exponent notation is accepted and shown in fixed notation.
        QTest::newRow("exponent") << "mm" << true << 1 << "1e3"
                                  << "1000.0" << 1000.0;
    }

    void typedTextInEveryUnit()
    {
        QFETCH(QString, unit);
        QFETCH(bool, isTranslation);
        QFETCH(int, digits);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);

        if (isTranslation) {
            // Translation fields read Unit_trans and Digit_trans and rotation fields Unit_rot and
            // Digit_rot, so only the pair for the row's kind is set.
            G_AppConfig.Unit_trans = unit;
            G_AppConfig.Digit_trans = digits;
        } else {
            G_AppConfig.Unit_rot = unit;
            G_AppConfig.Digit_rot = digits;
        }
        QLineEdit *field = newField(isTranslation);
        // Created after registration, so the announcement registration makes is not counted.
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);

        type(field, typed);
        QCOMPARE(field->text(), shown);
        ST_LINEEDIT_INFO info = manager()->pb_fn_GetLineEditInfo(field);
        // Relative tolerance 1e-9, turning absolute for values smaller than 1.
        QVERIFY(qAbs(info.value - stored) <= 1e-9 * qMax(1.0, qAbs(stored)));
        // After an accepted edit lastValue follows value.
        QCOMPARE(info.lastValue, info.value);
        QCOMPARE(info.text, shown);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QLineEdit *>(), field);
        QCOMPARE(spy.at(0).at(1).toBool(), true);

        // and back: writing the stored value shows the same text, silently
        field->clear();
        // The field is cleared first so the check proves the write rebuilt the text; -1 uses the
        // configured digits, and the unchanged spy count shows a program write announces nothing.
        manager()->pb_fn_SetLineEditValue(field, stored, -1);
        QCOMPARE(field->text(), shown);
        QCOMPARE(spy.count(), 1);
    }

    void rotationFieldShowsConfiguredUnit()
    {
        G_AppConfig.Unit_rot = "rad";
        G_AppConfig.Digit_rot = 3;
        QLineEdit *field = newField(false);
        // 90 degrees is 1.5707963 rad, shown with three digits as "1.571".
        manager()->pb_fn_SetLineEditValue(field, 90, -1);
        QCOMPARE(field->text(), QString("1.571"));

        // a page shown again after the units changed rewrites the field
        G_AppConfig.Unit_rot = "mdeg";
        G_AppConfig.Digit_rot = 1;
        // Refreshing rewrites only the text: 90 degrees become "90000.0" mdeg while the stored 90
        // stays.
        manager()->pb_fn_RefreshLineEdit(field);
        QCOMPARE(field->text(), QString("90000.0"));
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 90.0);
    }

    void changedFlag_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");

        // the field shows 0.250 (m, 3 digits) and stores 250 mm
        QTest::newRow("same text again") << "0.250" << false << "0.250" << 250.0;
        // The changed flag follows the text, not the number: "0.25" parses to the stored 250 mm
        // but differs from the shown "0.250", so it reports true, while the row above, typed
        // exactly as shown, reports false.
        QTest::newRow("same number, other text") << "0.25" << true << "0.250" << 250.0;
        // Refused input puts back the previous text and value but still reports changed as true.
        QTest::newRow("word restores") << "abc" << true << "0.250" << 250.0;
        // Typed fields refuse a decimal comma, unlike text pasted into the position editor.
        QTest::newRow("decimal comma restores") << "1,5" << true << "0.250" << 250.0;
        QTest::newRow("empty restores") << "" << true << "0.250" << 250.0;
        QTest::newRow("inf restores") << "inf" << true << "0.250" << 250.0;
        QTest::newRow("nan restores") << "nan" << true << "0.250" << 250.0;
        // 1e306 m times 1000 is 1e309, past the largest double, so it becomes infinite in mm and
        // is refused like "inf".
        QTest::newRow("overflows in mm restores") << "1e306" << true << "0.250" << 250.0;
        // Beyond 1e9 mm a value would leave single precision in the kinematics.
        QTest::newRow("1e100 restores") << "1e100" << true << "0.250" << 250.0;
        // 1000000.001 m is 1e9 + 1 mm, just past the limit.
        QTest::newRow("past 1e9 mm restores") << "1000000.001" << true << "0.250" << 250.0;
        // -1000000 m is exactly -1e9 mm and is accepted, so the limit is inclusive.
        QTest::newRow("-1e9 mm") << "-1000000" << true << "-1000000.000" << -1e9;
        QTest::newRow("1e6 mm") << "1e3" << true << "1000.000" << 1e6;
        QTest::newRow("new value") << "1" << true << "1.000" << 1000.0;
        // Blanks around the number are trimmed.
        QTest::newRow("blanks around") << " 0.5 " << true << "0.500" << 500.0;
    }

    void changedFlag()
    {
        QFETCH(QString, typed);
        QFETCH(bool, changed);
        QFETCH(QString, shown);
        QFETCH(double, stored);

        G_AppConfig.Unit_trans = "m";
        G_AppConfig.Digit_trans = 3;
        QLineEdit *field = newField(true);
        // Every row starts from the same shown "0.250" and stored 250 mm.
        type(field, "0.25");
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 250.0);

        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        type(field, typed);
        // One announcement per editingFinished, refused input included.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), changed);
        QCOMPARE(field->text(), shown);
        ST_LINEEDIT_INFO info = manager()->pb_fn_GetLineEditInfo(field);
        QCOMPARE(info.value, stored);
        // lastValue matches value both when an edit is accepted and when it is put back.
        QCOMPARE(info.lastValue, stored);
        QCOMPARE(info.text, shown);
    }

    void registrationReadsInitialText()
    {
        G_AppConfig.Unit_trans = "m";
        G_AppConfig.Digit_trans = 2;
        // Created before the field, so the announcement made during registration is caught.
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QLineEdit *field = newField(true, true, false, -1, true, "0.5");
        QCOMPARE(spy.count(), 1);
        // Registration reports a change; "0.5" in m with two digits is rewritten as "0.50" and
        // stored as 500 mm.
        QCOMPARE(spy.at(0).at(1).toBool(), true);
        QCOMPARE(field->text(), QString("0.50"));
        ST_LINEEDIT_INFO info = manager()->pb_fn_GetLineEditInfo(field);
        QCOMPARE(info.value, 500.0);
        QCOMPARE(info.owner, QString("TestOwner"));
        QCOMPARE(info.isTranslation, true);

        // a form text that is no number registers as 0
        QLineEdit *word = newField(true, true, false, -1, true, "nan");
        // Unlike a typed "nan", which puts back the previous value, a non-number as initial text
        // registers as 0.
        QCOMPARE(word->text(), QString("0.00"));
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(word).value, 0.0);
    }

    void nonEditableFieldIsReadOnlyAndNotReRead()
    {
        // With editable false the field is made read-only and its "input" property is false; with
        // convertUnits false and two decimals, "4" shows as "4.00" and is stored as 4.
        QLineEdit *field = newField(true, false, false, 2, false, "4");
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->property("input").toBool(), false);
        QCOMPARE(field->text(), QString("4.00"));

        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        type(field, "7");
        // editingFinished is ignored for a non-editable field: no announcement, and the value
        // stays 4.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 4.0);
    }

    void refusesNonFiniteAndHugeWrites_data()
    {
        QTest::addColumn<double>("value");
        // Infinities, NaN and magnitudes past 1e9 mm are each refused for program writes; -1.5e9
        // checks the negative bound.
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1e100") << 1e100;
        QTest::newRow("-1.5e9") << -1.5e9;
    }

    void refusesNonFiniteAndHugeWrites()
    {
        QFETCH(double, value);
        G_AppConfig.Unit_trans = "mm";
        G_AppConfig.Digit_trans = 3;
        QLineEdit *field = newField(true);
        manager()->pb_fn_SetLineEditValue(field, 12.5, -1);
        // Text changed without a re-read shows that a refused write also rewrites the text from
        // the kept value.
        field->setText("scribble");

        manager()->pb_fn_SetLineEditValue(field, value, -1);
        ST_LINEEDIT_INFO info = manager()->pb_fn_GetLineEditInfo(field);
        // Both value and lastValue keep 12.5.
        QCOMPARE(info.value, 12.5);
        QCOMPARE(info.lastValue, 12.5);
        QCOMPARE(field->text(), QString("12.500"));
    }

    void positiveOnly()
    {
        G_AppConfig.Unit_trans = "mm";
        G_AppConfig.Digit_trans = 1;
        QLineEdit *field = newField(true, true, true);
        field->clear();
        // Typed minus signs are dropped key by key, leaving "3".
        QTest::keyClicks(field, "-3-");
        QCOMPARE(field->text(), QString("3"));

        // A negative program write is stored as 3 and shown with one digit.
        manager()->pb_fn_SetLineEditValue(field, -3, -1);
        QCOMPARE(field->text(), QString("3.0"));
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 3.0);

        // a program may still put a minus into the text; the re-read makes it positive
        type(field, "-4");
        QCOMPARE(field->text(), QString("4.0"));
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 4.0);
    }

    void decimalsArgument()
    {
        G_AppConfig.Unit_trans = "mm";
        G_AppConfig.Digit_trans = 3;
        QLineEdit *field = newField(true);
        // An explicit decimals argument is kept in the record and used from then on: later writes
        // with 0 or -1 still show five decimals.
        manager()->pb_fn_SetLineEditValue(field, 1.25, 5);
        QCOMPARE(field->text(), QString("1.25000"));
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).decimals, 5);
        manager()->pb_fn_SetLineEditValue(field, 2, 0);
        QCOMPARE(field->text(), QString("2.00000"));
        manager()->pb_fn_SetLineEditValue(field, 3, -1);
        QCOMPARE(field->text(), QString("3.00000"));

        // a field registered with 0 decimals shows whole numbers
        QLineEdit *whole = newField(true, false, false, 0);
        // Registered with 0 decimals, 7.6 is rounded to "8".
        manager()->pb_fn_SetLineEditValue(whole, 7.6, -1);
        QCOMPARE(whole->text(), QString("8"));
    }

    void clamp()
    {
        QLineEdit *field = newField(true, false, false, 1);
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        // Pairs of written value and expected result for the bounds 0 and 10: 12 and -1 are pulled
        // to the nearer bound, while 5 and the bound 10 itself stay.
        const QList<QPair<double, double>> cases = {{12, 10}, {-1, 0}, {5, 5}, {10, 10}};
        for (const auto &c : cases) {
            manager()->pb_fn_SetLineEditValue(field, c.first, -1);
            manager()->pb_fn_ClampLineEdit(field, 0, 10);
            QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, c.second);
            // Clamping also rewrites the text with the field's one decimal.
            QCOMPARE(field->text(), QString::number(c.second, 'f', 1));
        }
        // Neither the writes nor the clamps announce an update.
        QCOMPARE(spy.count(), 0);
    }

    void valueText()
    {
        G_AppConfig.Unit_trans = "m";
        QLineEdit *field = newField(true);
        manager()->pb_fn_SetLineEditValue(field, 2, -1);
        // The text is the stored value in mm with nine decimals, so 2 mm gives "2.000000000"
        // although the display unit is m.
        QCOMPARE(manager()->pb_fn_GetLineEditValueText(field), QString("2.000000000"));
        manager()->pb_fn_SetLineEditValue(field, -0.1234567894, -1);
        // -0.1234567894 is rounded to nine decimals.
        QCOMPARE(manager()->pb_fn_GetLineEditValueText(field), QString("-0.123456789"));
    }

    void unregisteredField()
    {
        QLineEdit stranger("5");
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);

        // Each ignoreMessage expects the warning from the next call; QTest fails the case if an
        // expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, "Error : Couldn't find the lineEdit in list !");
        ST_LINEEDIT_INFO info = manager()->pb_fn_GetLineEditInfo(&stranger);
        QCOMPARE(info.lineEdit, static_cast<QLineEdit *>(nullptr));
        QCOMPARE(info.value, 0.0);
        QCOMPARE(info.decimals, -1);
        QVERIFY(info.convertUnits && info.editable && info.isTranslation && !info.positiveOnly);

        QTest::ignoreMessage(QtWarningMsg, "Error : Couldn't find the lineEdit in list !");
        manager()->pb_fn_UpdateLineEditFromText(&stranger, -1);
        QTest::ignoreMessage(QtWarningMsg, "Error : Couldn't find the lineEdit in list !");
        manager()->pb_fn_SetLineEditValue(&stranger, 3, -1);
        QTest::ignoreMessage(QtWarningMsg, "Error : Couldn't find the lineEdit in list !");
        QCOMPARE(manager()->pb_fn_GetLineEditValueText(&stranger), QString("0.000000000"));
        // None of the calls touches the unregistered field's text or announces an update.
        QCOMPARE(stranger.text(), QString("5"));
        QCOMPARE(spy.count(), 0);
    }

    void destroyedFieldIsForgotten()
    {
        auto *field = new QLineEdit("3");
        // Registered directly rather than through newField, since m_fields would delete the field
        // a second time at the end.
        manager()->pb_fn_AddLineEdit(field, "TestOwner", true, false, false, 1, true);
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(field).value, 3.0);
        QLineEdit *gone = field;
        delete field;
        // only the address is looked up, the widget is not touched
        QTest::ignoreMessage(QtWarningMsg, "Error : Couldn't find the lineEdit in list !");
        // After the delete the registry has no record for that address.
        QCOMPARE(manager()->pb_fn_GetLineEditInfo(gone).lineEdit,
                 static_cast<QLineEdit *>(nullptr));
    }

    void receiversReadTheNewValue()
    {
        G_AppConfig.Unit_trans = "mm";
        QLineEdit *field = newField(true);
        double seen = -1;
        // The lambda captures field and seen by reference and is disconnected before either goes
        // out of scope.
        auto connection = connect(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated, this,
                                  [&](QLineEdit *edit, bool) {
                                      if (edit == field)
                                          seen = manager()->pb_fn_GetLineEditInfo(edit).value;
                                  });
        type(field, "42");
        disconnect(connection);
        // 42 seen inside the slot shows the record is updated before the signal is emitted.
        QCOMPARE(seen, 42.0);
    }

    void styleProperties()
    {
        QLineEdit field;
        // Static call that works on any QLineEdit, registered or not; the state goes into dynamic
        // properties read back by name, and read-only is set opposite to "input" in both calls.
        CL_GuiManager::pb_fn_SetLineEditStyle(&field, true, false, true);
        QVERIFY(field.isReadOnly());
        QCOMPARE(field.property("error").toBool(), true);
        QCOMPARE(field.property("input").toBool(), false);
        QCOMPARE(field.property("blackBorder").toBool(), true);
        CL_GuiManager::pb_fn_SetLineEditStyle(&field, false, true, false);
        QVERIFY(!field.isReadOnly());
        QCOMPARE(field.property("error").toBool(), false);
        QCOMPARE(field.property("input").toBool(), true);
    }

    void addToSequence()
    {
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_AddToSequence);
        const QStringList row = {"1.000", "2.000", "3.000", "0.000", "0.000", "90.000"};
        // The row is passed on as it is, in a single pb_sg_AddToSequence emission.
        manager()->pb_fn_AddToSequence(row);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), row);
    }
};

HEX_TEST_MAIN(TST_LineEditRegistry)
#include "tst_lineeditregistry.moc"
