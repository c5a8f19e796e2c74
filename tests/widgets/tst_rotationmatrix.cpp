// Matrix editor and rotation-matrix dialog: conversions both ways, the
// gimbal case, refusal of non-orthonormal matrices, Apply and Cancel.
#include "core/appconfig.h"
#include "gui/cl_custommatrix.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "gui/cl_qdialog_rotationmatrix.h"
#include "hextest.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace {

// Exact text of the warning the dialog raises when a matrix is refused; refusesNonOrthonormal
// compares the recorded pop-up against it character for character, so the two must change
// together.
const QString kNotOrthogonal =
    "The rotation matrix is not orthogonal.\nPlease verify that the three "
    "column vectors have unit norm and define an orthonormal frame.";

// R = Rz(c) * Ry(b) * Rx(a), written out element by element (degrees in).
QList<double> rotation(double rxDeg, double ryDeg, double rzDeg)
{
    // Degrees to radians, then the sines and cosines of the three angles. Worked example:
    // rotation(90, 0, 0) gives ca=0, sa=1, cb=cc=1 and sb=sc=0, hence {1,0,0, 0,0,-1, 0,1,0}, the
    // matrix openShowsMatrixOf90AboutX expects.
    const double k = M_PI / 180.0;
    const double ca = std::cos(rxDeg * k), sa = std::sin(rxDeg * k);
    const double cb = std::cos(ryDeg * k), sb = std::sin(ryDeg * k);
    const double cc = std::cos(rzDeg * k), sc = std::sin(rzDeg * k);
    // Row-major: element (row r, column c) sits at index 3r+c. Index 6 is -sin(b), so a matrix
    // whose bottom-left element is -1 or +1 has b at +90 or -90, the gimbal rows below.
    return {cb * cc,
            cc * sb * sa - ca * sc,
            sc * sa + cc * sb * ca,
            cb * sc,
            ca * cc + sb * sc * sa,
            sb * sc * ca - cc * sa,
            -sb,
            cb * sa,
            ca * cb};
}

// Fixed notation with nine decimals, the same form the matrix cells display and copy. A matrix
// typed this way is orthonormal only to about 1e-9.
QStringList nineDecimals(const QList<double> &m)
{
    QStringList texts;
    for (double v : m)
        texts << QString::number(v, 'f', 9);
    return texts;
}

// Largest deviation of MᵀM from the identity.
double orthonormalDeviation(const QList<double> &m)
{
    // m is row-major, so m[3k+i] is row k of column i, and dot is column i times column j, the (i,
    // j) element of MᵀM. Example: the "column scaled by 2" row has column 0 dotted with itself
    // giving 4, so the deviation is 3.
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k)
                dot += m[3 * k + i] * m[3 * k + j];
            worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

} // namespace

// Qt Test case. Each private slot is a test, run between init and cleanup, and a slot named X_data
// feeds rows to X.
class TST_RotationMatrix : public QObject
{
    Q_OBJECT

private:
    // The shared manager through which every field's value is written, read back with its owner,
    // and announced by pb_sg_LineEdit_Updated.
    CL_GuiManager *manager() { return CL_GuiManager::pb_fn_GetInstance(); }

    // Members are destroyed in reverse order of declaration, so the dialog goes before the caller
    // whose fields it was opened on.
    struct Fixture
    {
        std::unique_ptr<CL_customPositionWidget> caller;
        std::unique_ptr<CL_QDialog_RotationMatrix> dialog;
    };

    // Builds a caller widget holding six fields filled from pose, then opens a dialog on those
    // fields; the tests read the caller's angles at indices 3 to 5. pose needs at least six
    // values. The running counter gives each caller a distinct name within the run.
    Fixture makeFixture(const QList<double> &pose, bool editable = true)
    {
        Fixture f;
        f.caller.reset(new CL_customPositionWidget(nullptr, editable, false, true, false));
        f.caller->pb_fn_Init(QString("Caller%1").arg(++m_callerCount));
        const QList<QLineEdit *> fields = f.caller->pb_fn_GetLineEdits();
        for (int i = 0; i < 6; ++i)
            manager()->pb_fn_SetLineEditValue(fields[i], pose[i], -1);
        f.dialog.reset(new CL_QDialog_RotationMatrix(nullptr));
        f.dialog->pb_fn_Open(fields, editable);
        return f;
    }

    // The nine matrix cells of the dialog's matrix editor, in the editor's own order, which the
    // tests treat as row-major.
    static QList<QLineEdit *> cells(CL_QDialog_RotationMatrix *dialog)
    {
        return dialog->findChild<CL_CustomMatrix *>()->pb_fn_GetCells();
    }
    // i must be 0, 1 or 2, for the Rx, Ry and Rz fields found by object name.
    static QLineEdit *angle(CL_QDialog_RotationMatrix *dialog, int i)
    {
        static const char *names[3] = {"lineEdit_Rx", "lineEdit_Ry", "lineEdit_Rz"};
        return dialog->findChild<QLineEdit *>(names[i]);
    }
    // Reads the value the manager holds for each cell, not the displayed text, so precision beyond
    // the shown decimals is visible to the checks.
    QList<double> cellValues(CL_QDialog_RotationMatrix *dialog)
    {
        QList<double> v;
        for (QLineEdit *cell : cells(dialog))
            v << manager()->pb_fn_GetLineEditInfo(cell).value;
        return v;
    }
    QList<double> angleValues(CL_QDialog_RotationMatrix *dialog)
    {
        QList<double> v;
        for (int i = 0; i < 3; ++i)
            v << manager()->pb_fn_GetLineEditInfo(angle(dialog, i)).value;
        return v;
    }
    // setText alone does not emit editingFinished, so it is emitted by hand to run the same
    // handling as a user leaving the field.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }
    // texts needs at least nine entries; the cells are finished one at a time in index order, each
    // with its own signal.
    static void typeMatrix(CL_QDialog_RotationMatrix *dialog, const QStringList &texts)
    {
        const QList<QLineEdit *> c = cells(dialog);
        for (int i = 0; i < 9; ++i)
            type(c[i], texts[i]);
    }
    // If the button is missing, QVERIFY fails the test and returns from this helper only, so no
    // click happens.
    static void click(CL_QDialog_RotationMatrix *dialog, const char *name)
    {
        QAbstractButton *button = dialog->findChild<QAbstractButton *>(name);
        QVERIFY(button != nullptr);
        button->click();
    }
    // Sizes must match, then each element must lie within an absolute tolerance; 0 demands exact
    // equality. The failure message prints 17 significant digits so that even a last-bit
    // difference shows.
    static void verifyNear(const QList<double> &got, const QList<double> &expected,
                           double tolerance)
    {
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::fabs(got[i] - expected[i]) <= tolerance,
                     qPrintable(QString("element %1: %2 instead of %3")
                                    .arg(i)
                                    .arg(got[i], 0, 'g', 17)
                                    .arg(expected[i])));
    }

    // Grows with each fixture, giving "Caller1", "Caller2" and so on.
    int m_callerCount = 0;
    // Every pop-up routed through the hook; emptied before each test by init.
    QList<ST_POPUP_RECORD> m_popUps;
    // Global configuration as it stood before the first test, restored after each one so that
    // anglesShownInDisplayUnit's radian settings do not reach later tests.
    ST_APP_CONFIG m_savedConfig;

private slots:
    // The hook records each pop-up and answers Ok at once, so no modal box stops the run and each
    // test can count warnings.
    void initTestCase()
    {
        CL_Generic::pb_fn_InitGenericTexts();
        m_savedConfig = G_AppConfig;
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            m_popUps.append(record);
            return QMessageBox::Ok;
        });
    }
    // An empty function removes the hook after the last test.
    void cleanupTestCase() { CL_PopUpManager::pb_fn_SetPopUpHook({}); }
    void init() { m_popUps.clear(); }
    void cleanup() { G_AppConfig = m_savedConfig; }

    // Names, button texts and icons after construction; every cell is owned by the dialog's name.
    // A LanguageChange event sets the title back after it was changed.
    void constructionTexts()
    {
        CL_QDialog_RotationMatrix dialog(nullptr);
        QCOMPARE(dialog.objectName(), QString("MatrixEditor"));
        QCOMPARE(dialog.windowTitle(), QString("Rotation matrix edition "));
        QCOMPARE(dialog.findChild<QPushButton *>("pushButton_Ok")->text(), QString("Apply"));
        QCOMPARE(dialog.findChild<QPushButton *>("pushButton_Cancel")->text(), QString("Cancel"));
        QVERIFY(!dialog.findChild<QPushButton *>("pushButton_Ok")->icon().isNull());
        QVERIFY(!dialog.findChild<QToolButton *>("toolButton_moveRight")->icon().isNull());
        for (QLineEdit *cell : cells(&dialog))
            QCOMPARE(manager()->pb_fn_GetLineEditInfo(cell).owner, QString("MatrixEditor"));

        dialog.setWindowTitle("other");
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&dialog, &change);
        QCOMPARE(dialog.windowTitle(), QString("Rotation matrix edition "));
    }

    // Values such as cos(90°) near 6e-17 display as "0.000000000", so the texts equal rotation(90,
    // 0, 0) at nine decimals.
    void openShowsMatrixOf90AboutX()
    {
        Fixture f = makeFixture({0, 0, 0, 90, 0, 0});
        QStringList texts;
        for (QLineEdit *cell : cells(f.dialog.get()))
            texts << cell->text();
        QCOMPARE(texts, QStringList({"1.000000000", "0.000000000", "0.000000000", "0.000000000",
                                     "0.000000000", "-1.000000000", "0.000000000", "1.000000000",
                                     "0.000000000"}));
    }

    void anglesToMatrix_data()
    {
        QTest::addColumn<QList<double>>("angles");
        QTest::newRow("30 about z") << QList<double>({0, 0, 30});
        QTest::newRow("mixed") << QList<double>({10, -20, 130});
        QTest::newRow("large") << QList<double>({-170, 45, -95});
    }

    // The position fields are irrelevant here. A tolerance of 1e-12 shows that the dialog uses the
    // same Rz·Ry·Rx order as rotation() and stores the cells at full precision rather than rounded
    // to nine decimals.
    void anglesToMatrix()
    {
        QFETCH(QList<double>, angles);
        Fixture f = makeFixture({5, 6, 7, 0, 0, 0});
        for (int i = 0; i < 3; ++i)
            type(angle(f.dialog.get(), i), QString::number(angles[i]));
        click(f.dialog.get(), "toolButton_moveLeft");
        verifyNear(cellValues(f.dialog.get()), rotation(angles[0], angles[1], angles[2]), 1e-12);
    }

    void matrixToAngles_data()
    {
        QTest::addColumn<QStringList>("matrix");
        QTest::addColumn<QList<double>>("angles");

        QTest::newRow("30 about z, 9 decimals")
            << nineDecimals(rotation(0, 0, 30)) << QList<double>({0, 0, 30});
        QTest::newRow("mixed, 9 decimals")
            << nineDecimals(rotation(25, -40, 160)) << QList<double>({25, -40, 160});
        // (0,0) and (1,0) exactly zero: Rz is 0 and Rx carries the rest
        QTest::newRow("gimbal +90") << QStringList({"0", "0", "1", "0", "1", "0", "-1", "0", "0"})
                                    << QList<double>({0, 90, 0});
        // rotation(0, -90, 0) has sb=-1 and cb=0, hence +1 at index 6 and -1 at index 2.
        QTest::newRow("gimbal -90") << QStringList({"0", "0", "-1", "0", "1", "0", "1", "0", "0"})
                                    << QList<double>({0, -90, 0});
        // rotation(30, 90, 0): with cb=0 and sb=1, the top row carries sin 30 and cos 30, which
        // the dialog must put wholly into Rx.
        QTest::newRow("gimbal +90 with 30 about x")
            << QStringList({"0", "0.5", "0.866025404", "0", "0.866025404", "-0.5", "-1", "0", "0"})
            << QList<double>({30, 90, 0});
    }

    // The caller starts with angles 1, 2, 3 so that the conversion visibly changes them. There
    // must be no warning, and the result must be within 1e-6 degrees, matching the nine-decimal
    // input.
    void matrixToAngles()
    {
        QFETCH(QStringList, matrix);
        QFETCH(QList<double>, angles);
        Fixture f = makeFixture({0, 0, 0, 1, 2, 3});
        typeMatrix(f.dialog.get(), matrix);
        click(f.dialog.get(), "toolButton_moveRight");
        QCOMPARE(m_popUps.size(), 0);
        verifyNear(angleValues(f.dialog.get()), angles, 1e-6);
    }

    // As copied from a CAD program with six decimals: MᵀM is off by a few
    // 1e-6, the angles by about 1e-6 rad.
    void acceptsSixDecimalRotations_data()
    {
        QTest::addColumn<QStringList>("matrix");
        QTest::addColumn<QList<double>>("angles");
        // The pattern keeps the first six decimals and drops the rest, truncating rather than
        // rounding: "0.866025404" becomes "0.866025".
        QTest::newRow("mixed, 6 decimals")
            << nineDecimals(rotation(25, -40, 160))
                   .replaceInStrings(QRegExp("(\\.\\d{6})\\d+"), "\\1")
            << QList<double>({25, -40, 160});
        QTest::newRow("large, 7 decimals")
            << nineDecimals(rotation(-170, 45, -95))
                   .replaceInStrings(QRegExp("(\\.\\d{7})\\d+"), "\\1")
            << QList<double>({-170, 45, -95});
        QTest::newRow("30 about z, 6 decimals")
            << QStringList({"0.866025", "-0.5", "0", "0.5", "0.866025", "0", "0", "0", "1"})
            << QList<double>({0, 0, 30});
    }

    // Accepted means no pop-up. A tolerance of 1e-4 degrees allows for the truncation, so the
    // dialog's orthonormality limit must admit errors of a few 1e-6.
    void acceptsSixDecimalRotations()
    {
        QFETCH(QStringList, matrix);
        QFETCH(QList<double>, angles);
        Fixture f = makeFixture({0, 0, 0, 1, 2, 3});
        typeMatrix(f.dialog.get(), matrix);
        click(f.dialog.get(), "toolButton_moveRight");
        QCOMPARE(m_popUps.size(), 0);
        verifyNear(angleValues(f.dialog.get()), angles, 1e-4);
    }

    // Column norm 1.0001 gives a diagonal of MᵀM at 1.00020001, so the limit must lie below 2e-4.
    // The two mirror rows have orthonormal columns and determinant -1, so they are refused for
    // their determinant. The skewed row has unit columns whose dot product is about 0.0995.
    void refusesNonOrthonormal_data()
    {
        QTest::addColumn<QStringList>("matrix");
        QTest::newRow("column norm 1.0001")
            << QStringList({"1.0001", "0", "0", "0", "1", "0", "0", "0", "1"});
        QTest::newRow("column scaled by 2")
            << QStringList({"2", "0", "0", "0", "1", "0", "0", "0", "1"});
        QTest::newRow("two equal columns") << QStringList(
            {"0.707107", "0.707107", "0", "0.707107", "0.707107", "0", "0", "0", "1"});
        QTest::newRow("mirror, det -1")
            << QStringList({"1", "0", "0", "0", "1", "0", "0", "0", "-1"});
        QTest::newRow("rotation then mirror, det -1")
            << QStringList({"0.866025404", "0.5", "0", "0.5", "-0.866025404", "0", "0", "0", "1"});
        QTest::newRow("skewed unit columns")
            << QStringList({"1", "0.099503719", "0", "0", "0.995037190", "0", "0", "0", "1"});
        QTest::newRow("zero matrix") << QStringList({"0", "0", "0", "0", "0", "0", "0", "0", "0"});
    }

    // A refusal raises one warning and leaves the angles at 1, 2, 3.
    void refusesNonOrthonormal()
    {
        QFETCH(QStringList, matrix);
        Fixture f = makeFixture({0, 0, 0, 1, 2, 3});
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        typeMatrix(f.dialog.get(), matrix);

        click(f.dialog.get(), "toolButton_moveRight");
        QCOMPARE(m_popUps.size(), 1);
        QCOMPARE(m_popUps[0].text, kNotOrthogonal);
        QCOMPARE(m_popUps[0].type, int(E_POPUP_WARNING));
        QCOMPARE(angleValues(f.dialog.get()), QList<double>({1, 2, 3}));

        // Apply refuses as well and the dialog stays open
        f.dialog->show();
        // Shown first so that hiding on Apply would be observable. Apply raises a second warning,
        // stays open and writes nothing to the caller.
        click(f.dialog.get(), "pushButton_Ok");
        QCOMPARE(m_popUps.size(), 2);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.caller->pb_fn_GetValue(3), 1.0);
        QCOMPARE(f.caller->pb_fn_GetValue(5), 3.0);
        f.dialog->hide();
    }

    void copiedMatrixPastedBackIsAccepted()
    {
        // The 9-decimal copy of this rotation is orthonormal to a few 1e-9
        // only: a tolerance of 1e-9 would refuse what the dialog itself wrote.
        const QList<double> pose = {0, 0, 0, 50.5, 40.5, 130.5};
        Fixture source = makeFixture(pose);
        QVERIFY(QMetaObject::invokeMethod(source.dialog->findChild<CL_CustomMatrix *>(),
                                          "pv_sl_CopyValues"));
        const QString copied = CL_GuiManager::pb_fn_GetClipboardText();
        QList<double> copiedValues;
        for (const QString &line : copied.split('\n'))
            for (const QString &item : line.split('\t'))
                copiedValues << item.toDouble();
        QCOMPARE(copiedValues.size(), 9);
        // This proves the copy really deviates by more than 1e-9, so a tighter dialog limit would
        // make this test fail.
        QVERIFY(orthonormalDeviation(copiedValues) > 1e-9);

        // pasted into a dialog opened on another pose, Apply takes the matrix
        Fixture target = makeFixture({1, 2, 3, 0, 0, 0});
        QVERIFY(QMetaObject::invokeMethod(target.dialog->findChild<CL_CustomMatrix *>(),
                                          "pv_sl_PasteValues"));
        verifyNear(cellValues(target.dialog.get()), copiedValues, 0);
        target.dialog->show();
        click(target.dialog.get(), "pushButton_Ok");
        QCOMPARE(m_popUps.size(), 0);
        QVERIFY(!target.dialog->isVisible());
        // Apply closes with Accepted. The target keeps its own position 1, 2, 3 and takes only the
        // angles from the pasted matrix.
        QCOMPARE(target.dialog->result(), int(QDialog::Accepted));
        QList<double> got;
        for (int i = 0; i < 6; ++i)
            got << target.caller->pb_fn_GetValue(i);
        verifyNear(got, {1, 2, 3, 50.5, 40.5, 130.5}, 1e-6);
    }

    void applyTakesWhatWasEditedLast()
    {
        // With only the matrix edited, Apply converts it: rotation(0, 0, 30) gives angles 0, 0,
        // 30.
        Fixture f = makeFixture({0, 0, 0, 0, 0, 0});
        typeMatrix(f.dialog.get(), nineDecimals(rotation(0, 0, 30)));
        click(f.dialog.get(), "pushButton_Ok");
        verifyNear(
            {f.caller->pb_fn_GetValue(3), f.caller->pb_fn_GetValue(4), f.caller->pb_fn_GetValue(5)},
            {0, 0, 30}, 1e-6);

        // a matrix edit followed by an angle edit: the angles win
        f.dialog->pb_fn_Open(f.caller->pb_fn_GetLineEdits(), true);
        // Reopened on the same fields, which now hold 0, 0, 30. The matrix for 50 about y is
        // typed, then Rx is set to 10; the last edit wins, so Apply writes 10, 0, 30 and ignores
        // the matrix.
        typeMatrix(f.dialog.get(), nineDecimals(rotation(0, 50, 0)));
        type(angle(f.dialog.get(), 0), "10");
        click(f.dialog.get(), "pushButton_Ok");
        QCOMPARE(m_popUps.size(), 0);
        verifyNear(
            {f.caller->pb_fn_GetValue(3), f.caller->pb_fn_GetValue(4), f.caller->pb_fn_GetValue(5)},
            {10, 0, 30}, 1e-6);
        // and the matrix now shows those angles
        verifyNear(cellValues(f.dialog.get()), rotation(10, 0, 30), 1e-9);
    }

    // Apply with no edits writes the angles back exactly, and exactly one update signal names one
    // of the caller's fields: field 3, with a true second argument.
    void applyWithoutChangeWritesSameAnglesAndTellsOwnerOnce()
    {
        Fixture f = makeFixture({1, 2, 3, 12.5, -7.25, 100.125});
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        click(f.dialog.get(), "pushButton_Ok");
        QCOMPARE(f.caller->pb_fn_GetValue(3), 12.5);
        QCOMPARE(f.caller->pb_fn_GetValue(4), -7.25);
        QCOMPARE(f.caller->pb_fn_GetValue(5), 100.125);

        int forCaller = 0;
        for (const QList<QVariant> &args : spy) {
            auto *field = args.at(0).value<QLineEdit *>();
            if (manager()->pb_fn_GetLineEditInfo(field).owner == f.caller->objectName()) {
                ++forCaller;
                QCOMPARE(field, f.caller->pb_fn_GetLineEdits()[3]);
                QCOMPARE(args.at(1).toBool(), true);
            }
        }
        QCOMPARE(forCaller, 1);
    }

    // Both an angle edit and a matrix edit are dropped. The caller keeps 11, 22, 33, and no update
    // signal names any of its fields.
    void cancelWritesNothing()
    {
        Fixture f = makeFixture({0, 0, 0, 11, 22, 33});
        f.dialog->show();
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        type(angle(f.dialog.get(), 0), "45");
        typeMatrix(f.dialog.get(), nineDecimals(rotation(0, 0, 60)));
        click(f.dialog.get(), "pushButton_Cancel");
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.caller->pb_fn_GetValue(3), 11.0);
        QCOMPARE(f.caller->pb_fn_GetValue(4), 22.0);
        QCOMPARE(f.caller->pb_fn_GetValue(5), 33.0);
        for (const QList<QVariant> &args : spy)
            QVERIFY(manager()->pb_fn_GetLineEditInfo(args.at(0).value<QLineEdit *>()).owner !=
                    f.caller->objectName());
    }

    // Apply and both conversion buttons are disabled, Cancel stays enabled, and all fields are
    // read-only, yet the angles still show the pose exactly.
    void notEditable()
    {
        Fixture f = makeFixture({0, 0, 0, 11, 22, 33}, false);
        for (const char *name : {"pushButton_Ok", "toolButton_moveLeft", "toolButton_moveRight"})
            QVERIFY(!f.dialog->findChild<QAbstractButton *>(name)->isEnabled());
        QVERIFY(f.dialog->findChild<QPushButton *>("pushButton_Cancel")->isEnabled());
        for (int i = 0; i < 3; ++i)
            QVERIFY(angle(f.dialog.get(), i)->isReadOnly());
        for (QLineEdit *cell : cells(f.dialog.get()))
            QVERIFY(cell->isReadOnly());
        verifyNear(angleValues(f.dialog.get()), {11, 22, 33}, 0);

        // opened editable again, everything is back
        f.dialog->pb_fn_Open(f.caller->pb_fn_GetLineEdits(), true);
        QVERIFY(f.dialog->findChild<QPushButton *>("pushButton_Ok")->isEnabled());
        QVERIFY(!cells(f.dialog.get()).first()->isReadOnly());
    }

    void anglesShownInDisplayUnit()
    {
        // Radians with four digits: 90 degrees displays as "1.5708". Values typed in radians are
        // converted, so 3.14159265358979 about z gives rotation(0, 0, 180). cleanup restores the
        // configuration.
        G_AppConfig.Unit_rot = "rad";
        G_AppConfig.Digit_rot = 4;
        Fixture f = makeFixture({0, 0, 0, 90, 0, 0});
        QCOMPARE(angle(f.dialog.get(), 0)->text(), QString("1.5708"));
        QCOMPARE(f.dialog->findChild<QLabel *>("label_unitZ")->text(), QString("rad"));
        // typed in rad, the matrix follows
        type(angle(f.dialog.get(), 0), "0");
        type(angle(f.dialog.get(), 2), "3.14159265358979");
        click(f.dialog.get(), "toolButton_moveLeft");
        verifyNear(cellValues(f.dialog.get()), rotation(0, 0, 180), 1e-9);
    }

    // ---- matrix editor ----

    void matrixCopyText()
    {
        // Reset gives the identity. The copy puts rows on lines and columns between tabs, at nine
        // decimals, with no newline after the last row.
        CL_CustomMatrix matrix(nullptr, "MatrixCopy", true);
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_ResetValues"));
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_CopyValues"));
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(),
                 QString("1.000000000\t0.000000000\t0.000000000\n"
                         "0.000000000\t1.000000000\t0.000000000\n"
                         "0.000000000\t0.000000000\t1.000000000"));
        QCOMPARE(matrix.pb_fn_GetCells().first()->text(), QString("1.000000000"));
    }

    // Separators may be tabs, semicolons or spaces, lines may end in CRLF, and decimal commas are
    // read. A word, nan or inf becomes 0. The text must be three lines of three values, or the
    // paste is refused.
    void matrixPaste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("expected"); // empty: refused

        QTest::newRow("tab rows") << "1\t2\t3\n4\t5\t6\n7\t8\t9"
                                  << QList<double>({1, 2, 3, 4, 5, 6, 7, 8, 9});
        QTest::newRow("semicolon rows, crlf") << "1;2;3\r\n4;5;6\r\n7;8;9\r\n"
                                              << QList<double>({1, 2, 3, 4, 5, 6, 7, 8, 9});
        QTest::newRow("decimal commas") << "0,5\t-1,25\t0\n0\t1\t0\n0\t0\t2,75"
                                        << QList<double>({0.5, -1.25, 0, 0, 1, 0, 0, 0, 2.75});
        QTest::newRow("word becomes 0")
            << "1 x 3\n4 5 6\n7 8 9" << QList<double>({1, 0, 3, 4, 5, 6, 7, 8, 9});
        QTest::newRow("nan and inf become 0")
            << "nan 2 3\n4 inf 6\n7 8 -inf" << QList<double>({0, 2, 3, 4, 0, 6, 7, 8, 0});
        QTest::newRow("ten elements") << "1\t2\t3\n4\t5\t6\t0\n7\t8\t9" << QList<double>();
        QTest::newRow("nine on one line") << "1 2 3 4 5 6 7 8 9" << QList<double>();
        QTest::newRow("one per line") << "1\n2\n3\n4\n5\n6\n7\n8\n9" << QList<double>();
    }

    // Every cell starts at 0.5 so that a refused paste is visible as nothing changing. For refused
    // rows, ignoreMessage also requires the parse warning to be logged, or the test fails.
    void matrixPaste()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, expected);
        CL_CustomMatrix matrix(nullptr, "MatrixPaste", true);
        const QList<QLineEdit *> c = matrix.pb_fn_GetCells();
        for (int i = 0; i < 9; ++i)
            manager()->pb_fn_SetLineEditValue(c[i], 0.5, -1);

        CL_GuiManager::pb_fn_CopyToClipboard(text);
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "Error : failed to parse matrix string");
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_PasteValues"));
        QList<double> got;
        for (QLineEdit *cell : c)
            got << manager()->pb_fn_GetLineEditInfo(cell).value;
        QCOMPARE(got, expected.isEmpty()
                          ? QList<double>({0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5})
                          : expected);
    }

    // Values are rounded to nine decimals before being stored, so copying at nine decimals and
    // pasting back gives identical doubles and the exact comparison holds.
    void matrixCopyThenPasteUnchanged()
    {
        CL_CustomMatrix matrix(nullptr, "MatrixRoundTrip", true);
        const QList<double> m = rotation(33, -12, 71);
        const QList<QLineEdit *> c = matrix.pb_fn_GetCells();
        for (int i = 0; i < 9; ++i)
            manager()->pb_fn_SetLineEditValue(c[i], QString::number(m[i], 'f', 9).toDouble(), -1);
        QList<double> before;
        for (QLineEdit *cell : c)
            before << manager()->pb_fn_GetLineEditInfo(cell).value;
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_CopyValues"));
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_PasteValues"));
        QList<double> after;
        for (QLineEdit *cell : c)
            after << manager()->pb_fn_GetLineEditInfo(cell).value;
        QCOMPARE(after, before);
    }

    // Nine cells change, but a single update signal is emitted, naming the first cell.
    void matrixResetAnnouncesOnce()
    {
        CL_CustomMatrix matrix(nullptr, "MatrixReset", true);
        const QList<QLineEdit *> c = matrix.pb_fn_GetCells();
        for (int i = 0; i < 9; ++i)
            manager()->pb_fn_SetLineEditValue(c[i], i + 2, -1);
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_ResetValues"));
        QList<double> got;
        for (QLineEdit *cell : c)
            got << manager()->pb_fn_GetLineEditInfo(cell).value;
        QCOMPARE(got, QList<double>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QLineEdit *>(), c.first());
    }

    // Read-only cells also carry a false "input" property.
    void matrixReadOnlyMenu()
    {
        CL_CustomMatrix matrix(nullptr, "MatrixReadOnly", true);
        matrix.pb_fn_SetEditable(false);
        for (QLineEdit *cell : matrix.pb_fn_GetCells()) {
            QVERIFY(cell->isReadOnly());
            QCOMPARE(cell->property("input").toBool(), false);
        }
        QStringList seen;
        // The zero-delay timer fires inside the context menu's own event loop. It records each
        // action as text:enabled and closes the menu, which lets the emit below return.
        QTimer::singleShot(0, [&seen]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction *action : menu->actions())
                seen << QString("%1:%2").arg(action->text()).arg(action->isEnabled());
            menu->close();
        });
        emit matrix.pb_fn_GetCells()[4]->customContextMenuRequested(QPoint(2, 2));
        // Only copying stays enabled; it still writes three lines, that is two newlines.
        QCOMPARE(seen, QStringList({"Copy values:1", "Paste values:0", "Reset values:0"}));

        QVERIFY(QMetaObject::invokeMethod(&matrix, "pv_sl_CopyValues"));
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText().count('\n'), 2);
    }
};

HEX_TEST_MAIN(TST_RotationMatrix)
#include "tst_rotationmatrix.moc"
