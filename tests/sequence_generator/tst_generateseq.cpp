// Sequence generator: the four patterns against texts worked out by hand, the
// line cap, the limits taken from the model, the Min/Max menu with copy,
// paste and reset, the step/interval coupling and the mode pages.
#include "core/appconfig.h"
#include "core/cl_kinematiccalcul.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hexdemo.h"
#include "hextest.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_qdialog_generateseq.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QCamera>

#include <memory>

namespace {

// One generated line from six field texts.
QString row(const QStringList &fields)
{
    // Fields are separated by tabs and each line ends in a single LF; every expected text below is
    // built this way.
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// A line of nine-decimal texts with one value in column axis, the others zero.
QString axisRow(int axis, const QString &value, const QString &other = "0.000000000")
{
    QStringList fields;
    // There are six fields, one per axis, in the order the tests index them: Tx, Ty, Tz, Rx, Ry,
    // Rz.
    for (int i = 0; i < 6; ++i)
        fields << (i == axis ? value : other);
    return row(fields);
}

// Start and end lines carry nine decimals. Single-axis runs print their idle fields as plain "0",
// which is why axisRow lets the caller give the filler text.
const QString k_Zero9 = QStringLiteral("0.000000000");
// The all-zero line that opens and closes a run started from the zero initial position.
const QString k_ZeroLine9 = axisRow(0, k_Zero9);

// The dialog with helpers that drive it like a user does.
struct Generator
{
    // Each Generator owns a new dialog with no parent, so every case starts from the form's
    // defaults. The dialog is deleted together with the Generator.
    std::unique_ptr<CL_QDialog_GenerateSeq> dialog{new CL_QDialog_GenerateSeq(nullptr)};

    template <class T>
    T *child(const QString &name) const
    {
        // qFatal stops the run at once and names the widget, instead of letting a renamed object
        // turn into a null-pointer crash later.
        T *widget = dialog->findChild<T *>(name);
        if (widget == nullptr)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    QLineEdit *edit(const QString &name) const { return child<QLineEdit>(name); }
    QSpinBox *spin(const QString &name) const { return child<QSpinBox>(name); }
    QComboBox *combo(const QString &name) const { return child<QComboBox>(name); }
    // Object names number the axes from 1, so axis 0 maps to lineEdit_Min1 and lineEdit_Max1.
    QLineEdit *minEdit(int axis) const { return edit(QString("lineEdit_Min%1").arg(axis + 1)); }
    QLineEdit *maxEdit(int axis) const { return edit(QString("lineEdit_Max%1").arg(axis + 1)); }
    QSpinBox *stepSpin(int axis) const { return spin(QString("spinBox_Step%1").arg(axis + 1)); }

    static double value(QLineEdit *field)
    {
        // Reads the value the GUI manager stores for the field. The tests compare these values in
        // mm and degrees, whatever unit the field shows.
        return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).value;
    }

    // As typed by the user: text, then the end of editing.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        // setText alone does not emit editingFinished, so the signal is sent by hand to make the
        // dialog accept the text as a finished entry.
        emit field->editingFinished();
    }

    // Initial position in mm and degrees.
    void setInitial(const QList<double> &pose)
    {
        // The initial position is the dialog's position widget; its first six line edits are taken
        // as Tx..Rz.
        const QList<QLineEdit *> fields =
            dialog->findChild<CL_customPositionWidget *>()->pb_fn_GetLineEdits();
        // Values go through the GUI manager rather than as text, so they are given in mm and
        // degrees.
        for (int i = 0; i < 6; ++i)
            CL_GuiManager::pb_fn_GetInstance()->pb_fn_SetLineEditValue(fields[i], pose[i], -1);
    }

    void setAxis(int axis, const QString &min, const QString &max, int steps)
    {
        type(minEdit(axis), min);
        type(maxEdit(axis), max);
        // QSpinBox emits valueChanged only when the new count differs from the current one.
        stepSpin(axis)->setValue(steps);
    }

    // Runs a mode through Add (or New) and returns what the dialog handed out.
    QString generate(int mode, bool add = true)
    {
        // The mode is chosen before the spy exists, so only the emissions caused by the click are
        // counted.
        combo("comboBox_Mode")->setCurrentIndex(mode);
        QSignalSpy spy(dialog.get(), &CL_QDialog_GenerateSeq::pb_sg_GeneratedSeq);
        child<QPushButton>(add ? "pushButton_Add" : "pushButton_New")->click();
        // A count other than one comes back as text, so QCOMPARE prints how many signals arrived
        // instead of failing on an empty list.
        if (spy.count() != 1)
            return QStringLiteral("<%1 signals>").arg(spy.count());
        // Argument 0 is the generated text; addAndNew checks the three flags that follow it.
        return spy.at(0).at(0).toString();
    }
};

// Opens the Min/Max context menu on a field, reads its entries and triggers
// the one named (none when empty).
QStringList useContextMenu(QLineEdit *field, const QString &choice)
{
    QStringList texts;
    // The lambda runs from an event loop and needs the popup to be active at that moment; with no
    // popup it returns and reads nothing. texts is captured by reference, so it holds the entries
    // only if the lambda has already run when the emit returns.
    QTimer::singleShot(0, [&texts, choice]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            if (action->text() == choice)
                chosen = action;
        }
        // The menu is closed before the chosen action is triggered.
        menu->close();
        if (chosen != nullptr)
            chosen->trigger();
    });
    // The position is arbitrary. Emitting the signal directly opens the menu without any mouse
    // event.
    emit field->customContextMenuRequested(QPoint(3, 3));
    return texts;
}

// Prefixes every text of the dialog's context, so a re-translation shows.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // An empty string means no translation for other contexts, so Qt keeps their source texts.
        if (QLatin1String(context) != QLatin1String("CL_QDialog_GenerateSeq"))
            return QString();
        // The "~" prefix lets a test tell an item that was re-translated from one set when the
        // dialog was built.
        return QStringLiteral("~") + QString::fromUtf8(sourceText);
    }
    // No file is loaded into this translator, so it reports itself as not empty.
    bool isEmpty() const override { return false; }
};

CL_KinematicCalcul *engine()
{
    return CL_KinematicCalcul::pb_fn_GetInstance();
}

// Builds a double-typed parameter that holds count and the values as strings.
// limitsFromShortFields stores lower limits under id 126 and upper limits under id 127.
ST_PARAM_DEF limitField(int id, int count, const QStringList &values)
{
    ST_PARAM_DEF def;
    def.id = id;
    def.count = count;
    def.type = E_PARAM_TYPE_DOUBLE;
    // The values are in metres and radians, as the expected results show: 0.01 m is read as 10 mm.
    def.value = QVariant(values);
    return def;
}

} // namespace

// Tests drive the dialog only through widgets found by object name. G_AppConfig and the engine's
// parameter table are globals shared by every dialog, so init and cleanup reset them around each
// test.
class TST_GenerateSeq : public QObject
{
    Q_OBJECT

    ST_APP_CONFIG savedConfig;

private slots:
    void initTestCase()
    {
        CL_Generic::pb_fn_InitGenericTexts();
        // The config is saved once here and written back after every test, so unit and digit
        // changes made by one test do not reach the next.
        savedConfig = G_AppConfig;
    }

    void init()
    {
        // No model: the limits start at 0.
        engine()->parameterFile.paramTable = ST_PARAM_TABLE();
    }

    void cleanup()
    {
        G_AppConfig = savedConfig;
        // Clears the scene hook that limitsFollowModelLoads sets, even when that test fails before
        // reaching its own clean-up.
        setDialogSceneModifierForTest(nullptr);
    }

    // Traced from the worked example: axis 0 runs -1..1 in 2 steps, giving -1, 0, 1, and then an
    // all-"0" line from the return-to-zero box. Axis 5 runs 0..90 in 1 step, giving 0 and 90, and
    // then another "0" line. Axes with 0 steps add no line. The initial Tz of 5 appears only in
    // the first and last lines.
    void singleAxis()
    {
        struct Case
        {
            const char *name;
            QList<double> initial;
            // axis, Min, Max, steps; the other axes get 0 steps
            QList<std::tuple<int, QString, QString, int>> axes;
            bool toZero;
            QString expected;
        };
        // First and last line: the initial position, with Tz 5.
        const QString p9 = row({k_Zero9, k_Zero9, "5.000000000", k_Zero9, k_Zero9, k_Zero9});
        const QList<Case> cases = {
            {"worked example",
             {0, 0, 5, 0, 0, 0},
             {{0, "-1", "1", 2}, {5, "0", "90", 1}},
             true,
             p9 + row({"-1.000000000", "0", "0", "0", "0", "0"}) +
                 row({"0.000000000", "0", "0", "0", "0", "0"}) +
                 row({"1.000000000", "0", "0", "0", "0", "0"}) +
                 row({"0", "0", "0", "0", "0", "0"}) +
                 row({"0", "0", "0", "0", "0", "0.000000000"}) +
                 row({"0", "0", "0", "0", "0", "90.000000000"}) +
                 row({"0", "0", "0", "0", "0", "0"}) + p9},
            {"every step count 0", {0, 0, 5, 0, 0, 0}, {}, true, p9 + p9},
            // Max below Min: up from Min by |Max - Min| / n.
            {"Max below Min",
             {0, 0, 0, 0, 0, 0},
             {{1, "2", "-1", 3}},
             false,
             k_ZeroLine9 + row({"0", "2.000000000", "0", "0", "0", "0"}) +
                 row({"0", "3.000000000", "0", "0", "0", "0"}) +
                 row({"0", "4.000000000", "0", "0", "0", "0"}) +
                 row({"0", "5.000000000", "0", "0", "0", "0"}) + k_ZeroLine9},
        };
        // Max below Min traced: Ty starts at Min 2, Max is -1 and there are 3 steps, so the step
        // is |-1 - 2| / 3 = 1 and the values are 2, 3, 4, 5. The box is unchecked, so no zero line
        // follows.
        for (const Case &c : cases) {
            Generator g;
            g.setInitial(c.initial);
            // All six counts are zeroed first, so only the axes listed in a case move.
            for (int axis = 0; axis < 6; ++axis)
                g.stepSpin(axis)->setValue(0);
            for (const auto &[axis, min, max, steps] : c.axes)
                g.setAxis(axis, min, max, steps);
            g.child<QCheckBox>("checkBox_ToZero")->setChecked(c.toZero);
            QCOMPARE(g.generate(0), c.expected);
            // The counter starts afresh: the same inputs give the same text.
            QVERIFY2(g.generate(0) == c.expected, c.name);
        }
    }

    // Every combination of the moving axes, with Tx changing fastest. Tx runs 0, 1, 2 inside Ty 0,
    // 1, giving 3 × 2 = 6 lines between start and end. Axes with 0 steps hold their Min, here 0,
    // even though their Max is 7.
    void cumulated()
    {
        Generator g;
        g.setInitial({0, 0, 0, 0, 0, 0});
        g.setAxis(0, "0", "2", 2);
        g.setAxis(1, "0", "1", 1);
        for (int axis = 2; axis < 6; ++axis)
            g.setAxis(axis, "0", "7", 0);
        QString expected = k_ZeroLine9;
        for (const char *ty : {"0.000000000", "1.000000000"})
            for (const char *tx : {"0.000000000", "1.000000000", "2.000000000"})
                expected += row({tx, ty, k_Zero9, k_Zero9, k_Zero9, k_Zero9});
        expected += k_ZeroLine9;
        QCOMPARE(g.generate(1), expected);

        // Every count 0: the six Min values once, no step taken.
        g.setInitial({1, 0, 0, 0, 0, -2});
        const QStringList mins = {"1", "2", "3", "-4", "-5", "-6"};
        for (int axis = 0; axis < 6; ++axis)
            g.setAxis(axis, mins[axis], "100", 0);
        // The start and end lines show the new initial position. The line between them is the six
        // Min values, not offset by that position: Tx shows 1, not 1 + 1.
        const QString p = row({"1.000000000", k_Zero9, k_Zero9, k_Zero9, k_Zero9, "-2.000000000"});
        QCOMPARE(g.generate(1), p +
                                    row({"1.000000000", "2.000000000", "3.000000000",
                                         "-4.000000000", "-5.000000000", "-6.000000000"}) +
                                    p);
    }

    // From the start value the axis goes to start + overrun, back to start, up by n increments and
    // down again. Tz traced: 0, -0.5, 0, 0.1, 0.2, 0.3, 0.2, 0.1, 0, which is 2n + 3 = 9 lines for
    // n = 3.
    void resolution()
    {
        {
            Generator g;
            g.setInitial({0, 0, 0, 0, 0, 0});
            g.combo("comboBox_Axis")->setCurrentIndex(2);
            Generator::type(g.edit("lineEdit_ResolutionIncrement"), "0.1");
            g.spin("spinBox_ResolutionStep")->setValue(3);
            Generator::type(g.edit("lineEdit_ResolutionOverrun"), "-0.5");
            QString expected;
            for (const char *tz :
                 {"0.000000000", "-0.500000000", "0.000000000", "0.100000000", "0.200000000",
                  "0.300000000", "0.200000000", "0.100000000", "0.000000000"})
                expected += axisRow(2, tz);
            QCOMPARE(g.generate(2), expected);
        }
        {
            // A rotation axis reads its fields in the rotation display unit.
            G_AppConfig.Unit_trans = QStringLiteral("m");
            G_AppConfig.Unit_rot = QStringLiteral("mdeg");
            Generator g;
            g.setInitial({1, 2, 3, 4, 5, 6});
            // In metres, 0.0001 is 0.1 mm.
            Generator::type(g.edit("lineEdit_ResolutionIncrement"), "0.0001"); // 0.1 mm
            g.combo("comboBox_Axis")->setCurrentIndex(4);
            // The value stays 0.1, now in degrees shown in mdeg.
            QCOMPARE(g.edit("lineEdit_ResolutionIncrement")->text(), QStringLiteral("100.000"));
            // In mdeg, 200 is 0.2 deg and -500 is -0.5 deg, so Ry runs 5, 4.5, 5, 5.2, 5 from its
            // initial 5 deg while the other fields keep the initial pose.
            Generator::type(g.edit("lineEdit_ResolutionIncrement"), "200");
            Generator::type(g.edit("lineEdit_ResolutionOverrun"), "-500");
            g.spin("spinBox_ResolutionStep")->setValue(1);
            QString expected;
            for (const char *ry :
                 {"5.000000000", "4.500000000", "5.000000000", "5.200000000", "5.000000000"})
                expected += row({"1.000000000", "2.000000000", "3.000000000", "4.000000000", ry,
                                 "6.000000000"});
            QCOMPARE(g.generate(2), expected);
        }
    }

    // The targets are visited upward after an approach line at first target + overrun, then
    // downward after one at last target - overrun. Default form on Tx: -1 + (-0.5) = -1.5, -1, 0,
    // 1, then 1 - (-0.5) = 1.5, 1, 0, -1, between start and end lines at 0.
    void repeatability()
    {
        Generator g;
        g.setInitial({0, 0, 0, 0, 0, 0});
        g.spin("spinBox_AccuracyInteration")->setValue(1);
        QString expected;
        for (const char *tx :
             {"0.000000000", "-1.500000000", "-1.000000000", "0.000000000", "1.000000000",
              "1.500000000", "1.000000000", "0.000000000", "-1.000000000", "0.000000000"})
            expected += axisRow(0, tx);
        QCOMPARE(g.generate(3), expected);

        // Around a shifted initial position, on Ry, two iterations.
        g.setInitial({0, 0, 0, 0, 10, 0});
        g.combo("comboBox_AccuracyAxis")->setCurrentIndex(4);
        g.spin("spinBox_AccuracyStep")->setValue(2); // targets -1 and 1: interval 2
        QCOMPARE(g.edit("lineEdit_AccuracyInterval")->text(), QStringLiteral("2.000"));
        g.spin("spinBox_AccuracyInteration")->setValue(2);
        Generator::type(g.edit("lineEdit_AccuracyOverrun"), "0.25");
        // Targets are relative to Ry 10, so they become 9 and 11: 9 + 0.25, 9, 11, 11 - 0.25, 11,
        // 9. This block is repeated once per iteration between the start and end lines.
        const QString p = axisRow(4, "10.000000000");
        QString iteration;
        for (const char *ry : {"9.250000000", "9.000000000", "11.000000000", "10.750000000",
                               "11.000000000", "9.000000000"})
            iteration += axisRow(4, ry);
        QCOMPARE(g.generate(3), p + iteration + iteration + p);
    }

    void formDefaultsLineCounts()
    {
        Generator g;
        for (int axis = 0; axis < 6; ++axis)
            g.setAxis(axis, "-10", "10", 1);
        const struct
        {
            int mode;
            int lines;
        } counts[] = {{0, 14}, {1, 66}, {2, 23}, {3, 42}};
        for (const auto &c : counts) {
            const QString text = g.generate(c.mode);
            // Every line, the last included, ends in LF and no CR appears, so the LF count is the
            // line count.
            QCOMPARE(text.count(QLatin1Char('\n')), c.lines);
            QVERIFY(text.endsWith(QLatin1Char('\n')));
            QVERIFY(!text.contains(QLatin1Char('\r')));
            // Six fields on every line.
            QCOMPARE(text.count(QLatin1Char('\t')), 5 * c.lines);
        }
    }

    void lineCap()
    {
        Generator g;
        g.setInitial({0, 0, 0, 0, 0, 0});

        // Cumulated: 100000 combinations; the nest stops after 9998 lines.
        for (int axis = 0; axis < 5; ++axis)
            g.setAxis(axis, "0", "9", 9);
        g.setAxis(5, "0", "9", 0);
        // Five axes of 10 values each (0..9 in 9 steps) make 10^5 combinations. The text keeps
        // 9998 of them, plus the start and end lines, for 10000 lines.
        QString text = g.generate(1);
        QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString()); // LF after the last line
        QCOMPARE(lines.size(), 10000);
        QCOMPARE(lines[1] + "\n", k_ZeroLine9);
        // Nest line 9998 is combination 9997: Tx 7, Ty 9, Tz 9, Rx 9.
        QCOMPARE(lines[9998] + "\n", row({"7.000000000", "9.000000000", "9.000000000",
                                          "9.000000000", k_Zero9, k_Zero9}));
        QCOMPARE(lines[9999] + "\n", k_ZeroLine9);
        // A second run yields the identical capped text.
        QCOMPARE(g.generate(1), text);

        // Single axis: Tx takes 9997 steps of 0.001, later axes only their start line.
        for (int axis = 0; axis < 6; ++axis)
            g.setAxis(axis, "-10", "10", axis == 0 ? 20000 : 1);
        text = g.generate(0);
        lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 10005);
        QCOMPARE(lines[0] + "\n", k_ZeroLine9);
        QCOMPARE(lines[1] + "\n", axisRow(0, "-10.000000000", "0"));
        QCOMPARE(lines[9998] + "\n", axisRow(0, "-0.003000000", "0"));
        for (int axis = 1; axis < 6; ++axis)
            QCOMPARE(lines[9998 + axis] + "\n", axisRow(axis, "-10.000000000", "0"));
        QCOMPARE(lines[10004] + "\n", k_ZeroLine9);
        QCOMPARE(g.generate(0), text);
    }

    void addAndNew()
    {
        Generator g;
        // The dialog is shown so the test can check that neither button hides it.
        g.dialog->show();
        for (bool add : {true, false}) {
            QSignalSpy spy(g.dialog.get(), &CL_QDialog_GenerateSeq::pb_sg_GeneratedSeq);
            g.child<QPushButton>(add ? "pushButton_Add" : "pushButton_New")->click();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(1).toBool(), false); // saved
            QCOMPARE(spy.at(0).at(2).toBool(), add);   // append
            QCOMPARE(spy.at(0).at(3).toBool(), false); // afterSelection
            QVERIFY(g.dialog->isVisible());
        }
    }

    // Mode 1 shares page 0 with mode 0, and the return-to-zero box is visible only in mode 0.
    // isVisible is true only on a shown dialog, hence show().
    void modePages()
    {
        Generator g;
        g.dialog->show();
        auto *stack = g.child<QStackedWidget>("stackedWidget");
        auto *toZero = g.child<QCheckBox>("checkBox_ToZero");
        const struct
        {
            int mode;
            int page;
            bool toZeroShown;
        } pages[] = {{1, 0, false}, {2, 1, false}, {3, 2, false}, {0, 0, true}};
        for (const auto &p : pages) {
            g.combo("comboBox_Mode")->setCurrentIndex(p.mode);
            QCOMPARE(stack->currentIndex(), p.page);
            QCOMPARE(toZero->isVisible(), p.toZeroShown);
        }
    }

    void languageChangeKeepsMode()
    {
        Generator g;
        g.combo("comboBox_Mode")->setCurrentIndex(2);
        MarkingTranslator translator;
        // The translator is installed application-wide. It is removed before the QCOMPAREs, so a
        // failing check cannot leave it installed.
        QCoreApplication::installTranslator(&translator);
        // The application forwards this to its windows only inside its event loop.
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers the LanguageChange straight to the dialog, and the item texts read
        // next show whether it retranslated.
        QCoreApplication::sendEvent(g.dialog.get(), &change);
        // Item 1 of the mode box is the cumulated mode, whose marked source text is checked below.
        const QString mode = g.combo("comboBox_Mode")->itemText(1);
        const QString limit = g.combo("comboBox_Limit")->itemText(0);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(mode, QStringLiteral("~Travel range (cumulated axis)"));
        QCOMPARE(limit, QStringLiteral("~Corvane"));
        // After retranslating, mode 2 is still selected and its page, 1, is still shown.
        QCOMPARE(g.combo("comboBox_Mode")->currentIndex(), 2);
        QCOMPARE(g.child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    }

    // ---- limits ----

    void limitsFollowModelLoads()
    {
        // Display units µm and mdeg, so the loaded limits are checked both as shown text and as
        // stored mm and degree values.
        G_AppConfig.Unit_trans = QStringLiteral("µm");
        G_AppConfig.Unit_rot = QStringLiteral("mdeg");
        // The camera is a child of root, so deleting root at the end also deletes it.
        auto *root = new Qt3DCore::QEntity();
        auto *camera = new Qt3DRender::QCamera(root);
        auto *scene = new CL_SceneModifier(root, camera);
        // Gives the dialog code this scene through the test hook; cleanup clears the hook as well.
        setDialogSceneModifierForTest(scene);
        QVERIFY(hexInstallDemo());
        // A negative result from pb_fn_BuildModelList counts as a failure.
        QVERIFY(scene->pb_fn_BuildModelList() >= 0);

        {
            Generator g;
            for (int axis = 0; axis < 6; ++axis) {
                // No model is loaded yet, so the limits come from the empty table set in init and
                // every field shows 0.000.
                QCOMPARE(g.minEdit(axis)->text(), QStringLiteral("0.000"));
                QCOMPARE(g.maxEdit(axis)->text(), QStringLiteral("0.000"));
            }

            // Typed values give way to the next model's limits.
            Generator::type(g.minEdit(0), "5");
            QSignalSpy loaded(scene, &CL_SceneModifier::pb_sg_ModelLoaded);
            scene->pb_fn_LoadModel(QStringLiteral("VEKO"), false);
            // wait() runs the event loop until pb_sg_ModelLoaded arrives, and fails after
            // HEX_HANG_MS.
            QVERIFY(loaded.wait(HEX_HANG_MS));

            // The demo model: 0.03 m, 0.03 m, 0.02 m, 0.2617993878 rad (15 deg) twice
            // and 0.3490658504 rad (20 deg), shown in µm and mdeg.
            const QStringList shown = {"30000.000", "30000.000", "20000.000",
                                       "15000.000", "15000.000", "20000.000"};
            // Stored values: 0.03 m is 30 mm, shown as 30000 µm; 15 deg is shown as 15000 mdeg.
            const double internal[] = {30, 30, 20, 15, 15, 20};
            for (int axis = 0; axis < 6; ++axis) {
                QCOMPARE(g.minEdit(axis)->text(), "-" + shown[axis]);
                QCOMPARE(g.maxEdit(axis)->text(), shown[axis]);
                QVERIFY(qAbs(Generator::value(g.minEdit(axis)) + internal[axis]) < 1e-6);
                QVERIFY(qAbs(Generator::value(g.maxEdit(axis)) - internal[axis]) < 1e-6);
            }
        }

        // The hook is cleared before the scene is deleted. DeferredDelete events are then flushed,
        // so objects queued by deleteLater are gone before the next test.
        setDialogSceneModifierForTest(nullptr);
        delete scene;
        delete root;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void limitsFromShortFields()
    {
        // Metres for Tx..Tz and radians for Rx..Rz: 0.1 m is 100 mm and 0.5 rad is 28.6478897565
        // deg.
        const QStringList six = {"0.1", "0.2", "0.3", "0.5", "0.6", "0.7"};
        const struct
        {
            const char *name;
            ST_PARAM_DEF lower;
            ST_PARAM_DEF upper;
            QList<double> min;
            QList<double> max;
        } cases[] = {
            // 0.01 m = 10 mm; 0.5 rad = 28.6478897565 deg
            {"two lower values",
             limitField(126, 2, {"-0.01", "-0.02"}),
             limitField(127, 6, six),
             {-10, -20, 0, 0, 0, 0},
             {100, 200, 300, 28.64788975654116, 34.37746770784939, 40.10704565915762}},
            {"no upper values",
             limitField(126, 6, six),
             limitField(127, 0, {}),
             {0, 0, 0, 0, 0, 0},
             {0, 0, 0, 0, 0, 0}},
        };
        // With only two lower values, Tz..Rz keep a lower limit of 0 while all six upper limits
        // are read. With 0 upper values no limit is taken at all, not even the six lower ones.
        for (const auto &c : cases) {
            ST_PARAM_TABLE table;
            table.ids = {126, 127};
            table.defs.insert(126, c.lower);
            table.defs.insert(127, c.upper);
            // The table is set before the Generator is built; the fields are checked right after
            // the dialog is constructed.
            engine()->parameterFile.paramTable = table;
            Generator g;
            for (int axis = 0; axis < 6; ++axis) {
                QVERIFY2(qAbs(Generator::value(g.minEdit(axis)) - c.min[axis]) < 1e-9, c.name);
                QVERIFY2(qAbs(Generator::value(g.maxEdit(axis)) - c.max[axis]) < 1e-9, c.name);
            }
        }
    }

    // ---- Min/Max menu ----

    void copyResetPaste()
    {
        // Axis i gets Min -1.5(i + 1), Max 2.25(i + 1) and 7 steps; Tz, for example, gets
        // -4.5..6.75.
        Generator g;
        for (int axis = 0; axis < 6; ++axis)
            g.setAxis(axis, QString::number(-1.5 * (axis + 1)), QString::number(2.25 * (axis + 1)),
                      7);

        // The menu is opened on Max of Tz, yet the copy covers all six axes.
        QCOMPARE(useContextMenu(g.maxEdit(2), "Copy values"),
                 QStringList({"Copy values", "Paste values", "Reset values"}));
        const QString copied = QGuiApplication::clipboard()->text();
        // One "Min Max" line per axis with nine decimals, and no newline after the last.
        QCOMPARE(copied, QStringLiteral("-1.500000000 2.250000000\n"
                                        "-3.000000000 4.500000000\n"
                                        "-4.500000000 6.750000000\n"
                                        "-6.000000000 9.000000000\n"
                                        "-7.500000000 11.250000000\n"
                                        "-9.000000000 13.500000000"));

        // Opened on a single field, Reset clears Min and Max of every axis and leaves the step
        // counts at 7.
        useContextMenu(g.minEdit(5), "Reset values");
        for (int axis = 0; axis < 6; ++axis) {
            QCOMPARE(Generator::value(g.minEdit(axis)), 0.0);
            QCOMPARE(Generator::value(g.maxEdit(axis)), 0.0);
            QCOMPARE(g.maxEdit(axis)->text(), QStringLiteral("0.000"));
            QCOMPARE(g.stepSpin(axis)->value(), 7);
        }

        // Paste reads the copy back into all twelve fields.
        useContextMenu(g.minEdit(0), "Paste values");
        for (int axis = 0; axis < 6; ++axis) {
            QCOMPARE(Generator::value(g.minEdit(axis)), -1.5 * (axis + 1));
            QCOMPARE(Generator::value(g.maxEdit(axis)), 2.25 * (axis + 1));
        }
    }

    void paste()
    {
        // Paste needs six lines and takes only the first six. It reads the first two numbers on a
        // line and ignores a third. Comma decimals, runs of spaces and CRLF endings are accepted.
        // An unreadable number leaves only its own field unchanged.
        const QString sixLines = QStringLiteral("1 2\n3 4\n5 6\n7 8\n9 10\n11 12");
        const QList<double> sixMin = {1, 3, 5, 7, 9, 11};
        const QList<double> sixMax = {2, 4, 6, 8, 10, 12};
        const QList<double> zeros = {0, 0, 0, 0, 0, 0};
        const struct
        {
            const char *name;
            QString text;
            QList<double> min;
            QList<double> max;
        } cases[] = {
            {"five lines", "1 2\n3 4\n5 6\n7 8\n9 10", zeros, zeros},
            {"six lines", sixLines, sixMin, sixMax},
            {"seven lines", sixLines + "\n13 14", sixMin, sixMax},
            {"CRLF, commas, extra spaces and parts",
             "1,5  2,5 99\r\n3 4\r\n5 6\r\n7 8\r\n9 10\r\n11 12\r\n",
             {1.5, 3, 5, 7, 9, 11},
             {2.5, 4, 6, 8, 10, 12}},
            {"a line with one number ends the paste",
             "1 2\n3 4\n5\n7 8\n9 10\n11 12",
             {1, 3, 0, 0, 0, 0},
             {2, 4, 0, 0, 0, 0}},
            {"unreadable number keeps the field",
             "x 2\n3 4\n5 6\n7 8\n9 10\n11 12",
             {0, 3, 5, 7, 9, 11},
             sixMax},
        };
        for (const auto &c : cases) {
            Generator g;
            // The clipboard is global, so each case writes it before opening the menu.
            QGuiApplication::clipboard()->setText(c.text);
            useContextMenu(g.maxEdit(0), "Paste values");
            for (int axis = 0; axis < 6; ++axis) {
                QVERIFY2(Generator::value(g.minEdit(axis)) == c.min[axis], c.name);
                QVERIFY2(Generator::value(g.maxEdit(axis)) == c.max[axis], c.name);
            }
        }
    }

    // A copy holds mm and degrees whatever the display units; its own paste
    // reads it so (no factor of 1000 under "m"), any other text is typed text
    // in the display units.
    void copyPasteInDisplayUnits()
    {
        const double degPerRad = 180.0 / 3.14159265358979323846;
        const struct
        {
            const char *trans;
            const char *rot;
            // Converts a shown value to mm; degPerUnit does the same for degrees. For mrad that is
            // 180 / π / 1000 deg.
            double mmPerUnit;
            double degPerUnit;
        } units[] = {
            {"m", "mrad", 1000.0, degPerRad / 1000.0},
            {"µm", "µrad", 0.001, degPerRad / 1e6},
            {"mm", "deg", 1.0, 1.0},
        };
        // Display texts of axis i: min -(i + 1) * 1.5, max (i + 1) * 2.25.
        auto shownMin = [](int axis) { return -1.5 * (axis + 1); };
        auto shownMax = [](int axis) { return 2.25 * (axis + 1); };
        for (const auto &u : units) {
            G_AppConfig.Unit_trans = QString::fromUtf8(u.trans);
            G_AppConfig.Unit_rot = QString::fromUtf8(u.rot);
            const QByteArray name = QByteArray(u.trans) + "/" + u.rot;
            Generator g;
            // Converts a shown number to the stored one: translations use mmPerUnit and rotations
            // use degPerUnit.
            auto expected = [&](int axis, double shown) {
                return shown * (axis < 3 ? u.mmPerUnit : u.degPerUnit);
            };
            // A copy keeps nine decimals of mm and degrees.
            auto tolerance = [](double v) { return 1e-9 + 1e-12 * qAbs(v); };
            // Compares all twelve fields with the shown values times scale, after conversion;
            // scale 2 checks the doubled foreign paste.
            auto check = [&](const char *step, double scale) {
                for (int axis = 0; axis < 6; ++axis) {
                    const QByteArray where =
                        name + " " + step + " axis " + QByteArray::number(axis);
                    const double lo = expected(axis, shownMin(axis) * scale);
                    const double hi = expected(axis, shownMax(axis) * scale);
                    QVERIFY2(qAbs(Generator::value(g.minEdit(axis)) - lo) <= tolerance(lo),
                             where.constData());
                    QVERIFY2(qAbs(Generator::value(g.maxEdit(axis)) - hi) <= tolerance(hi),
                             where.constData());
                }
            };
            for (int axis = 0; axis < 6; ++axis)
                g.setAxis(axis, QString::number(shownMin(axis)), QString::number(shownMax(axis)),
                          3);
            // Typed in display units: under "m", Tx Min -1.5 is stored as -1500 mm.
            check("typed", 1);

            // Copy from Min of Ty, reset, then paste from Max of Ry: the actions work from
            // whichever field opens the menu.
            useContextMenu(g.minEdit(1), "Copy values");
            useContextMenu(g.minEdit(1), "Reset values");
            useContextMenu(g.maxEdit(4), "Paste values");
            check("own copy pasted", 1);

            // Text from elsewhere, though it looks like a copy, is in display units.
            QStringList lines;
            for (int axis = 0; axis < 6; ++axis)
                lines << QString::number(shownMin(axis) * 2) + " " +
                             QString::number(shownMax(axis) * 2);
            QGuiApplication::clipboard()->setText(lines.join('\n'));
            useContextMenu(g.maxEdit(4), "Paste values");
            check("other text pasted", 2);
        }

        // The generator's copy pasted into a pose editor (the initial position)
        // is no pose: the editor keeps its values instead of reading zeros.
        Generator g;
        // Pose 1..6, which the editor must still hold after the paste is refused.
        g.setInitial({1, 2, 3, 4, 5, 6});
        for (int axis = 0; axis < 6; ++axis)
            g.setAxis(axis, "-1", "1", 3);
        useContextMenu(g.minEdit(0), "Copy values");
        auto *editor = g.dialog->findChild<CL_customPositionWidget *>();
        // The same menu handling as useContextMenu, except that the editor's paste action is found
        // by its object name, actionPaste.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *paste = menu ? menu->findChild<QAction *>("actionPaste") : nullptr;
            if (menu)
                menu->close();
            if (paste)
                paste->trigger();
        });
        emit editor->pb_fn_GetLineEdits().at(0)->customContextMenuRequested(QPoint(2, 2));
        for (int axis = 0; axis < 6; ++axis)
            QCOMPARE(editor->pb_fn_GetValue(axis), double(axis + 1));
    }

    // ---- coupling of Total step and Interval ----

    void stepIntervalCoupling()
    {
        Generator g;
        QSpinBox *steps = g.spin("spinBox_AccuracyStep");
        QLineEdit *interval = g.edit("lineEdit_AccuracyInterval");
        struct Action
        {
            const char *what;
            QString field; // empty: set Total step
            QString text;
            int steps;
            int expectedSteps;
            QString expectedInterval;
        };
        // Targets -1 and 1 unless an action types one.
        const QList<Action> actions = {
            {"Total step 5", "", "", 5, 5, "0.500"},
            {"Interval 0.25", "lineEdit_AccuracyInterval", "0.25", 0, 9, "0.250"},
            // 2 / 0.667 + 1 = 3.9985
            {"Total step 4, rounded back", "", "", 4, 3, "0.667"},
            {"Last target 3", "lineEdit_Target2", "3", 0, 3, "2.000"},
            {"Interval 0", "lineEdit_AccuracyInterval", "0", 0, 2, "0.000"},
            {"Total step 3 again", "", "", 3, 3, "2.000"},
            // 4 / 4e-9 + 1 fits an int and is clamped to the box's maximum
            {"tiny interval", "lineEdit_AccuracyInterval", "0.000000004", 0, 999999999, "0.000"},
            {"Total step 3 once more", "", "", 3, 3, "2.000"},
            // 4 / 1e-10 + 1 does not fit an int
            {"tinier interval", "lineEdit_AccuracyInterval", "0.0000000001", 0, 2, "0.000"},
        };
        // Actions apply in order, each starting from the state the previous one left. With targets
        // -1..1 and 5 steps the interval is 2 / 4 = 0.5; typing 0.25 gives 2 / 0.25 + 1 = 9 steps.
        // The shown, rounded interval is fed back, so 4 steps gives 0.667 and then 3. The test
        // expects an interval of 0, or a count that overflows an int, to give 2 steps with 0.000
        // shown.
        for (const Action &a : actions) {
            if (a.field.isEmpty())
                steps->setValue(a.steps);
            else
                Generator::type(g.edit(a.field), a.text);
            QVERIFY2(steps->value() == a.expectedSteps, a.what);
            QVERIFY2(interval->text() == a.expectedInterval, a.what);
        }
    }

    // Counts worked out by hand: span / shown interval + 1, cut to a whole
    // number. An interval that divides the span exactly, to the digits the
    // field shows, keeps its count even where the quotient in doubles falls
    // short (4.8 / 1.6 = 2.9999999999999996); a rounded interval still drops it.
    void totalStepKeepsExactQuotient_data()
    {
        QTest::addColumn<QString>("unit"); // display unit of the axis
        QTest::addColumn<int>("axis");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("typedInterval"); // empty: Total step is set
        QTest::addColumn<int>("totalStep");
        QTest::addColumn<int>("expectedSteps");
        QTest::addColumn<QString>("expectedInterval");
        // 4.8 / 1.6 = 3 intervals
        QTest::newRow("-2.4..2.4 mm, 4 steps") << "mm" << 0 << "-2.4"
                                               << "2.4"
                                               << "" << 4 << 4 << "1.600";
        // 0.3 / 0.1 = 3 intervals
        QTest::newRow("0..0.3 mm, 4 steps") << "mm" << 1 << "0"
                                            << "0.3"
                                            << "" << 4 << 4 << "0.100";
        // 0.7 / 0.1 = 7 intervals
        QTest::newRow("0..0.7 mm, 8 steps") << "mm" << 2 << "0"
                                            << "0.7"
                                            << "" << 8 << 8 << "0.100";
        // 700 µm / 100 µm = 7 intervals
        QTest::newRow("0..700 µm, 8 steps") << "µm" << 0 << "0"
                                            << "700"
                                            << "" << 8 << 8 << "100.000";
        // 0.6 rad / 0.2 rad = 3 intervals, counted in degrees inside
        QTest::newRow("-0.3..0.3 rad, 4 steps") << "rad" << 3 << "-0.3"
                                                << "0.3"
                                                << "" << 4 << 4 << "0.200";
        // typed intervals: 4.8 / 1.6 = 3 and 0.7 / 0.1 = 7
        QTest::newRow("interval 1.6 typed") << "mm" << 0 << "-2.4"
                                            << "2.4"
                                            << "1.6" << 0 << 4 << "1.600";
        // A typed 0.1 over 0..0.7 gives 7 + 1 = 8 steps.
        QTest::newRow("interval 0.1 typed") << "mm" << 0 << "0"
                                            << "0.7"
                                            << "0.1" << 0 << 8 << "0.100";
        // 2 / 0.667 = 2.9985: back to 3
        QTest::newRow("-1..1 mm, 4 steps") << "mm" << 0 << "-1"
                                           << "1"
                                           << "" << 4 << 3 << "0.667";
        // 2 / 0.333 = 6.006: 7 stays
        QTest::newRow("-1..1 mm, 7 steps") << "mm" << 0 << "-1"
                                           << "1"
                                           << "" << 7 << 7 << "0.333";
        // 1 / 0.167 = 5.988: 7 becomes 6
        QTest::newRow("0..1 mm, 7 steps") << "mm" << 0 << "0"
                                          << "1"
                                          << "" << 7 << 6 << "0.167";
        // Close targets: 2.38 - 2.35 is 0.0299999999999998 in doubles, so the
        // quotient by 0.010 falls 29 ulps short of 3; the shown interval
        // meets the span to well under half a unit of its last digit.
        QTest::newRow("2.38..2.35 mm, 4 steps") << "mm" << 0 << "2.38"
                                                << "2.35"
                                                << "" << 4 << 4 << "0.010";
        // The same span on Ty in µm: 30 / 10 = 3 intervals.
        QTest::newRow("2380..2350 µm, 4 steps") << "µm" << 1 << "2380"
                                                << "2350"
                                                << "" << 4 << 4 << "10.000";
        // On Ry in degrees: 0.03 / 0.01 = 3 intervals.
        QTest::newRow("2.38..2.35 deg, 4 steps") << "deg" << 4 << "2.38"
                                                 << "2.35"
                                                 << "" << 4 << 4 << "0.010";
        // A typed 0.01 over the same close span gives 3 + 1 = 4 steps.
        QTest::newRow("interval 0.01 typed, close targets") << "mm" << 0 << "2.38"
                                                            << "2.35"
                                                            << "0.01" << 0 << 4 << "0.010";
        // 0.03 / 0.005 = 6 intervals (the doubles give 5.99999999999996)
        QTest::newRow("2.38..2.35 mm, 7 steps") << "mm" << 2 << "2.38"
                                                << "2.35"
                                                << "" << 7 << 7 << "0.005";
        // 0.03 / 0.004 = 7.5: 8 x 0.004 = 0.032 misses the span by 0.002, so
        // 7.5 + 1 is cut to 8
        QTest::newRow("2.38..2.35 mm, 8 steps") << "mm" << 0 << "2.38"
                                                << "2.35"
                                                << "" << 8 << 8 << "0.004";
    }

    void totalStepKeepsExactQuotient()
    {
        QFETCH(QString, unit);
        QFETCH(int, axis);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, typedInterval);
        QFETCH(int, totalStep);
        QFETCH(int, expectedSteps);
        QFETCH(QString, expectedInterval);
        // Only the tested axis's unit is set; the other keeps the saved configuration, which
        // cleanup restores.
        if (axis <= 2)
            G_AppConfig.Unit_trans = unit;
        else
            G_AppConfig.Unit_rot = unit;
        // Three digits for both kinds, so every expected interval has three decimals.
        G_AppConfig.Digit_trans = 3;
        G_AppConfig.Digit_rot = 3;
        Generator g;
        QSpinBox *steps = g.spin("spinBox_AccuracyStep");
        QLineEdit *interval = g.edit("lineEdit_AccuracyInterval");
        // The axis is chosen before the targets are typed, so they are read in that axis's unit.
        g.combo("comboBox_AccuracyAxis")->setCurrentIndex(axis);
        Generator::type(g.edit("lineEdit_Target1"), first);
        Generator::type(g.edit("lineEdit_Target2"), last);
        if (typedInterval.isEmpty()) {
            steps->setValue(2); // so that the count set next is a change
            steps->setValue(totalStep);
        } else {
            // A typed interval sets the count from the targets alone; totalStep is 0 in those rows
            // and unused.
            Generator::type(interval, typedInterval);
        }
        QCOMPARE(steps->value(), expectedSteps);
        QCOMPARE(interval->text(), expectedInterval);
    }

    void intervalInDisplayUnits()
    {
        G_AppConfig.Unit_trans = QStringLiteral("µm");
        G_AppConfig.Unit_rot = QStringLiteral("mdeg");
        G_AppConfig.Digit_rot = 2;
        Generator g;
        QLineEdit *interval = g.edit("lineEdit_AccuracyInterval");
        // -1000..1000 µm is -1..1 mm; 5 steps give 2 / 4 = 0.5 mm, shown as 500.000 µm.
        Generator::type(g.edit("lineEdit_Target1"), "-1000");
        Generator::type(g.edit("lineEdit_Target2"), "1000");
        g.spin("spinBox_AccuracyStep")->setValue(5);
        QCOMPARE(interval->text(), QStringLiteral("500.000"));
        QCOMPARE(Generator::value(interval), 0.5);
        QCOMPARE(g.spin("spinBox_AccuracyStep")->value(), 5);

        // A rotation axis: degrees shown in mdeg with the rotation digits.
        g.combo("comboBox_AccuracyAxis")->setCurrentIndex(3);
        // On Rx, -2000..2000 mdeg is -2..2 deg; 4 / 4 = 1 deg, shown with two digits as 1000.00.
        // The count stays 5 while the targets change.
        Generator::type(g.edit("lineEdit_Target1"), "-2000");
        Generator::type(g.edit("lineEdit_Target2"), "2000");
        QCOMPARE(interval->text(), QStringLiteral("1000.00"));
        QCOMPARE(Generator::value(interval), 1.0);
        QCOMPARE(g.spin("spinBox_AccuracyStep")->value(), 5);
    }
};

HEX_TEST_MAIN(TST_GenerateSeq)
#include "tst_generateseq.moc"
