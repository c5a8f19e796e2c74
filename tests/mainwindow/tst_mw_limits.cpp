// Travel ranges and limits of the real main window on the demo model after
// set-up changes: the ranges follow a mounting change and hold the present
// value; short gravity vectors keep their direction; values past single
// precision are refused or judged invalid.
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "mwfixture.h"
#include "ui_cl_mainwindow.h"

#include <QLabel>
#include <QRadioButton>

#include <array>

class TestSetupLimits : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;

    Ui_CL_MainWindow *ui() const { return w->ui; }
    QLineEdit *cmd(int i) const { return w->commandEdits.at(i); }
    ST_SLIDER_ROW *row(int i) const { return w->sliderRows.at(i); }
    CL_GuiManager *registry() const { return CL_GuiManager::pb_fn_GetInstance(); }
    CL_KinematicCalcul *engine() const { return CL_KinematicCalcul::pb_fn_GetInstance(); }

    QStringList rangeTexts() const
    {
        QStringList texts;
        for (ST_SLIDER_ROW *r : w->sliderRows)
            texts << r->minEdit->text() << r->maxEdit->text();
        return texts;
    }
    void setField(QLineEdit *field, double v)
    {
        registry()->pb_fn_SetLineEditValue(field, v, -1);
        w->pv_sl_ValuesChanged(field, true);
    }
    void setPayload(double kg, double cogZ)
    {
        setField(ui()->lineEdit_mass, kg);
        setField(ui()->lineEdit_cog_tz, cogZ);
    }
    // The pose commanded, checked and its ranges searched, the machine put
    // there at once.
    bool commandPose(const QList<double> &pose)
    {
        CL_SimulationMode::pb_fn_GetInstance()->pb_fn_Stop();
        for (int i = 0; i < 6; ++i)
            registry()->pb_fn_SetLineEditValue(cmd(i), pose.value(i), -1);
        w->pv_fn_SyncSliders(0);
        w->pv_fn_ApplyPoseTo3D(true);
        return !CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving();
    }
    static const double *zeroHome()
    {
        static const double home[6] = {0, 0, 0, 0, 0, 0};
        return home;
    }

private slots:
    void initTestCase()
    {
        CL_PopUpManager::pb_fn_SetPopUpHook(
            [](const ST_POPUP_RECORD &) { return QMessageBox::Yes; });
        w = mw::openWindow();
        QVERIFY(w != nullptr);
        QVERIFY(!w->modelLoading);
    }

    void cleanupTestCase()
    {
        delete w;
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void init()
    {
        // Simplified frames at zero, vertical mounting, no payload, zero pose.
        w->modelLoading = false;
        if (G_Project.CS_Advanced)
            w->pv_fn_SetAdvancedCSMode(false, true);
        w->pv_sl_Reset_CS();
        ui()->radioButton_ver->setChecked(true);
        setPayload(0, 0);
        QVERIFY(commandPose({0, 0, 0, 0, 0, 0}));
    }

    // 10 kg at 800 mm: lying on its side the machine carries an 80 N.m
    // moment, and the sliders show the ranges of that at once.
    void mountingChangeSearchesTheRanges()
    {
        setPayload(10, 800);
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(mw::referenceStatus(zero), 0);
        const QStringList standing = mw::referenceRangeTexts(zero, zeroHome());
        QCOMPARE(rangeTexts(), standing);

        QTest::mouseClick(ui()->radioButton_hor, Qt::LeftButton);
        QCOMPARE(engine()->gravityDirection, QVector3D(-1, 0, 0));
        const QStringList lying = mw::referenceRangeTexts(zero, zeroHome());
        QVERIFY(lying != standing);
        QCOMPARE(rangeTexts(), lying);
        // The figures measured on the program by hand.
        QCOMPARE(row(0)->minEdit->text(), QStringLiteral("-16.9"));
        QCOMPARE(row(0)->maxEdit->text(), QStringLiteral("16.9"));
        QCOMPARE(row(5)->minEdit->text(), QStringLiteral("-0.8"));
        QCOMPARE(row(5)->maxEdit->text(), QStringLiteral("0.8"));
        QVERIFY(w->positionValid);

        QTest::mouseClick(ui()->radioButton_ver, Qt::LeftButton);
        QCOMPARE(rangeTexts(), standing);

        // Custom mounting with its own vector is searched too.
        G_Project.Mounting_GravityVct = {{0, -1, -1}};
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(zero, zeroHome()));
    }

    // A mounting change that makes the pose invalid makes it invalid for
    // the sliders too: a drag must not move the machine there; the last
    // valid ranges stay.
    void mountingChangeToAnInvalidPose()
    {
        setPayload(9, 2000);
        const QStringList standing = rangeTexts();
        QVERIFY(w->positionValid);
        QTest::mouseClick(ui()->radioButton_hor, Qt::LeftButton);
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        const int status = mw::referenceStatus(zero);
        QVERIFY(status & E_KINEMATIC_ACTUATOR_FORCE);
        QCOMPARE(G_HexapodState.limitationMask, status);
        QVERIFY(!w->positionValid);
        QCOMPARE(rangeTexts(), standing);
    }

    // While a model load is pending nothing is checked or searched.
    void noSearchWhileAModelLoads()
    {
        setPayload(10, 800);
        const QStringList standing = rangeTexts();
        const int mask = G_HexapodState.limitationMask;
        w->modelLoading = true;
        QTest::mouseClick(ui()->radioButton_hor, Qt::LeftButton);
        QCOMPARE(engine()->gravityDirection, QVector3D(-1, 0, 0));
        QCOMPARE(rangeTexts(), standing);
        QCOMPARE(G_HexapodState.limitationMask, mask);
        w->modelLoading = false;
    }

    // A valid value near a limit: the soft-limit offset moves the shown
    // limit inwards past it; the range is widened to hold it.
    void shownRangeHoldsThePresentValue_data()
    {
        QTest::addColumn<int>("mounting");
        QTest::addColumn<double>("mass");
        QTest::addColumn<QList<double>>("pose");
        QTest::addColumn<int>("axis");
        QTest::newRow("horizontal 3 kg, Tz 15")
            << 1 << 3.0 << QList<double>{0, 0, 15, 0, 0, 17.5} << 2;
        QTest::newRow("vertical, Tx 30.4") << 0 << 0.0 << QList<double>{30.4, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("vertical, Rz 20.08") << 0 << 0.0 << QList<double>{0, 0, 0, 0, 0, 20.08} << 5;
    }
    void shownRangeHoldsThePresentValue()
    {
        QFETCH(int, mounting);
        QFETCH(double, mass);
        QFETCH(QList<double>, pose);
        QFETCH(int, axis);
        QTest::mouseClick(mounting == 1 ? ui()->radioButton_hor : ui()->radioButton_ver,
                          Qt::LeftButton);
        setPayload(mass, 0);
        QVERIFY(commandPose(pose));
        float p[6];
        for (int i = 0; i < 6; ++i)
            p[i] = float(pose.at(i));
        QCOMPARE(mw::referenceStatus(p), 0);
        QVERIFY(w->positionValid);
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(p, zeroHome()));
        const QString present = QString::number(double(p[axis]), 'f', 1);
        QVERIFY2(row(axis)->minEdit->text().toDouble() <= present.toDouble() &&
                     present.toDouble() <= row(axis)->maxEdit->text().toDouble(),
                 qPrintable(row(axis)->minEdit->text() + " .. " + row(axis)->maxEdit->text()));
        if (axis == 2)
            QVERIFY(row(2)->maxEdit->text().toDouble() >= 15.0);
    }

    // A short custom gravity vector keeps its direction, typed or read from
    // the project; only the zero vector is replaced by "down".
    void shortGravityVectors_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QVector3D>("direction");
        QTest::newRow("1e-7 along x")
            << QStringList{"0.0000001", "0", "0"} << QStringList{"0.000000", "0.000000", "0.000000"}
            << QVector3D(1, 0, 0);
        QTest::newRow("1e-7 down")
            << QStringList{"0", "0", "-0.0000001"}
            << QStringList{"0.000000", "0.000000", "-0.000000"} << QVector3D(0, 0, -1);
        QTest::newRow("2e-7 up, 2e-7 along y")
            << QStringList{"0", "2e-7", "2e-7"} << QStringList{"0.000000", "0.000000", "0.000000"}
            << QVector3D(0, float(M_SQRT1_2), float(M_SQRT1_2));
        QTest::newRow("zero") << QStringList{"0", "0", "0"}
                              << QStringList{"0.000000", "0.000000", "-1.000000"}
                              << QVector3D(0, 0, -1);
    }
    void shortGravityVectors()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        QFETCH(QVector3D, direction);
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        QLineEdit *fields[3] = {ui()->lineEdit_ga_x, ui()->lineEdit_ga_y, ui()->lineEdit_ga_z};
        for (int i = 0; i < 3; ++i)
            mw::type(fields[i], typed.at(i));
        QCOMPARE((QStringList{fields[0]->text(), fields[1]->text(), fields[2]->text()}), shown);
        QVERIFY(qFuzzyCompare(engine()->gravityDirection, direction));
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(G_HexapodState.limitationMask, mw::referenceStatus(zero));

        // The same vector from the project, through another mounting.
        const std::array<double, 3> kept = G_Project.Mounting_GravityVct;
        QTest::mouseClick(ui()->radioButton_ver, Qt::LeftButton);
        QCOMPARE(engine()->gravityDirection, QVector3D(0, 0, -1));
        G_Project.Mounting_GravityVct = kept;
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        QVERIFY(qFuzzyCompare(engine()->gravityDirection, direction));
    }

    // A pivot point past 1e9 mm is refused: as a float it would be infinite
    // and every pose NaN, reported valid by comparisons that never fail.
    // 1e6 mm is a pivot point like any other: a turn of one degree about it
    // swings the platform 17 m and is refused by the workspace, in numbers.
    void hugeFrameValues_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1e100 mm") << "1e100" << false;
        QTest::newRow("2e9 mm") << "2e9" << false;
        QTest::newRow("1e6 mm") << "1e6" << true;
    }
    void hugeFrameValues()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        mw::type(ui()->lineEdit_pivot_z, typed);
        const double pivot = accepted ? typed.toDouble() : 0.0;
        QCOMPARE(G_Project.CS_PivotPoint[2], pivot);
        QCOMPARE(registry()->pb_fn_GetLineEditInfo(ui()->lineEdit_pivot_z).value, pivot);
        if (!accepted)
            QCOMPARE(ui()->lineEdit_pivot_z->text(), QStringLiteral("0.000"));

        // The zero command is valid either way, with finite ranges.
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(mw::referenceStatus(zero), 0);
        QCOMPARE(G_HexapodState.limitationMask, 0);
        double home[6];
        for (int i = 0; i < 6; ++i)
            home[i] = engine()->zeroCommandPose[i];
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(zero, home));

        mw::type(cmd(3), "1");
        const float turned[6] = {0, 0, 0, 1, 0, 0};
        const int status = mw::referenceStatus(turned);
        QCOMPARE(status == 0, !accepted);
        QCOMPARE(G_HexapodState.limitationMask, status);
        QCOMPARE(w->positionValid, status == 0);
        for (const QString &text : rangeTexts())
            QVERIFY2(std::isfinite(text.toDouble()), qPrintable(text));
        for (double v : G_HexapodState.currentPose)
            QVERIFY(std::isfinite(v));
    }

    // Whatever reaches the engine past single precision (an expert row, a
    // project) is judged outside the workspace, named as such.
    void nonFinitePoseIsInvalid()
    {
        setUserCoordinateSystem(0, 0, float(1e100), 0, 0, 0);
        setObjectCoordinateSystem(0, 0, float(1e100), 0, 0, 0);
        const ST_KINEMATIC_RESULT r = w->pb_fn_CheckPosition(0, 0, 0, 1, 0, 0, true);
        QVERIFY(r.status & E_KINEMATIC_FACTORY_WORKSPACE);
        QCOMPARE(G_HexapodState.limitationMask, r.status);
        QVERIFY(mw::showsIcon(ui()->label_isvalid, "Cancel_22px"));
        QVERIFY(ui()->label_isvalid->toolTip().contains("- Factory workspace limits"));
        setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
        setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
        engine()->pb_fn_UpdateLimitsInUserCS();
    }
};

HEX_TEST_MAIN(TestSetupLimits)
#include "tst_mw_limits.moc"
