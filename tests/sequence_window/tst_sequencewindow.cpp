// The sequence dock inside the real main window on the demo model: rows
// checked by the window's engine and coloured, the positioning controls
// locked while a run lasts, a timed playback, and rows added from the
// command editor's context menu.
#include "hextest.h"
#include "mwfixture.h"
#include "sequencetest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

using A = TestSequenceAccess;

namespace {

// Row colours by hand: valid green, invalid red.
const QColor kGreen(116, 182, 121);
const QColor kRed(255, 100, 100);

// The timeout only fails a hang.
bool waitIdle(CL_SubWin_Sequence *dock, int ms = 120000)
{
    return QTest::qWaitFor([dock] { return dock->state == SEQ_IDLE; }, ms);
}

} // namespace

class TestSequenceWindow : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    CL_SubWin_Sequence *dock = nullptr;
    PopUps *popups = nullptr;

    QWidget *positioningPages() const
    {
        return w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_positioning"));
    }
    QWidget *modelList() const
    {
        return w->findChild<QComboBox *>(QStringLiteral("comboBox_model"));
    }
    QWidget *modelCheck() const
    {
        return w->findChild<QCheckBox *>(QStringLiteral("checkBox_model"));
    }
    // The command editor: the pose editor of the positioning page.
    CL_customPositionWidget *commandEditor() const
    {
        QLayout *layout = w->findChild<QLayout *>(QStringLiteral("verticalLayout_Positioning"));
        return layout == nullptr ? nullptr
                                 : layout->parentWidget()->findChild<CL_customPositionWidget *>();
    }
    bool controlsEnabled() const
    {
        return positioningPages()->isEnabled() && modelList()->isEnabled() &&
               modelCheck()->isEnabled();
    }
    bool controlsLocked() const
    {
        return !positioningPages()->isEnabled() && !modelList()->isEnabled() &&
               !modelCheck()->isEnabled();
    }
    QVector<double> currentPose() const
    {
        QVector<double> p;
        for (int i = 0; i < 6; ++i)
            p << G_HexapodState.currentPose[i];
        return p;
    }
    static bool samePose(const QVector<double> &a, const QVector<double> &b)
    {
        if (a.size() != 6 || b.size() != 6)
            return false;
        for (int i = 0; i < 6; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-4)
                return false;
        return true;
    }
    void setPause(double seconds)
    {
        dock->ui.doubleSpinBox_PauseDuration->setValue(seconds);
        dock->ui.spinBox_NumberOfCycle->setValue(1);
        A::parametersChanged(*dock);
    }

private slots:
    void initTestCase()
    {
        resetSequenceEnvironment();
        popups = new PopUps;
        w = mw::openWindow();
        QVERIFY(w != nullptr);
        dock = w->findChild<CL_SubWin_Sequence *>();
        QVERIFY(dock != nullptr);
        dock->show();
        QVERIFY(positioningPages() && modelList() && modelCheck() && commandEditor());
        QVERIFY(mw::waitMotionEnd());
    }

    void cleanupTestCase()
    {
        delete w;
        delete popups;
    }

    void init()
    {
        QVERIFY(mw::waitMotionEnd());
        dock->pb_sl_NewFile(true);
        popups->texts.clear();
        popups->queue.clear();
    }

    // The demo model travels +-30/+-30/+-20 mm and +-15/+-15/+-20 deg: poses
    // well inside are valid, one axis well beyond its travel is not.
    void validationColoursRowsAndLocksTheWindow()
    {
        struct Row
        {
            const char *text;
            bool valid;
        };
        const Row rows[] = {
            {"5\t-5\t3\t2\t-2\t4", true},    {"45\t0\t0\t0\t0\t0", false},
            {"-10\t8\t-6\t-5\t5\t-8", true}, {"0\t0\t-35\t0\t0\t0", false},
            {"0\t-50\t0\t0\t0\t0", false},   {"0\t0\t0\t25\t0\t0", false},
            {"0\t0\t0\t0\t0\t35", false},    {"0\t0\t0\t0\t0\t0", true},
            {"4\t-4\t3\t-2\t2\t3", true},
        };
        QStringList lines;
        for (const Row &r : rows)
            lines << r.text;
        dock->pb_sl_InsertSequence(lines.join(QLatin1Char('\n')), true);
        QCOMPARE(A::internal(*dock)->rowCount(), int(std::size(rows)));

        QLabel *validity = w->findChild<QLabel *>(QStringLiteral("label_isvalid"));
        QVERIFY(validity != nullptr);
        const QString validityTip = validity->toolTip();
        const QVector<double> before = currentPose();
        QVERIFY(controlsEnabled());

        dock->ui.pushButton_Validate->click();
        QCOMPARE(dock->state, SEQ_VALIDATING);
        QVERIFY(controlsLocked());
        QVERIFY(waitIdle(dock));
        QVERIFY(controlsEnabled());

        for (int r = 0; r < int(std::size(rows)); ++r) {
            for (int c = 0; c < 6; ++c)
                QVERIFY2(A::background(A::display(*dock), r, c) == (rows[r].valid ? kGreen : kRed),
                         qPrintable(QString("row %1 column %2").arg(r).arg(c)));
        }
        QVERIFY(!A::allRowsValid(*dock));
        // The check shows nothing: the window's verdict and the machine are
        // those of the commanded pose, not of the last row checked.
        QCOMPARE(validity->toolTip(), validityTip);
        QVERIFY(samePose(currentPose(), before));
        QVERIFY(popups->texts.isEmpty());
    }

    // Three rows, pause 0.5 s, on the real timers: every row reached in
    // order, each motion on its step grid, each pause at least its length
    // from a motion's end to the next motion's first step, the first row
    // sent at Start and the run over at the last row's end. How long the
    // steps and the redraws take on a loaded machine changes none of it.
    void playbackMovesEveryRowWithPausesBetween()
    {
        const QList<QVector<double>> rows = {
            {6, 0, 0, 0, 0, 0}, {6, 6, 0, 0, 0, 0}, {0, 6, 3, 0, 0, 4}};
        dock->pb_sl_InsertSequence("6\t0\t0\t0\t0\t0\n6\t6\t0\t0\t0\t0\n0\t6\t3\t0\t0\t4", true);
        setPause(0.5);
        QCOMPARE(G_Project.Sequence_PauseDuration, 0.5);
        const QVector<double> home = currentPose();
        QVERIFY(!samePose(home, rows.first()));

        dock->ui.pushButton_Validate->click();
        QVERIFY(waitIdle(dock));
        QVERIFY(A::allRowsValid(*dock));

        CL_SimulationMode *motion = CL_SimulationMode::pb_fn_GetInstance();
        QElapsedTimer clock;
        QList<qint64> starts, ends;
        QList<QVector<double>> reached;
        QList<QList<QVector<double>>> shown; // poses of each motion
        QList<int> stateAtEnd;
        bool moving = false;
        QMetaObject::Connection c1 =
            connect(motion, &CL_SimulationMode::pb_sg_PositionUpdated, this, [&] {
                if (!moving && motion->pb_fn_IsMoving()) {
                    moving = true;
                    starts << clock.elapsed();
                    shown << QList<QVector<double>>();
                }
                if (moving)
                    shown.last() << currentPose();
            });
        // Connected after the dock: it has taken the end of each motion when
        // this runs.
        QMetaObject::Connection c2 =
            connect(motion, &CL_SimulationMode::pb_sg_MovementCompleted, this, [&] {
                moving = false;
                ends << clock.elapsed();
                reached << currentPose();
                stateAtEnd << int(dock->state);
            });
        clock.start();
        dock->ui.pushButton_Start->click();
        QCOMPARE(dock->state, SEQ_PLAYING);
        QCOMPARE(starts.size(), 1); // no wait before the first row
        QVERIFY(controlsLocked());
        const bool ended = waitIdle(dock);
        const qint64 total = clock.elapsed();
        disconnect(c1);
        disconnect(c2);
        QVERIFY(ended);
        QVERIFY(controlsEnabled());
        QVERIFY2(popups->texts.isEmpty(), qPrintable(popups->texts.join('|')));

        QCOMPARE(reached.size(), 3);
        QCOMPARE(starts.size(), 3);
        // No pause after the last row: the run ends with its motion.
        QCOMPARE(stateAtEnd, (QList<int>{SEQ_PLAYING, SEQ_PLAYING, SEQ_IDLE}));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(samePose(reached[i], rows[i]), qPrintable(QString("row %1").arg(i)));
            // Every pose shown is start + k / 90 of the way, k rising.
            const QVector<double> &from = i == 0 ? home : rows[i - 1];
            double lastK = -1;
            for (const QVector<double> &p : shown[i]) {
                double k = -1;
                for (int c = 0; c < 6; ++c) {
                    const double d = rows[i][c] - from[c];
                    if (std::fabs(d) < 1e-9) {
                        QVERIFY(std::fabs(p[c] - from[c]) < 1e-4);
                        continue;
                    }
                    const double kc = (p[c] - from[c]) / d * 90.0;
                    if (k < 0)
                        k = kc;
                    QVERIFY2(std::fabs(kc - k) < 1e-3 && std::fabs(kc - std::round(kc)) < 1e-3,
                             qPrintable(QString("row %1: step %2").arg(i).arg(kc)));
                }
                QVERIFY(k >= lastK);
                lastK = k;
            }
            QCOMPARE(std::round(lastK), 90.0);
            // 90 steps of 16 ms.
            const qint64 move = ends[i] - starts[i];
            QVERIFY2(move >= 90 * 16 - 2, qPrintable(QString("move %1: %2 ms").arg(i).arg(move)));
        }
        for (int i = 1; i < 3; ++i) {
            const qint64 pause = starts[i] - ends[i - 1];
            QVERIFY2(pause >= 500 - 2, qPrintable(QString("pause %1: %2 ms").arg(i).arg(pause)));
        }
        qInfo("playback: %lld ms (moves %lld, %lld, %lld ms; pauses %lld, %lld ms)", total,
              ends[0] - starts[0], ends[1] - starts[1], ends[2] - starts[2], starts[1] - ends[0],
              starts[2] - ends[1]);
        QVERIFY2(total >= 3 * (90 * 16 - 2) + 2 * (500 - 2), qPrintable(QString::number(total)));
    }

    // "Add values to sequence" of the command editor's context menu adds the
    // commanded pose as a row, after the selected one.
    void addValuesFromTheCommandEditor()
    {
        CL_customPositionWidget *editor = commandEditor();
        QLineEdit *field = editor->pb_fn_GetLineEdits().at(2);
        auto addFromMenu = [&]() -> bool {
            bool triggered = false;
            QTimer::singleShot(50, this, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QAction *add =
                    menu == nullptr
                        ? nullptr
                        : menu->findChild<QAction *>(QStringLiteral("actionAddToSequence"));
                if (add != nullptr && add->isVisible()) {
                    add->trigger();
                    triggered = true;
                }
                if (menu != nullptr)
                    menu->close();
            });
            emit field->customContextMenuRequested(QPoint(2, 2));
            return triggered;
        };

        w->pb_fn_SetPositionValues({"3", "-4", "2.5", "1", "-1.5", "2"});
        QVERIFY(mw::waitMotionEnd());
        QVERIFY(addFromMenu());
        QCOMPARE(A::internal(*dock)->rowCount(), 1);
        QCOMPARE(A::row(A::internal(*dock), 0), QVector<double>({3, -4, 2.5, 1, -1.5, 2}));

        w->pb_fn_SetPositionValues({"-7", "0", "1", "0", "4", "-3"});
        QVERIFY(mw::waitMotionEnd());
        A::view(*dock)->selectRow(0);
        QVERIFY(addFromMenu());
        QCOMPARE(A::internal(*dock)->rowCount(), 2);
        QCOMPARE(A::row(A::internal(*dock), 1), QVector<double>({-7, 0, 1, 0, 4, -3}));
        QCOMPARE(A::row(A::internal(*dock), 0), QVector<double>({3, -4, 2.5, 1, -1.5, 2}));
    }
};

HEX_TEST_MAIN(TestSequenceWindow)
#include "tst_sequencewindow.moc"
