// Validation, playback, stops and the move to one row, with a fake host.
#include "core/cl_kinematiccalcul.h"
#include "core/projectrecord.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "sequencetest.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>

#include <climits>

using A = TestSequenceAccess;

namespace {

QList<int> movedRows(const FakeHost &host)
{
    QList<int> rows;
    for (const QStringList &values : host.moved)
        rows << int(values.at(0).toDouble());
    return rows;
}

QList<int> checkedRows(const FakeHost &host)
{
    QList<int> rows;
    for (const QVector<float> &pose : host.checked)
        rows << int(pose.at(0));
    return rows;
}

bool isPainted(QStandardItemModel *m, int r)
{
    const QColor c = A::background(m, r);
    return c == CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_VALID) ||
           c == CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_INVALID);
}

// A dock with n indexed rows and the fake host.
struct Bench
{
    explicit Bench(int rows)
    {
        dock.pb_fn_SetHost(&host);
        dock.pb_sl_InsertSequence(indexedRows(rows), true);
    }
    FakeHost host;
    CL_SubWin_Sequence dock{nullptr};

    void validateAndWait()
    {
        A::validate(dock);
        QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
    }
};

QString expertRow(double tx, double mass)
{
    QStringList e{QString::number(tx),
                  "0",
                  "0",
                  "0",
                  "0",
                  "0",
                  QString::number(mass),
                  "1",
                  "2",
                  "3",
                  "0.6",
                  "0",
                  "-0.8",
                  "10",
                  "20",
                  "30",
                  "1",
                  "2",
                  "3",
                  "0",
                  "0",
                  "5",
                  "0",
                  "0",
                  "45"};
    return e.join('\t');
}

// Values the number boxes hold before a test types in them.
constexpr double K_PAUSE_BEFORE = 3.0;
constexpr int K_CYCLES_BEFORE = 3;

// The locale of the desktop for a test's lifetime.
struct DefaultLocale
{
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before); }
    QLocale before;
};

// What a box showed and held once the text was typed, before the edit ended.
struct TypedState
{
    QString text;
    QVariant value;
    bool focusMoved = false; // into the box, then out of it with Tab
};

// Types a text over the box's own, key by key as a user does, and ends the
// edit with Enter or by moving the focus on with Tab.
TypedState typeAndEndEdit(Bench &b, QAbstractSpinBox *box, const QString &typed, bool focusOut)
{
    bool focusIn = false;
    if (focusOut) {
        b.dock.show();
        QApplication::setActiveWindow(&b.dock);
        focusIn = QTest::qWaitForWindowActive(&b.dock);
        box->setFocus(Qt::TabFocusReason);
        focusIn = focusIn && box->hasFocus();
    }
    box->selectAll();
    QTest::keyClicks(box, typed);
    TypedState typedState{box->text(), box->property("value")};
    if (focusOut) {
        QTest::keyClick(box, Qt::Key_Tab);
        typedState.focusMoved = focusIn && !box->hasFocus();
        b.dock.hide();
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
    return typedState;
}

} // namespace

class TestSequenceRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init()
    {
        resetSequenceEnvironment();
        G_Project = ST_PROJECT();
    }

    void validateFewRows();
    void validateOneRow();
    void validate120RowsInBatches();
    void strayCompletionsDuringValidation();
    void stopValidation();
    void paintNoticesFollowTheProgramClock_data();
    void paintNoticesFollowTheProgramClock();
    void lateStopAnswerChangesNothing();
    void playbackCyclesAndProgress();
    void startRowQuestion_data();
    void startRowQuestion();
    void startUnvalidated();
    void pausesAreTimed_data();
    void pausesAreTimed();
    void hugePauseIsClamped();
    void pauseBoxReadsPointAndComma_data();
    void pauseBoxReadsPointAndComma();
    void cyclesBoxReadsWholeNumbers_data();
    void cyclesBoxReadsWholeNumbers();
    void boxesStepAndTakeEnter();
    void stopPlayback();
    void stopThenStartIgnoresOldPause();
    void rowThatStartsNoMotionStops();
    void strayCompletionDuringPause();
    void tableReplacedDuringPlayback();
    void expertValidationRestoresProject();
    void moveToLine();
    void settingsAndInvalidation();
    void stopAnswerReachesFollowingPlayback_data();
    void stopAnswerReachesFollowingPlayback();
};

void TestSequenceRun::validateFewRows()
{
    Bench b(4);
    b.host.isValid = [](const QVector<float> &p) { return p[0] != 2; };
    A::validate(b.dock);
    QCOMPARE(int(b.dock.state), int(SEQ_VALIDATING));
    QCOMPARE(b.dock.ui.pushButton_Validate->text(), QString("Stop"));
    QVERIFY(b.dock.ui.pushButton_Validate->isEnabled());
    QVERIFY(!b.dock.ui.pushButton_Start->isEnabled());
    QVERIFY(!b.dock.ui.toolButton_AddLine->isEnabled());
    QVERIFY(!A::fileMenu(b.dock)->pb_fn_GetOpenButton()->isEnabled());
    QCOMPARE(A::view(b.dock)->editTriggers(), QAbstractItemView::NoEditTriggers);
    // A language change re-sets the texts for the state.
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&b.dock, &languageChange);
    QCOMPARE(b.dock.ui.pushButton_Validate->text(), QString("Stop"));
    QCOMPARE(b.dock.windowTitle(), QString("Sequence"));
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(b.host.progress, (QList<int>{25, 50, 75, 100}));
    QCOMPARE(checkedRows(b.host), (QList<int>{0, 1, 2, 3}));
    const QColor green = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_VALID);
    const QColor red = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_INVALID);
    QCOMPARE(A::background(A::display(b.dock), 0, 5), green);
    QCOMPARE(A::background(A::display(b.dock), 2, 0), red);
    QCOMPARE(A::background(A::display(b.dock), 3, 3), green);
    QVERIFY(A::validated(b.dock));
    QVERIFY(!A::allRowsValid(b.dock));
    QCOMPARE(b.dock.ui.pushButton_Validate->text(), QString("Validate"));
    QVERIFY(b.dock.ui.toolButton_AddLine->isEnabled());
    // Painting is no edit.
    QCOMPARE(b.dock.windowTitle(), QString("Sequence"));
    QVERIFY(b.host.controlUpdates > 0);
}

void TestSequenceRun::validateOneRow()
{
    Bench b(1);
    A::validate(b.dock);
    // Checked and painted inside the click.
    QCOMPARE(b.host.checked.size(), 1);
    QVERIFY(isPainted(A::display(b.dock), 0));
    QVERIFY(b.host.progress.isEmpty());
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(b.host.progress, QList<int>{100});
}

void TestSequenceRun::validate120RowsInBatches()
{
    Bench b(120);
    QList<int> paintedAtCheck, selectedAtCheck;
    b.host.onCheck = [&] {
        int painted = 0;
        for (int r = 0; r < 120; ++r)
            painted += isPainted(A::display(b.dock), r) ? 1 : 0;
        paintedAtCheck << painted;
        const QList<int> selection = [&] {
            QList<int> rows;
            for (const QModelIndex &i : A::view(b.dock)->selectionModel()->selectedRows())
                rows << i.row();
            return rows;
        }();
        selectedAtCheck << (selection.isEmpty() ? -1 : selection.first());
    };
    b.validateAndWait();
    QCOMPARE(b.host.checked.size(), 120);
    for (int r = 0; r < 120; ++r) {
        // Before row r is checked, the batches of 50 finished so far are painted.
        QCOMPARE(paintedAtCheck[r], (r / 50) * 50);
        QCOMPARE(selectedAtCheck[r], r % 50 == 0 ? r : -1);
    }
    for (int r = 0; r < 120; ++r)
        QVERIFY(isPainted(A::display(b.dock), r));
    QList<int> progress;
    for (int r = 1; r < 120; ++r)
        progress << r * 100 / 120;
    progress << 100;
    QCOMPARE(b.host.progress, progress);
    QCOMPARE(b.host.progress.mid(0, 2), (QList<int>{0, 1}));
}

void TestSequenceRun::strayCompletionsDuringValidation()
{
    Bench b(10);
    // A motion commanded in the window ends just after Validate, and another
    // one in the middle of the run.
    b.host.onCheck = [&] {
        if (b.host.checked.size() == 4)
            FakeHost::complete();
    };
    A::validate(b.dock);
    FakeHost::complete();
    QTimer::singleShot(0, [] { FakeHost::complete(); });
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QTest::qWait(20);
    QCOMPARE(checkedRows(b.host), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QCOMPARE(b.host.progress.count(100), 1);
    QVERIFY(b.host.moved.isEmpty());
}

void TestSequenceRun::stopValidation()
{
    Bench b(200);
    PopUps popUps;
    b.host.onCheck = [&] {
        if (b.host.checked.size() == 60) {
            popUps.queue << QMessageBox::Yes;
            QTimer::singleShot(0, &b.dock, [&] { A::validate(b.dock); });
        }
    };
    A::validate(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(popUps.texts,
             QStringList{"Do you really want to stop the sequence validation procedure?"});
    QCOMPARE(popUps.types, QList<int>{E_POPUP_QUESTION});
    QTest::qWait(20);
    QVERIFY(b.host.checked.size() <= 61);
    QCOMPARE(b.host.progress.last(), 100);
    QVERIFY(!A::validated(b.dock));
    // The first batch keeps its colours, the rest stays neutral.
    QVERIFY(isPainted(A::display(b.dock), 49));
    QVERIFY(!isPainted(A::display(b.dock), 150));
    // The next Start asks again.
    popUps.queue << QMessageBox::No;
    A::start(b.dock);
    QCOMPARE(popUps.texts.last(),
             QString("The sequence must be validated before being played. Proceed to validation?"));
}

// The view hears of painted rows at most once a frame (20 ms of the program's
// clock), and at once when the validation ends or is stopped. Rows are
// painted in batches of 50 and the frame is looked at on every 50th row; the
// clock is held, so only the moves made here let a frame pass.
void TestSequenceRun::paintNoticesFollowTheProgramClock_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("advanceAtCheck"); // 0: the clock stays
    QTest::addColumn<int>("advanceMs");
    QTest::addColumn<int>("stopAtCheck"); // 0: the run goes to its end
    // first row, last row, checks made when the notice came
    QTest::addColumn<QList<QVector<int>>>("notices");
    using N = QList<QVector<int>>;
    // Only the start's neutral colours and the stop's flush of rows 0-149.
    QTest::newRow("clock held, stopped") << 200 << 0 << 0 << 170 << N{{0, 199, 0}, {0, 149, 170}};
    QTest::newRow("19 ms pass, stopped")
        << 200 << 121 << 19 << 170 << N{{0, 199, 0}, {0, 149, 170}};
    // A frame has passed by row 150: rows 0-149 go then, and the stop has
    // nothing left to flush.
    QTest::newRow("20 ms pass, stopped")
        << 200 << 121 << 20 << 170 << N{{0, 199, 0}, {0, 149, 150}};
    QTest::newRow("clock held, to the end") << 120 << 0 << 0 << 0 << N{{0, 119, 0}, {0, 119, 120}};
}

void TestSequenceRun::paintNoticesFollowTheProgramClock()
{
    QFETCH(int, rows);
    QFETCH(int, advanceAtCheck);
    QFETCH(int, advanceMs);
    QFETCH(int, stopAtCheck);
    QFETCH(QList<QVector<int>>, notices);
    HexManualClock clock;
    Bench b(rows);
    PopUps popUps;
    QList<QVector<int>> heard;
    connect(A::display(b.dock), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &tl, const QModelIndex &br, const QVector<int> &roles) {
                if (roles.contains(Qt::BackgroundRole))
                    heard << QVector<int>{tl.row(), br.row(), int(b.host.checked.size())};
            });
    b.host.onCheck = [&] {
        const int checks = b.host.checked.size();
        if (checks == advanceAtCheck)
            clock.advance(advanceMs);
        if (checks == stopAtCheck) {
            popUps.queue << QMessageBox::Yes;
            A::validate(b.dock); // Stop, answered Yes
        }
    };
    A::validate(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(heard, notices);
    QCOMPARE(b.host.checked.size(), stopAtCheck > 0 ? stopAtCheck : rows);
    QCOMPARE(A::validated(b.dock), stopAtCheck == 0);
}

void TestSequenceRun::lateStopAnswerChangesNothing()
{
    Bench b(3);
    PopUps popUps;
    // The box stays open until the validation has ended, then Yes.
    popUps.duringBox = [&] { QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE)); };
    popUps.queue << QMessageBox::Yes;
    A::validate(b.dock);
    A::validate(b.dock); // Stop, answered late
    QVERIFY(A::validated(b.dock));
    QVERIFY(A::allRowsValid(b.dock));
    popUps.duringBox = nullptr;
    // The table plays.
    A::start(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2}));
}

void TestSequenceRun::playbackCyclesAndProgress()
{
    Bench b(4);
    G_Project.Sequence_PauseDuration = 0;
    G_Project.Sequence_NumberOfCycle = 2;
    b.validateAndWait();
    b.host.progress.clear();
    A::start(b.dock);
    QCOMPARE(int(b.dock.state), int(SEQ_PLAYING));
    QCOMPARE(b.dock.ui.pushButton_Start->text(), QString("Stop"));
    QVERIFY(!b.dock.ui.pushButton_Validate->isEnabled());
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2, 3, 0, 1, 2, 3}));
    QCOMPARE(b.host.progress, (QList<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    QCOMPARE(b.dock.ui.label_Cycle_Current->text(), QString("2"));
    QCOMPARE(b.dock.ui.label_Index_Current->text(), QString("4"));
    QCOMPARE(b.host.moved[1], (QStringList{"1.000000000", "0.000000000", "0.000000000",
                                           "0.000000000", "0.000000000", "0.000000000"}));
    // Completion at once (a motion of zero length) plays the same way.
    b.host.completion = FakeHost::AT_ONCE;
    b.host.moved.clear();
    A::start(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2, 3, 0, 1, 2, 3}));
}

void TestSequenceRun::startRowQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("moved");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QList<int>{3, 4, 0, 1, 2, 3, 4};
    QTest::newRow("no") << int(QMessageBox::No) << QList<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QList<int>{};
}

void TestSequenceRun::startRowQuestion()
{
    QFETCH(int, answer);
    QFETCH(QList<int>, moved);
    Bench b(5);
    G_Project.Sequence_PauseDuration = 0;
    G_Project.Sequence_NumberOfCycle = 2;
    b.validateAndWait();
    A::view(b.dock)->selectRow(3);
    PopUps popUps;
    popUps.queue << QMessageBox::StandardButton(answer);
    A::start(b.dock);
    QCOMPARE(popUps.texts, QStringList{"Do you want to start the sequence from the selected line "
                                       "(YES) or from the first line (NO)?"});
    QCOMPARE(popUps.types, QList<int>{E_POPUP_QUESTION_CANCEL});
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QTest::qWait(10);
    QCOMPARE(movedRows(b.host), moved);
}

void TestSequenceRun::startUnvalidated()
{
    PopUps popUps;
    {
        Bench b(4);
        G_Project.Sequence_PauseDuration = 0;
        A::view(b.dock)->selectRow(2);
        popUps.queue << QMessageBox::Yes << QMessageBox::Yes; // from row 2, validate
        A::start(b.dock);
        QTRY_COMPARE(movedRows(b.host), (QList<int>{2, 3}));
        QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
        QCOMPARE(b.host.checked.size(), 4 + 2); // each row validated once, each move checked
    }
    Bench b(4);
    b.host.isValid = [](const QVector<float> &p) { return p[0] != 1; };
    popUps.texts.clear();
    popUps.queue << QMessageBox::Yes;
    A::start(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(popUps.texts.last(), QString("One or several positions in the sequence are not "
                                          "valid. Sequence execution has been cancelled."));
    QCOMPARE(popUps.types.last(), int(E_POPUP_WARNING));
    QVERIFY(b.host.moved.isEmpty());
}

void TestSequenceRun::pausesAreTimed_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("0.25 s") << 0.25 << qint64(250);
    QTest::newRow("0.2999 s, truncated") << 0.2999 << qint64(299);
    QTest::newRow("2.5 s, coarse") << 2.5 << qint64(2500);
    QTest::newRow("below 1 ms") << 0.0004 << qint64(0);
    QTest::newRow("none") << 0.0 << qint64(0);
}

void TestSequenceRun::pausesAreTimed()
{
    QFETCH(double, seconds);
    QFETCH(qint64, ms);
    Bench b(3);
    G_Project.Sequence_PauseDuration = seconds;
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    const qint64 t0 = clock.nowMs();
    A::start(b.dock);
    QCOMPARE(movedRows(b.host), QList<int>{0}); // the first row goes out without a pause
    QCOMPARE(int(b.dock.state), int(SEQ_PLAYING));
    if (ms == 0) {
        // Even no pause waits for a turn of the event loop.
        QCOMPARE(clock.pending(), 1);
        clock.advance(0);
    }
    for (int row = 1; row < 3 && ms > 0; ++row) {
        clock.advance(ms - 1);
        QCOMPARE(b.host.moved.size(), row);
        QCOMPARE(int(b.dock.state), int(SEQ_PLAYING));
        clock.advance(1);
        QCOMPARE(b.host.moved.size(), row + 1);
    }
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2}));
    QCOMPARE(b.host.moveTimes, (QList<qint64>{t0, t0 + ms, t0 + 2 * ms}));
    QCOMPARE(clock.pending(), 0);
}

void TestSequenceRun::hugePauseIsClamped()
{
    Bench b(3);
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    G_Project.Sequence_PauseDuration = 1e9; // 1e12 ms does not fit an int
    HexManualClock clock;
    A::start(b.dock);
    // The pause is the longest an int of milliseconds holds.
    clock.advance(INT_MAX - 1);
    QCOMPARE(movedRows(b.host), QList<int>{0});
    QCOMPARE(int(b.dock.state), int(SEQ_PLAYING));
    clock.advance(1);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1}));
    // Stopped during the next one.
    PopUps popUps;
    popUps.queue << QMessageBox::Yes;
    A::start(b.dock);
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    clock.runOut(qint64(INT_MAX) + 1);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1}));
}

void TestSequenceRun::pauseBoxReadsPointAndComma_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("focusOut");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("seconds");
    const double before = K_PAUSE_BEFORE;
    for (bool french : {false, true}) {
        for (bool focusOut : {false, true}) {
            const QByteArray tag =
                QByteArray(french ? "fr_FR, " : "C, ") + (focusOut ? "focus out: " : "Enter: ");
            QTest::newRow(tag + "0,5") << french << focusOut << "0,5" << 0.5;
            QTest::newRow(tag + "0.5") << french << focusOut << "0.5" << 0.5;
            QTest::newRow(tag + "1,5") << french << focusOut << "1,5" << 1.5;
            QTest::newRow(tag + "2.5") << french << focusOut << "2.5" << 2.5;
            QTest::newRow(tag + "1000") << french << focusOut << "1000" << 1000.0;
            QTest::newRow(tag + "0") << french << focusOut << "0" << 0.0;
            // Texts the box cannot read whole leave the value it had.
            // Never a group separator: three decimals where the box shows two.
            QTest::newRow(tag + "1,000") << french << focusOut << "1,000" << before;
            QTest::newRow(tag + "0,125") << french << focusOut << "0,125" << before;
            QTest::newRow(tag + "12,5e1") << french << focusOut << "12,5e1" << before;
            QTest::newRow(tag + "1.2.5") << french << focusOut << "1.2.5" << before;
            QTest::newRow(tag + "above the range") << french << focusOut << "1000000.5" << before;
            QTest::newRow(tag + "below the range") << french << focusOut << "-1" << before;
        }
    }
}

// Before: the box refused a key it could not read and took the rest, so
// "12,5e1" gave 12.51 s and "0,125" 0.12 s; earlier still it read the locale's
// group separator, so "0,5" gave 5 s in C and "0.5" gave 5 s in French.
void TestSequenceRun::pauseBoxReadsPointAndComma()
{
    QFETCH(bool, french);
    QFETCH(bool, focusOut);
    QFETCH(QString, typed);
    QFETCH(double, seconds);
    const QLocale locale = french ? QLocale(QLocale::French, QLocale::France) : QLocale::c();
    DefaultLocale restore(locale);
    G_Project.Sequence_PauseDuration = K_PAUSE_BEFORE;
    G_Project.Sequence_NumberOfCycle = 1;
    Bench b(2);
    QDoubleSpinBox *box = b.dock.ui.doubleSpinBox_PauseDuration;
    QCOMPARE(box->locale(), locale);
    QCOMPARE(box->value(), K_PAUSE_BEFORE);
    const TypedState typedState = typeAndEndEdit(b, box, typed, focusOut);
    QCOMPARE(typedState.focusMoved, focusOut);
    QCOMPARE(box->value(), seconds);
    QCOMPARE(G_Project.Sequence_PauseDuration, seconds);
    // The box shows the value as before, in the locale's own form.
    QString shown = QString::number(seconds, 'f', 2);
    if (french)
        shown.replace('.', ',');
    QCOMPARE(box->text(), shown);

    // The playback pauses that long between the two rows.
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    A::start(b.dock);
    const qint64 ms = qint64(seconds * 1000);
    if (ms > 0) {
        clock.advance(ms - 1);
        QCOMPARE(movedRows(b.host), QList<int>{0});
    }
    clock.advance(ms == 0 ? 0 : 1);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1}));
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));

    // Until the edit ended the box showed every key typed and kept its value.
    QCOMPARE(typedState.text, typed);
    QCOMPARE(typedState.value.toDouble(), K_PAUSE_BEFORE);
}

void TestSequenceRun::cyclesBoxReadsWholeNumbers_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("focusOut");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cycles");
    const int before = K_CYCLES_BEFORE;
    for (bool french : {false, true}) {
        for (bool focusOut : {false, true}) {
            const QByteArray tag =
                QByteArray(french ? "fr_FR, " : "C, ") + (focusOut ? "focus out: " : "Enter: ");
            QTest::newRow(tag + "12") << french << focusOut << "12" << 12;
            QTest::newRow(tag + "1") << french << focusOut << "1" << 1;
            QTest::newRow(tag + " 7 ") << french << focusOut << " 7 " << 7;
            // Texts the box cannot read whole leave the value it had.
            QTest::newRow(tag + "1,5") << french << focusOut << "1,5" << before;
            QTest::newRow(tag + "2.5") << french << focusOut << "2.5" << before;
            QTest::newRow(tag + "1e2") << french << focusOut << "1e2" << before;
            QTest::newRow(tag + "1 000") << french << focusOut << "1 000" << before;
            QTest::newRow(tag + "above the range") << french << focusOut << "1000001" << before;
            QTest::newRow(tag + "below the range") << french << focusOut << "0" << before;
            QTest::newRow(tag + "negative") << french << focusOut << "-2" << before;
        }
    }
}

// Before: the plain QSpinBox refused the key it could not read and took the
// rest, so "1,5" gave 15 cycles, "2.5" 25 and "1e2" 12.
void TestSequenceRun::cyclesBoxReadsWholeNumbers()
{
    QFETCH(bool, french);
    QFETCH(bool, focusOut);
    QFETCH(QString, typed);
    QFETCH(int, cycles);
    DefaultLocale restore(french ? QLocale(QLocale::French, QLocale::France) : QLocale::c());
    G_Project.Sequence_PauseDuration = 0;
    G_Project.Sequence_NumberOfCycle = K_CYCLES_BEFORE;
    Bench b(2);
    QSpinBox *box = b.dock.ui.spinBox_NumberOfCycle;
    QCOMPARE(box->value(), K_CYCLES_BEFORE);
    const TypedState typedState = typeAndEndEdit(b, box, typed, focusOut);
    QCOMPARE(typedState.focusMoved, focusOut);
    QCOMPARE(box->value(), cycles);
    QCOMPARE(box->text(), QString::number(cycles));
    QCOMPARE(G_Project.Sequence_NumberOfCycle, cycles);
    QCOMPARE(b.dock.ui.label_Cycle_Max->text(), QString::number(cycles));

    // The playback runs that many cycles of the two rows.
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    A::start(b.dock);
    clock.runOut();
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QList<int> moved;
    for (int c = 0; c < cycles; ++c)
        moved << 0 << 1;
    QCOMPARE(movedRows(b.host), moved);
    QCOMPARE(b.dock.ui.label_Cycle_Current->text(), QString::number(cycles));

    // Until the edit ended the box showed every key typed and kept its value.
    QCOMPARE(typedState.text, typed);
    QCOMPARE(typedState.value.toInt(), K_CYCLES_BEFORE);
}

// The arrows, the wheel and Enter still set the values the dock stores.
void TestSequenceRun::boxesStepAndTakeEnter()
{
    DefaultLocale restore(QLocale(QLocale::French, QLocale::France));
    G_Project.Sequence_PauseDuration = K_PAUSE_BEFORE;
    G_Project.Sequence_NumberOfCycle = K_CYCLES_BEFORE;
    Bench b(2);
    QSpinBox *cyclesBox = b.dock.ui.spinBox_NumberOfCycle;
    QDoubleSpinBox *pauseBox = b.dock.ui.doubleSpinBox_PauseDuration;

    QTest::keyClick(cyclesBox, Qt::Key_Up);
    QCOMPARE(cyclesBox->value(), K_CYCLES_BEFORE + 1);
    QWheelEvent wheel(QPointF(5, 5), QPointF(cyclesBox->mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(cyclesBox, &wheel);
    QCOMPARE(cyclesBox->value(), K_CYCLES_BEFORE + 2);
    QTest::keyClick(cyclesBox, Qt::Key_Return);
    QCOMPARE(G_Project.Sequence_NumberOfCycle, K_CYCLES_BEFORE + 2);
    QCOMPARE(b.dock.ui.label_Cycle_Max->text(), QString::number(K_CYCLES_BEFORE + 2));
    // An arrow after a typed number steps from that number.
    cyclesBox->selectAll();
    QTest::keyClicks(cyclesBox, "12");
    QTest::keyClick(cyclesBox, Qt::Key_Up);
    QTest::keyClick(cyclesBox, Qt::Key_Return);
    QCOMPARE(G_Project.Sequence_NumberOfCycle, 13);

    QTest::keyClick(pauseBox, Qt::Key_Down);
    QCOMPARE(pauseBox->value(), K_PAUSE_BEFORE - 0.1);
    QApplication::sendEvent(pauseBox, &wheel);
    QCOMPARE(pauseBox->value(), K_PAUSE_BEFORE);
    pauseBox->selectAll();
    QTest::keyClicks(pauseBox, "0.5");
    QTest::keyClick(pauseBox, Qt::Key_Up);
    QCOMPARE(pauseBox->text(), QString("0,60"));
    QTest::keyClick(pauseBox, Qt::Key_Enter);
    QCOMPARE(G_Project.Sequence_PauseDuration, 0.6);
}

void TestSequenceRun::stopPlayback()
{
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0.2;
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    A::start(b.dock);
    PopUps popUps;
    popUps.queue << QMessageBox::No;
    A::start(b.dock); // No: goes on
    QCOMPARE(int(b.dock.state), int(SEQ_PLAYING));
    popUps.queue << QMessageBox::Yes;
    A::start(b.dock);
    QCOMPARE(popUps.texts.last(), QString("Do you really want to stop the sequence procedure?"));
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(b.host.progress.last(), 100);
    clock.advance(300); // the pause ends and finds the playback stopped
    QCOMPARE(clock.pending(), 0);
    QCOMPARE(movedRows(b.host), QList<int>{0});
    QCOMPARE(b.host.progress.last(), 100);
}

void TestSequenceRun::stopThenStartIgnoresOldPause()
{
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0.2;
    b.host.completion = FakeHost::NEVER; // motions end when the test says so
    b.validateAndWait();
    HexManualClock clock;
    PopUps popUps;
    A::start(b.dock);
    FakeHost::complete(); // row 0 reached: the first pause runs
    popUps.queue << QMessageBox::Yes;
    A::start(b.dock); // stop during that pause
    A::start(b.dock); // and start again: row 0 moves
    QCOMPARE(movedRows(b.host), (QList<int>{0, 0}));
    // The old pause ends while the new run's first motion is under way.
    clock.advance(350);
    QCOMPARE(clock.pending(), 0);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 0}));
    for (int row = 1; row <= 3; ++row) {
        FakeHost::complete();
        if (row < 3) {
            clock.advance(199);
            QCOMPARE(b.host.moved.size(), 1 + row);
            clock.advance(1);
            QCOMPARE(b.host.moved.size(), 2 + row);
        }
    }
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 0, 1, 2}));
}

void TestSequenceRun::rowThatStartsNoMotionStops()
{
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0;
    b.validateAndWait();
    // The set-up changes so that row 1 is refused when it is sent.
    b.host.isValid = [](const QVector<float> &p) { return p[0] != 1; };
    PopUps popUps;
    A::start(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(popUps.texts, QStringList{"Commanded position is not possible."});
    QCOMPARE(movedRows(b.host), QList<int>{0});
    QCOMPARE(b.host.progress.last(), 100);
}

void TestSequenceRun::strayCompletionDuringPause()
{
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0.2;
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    A::start(b.dock);
    FakeHost::complete(); // not the end of a motion this dock asked for
    // Neither a second pause nor a shorter one.
    QCOMPARE(clock.pending(), 1);
    clock.advance(199);
    QCOMPARE(movedRows(b.host), QList<int>{0});
    clock.advance(1);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1}));
    clock.advance(200);
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2}));
    QCOMPARE(clock.pending(), 0);
}

void TestSequenceRun::tableReplacedDuringPlayback()
{
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0.1;
    b.host.completion = FakeHost::AT_ONCE;
    b.validateAndWait();
    HexManualClock clock;
    A::start(b.dock);
    // A project applied meanwhile brings a one-row table.
    b.dock.pb_sl_InsertSequence("5 0 0 0 0 0", true);
    clock.advance(100);
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), QList<int>{0});
    QCOMPARE(b.host.progress.last(), 100);
}

void TestSequenceRun::expertValidationRestoresProject()
{
    G_Project.Mounting_Mode = E_MOUNTING_VERTICAL;
    G_Project.CS_Advanced = false;
    G_Project.Payload_Mass = 1.25;
    G_Project.CS_User = {{0.1, 0.2, 0.3, 0, 0, 0}};
    G_Project.CS_PivotPoint = {{0.1, 0.2, 0.3}};
    G_Project.CS_Object = {{0.1, 0.2, 0.3, 0, 0, 0}};
    G_Project.Manual_Command_uTo = {{1, 2, 3, 0.5, 0.25, 0.125}};
    CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection = QVector3D(0, 0, -1);
    const ST_PROJECT before = G_Project;
    const QString text = CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\r\n" + expertRow(1, 7) +
                         "\r\n" + expertRow(2, 9) + "\r\n" + expertRow(3, 11);
    auto same = [&] {
        return G_Project.Mounting_Mode == before.Mounting_Mode &&
               G_Project.CS_Advanced == before.CS_Advanced &&
               G_Project.Payload_Mass == before.Payload_Mass &&
               G_Project.Payload_CoG == before.Payload_CoG &&
               G_Project.Mounting_GravityVct == before.Mounting_GravityVct &&
               G_Project.CS_User == before.CS_User && G_Project.CS_Object == before.CS_Object &&
               G_Project.CS_PivotPoint == before.CS_PivotPoint &&
               G_Project.Manual_Command_uTo == before.Manual_Command_uTo &&
               CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection == QVector3D(0, 0, -1);
    };
    for (bool stop : {false, true}) {
        FakeHost host;
        CL_SubWin_Sequence dock(nullptr);
        dock.pb_fn_SetHost(&host);
        QVERIFY(A::load(dock, true, text));
        QList<double> masses;
        PopUps popUps;
        host.onCheck = [&] {
            masses << G_Project.Payload_Mass;
            QCOMPARE(G_Project.Mounting_Mode, int(E_MOUNTING_FREE));
        };
        A::validate(dock);
        if (stop) {
            popUps.queue << QMessageBox::Yes;
            A::validate(dock);
        }
        QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
        QCOMPARE(masses, stop ? QList<double>{7} : (QList<double>{7, 9, 11}));
        QVERIFY(same());
        QCOMPARE(host.applied, 0);
    }
}

void TestSequenceRun::moveToLine()
{
    Bench b(3);
    b.host.isValid = [](const QVector<float> &p) { return p[0] != 2; };
    PopUps popUps;
    A::moveToLine(b.dock, 1);
    QCOMPARE(int(b.dock.state), int(SEQ_MOVE_TO_LINE));
    QVERIFY(!b.dock.ui.pushButton_Start->isEnabled());
    // Only this move's end counts.
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), QList<int>{1});
    A::moveToLine(b.dock, 2);
    QCOMPARE(popUps.texts, QStringList{"Commanded position is not possible."});
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    A::moveToLine(b.dock, 7); // no such row
    A::validate(b.dock);
    A::moveToLine(b.dock, 0); // while validating: nothing
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(movedRows(b.host), QList<int>{1});
    // Through the row header's double click.
    emit A::view(b.dock)->verticalHeader()->sectionDoubleClicked(0);
    QTRY_COMPARE(movedRows(b.host), (QList<int>{1, 0}));
}

void TestSequenceRun::settingsAndInvalidation()
{
    Bench b(2);
    b.dock.ui.doubleSpinBox_PauseDuration->setValue(1.5);
    b.dock.ui.spinBox_NumberOfCycle->setValue(4);
    A::parametersChanged(b.dock);
    QCOMPARE(G_Project.Sequence_PauseDuration, 1.5);
    QCOMPARE(G_Project.Sequence_NumberOfCycle, 4);
    QCOMPARE(b.dock.ui.label_Cycle_Max->text(), QString("4"));

    b.validateAndWait();
    QVERIFY(isPainted(A::display(b.dock), 1));
    b.dock.pb_fn_InvalidateSequence();
    QVERIFY(!A::validated(b.dock));
    QCOMPARE(A::background(A::display(b.dock), 0),
             CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_EVEN_ROW));
    QCOMPARE(A::background(A::display(b.dock), 1),
             CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_ODD_ROW));
}

void TestSequenceRun::stopAnswerReachesFollowingPlayback_data()
{
    QTest::addColumn<bool>("playbackEnded");
    QTest::addColumn<QList<int>>("moved");
    // Answered while the playback that followed the validation runs: it stops
    // after the row under way.
    QTest::newRow("answered while playing") << false << QList<int>{0};
    // Answered once that playback has ended too: nothing changes.
    QTest::newRow("answered after the end") << true << QList<int>{0, 1, 2};
}

void TestSequenceRun::stopAnswerReachesFollowingPlayback()
{
    QFETCH(bool, playbackEnded);
    QFETCH(QList<int>, moved);
    Bench b(3);
    G_Project.Sequence_PauseDuration = 0;
    // Motions end when the test says so, so the playback waits at row 0.
    b.host.completion = playbackEnded ? FakeHost::TIMER : FakeHost::NEVER;
    PopUps popUps;
    popUps.queue = {QMessageBox::Yes, QMessageBox::Yes};
    popUps.duringBox = [&] {
        if (b.dock.state != SEQ_VALIDATING)
            return; // the "must be validated" question
        if (playbackEnded) {
            QTRY_COMPARE(b.host.moved.size(), 3);
            QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
        } else {
            QTRY_COMPARE(int(b.dock.state), int(SEQ_PLAYING));
        }
    };
    A::start(b.dock); // "must be validated": Yes
    QCOMPARE(int(b.dock.state), int(SEQ_VALIDATING));
    A::validate(b.dock); // Stop, answered Yes once the state has moved on
    popUps.duringBox = nullptr;
    QCOMPARE(popUps.texts.last(),
             QString("Do you really want to stop the sequence validation procedure?"));
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(b.dock.ui.pushButton_Start->text(), QString("Start"));
    QVERIFY(b.dock.ui.toolButton_AddLine->isEnabled());
    QCOMPARE(b.host.progress.last(), 100);
    // The motion under way ends; nothing more is sent.
    FakeHost::complete();
    QTest::qWait(20);
    QCOMPARE(movedRows(b.host), moved);
    QCOMPARE(int(b.dock.state), int(SEQ_IDLE));
    // The validation itself had ended: its result stands and the table plays.
    QVERIFY(A::validated(b.dock));
    QVERIFY(A::allRowsValid(b.dock));
    b.host.completion = FakeHost::TIMER;
    b.host.moved.clear();
    const int asked = popUps.texts.size();
    A::start(b.dock);
    QTRY_COMPARE(int(b.dock.state), int(SEQ_IDLE));
    QCOMPARE(popUps.texts.size(), asked);
    QCOMPARE(movedRows(b.host), (QList<int>{0, 1, 2}));
}

HEX_TEST_MAIN(TestSequenceRun)
#include "tst_sequencerun.moc"
