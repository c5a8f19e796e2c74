// Machine set-up of the real main window on the demo model: mounting modes
// and gravity fields, pivot and frame changes that keep the machine in
// place, the simplified and advanced frame modes, payload mass.
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "mwfixture.h"
#include "ui_cl_mainwindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <array>

namespace {

using Mat = std::array<std::array<double, 4>, 4>;

// Returns the 4x4 identity; poseMatrix builds each axis rotation from it and translation() starts
// from it.
Mat identity()
{
    Mat m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
    return m;
}

// Plain row-by-column product a * b, so in multiply(a, multiply(b, c)) the matrix c acts first on
// a column vector.
Mat multiply(const Mat &a, const Mat &b)
{
    // Value-initialised to all zeros so the += accumulation below starts from zero.
    Mat m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

// Pose (mm, degrees) to matrix: translation, then R = Rz * Ry * Rx about
// the fixed axes.
Mat poseMatrix(const double p[6])
{
    // Degrees to radians; p[3], p[4] and p[5] are the rotations about X, Y and Z.
    const double d = M_PI / 180.0;
    const double a = p[3] * d, b = p[4] * d, c = p[5] * d;
    Mat rx = identity(), ry = identity(), rz = identity();
    rx[1][1] = std::cos(a), rx[1][2] = -std::sin(a), rx[2][1] = std::sin(a), rx[2][2] = std::cos(a);
    ry[0][0] = std::cos(b), ry[0][2] = std::sin(b), ry[2][0] = -std::sin(b), ry[2][2] = std::cos(b);
    rz[0][0] = std::cos(c), rz[0][1] = -std::sin(c), rz[1][0] = std::sin(c), rz[1][1] = std::cos(c);
    // Rx acts first, then Ry, then Rz; for example p = {0, 0, 0, 90, 0, 0} gives rx[1][1] = 0,
    // rx[2][1] = 1, so the Y axis is mapped onto Z.
    Mat m = multiply(rz, multiply(ry, rx));
    // The translation fills the last column after the rotation, so the moving frame's origin lands
    // at (p[0], p[1], p[2]).
    for (int i = 0; i < 3; ++i)
        m[i][3] = p[i];
    return m;
}

Mat translation(double x, double y, double z)
{
    Mat m = identity();
    m[0][3] = x, m[1][3] = y, m[2][3] = z;
    return m;
}

// Absolute tolerance per entry, bottom row included; returns false at the first entry off by more
// than tolerance.
bool near(const Mat &a, const Mat &b, double tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > tolerance)
                return false;
    return true;
}

} // namespace

// Qt Test class driving one main window shared by every slot; init() runs before each test
// function and brings back simplified frames at zero, vertical mounting, no payload and the zero
// pose.
class TestMachineSetup : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    // Texts of the pop-ups seen by the hook since the last init(), in the order they came.
    QStringList popups;
    // Button the hook hands back for every pop-up; a test sets it before the click that raises a
    // question.
    QMessageBox::StandardButton answer = QMessageBox::Ok;

    Ui_CL_MainWindow *ui() const { return w->ui; }
    // Command fields by index; the tests treat 0 to 2 as translations and 3 to 5 as rotations.
    QLineEdit *cmd(int i) const { return w->commandEdits.at(i); }
    QLineEdit *user(int i) const { return w->userFrameWidget->pb_fn_GetLineEdits().at(i); }
    QLineEdit *object(int i) const { return w->objectFrameWidget->pb_fn_GetLineEdits().at(i); }
    CL_GuiManager *registry() const { return CL_GuiManager::pb_fn_GetInstance(); }
    CL_KinematicCalcul *engine() const { return CL_KinematicCalcul::pb_fn_GetInstance(); }
    // Reads the number the registry holds for a field, not its text, so display formatting such as
    // "40.000" stays out of numeric checks.
    double value(QLineEdit *field) const { return registry()->pb_fn_GetLineEditInfo(field).value; }
    QStringList gravityTexts() const
    {
        // The three gravity fields as texts, which the tests compare in six-decimal form.
        return {ui()->lineEdit_ga_x->text(), ui()->lineEdit_ga_y->text(),
                ui()->lineEdit_ga_z->text()};
    }

    // Writes a pose into the six command fields through the registry, syncs the sliders and
    // applies it to the 3D view; true means the simulation is not moving afterwards, and callers
    // wrap it in QVERIFY.
    bool commandPose(const QList<double> &pose)
    {
        // Stopping first keeps a motion left over from an earlier step from making the final check
        // fail.
        CL_SimulationMode::pb_fn_GetInstance()->pb_fn_Stop();
        for (int i = 0; i < 6; ++i)
            registry()->pb_fn_SetLineEditValue(cmd(i), pose.value(i), -1);
        w->pv_fn_SyncSliders(0);
        w->pv_fn_ApplyPoseTo3D(true);
        return !CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving();
    }

private slots:
    void initTestCase()
    {
        // Every pop-up goes through this hook: its text is appended to popups and the current
        // answer is returned as the choice.
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return answer;
        });
        // Required non-null because every other slot dereferences w.
        w = mw::openWindow();
        QVERIFY(w != nullptr);
    }

    void cleanupTestCase()
    {
        // The window is deleted before the hook is replaced by an empty function.
        delete w;
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void init()
    {
        // Simplified frames at zero, vertical mounting, no payload, zero pose.
        answer = QMessageBox::Yes;
        // Yes was set just above so that leaving advanced mode, which can ask for confirmation as
        // frameModes shows, is accepted here.
        if (G_Project.CS_Advanced)
            w->pv_fn_SetAdvancedCSMode(false, true);
        w->pv_sl_Reset_CS();
        ui()->radioButton_ver->setChecked(true);
        registry()->pb_fn_SetLineEditValue(ui()->lineEdit_mass, 0, -1);
        // Each registry write is followed by pv_sl_ValuesChanged; for the three centre-of-gravity
        // fields only the tx field is announced, once after all three are written.
        w->pv_sl_ValuesChanged(ui()->lineEdit_mass, true);
        for (QLineEdit *field :
             {ui()->lineEdit_cog_tx, ui()->lineEdit_cog_ty, ui()->lineEdit_cog_tz})
            registry()->pb_fn_SetLineEditValue(field, 0, -1);
        w->pv_sl_ValuesChanged(ui()->lineEdit_cog_tx, true);
        // The zero pose comes after mounting, payload and frames are restored, so it is checked
        // under the restored set-up.
        QVERIFY(commandPose({0, 0, 0, 0, 0, 0}));
        // Marked saved so a test can see a set-up change turn it into PROJECT_MODIFIED.
        w->projectState = PROJECT_SAVED;
        // Pop-ups raised by the reset are dropped and the default answer goes back to Ok.
        popups.clear();
        answer = QMessageBox::Ok;
    }

    // Horizontal and vertical each impose a fixed gravity and disable the gravity group; Custom
    // enables it.
    void mountingModes()
    {
        QTest::mouseClick(ui()->radioButton_hor, Qt::LeftButton);
        QCOMPARE(G_Project.Mounting_Mode, 1);
        // Horizontal mounting gives gravity along -X, both in the fields and in the engine.
        QCOMPARE(gravityTexts(), (QStringList{"-1.000000", "0.000000", "0.000000"}));
        QVERIFY(!ui()->groupBox_gravityAxis->isEnabled());
        QCOMPARE(engine()->gravityDirection, QVector3D(-1, 0, 0));
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));

        QTest::mouseClick(ui()->radioButton_ver, Qt::LeftButton);
        QCOMPARE(G_Project.Mounting_Mode, 0);
        QCOMPARE(gravityTexts(), (QStringList{"0.000000", "0.000000", "-1.000000"}));
        QVERIFY(!ui()->groupBox_gravityAxis->isEnabled());
        QCOMPARE(engine()->gravityDirection, QVector3D(0, 0, -1));

        // Custom shows the project's vector and lets it be edited; another
        // mounting keeps it in the project, and Custom shows it again.
        G_Project.Mounting_GravityVct = {{1, 0, 0}};
        // The vector was put straight into the project before this click, so Custom must fill the
        // fields from the project.
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        QCOMPARE(G_Project.Mounting_Mode, 2);
        QCOMPARE(gravityTexts(), (QStringList{"1.000000", "0.000000", "0.000000"}));
        QVERIFY(ui()->groupBox_gravityAxis->isEnabled());
        QCOMPARE(engine()->gravityDirection, QVector3D(1, 0, 0));
        QTest::mouseClick(ui()->radioButton_ver, Qt::LeftButton);
        // Switching to vertical shows (0, 0, -1) but leaves the stored custom vector untouched.
        QCOMPARE(G_Project.Mounting_GravityVct, (std::array<double, 3>{{1, 0, 0}}));
        QCOMPARE(gravityTexts(), (QStringList{"0.000000", "0.000000", "-1.000000"}));
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        QCOMPARE(gravityTexts(), (QStringList{"1.000000", "0.000000", "0.000000"}));
    }

    // A mounting change checks the pose again under the new gravity.
    void mountingChecksPose()
    {
        // A tall payload (9 kg, centre of gravity 2 m up): standing, its
        // weight goes down the axis; lying, its 180 N.m overload the legs.
        registry()->pb_fn_SetLineEditValue(ui()->lineEdit_mass, 9, -1);
        w->pv_sl_ValuesChanged(ui()->lineEdit_mass, true);
        registry()->pb_fn_SetLineEditValue(ui()->lineEdit_cog_tz, 2000, -1);
        w->pv_sl_ValuesChanged(ui()->lineEdit_cog_tz, true);
        // All-zero pose; mw::referenceStatus gives the limitation mask expected for it under the
        // current set-up.
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        const int standing = mw::referenceStatus(zero);
        // Standing, the zero pose is within every limit and the window's mask agrees.
        QCOMPARE(standing, 0);
        QCOMPARE(G_HexapodState.limitationMask, standing);
        // No new command follows the click, so the changed mask shows the mounting click itself
        // checked the pose again.
        QTest::mouseClick(ui()->radioButton_hor, Qt::LeftButton);
        const int lying = mw::referenceStatus(zero);
        // Only the actuator force bit is required; any other bits must just match the reference.
        QVERIFY(lying & E_KINEMATIC_ACTUATOR_FORCE);
        QCOMPARE(G_HexapodState.limitationMask, lying);
        registry()->pb_fn_SetLineEditValue(ui()->lineEdit_cog_tz, 0, -1);
        w->pv_sl_ValuesChanged(ui()->lineEdit_cog_tz, true);
    }

    // Two rows: the all-zero vector and (3, 0, -4), whose length is 5.
    void gravityFields_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QVector3D>("direction");
        // A zero vector falls back to (0, 0, -1), both in the fields and in the engine direction.
        QTest::newRow("zero vector")
            << QStringList{"0", "0", "0"} << QStringList{"0.000000", "0.000000", "-1.000000"}
            << QVector3D(0, 0, -1);
        // The engine gets 3/5 = 0.6 and -4/5 = -0.8 while the fields keep 3 and -4.
        QTest::newRow("3 0 -4") << QStringList{"3", "0", "-4"}
                                << QStringList{"3.000000", "0.000000", "-4.000000"}
                                << QVector3D(0.6f, 0, -0.8f);
    }
    void gravityFields()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        QFETCH(QVector3D, direction);
        QTest::mouseClick(ui()->radioButton_free, Qt::LeftButton);
        mw::type(ui()->lineEdit_ga_x, typed.at(0));
        mw::type(ui()->lineEdit_ga_y, typed.at(1));
        mw::type(ui()->lineEdit_ga_z, typed.at(2));
        QCOMPARE(gravityTexts(), shown);
        // qFuzzyCompare absorbs the float rounding of 0.6 and -0.8.
        QVERIFY(qFuzzyCompare(engine()->gravityDirection, direction));
        // The project keeps the vector as shown, not normalised.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(G_Project.Mounting_GravityVct[i], shown.at(i).toDouble());
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));

        // Normalising rewrites the fields themselves to the unit vector; the engine direction must
        // not change.
        w->pv_sl_NormalizeGravity();
        const QVector3D fields(float(value(ui()->lineEdit_ga_x)), float(value(ui()->lineEdit_ga_y)),
                               float(value(ui()->lineEdit_ga_z)));
        QVERIFY(qFuzzyCompare(fields, direction));
        QVERIFY(qFuzzyCompare(engine()->gravityDirection, direction));
    }

    // A new pivot point p with a rotated command: the command becomes
    // t + R p - p with the same rotations, the machine does not move.
    void pivotChange()
    {
        // A translated and rotated command; the zero mask checked next shows it was applied.
        const double c0[6] = {2, -1, 3, 4, -3, 5};
        QVERIFY(commandPose({c0[0], c0[1], c0[2], c0[3], c0[4], c0[5]}));
        QCOMPARE(G_HexapodState.limitationMask, 0);
        // With both frames at zero the machine pose equals the command pose.
        const Mat machineBefore = poseMatrix(c0); // frames at zero

        mw::type(ui()->lineEdit_pivot_z, "100");
        QCOMPARE(G_Project.CS_PivotPoint, (std::array<double, 3>{{0, 0, 100}}));
        // Only the rotation part of R is used below; its translation column plays no part in R p.
        const Mat R = poseMatrix(c0);
        const double p[3] = {0, 0, 100};
        double c1[6];
        for (int i = 0; i < 3; ++i) {
            // Row i of R times p; each command translation must equal t + R p - p within 2e-3.
            const double Rp = R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2];
            QVERIFY2(std::fabs(value(cmd(i)) - (c0[i] + Rp - p[i])) < 2e-3,
                     qPrintable(QString("axis %1: %2").arg(i).arg(value(cmd(i)))));
        }
        for (int i = 0; i < 6; ++i) {
            c1[i] = value(cmd(i));
            // Rotations stay within 1e-3 of the old ones, and currentPose follows the new command
            // within 1e-4.
            if (i > 2)
                QVERIFY(std::fabs(c1[i] - c0[i]) < 1e-3);
            QVERIFY(std::fabs(G_HexapodState.currentPose[i] - c1[i]) < 1e-4);
        }
        // T(p) * M(c1) * T(-p) = [R, p + t1 - R p]; with t1 = t0 + R p - p this is [R, t0], so
        // matching machineBefore means the platform did not move.
        const Mat machineAfter =
            multiply(translation(0, 0, 100), multiply(poseMatrix(c1), translation(0, 0, -100)));
        QVERIFY(near(machineAfter, machineBefore, 2e-3));
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        // The ranges follow the new frames: the zero command stays inside.
        const double home[6] = {engine()->zeroCommandPose[0],
                                engine()->zeroCommandPose[1],
                                engine()->zeroCommandPose[2],
                                0,
                                0,
                                0};
        // After the pivot change the zero command's Z translation must be zero within 1e-3.
        QVERIFY(std::fabs(home[2]) < 1e-3);
        float pose[6];
        for (int i = 0; i < 6; ++i)
            pose[i] = float(c1[i]);
        QStringList shown;
        // Each slider row gives its min then its max text, in row order, to compare with
        // mw::referenceRangeTexts for the current pose and home.
        for (ST_SLIDER_ROW *row : w->sliderRows)
            shown << row->minEdit->text() << row->maxEdit->text();
        QCOMPARE(shown, mw::referenceRangeTexts(pose, home));
    }

    // With an invalid command the current pose is re-expressed instead and
    // the command fields keep their values.
    void pivotChangeWithInvalidCommand()
    {
        // A 6 degree rotation about X is valid; typing X = 40 then gives a non-zero mask, so the
        // command is invalid.
        QVERIFY(commandPose({0, 0, 0, 6, 0, 0}));
        mw::type(cmd(0), "40");
        QVERIFY(G_HexapodState.limitationMask != 0);
        mw::type(ui()->lineEdit_pivot_z, "100");
        // The invalid command fields keep their texts through the pivot change.
        QCOMPARE(cmd(0)->text(), QStringLiteral("40.000"));
        QCOMPARE(cmd(3)->text(), QStringLiteral("6.000"));
        // R p - p for a rotation of 6 degrees about X and p = (0, 0, 100).
        const double a = 6 * M_PI / 180;
        // The last valid pose (0, 0, 0, 6, 0, 0) is re-expressed: R p - p = (0, -100 sin 6°, 100
        // cos 6° - 100), about (0, -10.45, -0.55).
        const double expected[6] = {0, -100 * std::sin(a), 100 * std::cos(a) - 100, 6, 0, 0};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(std::fabs(G_HexapodState.currentPose[i] - expected[i]) < 2e-3,
                     qPrintable(QString::number(i)));
    }

    void frameModes()
    {
        // Simplified to advanced: both frames take the pivot point.
        mw::type(ui()->lineEdit_pivot_z, "50");
        // With pivot (0, 0, 50), entering advanced mode asks nothing and gives both frames the
        // translation (0, 0, 50).
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        QVERIFY(G_Project.CS_Advanced);
        QVERIFY(popups.isEmpty());
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(value(user(i)), i == 2 ? 50.0 : 0.0);
            QCOMPARE(value(object(i)), i == 2 ? 50.0 : 0.0);
        }
        QVERIFY(ui()->groupBox_Pivot->isHidden());
        QVERIFY(!ui()->groupBox_UserCS->isHidden());
        QVERIFY(!ui()->groupBox_ObjectCS->isHidden());
        // The tooltip names the mode the button switches to.
        QCOMPARE(ui()->toolButton_AdvancedCS->toolTip(), QStringLiteral("Simplified"));

        // Equal frames without rotation go back without a question.
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        // Frames that are equal and have no rotation return without a pop-up, and the pivot shows
        // their translation.
        QVERIFY(!G_Project.CS_Advanced);
        QVERIFY(popups.isEmpty());
        QCOMPARE(ui()->lineEdit_pivot_z->text(), QStringLiteral("50.000"));
        QVERIFY(!ui()->groupBox_Pivot->isHidden());
        QVERIFY(ui()->groupBox_UserCS->isHidden());
        QCOMPARE(ui()->toolButton_AdvancedCS->toolTip(), QStringLiteral("Advanced"));

        // A rotated user frame asks; No keeps everything.
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        // A 10 degree X rotation on the user frame is what makes the next switch ask.
        mw::type(user(3), "10");
        QCOMPARE(G_Project.CS_User[3], 10.0);
        // Copies kept to show that answering No changes neither frame.
        const std::array<double, 6> userFrame = G_Project.CS_User;
        const std::array<double, 6> objectFrame = G_Project.CS_Object;
        const QString question = "User and Object frames parameters will be lost when you switch "
                                 "to simplified mode. Do you confirm the modification?";
        answer = QMessageBox::No;
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        // Exactly one pop-up, with this text.
        QCOMPARE(popups, QStringList{question});
        QVERIFY(G_Project.CS_Advanced);
        QCOMPARE(G_Project.CS_User, userFrame);
        QCOMPARE(G_Project.CS_Object, objectFrame);
        QCOMPARE(user(3)->text(), QStringLiteral("10.000"));
        QVERIFY(ui()->groupBox_Pivot->isHidden());

        // Yes: the pivot point is the user frame's translation.
        answer = QMessageBox::Yes;
        // Cleared so the Yes branch is checked for a single question of its own.
        popups.clear();
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        QCOMPARE(popups, QStringList{question});
        QVERIFY(!G_Project.CS_Advanced);
        QCOMPARE(ui()->lineEdit_pivot_z->text(), QStringLiteral("50.000"));
        // After Yes the user rotation is dropped: both frames become the pure translation (0, 0,
        // 50), the same as the pivot.
        QCOMPARE(G_Project.CS_User, (std::array<double, 6>{{0, 0, 50, 0, 0, 0}}));
        QCOMPARE(G_Project.CS_Object, (std::array<double, 6>{{0, 0, 50, 0, 0, 0}}));
    }

    // A pivot field in advanced mode and a frame field in simplified mode
    // change nothing of the set-up.
    void fieldsOfTheOtherMode()
    {
        // init() left simplified mode, so typing into a user frame field leaves CS_User alone.
        mw::type(user(2), "30");
        QCOMPARE(G_Project.CS_User[2], 0.0);
        // Now in advanced mode, a pivot field changes neither the user frame nor the pivot point.
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        mw::type(ui()->lineEdit_pivot_x, "25");
        QCOMPARE(G_Project.CS_User[0], 0.0);
        QCOMPARE(G_Project.CS_PivotPoint[0], 0.0);
    }

    void resetFramesInAdvancedMode()
    {
        // Both frames are edited in advanced mode before the reset; afterwards every field, stored
        // frame value and zero command axis must be zero.
        QTest::mouseClick(ui()->toolButton_AdvancedCS, Qt::LeftButton);
        mw::type(user(0), "5");
        mw::type(object(5), "12");
        QCOMPARE(G_Project.CS_Object[5], 12.0);
        QTest::mouseClick(ui()->pushButton_ResetCS, Qt::LeftButton);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(user(i)->text(), QStringLiteral("0.000"));
            QCOMPARE(object(i)->text(), QStringLiteral("0.000"));
            QCOMPARE(G_Project.CS_User[i], 0.0);
            QCOMPARE(G_Project.CS_Object[i], 0.0);
            QCOMPARE(engine()->zeroCommandPose[i], 0.0);
        }
    }

    void payload()
    {
        // X = 3 is a valid command; a 12 kg mass then raises the payload bit.
        QVERIFY(commandPose({3, 0, 0, 0, 0, 0}));
        mw::type(ui()->lineEdit_mass, "12");
        // A set-up change leaves the machine where it is.
        QVERIFY(!CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
        // Compared exactly: the mass change must not move the machine at all.
        QCOMPARE(G_HexapodState.currentPose[0], 3.0);
        QCOMPARE(G_Project.Payload_Mass, 12.0);
        QCOMPARE(engine()->payloadMass, 12.0);
        QVERIFY(G_HexapodState.limitationMask & E_KINEMATIC_PAYLOAD);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));

        // The clamp brings it to the model's maximum, and the pose is valid again.
        w->pv_fn_ClampMassToPayloadMax();
        // The clamp sets the mass to mw::kPayloadMax, the field shows it with one decimal, and the
        // payload bit clears.
        QCOMPARE(G_Project.Payload_Mass, mw::kPayloadMax);
        QCOMPARE(ui()->lineEdit_mass->text(), QStringLiteral("10.0"));
        QCOMPARE(G_HexapodState.limitationMask & E_KINEMATIC_PAYLOAD, 0);

        // The centre-of-gravity X reaches the project as a double and the engine as a float
        // vector.
        mw::type(ui()->lineEdit_cog_tx, "12.5");
        QCOMPARE(G_Project.Payload_CoG, (std::array<double, 3>{{12.5, 0, 0}}));
        QCOMPARE(engine()->payloadCoG, QVector3D(12.5f, 0, 0));
    }
};

HEX_TEST_MAIN(TestMachineSetup)
#include "tst_mw_setup.moc"
