// Position controller and axis sliders of the real main window on the demo
// model: typed poses and their verdict, rotations, travel ranges, double
// click, reset, drag and release, the sequence's entry points.
#include "gui/cl_popupmanager.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "mwfixture.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

const QColor kValidHandle(78, 122, 181);
const QColor kInvalidHandle(255, 0, 0);

// The tooltip of a mask, written out from the limitation names.
QString tooltipFor(int mask)
{
    static const char *names[8] = {"Factory workspace limits",
                                   "Machine workspace limits",
                                   "User workspace limits",
                                   "Actuator limits",
                                   "Joint limits",
                                   "Due to backlash compensation",
                                   "Actuator force",
                                   "Payload"};
    if (mask == 0)
        return "Validation successful.";
    QString tip = "Validation shown the following limitation(s):";
    for (int bit = 0; bit < 8; ++bit)
        if (mask & (1 << bit))
            tip += QString("\n- ") + names[bit];
    return tip;
}

} // namespace

class TestPositionController : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    QStringList popups;

    QLineEdit *cmd(int i) const { return w->commandEdits.at(i); }
    ST_SLIDER_ROW *row(int i) const { return w->sliderRows.at(i); }
    CL_GuiManager *registry() const { return CL_GuiManager::pb_fn_GetInstance(); }

    QStringList rangeTexts() const
    {
        QStringList texts;
        for (ST_SLIDER_ROW *r : w->sliderRows)
            texts << r->minEdit->text() << r->maxEdit->text();
        return texts;
    }
    void currentPose(float pose[6]) const
    {
        for (int i = 0; i < 6; ++i)
            pose[i] = float(w->commandWidget->pb_fn_GetValue(i));
    }
    // A stop leaves the stopped motion's chain alive until its next step. A
    // short motion run to its end takes that chain over and ends it, so that
    // a test clock put in afterwards drives the only chain there is.
    bool endLeftoverChain()
    {
        CL_SimulationMode *m = CL_SimulationMode::pb_fn_GetInstance();
        QSignalSpy completed(m, &CL_SimulationMode::pb_sg_MovementCompleted);
        const double *p = G_HexapodState.currentPose;
        m->pb_fn_MoveTo(float(p[0] + 0.5), float(p[1]), float(p[2]), float(p[3]), float(p[4]),
                        float(p[5]), 0.05);
        if (!completed.wait(60000)) // only a hang fails this
            return false;
        return commandPose({0, 0, 0, 0, 0, 0});
    }
    void setMass(double kg)
    {
        registry()->pb_fn_SetLineEditValue(w->ui->lineEdit_mass, kg, -1);
        w->pv_sl_ValuesChanged(w->ui->lineEdit_mass, true);
    }
    // Set-up of a case: the pose commanded, checked and its ranges searched,
    // the machine put there at once (a simulated move takes seconds here).
    bool commandPose(const QList<double> &pose)
    {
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
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return QMessageBox::Ok;
        });
        w = mw::openWindow();
        QVERIFY(w != nullptr);
        QVERIFY(w->pb_fn_GetSceneModifier()->modelLoaded);
        QVERIFY(!w->modelLoading);
    }

    void cleanupTestCase()
    {
        delete w;
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void init()
    {
        setMass(0);
        QVERIFY(commandPose({0, 0, 0, 0, 0, 0}));
        w->projectState = PROJECT_SAVED;
        popups.clear();
    }

    // After the model load the sliders hold the zero pose's ranges.
    void zeroPoseRanges()
    {
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        const double home[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(zero, home));
        // By hand: the Tx box of +-30 mm is widened by the 0.5 mm soft-limit
        // offset for the check and narrowed by it again for the display.
        QCOMPARE(row(0)->maxEdit->text(), QStringLiteral("30.0"));
        QCOMPARE(row(0)->minEdit->text(), QStringLiteral("-30.0"));
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(row(i)->rangeSlider->minimum(), int(-1000 * mw::kWorkspace[i]));
            QCOMPARE(row(i)->rangeSlider->maximum(), int(1000 * mw::kWorkspace[i]));
        }
    }

    void typedPoses_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("mass");
        QTest::addColumn<int>("mustHave"); // bits the geometry alone imposes
        QTest::newRow("valid") << 0 << "10" << 0.0 << 0;
        QTest::newRow("inside the widened bound") << 0 << "30.4" << 0.0 << 0;
        QTest::newRow("past the widened bound") << 0 << "30.6" << 0.0 << 1;
        QTest::newRow("payload above its maximum") << 1 << "5" << 12.0 << 128;
    }
    void typedPoses()
    {
        QFETCH(int, axis);
        QFETCH(QString, text);
        QFETCH(double, mass);
        QFETCH(int, mustHave);
        if (mass > 0)
            setMass(mass);
        const double before = G_HexapodState.currentPose[axis];
        QSignalSpy completed(CL_SimulationMode::pb_fn_GetInstance(),
                             &CL_SimulationMode::pb_sg_MovementCompleted);
        mw::type(cmd(axis), text);

        float pose[6];
        currentPose(pose);
        QCOMPARE(pose[axis], text.toFloat());
        const int expected = mw::referenceStatus(pose);
        QCOMPARE(expected & mustHave, mustHave);
        if (mustHave == 0)
            QCOMPARE(expected, 0);
        QCOMPARE(G_HexapodState.limitationMask, expected);
        const bool valid = expected == 0;

        QVERIFY(mw::showsIcon(w->ui->label_isvalid, valid ? "Ok_22px" : "Cancel_22px"));
        QCOMPARE(w->ui->label_isvalid->toolTip(), tooltipFor(expected));
        for (int i = 0; i < 6; ++i) {
            for (QLineEdit *field : {cmd(i), row(i)->valueEdit}) {
                QCOMPARE(field->property("error").toBool(), !valid);
                QCOMPARE(field->property("input").toBool(), true);
                QCOMPARE(field->property("blackBorder").toBool(), false);
                QVERIFY(!field->isReadOnly());
            }
            QVERIFY(mw::drawsColour(row(i)->rangeSlider, valid ? kValidHandle : kInvalidHandle));
            QVERIFY(!mw::drawsColour(row(i)->rangeSlider, valid ? kInvalidHandle : kValidHandle));
        }
        QCOMPARE(w->positionValid, valid);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));

        if (valid) {
            QVERIFY(completed.wait(HEX_HANG_MS));
            QCOMPARE(float(G_HexapodState.currentPose[axis]), text.toFloat());
        } else {
            QVERIFY(!CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
            QVERIFY(!completed.wait(300));
            QCOMPARE(G_HexapodState.currentPose[axis], before);
        }
    }

    // A rotation is kept within half a turn of its previous value.
    void rotations_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("shown");
        QTest::newRow("350 after 0") << "0"
                                     << "350" << -10.0;
        QTest::newRow("190 after 0") << "0"
                                     << "190" << -170.0;
        QTest::newRow("720 after 0") << "0"
                                     << "720" << 0.0;
        QTest::newRow("190 after 170") << "170"
                                       << "190" << 190.0;
    }
    void rotations()
    {
        QFETCH(QString, previous);
        QFETCH(QString, typed);
        QFETCH(double, shown);
        mw::type(cmd(5), previous);
        mw::type(cmd(5), typed);
        QCOMPARE(cmd(5)->text(), QString::number(shown, 'f', 3));
        QCOMPARE(row(5)->valueEdit->text(), QString::number(shown, 'f', 1));
        QCOMPARE(w->commandWidget->pb_fn_GetValue(5), shown);
        QCOMPARE(w->axisValues[5], shown);
        if (std::fabs(shown) <= mw::kWorkspace[5])
            QCOMPARE(row(5)->rangeSlider->valueDouble(), shown);
    }

    // The slider value field leads like a command field.
    void valueFieldLeads()
    {
        mw::type(row(2)->valueEdit, "7.25");
        QCOMPARE(row(2)->valueEdit->text(), QStringLiteral("7.3"));
        QCOMPARE(cmd(2)->text(), QStringLiteral("7.250"));
        QCOMPARE(row(2)->rangeSlider->valueDouble(), 7.25);
        const float pose[6] = {0, 0, 7.25f, 0, 0, 0};
        const double home[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(pose, home));
        QVERIFY(mw::waitMotionEnd());
        QCOMPARE(G_HexapodState.currentPose[2], 7.25);
    }

    // From a pose off the zero one: at the shown maximum the pose is valid;
    // past the shown maximum by more than the soft-limit offset it is not.
    void shownMaximum_data()
    {
        QTest::addColumn<int>("axis");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(QString("axis %1").arg(i))) << i;
    }
    void shownMaximum()
    {
        QFETCH(int, axis);
        const QList<double> base = {4, -3, 12, 2, -1, 3};
        QVERIFY(commandPose(base));
        const double shownMax = row(axis)->maxEdit->text().toDouble();
        const double shownMin = row(axis)->minEdit->text().toDouble();
        QVERIFY(shownMin < base[axis] && base[axis] < shownMax);

        mw::type(cmd(axis), QString::number(shownMax, 'f', 1));
        float pose[6];
        currentPose(pose);
        QCOMPARE(mw::referenceStatus(pose), 0);
        QCOMPARE(G_HexapodState.limitationMask, 0);
        QVERIFY(mw::showsIcon(w->ui->label_isvalid, "Ok_22px"));

        QVERIFY(commandPose(base));
        const double past = shownMax + mw::kSoftOffset[axis] + (axis < 3 ? 0.1 : 0.05);
        mw::type(cmd(axis), QString::number(past, 'f', 3));
        currentPose(pose);
        const int status = mw::referenceStatus(pose);
        QVERIFY(status != 0);
        QCOMPARE(G_HexapodState.limitationMask, status);
        QVERIFY(mw::showsIcon(w->ui->label_isvalid, "Cancel_22px"));
    }

    // A soft-limit field holding three values: the rotations get no offset,
    // and nothing reads past the list.
    void shortSoftLimitField()
    {
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        const ST_PARAM_TABLE saved = engine->parameterFile.paramTable;
        engine->parameterFile.paramTable.defs[135].value =
            QStringList{"0.0005", "0.0005", "0.0005"};
        mw::type(cmd(2), "5");
        const float pose[6] = {0, 0, 5, 0, 0, 0};
        const double home[6] = {0, 0, 0, 0, 0, 0};
        const double offsets[6] = {0.5, 0.5, 0.5, 0, 0, 0};
        const QStringList shown = rangeTexts();
        const QStringList expected = mw::referenceRangeTexts(pose, home, offsets);
        engine->parameterFile.paramTable = saved;
        QCOMPARE(shown, expected);
        // By hand: with no offset the rotation Rz reaches its box of +-20 deg
        // widened by nothing, so the shown bound is the box itself.
        QCOMPARE(shown.at(11), QStringLiteral("20.0"));
    }

    void invalidPoseKeepsRanges()
    {
        QVERIFY(commandPose({10, 0, 0, 0, 0, 0}));
        const QStringList texts = rangeTexts();
        QList<double> handles;
        for (ST_SLIDER_ROW *r : w->sliderRows)
            handles << r->rangeSlider->minimumValue() << r->rangeSlider->maximumValue();

        mw::type(cmd(0), "40");
        QVERIFY(G_HexapodState.limitationMask != 0);
        QVERIFY(!w->positionValid);
        QCOMPARE(rangeTexts(), texts);
        QList<double> after;
        for (ST_SLIDER_ROW *r : w->sliderRows)
            after << r->rangeSlider->minimumValue() << r->rangeSlider->maximumValue();
        QCOMPARE(after, handles);
        // A command beyond the slider's range puts the handle at its end.
        QCOMPARE(row(0)->rangeSlider->valueDouble(), mw::kWorkspace[0]);
        QCOMPARE(G_HexapodState.currentPose[0], 10.0);
    }

    void doubleClickResetsOneAxis()
    {
        QVERIFY(commandPose({3, 0, 0, 0, 5, 0}));
        emit row(4)->rangeSlider->pb_sg_DoubleClicked();
        QCOMPARE(cmd(4)->text(), QStringLiteral("0.000"));
        QCOMPARE(cmd(0)->text(), QStringLiteral("3.000"));
        QCOMPARE(row(4)->valueEdit->text(), QStringLiteral("0.0"));
        QVERIFY(mw::waitMotionEnd());
        QCOMPARE(G_HexapodState.currentPose[4], 0.0);
        QCOMPARE(G_HexapodState.currentPose[0], 3.0);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
    }

    void resetButton()
    {
        QVERIFY(commandPose({5, -2, 1, 0, 3, 4}));
        QSignalSpy completed(CL_SimulationMode::pb_fn_GetInstance(),
                             &CL_SimulationMode::pb_sg_MovementCompleted);
        QTest::mouseClick(w->ui->pushButton_ResetPos, Qt::LeftButton);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(cmd(i)->text(), QStringLiteral("0.000"));
            QCOMPARE(row(i)->valueEdit->text(), QStringLiteral("0.0"));
        }
        QVERIFY(completed.wait(HEX_HANG_MS));
        QCOMPARE(completed.count(), 1);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(G_HexapodState.currentPose[i], 0.0);
    }

    // Drag positions closer than 50 ms are dropped, the release applies the
    // last one, searches the ranges from it and moves the machine there.
    void dragThenRelease()
    {
        ctkRangeSlider *slider = row(0)->rangeSlider;
        QVERIFY(endLeftoverChain());
        HexManualClock clock;
        clock.advance(51);
        slider->setValue(12000);
        QCOMPARE(cmd(0)->text(), QStringLiteral("12.000"));
        clock.advance(50);
        slider->setValue(15000); // within 50 ms of the last: dropped for now
        QCOMPARE(cmd(0)->text(), QStringLiteral("12.000"));
        QVERIFY(mw::showsIcon(w->ui->label_isvalid, "Ok_22px"));

        emit slider->pb_sg_ReleasedClick();
        QCOMPARE(cmd(0)->text(), QStringLiteral("15.000"));
        QCOMPARE(row(0)->valueEdit->text(), QStringLiteral("15.0"));
        QCOMPARE(slider->valueDouble(), 15.0);
        const float pose[6] = {15, 0, 0, 0, 0, 0};
        const double home[6] = {0, 0, 0, 0, 0, 0};
        QCOMPARE(rangeTexts(), mw::referenceRangeTexts(pose, home));
        clock.runOut();
        QVERIFY(!CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
        // The motion to 12 had gone three steps: the one to 15 starts there,
        // in single precision.
        QCOMPARE(float(G_HexapodState.currentPose[0]), 15.0f);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
    }

    void dispatcherFilters()
    {
        mw::type(cmd(0), "2");
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QVERIFY(mw::waitMotionEnd());

        // The shown text confirmed again is no change.
        w->projectState = PROJECT_SAVED;
        mw::type(cmd(0), cmd(0)->text());
        QCOMPARE(w->projectState, int(PROJECT_SAVED));

        // A field of another owner is not the window's.
        QLineEdit other;
        other.setText("1");
        registry()->pb_fn_AddLineEdit(&other, "SomeDialog", true, true, false, -1, true);
        emit registry()->pb_sg_LineEdit_Updated(&other, true);
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        QCOMPARE(cmd(0)->text(), QStringLiteral("2.000"));

        // A project being applied stays so.
        w->projectState = PROJECT_LOADING;
        mw::type(cmd(0), "3");
        QCOMPARE(w->projectState, int(PROJECT_LOADING));
        QVERIFY(mw::waitMotionEnd());
    }

    void setPositionValues_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("five texts") << QStringList{"1", "2", "3", "0", "0"} << false;
        QTest::newRow("one is no number") << QStringList{"1", "2", "abc", "0", "0", "0"} << false;
        QTest::newRow("one is empty") << QStringList{"1", "2", "", "0", "0", "0"} << false;
        QTest::newRow("six numbers") << QStringList{"1", "2", "3", "0.5", "0", "-1"} << true;
    }
    void setPositionValues()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, accepted);
        QVERIFY(commandPose({4, 4, 4, 0, 0, 0}));
        w->projectState = PROJECT_SAVED;
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, "Can't update UI with sequence values");
        QSignalSpy completed(CL_SimulationMode::pb_fn_GetInstance(),
                             &CL_SimulationMode::pb_sg_MovementCompleted);
        w->pb_fn_SetPositionValues(values);
        if (accepted) {
            QVERIFY(completed.wait(HEX_HANG_MS));
            for (int i = 0; i < 6; ++i)
                QCOMPARE(G_HexapodState.currentPose[i], values.at(i).toDouble());
            QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        } else {
            for (int i = 0; i < 3; ++i)
                QCOMPARE(cmd(i)->text(), QStringLiteral("4.000"));
            QVERIFY(!completed.wait(300));
            QCOMPARE(G_HexapodState.currentPose[2], 4.0);
            QCOMPARE(w->projectState, int(PROJECT_SAVED));
        }
    }

    void controlsLocked()
    {
        w->sequenceDock->state = SEQ_PLAYING;
        w->pb_fn_UpdateModelControls();
        QVERIFY(!w->ui->stackedWidget_positioning->isEnabled());
        QVERIFY(!w->ui->comboBox_model->isEnabled());
        w->sequenceDock->state = SEQ_IDLE;
        w->pb_fn_UpdateModelControls();
        QVERIFY(w->ui->stackedWidget_positioning->isEnabled());
        QVERIFY(w->ui->comboBox_model->isEnabled());

        // The model row stays locked while the machine moves: up to the
        // motion's last step, 90 periods of 16 ms on.
        QVERIFY(endLeftoverChain());
        HexManualClock clock;
        QSignalSpy completed(CL_SimulationMode::pb_fn_GetInstance(),
                             &CL_SimulationMode::pb_sg_MovementCompleted);
        mw::type(cmd(1), "6");
        for (qint64 t : {0, 250, 1439 - 250}) {
            clock.advance(t);
            QVERIFY(CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
            QVERIFY(!w->ui->comboBox_model->isEnabled());
            QVERIFY(w->ui->stackedWidget_positioning->isEnabled());
        }
        clock.advance(1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(!CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
        QTRY_VERIFY(w->ui->comboBox_model->isEnabled());
    }

    // A new command during a motion starts again from where the machine is,
    // and takes its whole time from there.
    void commandDuringMotion()
    {
        QVERIFY(endLeftoverChain());
        HexManualClock clock;
        CL_SimulationMode *motion = CL_SimulationMode::pb_fn_GetInstance();
        QSignalSpy completed(motion, &CL_SimulationMode::pb_sg_MovementCompleted);
        QVector<double> seen;
        QMetaObject::Connection c = connect(motion, &CL_SimulationMode::pb_sg_PositionUpdated,
                                            [&] { seen << G_HexapodState.currentPose[0]; });
        mw::type(cmd(0), "20");
        QVERIFY(motion->pb_fn_IsMoving());
        // 1.5 s: 90 steps of 16 ms. At 500 ms step 31 is the last shown.
        clock.advance(500);
        QCOMPARE(seen.size(), 32);
        const double midway = G_HexapodState.currentPose[0];
        QVERIFY(std::fabs(midway - 20.0 * 31 / 90) < 1e-4);
        seen.clear();
        mw::type(cmd(0), "-10");
        QCOMPARE(completed.count(), 0);
        clock.advance(1440 - 1);
        QCOMPARE(completed.count(), 0);
        QVERIFY(motion->pb_fn_IsMoving());
        clock.advance(1);
        QCOMPARE(completed.count(), 1);
        disconnect(c);
        QCOMPARE(float(G_HexapodState.currentPose[0]), -10.0f);
        // Every pose of the new motion lies on its grid of 90 steps from the
        // midway pose, in order.
        QVERIFY(seen.size() >= 91);
        double lastK = 0;
        for (double x : seen) {
            const double k = (x - midway) / (-10.0 - midway) * 90.0;
            QVERIFY2(std::fabs(k - std::round(k)) < 1e-3 && k >= lastK - 1e-3,
                     qPrintable(QString::number(k)));
            lastK = k;
        }
        QCOMPARE(std::round(lastK), 90.0);
        clock.runOut();
        QCOMPARE(completed.count(), 1);
    }
};

HEX_TEST_MAIN(TestPositionController)
#include "tst_mw_position.moc"
