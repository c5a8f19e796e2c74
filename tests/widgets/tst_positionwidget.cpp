// Position editor: registration, copy and paste texts, reset, the context
// menu's entries and the rotation-matrix dialog opened from it.
#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_qdialog_rotationmatrix.h"
#include "hextest.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

// A CL_MainWindow built with ST_BARE_WINDOW() that makes itself the instance through
// pv_fn_SetInstance and holds the shared CL_QDialog_RotationMatrix the editors open from their
// context menu.
class TestMainWindow : public CL_MainWindow
{
public:
    TestMainWindow() : CL_MainWindow(nullptr, ST_BARE_WINDOW())
    {
        pv_fn_SetInstance(this);
        // Created without a parent; an editor that opens it becomes its parent, as the last case
        // checks.
        rotationMatrixDialog = new CL_QDialog_RotationMatrix(nullptr);
    }
};

// State of one QAction, copied while the menu is open.
struct ST_MENU_ENTRY
{
    QString text;
    bool enabled;
    bool visible;
    bool separator;
};

// Opens the editor's context menu on its first field and reads its entries.
QList<ST_MENU_ENTRY> readContextMenu(CL_customPositionWidget &editor)
{
    QList<ST_MENU_ENTRY> entries;
    // The zero-delay timer fires inside the menu's own event loop started by the emit below; it
    // copies the entries and closes the menu so the emit can return, which happens before this
    // function returns, while entries still exists.
    QTimer::singleShot(0, [&entries]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup open nothing is read and the list stays empty.
        if (menu == nullptr)
            return;
        for (QAction *action : menu->actions())
            entries.append(
                {action->text(), action->isEnabled(), action->isVisible(), action->isSeparator()});
        menu->close();
    });
    // QPoint(4, 4) lies inside the first field, in its own coordinates.
    emit editor.pb_fn_GetLineEdits().first()->customContextMenuRequested(QPoint(4, 4));
    return entries;
}

} // namespace

class TST_PositionWidget : public QObject
{
    Q_OBJECT

private:
    CL_GuiManager *manager() { return CL_GuiManager::pb_fn_GetInstance(); }

    // Writes the six values through the registry in field order Tx, Ty, Tz, Rx, Ry, Rz, in mm and
    // degrees, announcing nothing; values needs at least six entries.
    void setValues(CL_customPositionWidget &editor, const QList<double> &values)
    {
        const QList<QLineEdit *> fields = editor.pb_fn_GetLineEdits();
        for (int i = 0; i < 6; ++i)
            manager()->pb_fn_SetLineEditValue(fields[i], values[i], -1);
    }

    // Reads the six stored values back by index 0 to 5.
    QList<double> values(CL_customPositionWidget &editor)
    {
        QList<double> result;
        for (int i = 0; i < 6; ++i)
            result << editor.pb_fn_GetValue(i);
        return result;
    }

    // Updates announced for fields of one owner.
    static int countFor(const QSignalSpy &spy, const QString &owner, QList<bool> *changed = nullptr)
    {
        // The spy hears every registered field, including fields of other editors, so only records
        // whose field belongs to owner are counted; each case uses its own owner name.
        int count = 0;
        for (const QList<QVariant> &args : spy) {
            auto *field = args.at(0).value<QLineEdit *>();
            if (CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).owner == owner) {
                ++count;
                if (changed != nullptr)
                    changed->append(args.at(1).toBool());
            }
        }
        return count;
    }

    ST_APP_CONFIG m_savedConfig;
    // QPointer, so cleanupTestCase deletes nothing if the window is already gone.
    QPointer<TestMainWindow> m_window;

private slots:
    void initTestCase()
    {
        // Generic texts are set up before the main window and any editor are built; the window is
        // placed at the primary screen's top-left, 800 x 600, which the dialog-position check
        // relies on.
        CL_Generic::pb_fn_InitGenericTexts();
        m_savedConfig = G_AppConfig;
        m_window = new TestMainWindow();
        m_window->setGeometry(
            QRect(QGuiApplication::primaryScreen()->geometry().topLeft(), QSize(800, 600)));
    }
    void cleanupTestCase() { delete m_window; }
    void cleanup() { G_AppConfig = m_savedConfig; }

    // Constructor flags after the parent are editable, showAdd, showRotation and showReset, in the
    // order contextMenu passes them; here all four are set.
    void initRegistersSixFields()
    {
        G_AppConfig.Digit_trans = 3;
        G_AppConfig.Digit_rot = 2;
        CL_customPositionWidget editor(nullptr, true, true, true, true);
        // Spy before Init so the six registrations are counted.
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        editor.pb_fn_Init("OwnerInit");
        QCOMPARE(editor.objectName(), QString("OwnerInit"));

        QList<bool> changed;
        // Each of the six fields announces one change while it registers.
        QCOMPARE(countFor(spy, "OwnerInit", &changed), 6);
        QCOMPARE(changed, QList<bool>({true, true, true, true, true, true}));
        const QList<QLineEdit *> fields = editor.pb_fn_GetLineEdits();
        QCOMPARE(fields.size(), 6);
        const QStringList names = {"lineEdit_tx", "lineEdit_ty", "lineEdit_tz",
                                   "lineEdit_rx", "lineEdit_ry", "lineEdit_rz"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(fields[i]->objectName(), names[i]);
            // Translation fields use Digit_trans (3), rotation fields Digit_rot (2).
            QCOMPARE(fields[i]->text(), i < 3 ? QString("0.000") : QString("0.00"));
            QVERIFY(!fields[i]->isReadOnly());
            QCOMPARE(manager()->pb_fn_GetLineEditInfo(fields[i]).isTranslation, i < 3);
        }
        // Every tool button is hidden after Init, even with all flags set.
        for (QToolButton *button : editor.findChildren<QToolButton *>())
            QVERIFY(button->isHidden());
    }

    void unitLabelsFollowDisplayUnits()
    {
        G_AppConfig.Unit_trans = QString::fromUtf8("µm");
        G_AppConfig.Unit_rot = "mrad";
        CL_customPositionWidget editor(nullptr, true, false, false, false);
        // Before Init the label still holds "mm", so Init is what writes the configured units into
        // all six labels.
        QCOMPARE(editor.findChild<QLabel *>("label_unit_Tx")->text(), QString("mm"));
        editor.pb_fn_Init("OwnerUnits");
        for (const char *name : {"label_unit_Tx", "label_unit_Ty", "label_unit_Tz"})
            QCOMPARE(editor.findChild<QLabel *>(name)->text(), QString::fromUtf8("µm"));
        for (const char *name : {"label_unit_Rx", "label_unit_Ry", "label_unit_Rz"})
            QCOMPARE(editor.findChild<QLabel *>(name)->text(), QString("mrad"));
    }

    void nonEditableFieldsAreReadOnly()
    {
        // Not editable and no extras: each field must be read-only.
        CL_customPositionWidget editor(nullptr, false, false, false, false);
        editor.pb_fn_Init("OwnerReadOnly");
        for (QLineEdit *field : editor.pb_fn_GetLineEdits())
            QVERIFY(field->isReadOnly());
    }

    void getValueOutOfRange()
    {
        CL_customPositionWidget editor(nullptr, true, false, false, false);
        editor.pb_fn_Init("OwnerIndex");
        setValues(editor, {1, 2, 3, 4, 5, 6});
        // Indices 0 to 5 are valid; 6 and -1 each log the warning and return 0.
        QCOMPARE(editor.pb_fn_GetValue(5), 6.0);
        for (int index : {6, -1}) {
            QTest::ignoreMessage(QtWarningMsg, "Wrong field asked from customWidget ! Returned 0");
            QCOMPARE(editor.pb_fn_GetValue(index), 0.0);
        }
    }

    void copyText()
    {
        G_AppConfig.Unit_trans = "m"; // the copy is in mm and degrees whatever is shown
        CL_customPositionWidget editor(nullptr, false, false, false, false);
        editor.pb_fn_Init("OwnerCopy");
        // 0.0000000004 is below nine decimals and copies as 0.000000000, while -45.123456789 keeps
        // all nine.
        setValues(editor, {1.5, -2, 0.0000000004, 90, -45.123456789, 0});
        // invokeMethod by name reaches the private slot and returns false if no such slot exists;
        // a read-only editor can still copy.
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_CopyValues"));
        // One value per line, with no trailing line break.
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(),
                 QString("1.500000000\n-2.000000000\n0.000000000\n90.000000000\n-45.123456789\n0."
                         "000000000"));
    }

    void paste_data()
    {
        QTest::addColumn<QString>("unitTrans");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("expected");

        // Every row starts with 9 in each field, so start is the result expected when a paste is
        // refused.
        const QList<double> start = {9, 9, 9, 9, 9, 9};
        QTest::newRow("copied text") << "mm"
                                     << "1.500000000\n-2.000000000\n3.25\n90\n-45.5\n0.125"
                                     << QList<double>({1.5, -2, 3.25, 90, -45.5, 0.125});
        QTest::newRow("one tab line") << "mm"
                                      << "1\t2\t3\t4\t5\t6" << QList<double>({1, 2, 3, 4, 5, 6});
        // A single line is split on tabs or blanks, and the CRLF ending is dropped.
        QTest::newRow("one blank line, crlf end") << "mm"
                                                  << "1 2 3 4 5 6\r\n"
                                                  << QList<double>({1, 2, 3, 4, 5, 6});
        // Pasted text accepts a decimal comma, which typed fields refuse.
        QTest::newRow("six lines, decimal comma")
            << "mm"
            << "1,5\n2,25\n-3,5\n4,75\n5\n6,5" << QList<double>({1.5, 2.25, -3.5, 4.75, 5, 6.5});
        // Only the first six lines are used.
        QTest::newRow("more than six lines")
            << "mm"
            << "1\n2\n3\n4\n5\n6\n7\n8" << QList<double>({1, 2, 3, 4, 5, 6});
        // Fewer than six numbers leave every field at 9 and log a warning.
        QTest::newRow("five lines refused") << "mm"
                                            << "1\n2\n3\n4\n5" << start;
        QTest::newRow("short tab line refused") << "mm"
                                                << "1\t2\t3" << start;
        // pasted text is in the display unit: 0.001 m is 1 mm
        QTest::newRow("display unit m")
            << "m"
            << "0.001\t-0.25\t2\t30\t0\t0" << QList<double>({1, -250, 2000, 30, 0, 0});
        // a word restores that field's last value only
        QTest::newRow("word in one entry")
            << "mm"
            << "1\t2\tabc\t4\t5\t6" << QList<double>({1, 2, 9, 4, 5, 6});
    }

    // Rotations pass through unchanged in the display-unit row because Unit_rot keeps the saved
    // configuration's value, taken here to display degrees.
    void paste()
    {
        QFETCH(QString, unitTrans);
        QFETCH(QString, text);
        QFETCH(QList<double>, expected);

        G_AppConfig.Unit_trans = unitTrans;
        CL_customPositionWidget editor(nullptr, true, false, false, false);
        // Owner named after the data tag, so countFor counts only this row's editor.
        const QString owner = QString("OwnerPaste_%1").arg(QTest::currentDataTag());
        editor.pb_fn_Init(owner);
        setValues(editor, {9, 9, 9, 9, 9, 9});

        // Refusal is read off the expected list: a row expecting all nines is treated as refused
        // and must log the warning.
        const bool refused = expected == QList<double>({9, 9, 9, 9, 9, 9});
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, "Error : not enought lines to fill the values!");
        CL_GuiManager::pb_fn_CopyToClipboard(text);
        // Spy after setValues, so only the paste's updates count: six when accepted, also when one
        // entry is a word, and none when refused.
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_PasteValues"));

        const QList<double> got = values(editor);
        // Absolute tolerance 1e-9 leaves room for the conversion in the m row.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(qAbs(got[i] - expected[i]) < 1e-9,
                     qPrintable(QString("field %1: %2").arg(i).arg(got[i])));
        QCOMPARE(countFor(spy, owner), refused ? 0 : 6);
    }

    void pasteFromAnotherEditorKeepsAllDigits()
    {
        CL_customPositionWidget source(nullptr, true, false, false, false);
        source.pb_fn_Init("OwnerSource");
        // Values such as -0.000000001 and -179.999999999 must survive copy and paste to 1e-12, so
        // the copied nine decimals carry them without loss.
        const QList<double> pose = {12.345678901, -0.000000001,   250,
                                    1.000000001,  -179.999999999, 33.3};
        setValues(source, pose);
        QVERIFY(QMetaObject::invokeMethod(&source, "pv_sl_CopyValues"));

        CL_customPositionWidget target(nullptr, true, false, false, false);
        target.pb_fn_Init("OwnerTarget");
        // The target reads the clipboard text the source just wrote.
        QVERIFY(QMetaObject::invokeMethod(&target, "pv_sl_PasteValues"));
        const QList<double> got = values(target);
        for (int i = 0; i < 6; ++i)
            QVERIFY(qAbs(got[i] - pose[i]) < 1e-12);
    }

    // Copy then paste gives the same pose whatever the display units.
    void copyPasteInEveryDisplayUnit_data()
    {
        QTest::addColumn<QString>("unitTrans");
        QTest::addColumn<QString>("unitRot");
        // One row per pair of length and angle unit, named "length angle".
        for (const QString &length : qAsConst(G_LengthUnits))
            for (const QString &angle : qAsConst(G_AngleUnits))
                QTest::newRow(qPrintable(length + " " + angle)) << length << angle;
    }

    void copyPasteInEveryDisplayUnit()
    {
        QFETCH(QString, unitTrans);
        QFETCH(QString, unitRot);
        G_AppConfig.Unit_trans = unitTrans;
        G_AppConfig.Unit_rot = unitRot;
        CL_customPositionWidget source(nullptr, true, false, false, false);
        source.pb_fn_Init("OwnerUnitSource");
        // A pose in mm and degrees with a tiny length and an angle near -180, copied and pasted
        // under each display unit.
        const QList<double> pose = {250, -12.345678901, 0.001, 30, -179.999999999, 0.5};
        setValues(source, pose);
        QVERIFY(QMetaObject::invokeMethod(&source, "pv_sl_CopyValues"));

        CL_customPositionWidget target(nullptr, true, false, false, false);
        target.pb_fn_Init("OwnerUnitTarget");
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QVERIFY(QMetaObject::invokeMethod(&target, "pv_sl_PasteValues"));
        const QList<double> got = values(target);
        // Relative tolerance 1e-9, turning absolute for values smaller than 1.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(qAbs(got[i] - pose[i]) <= 1e-9 * qMax(1.0, qAbs(pose[i])),
                     qPrintable(QString("field %1: %2").arg(i).arg(got[i], 0, 'g', 17)));
        // The paste announces an update for each of the target's six fields.
        QCOMPARE(countFor(spy, "OwnerUnitTarget"), 6);

        // Text from elsewhere is still read in the display units.
        CL_GuiManager::pb_fn_CopyToClipboard("1\t2\t3\t4\t5\t6");
        QVERIFY(QMetaObject::invokeMethod(&target, "pv_sl_PasteValues"));
        // Factors from one display unit to mm and to degrees: the plain 2 in Ty and 5 in Ry must
        // land as 2 and 5 display units.
        const double toMm = CL_GuiManager::pb_fn_ConvertUnit(1, E_UNIT_DISPLAY_TO_MM);
        const double toDeg = CL_GuiManager::pb_fn_ConvertUnit(1, E_UNIT_DISPLAY_TO_DEG);
        QVERIFY(qAbs(target.pb_fn_GetValue(1) - 2 * toMm) <= 1e-9 * 2 * toMm);
        QVERIFY(qAbs(target.pb_fn_GetValue(4) - 5 * toDeg) <= 1e-9 * 5 * toDeg);
    }

    void emptyClipboardChangesNothing()
    {
        CL_customPositionWidget editor(nullptr, true, false, false, false);
        editor.pb_fn_Init("OwnerEmpty");
        setValues(editor, {1, 2, 3, 4, 5, 6});
        QGuiApplication::clipboard()->clear();
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_PasteValues"));
        // Nothing is pasted, and the six values stay.
        QCOMPARE(values(editor), QList<double>({1, 2, 3, 4, 5, 6}));
    }

    void resetAnnouncesOnce()
    {
        // Editable, with the reset entry shown.
        CL_customPositionWidget editor(nullptr, true, false, false, true);
        editor.pb_fn_Init("OwnerReset");
        setValues(editor, {1, 2, 3, 4, 5, 6});
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_ResetValues"));
        QCOMPARE(values(editor), QList<double>({0, 0, 0, 0, 0, 0}));
        // Reset zeroes all six fields but announces only once, for the first field (Tx), with
        // changed true.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QLineEdit *>(), editor.pb_fn_GetLineEdits().first());
        QCOMPARE(spy.at(0).at(1).toBool(), true);
    }

    // Reset announces a change whenever any of the six values changed, also
    // when Tx already showed "0" (zero decimals).
    void resetAnnouncesAnyChange_data()
    {
        // With zero digits, a Tx of 0 or 0.3 already shows "0", so comparing Tx's text alone would
        // miss the change; the rows expect true whenever any of the six stored values was not
        // zero, false only when all were.
        QTest::addColumn<int>("digits");
        QTest::addColumn<QList<double>>("start");
        QTest::addColumn<bool>("changed");
        QTest::newRow("Tx 0, others set") << 0 << QList<double>({0, 2, 3, 4, 5, 6}) << true;
        QTest::newRow("only Rz set") << 0 << QList<double>({0, 0, 0, 0, 0, 7}) << true;
        QTest::newRow("Tx below one digit") << 0 << QList<double>({0.3, 0, 0, 0, 0, 0}) << true;
        QTest::newRow("all zero") << 0 << QList<double>({0, 0, 0, 0, 0, 0}) << false;
        QTest::newRow("three digits, Tx 0") << 3 << QList<double>({0, 2, 0, 0, 0, 0}) << true;
    }

    void resetAnnouncesAnyChange()
    {
        QFETCH(int, digits);
        QFETCH(QList<double>, start);
        QFETCH(bool, changed);
        G_AppConfig.Digit_trans = digits;
        G_AppConfig.Digit_rot = digits;
        CL_customPositionWidget editor(nullptr, true, false, false, true);
        editor.pb_fn_Init("OwnerResetChange");
        setValues(editor, start);
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_ResetValues"));
        QCOMPARE(values(editor), QList<double>({0, 0, 0, 0, 0, 0}));
        QCOMPARE(spy.count(), 1);
        // The single announcement carries the combined changed flag.
        QCOMPARE(spy.at(0).at(1).toBool(), changed);
        // Tx is rewritten with the configured digits like the other fields rather than left as it
        // was.
        QCOMPARE(editor.pb_fn_GetLineEdits().first()->text(),
                 QString::number(0.0, 'f', digits)); // shown as the other fields
    }

    void addToSequenceSendsShownTexts()
    {
        G_AppConfig.Unit_trans = "m";
        G_AppConfig.Digit_trans = 4;
        G_AppConfig.Digit_rot = 1;
        // Editable, with the add entry shown.
        CL_customPositionWidget editor(nullptr, true, true, false, false);
        editor.pb_fn_Init("OwnerSequence");
        setValues(editor, {1500, -2, 0, 90, 0.25, -10});
        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_AddToSequence);
        QVERIFY(QMetaObject::invokeMethod(&editor, "pv_sl_AddToSequence"));
        QCOMPARE(spy.count(), 1);
        // The shown texts go out in display units and digits: 1500 mm is "1.5000" m and -2 mm
        // "-0.0020" m with four digits, while rotations use one digit, 0.25 showing as "0.3".
        QCOMPARE(spy.at(0).at(0).toStringList(),
                 QStringList({"1.5000", "-0.0020", "0.0000", "90.0", "0.3", "-10.0"}));
    }

    void relativeButtons()
    {
        CL_customPositionWidget editor(nullptr, true, false, false, false);
        editor.pb_fn_Init("OwnerRelative");
        setValues(editor, {1, 2, 3, 4, 5, 6});
        // typed but not yet re-read: the click re-reads all six fields first
        editor.pb_fn_GetLineEdits()[1]->setText("7.5");
        // Each click emits pb_sg_RelativeMove with the field index (Ty 1, Rz 5), that field's
        // re-read value, and true for a plus button or false for a minus one.
        QSignalSpy spy(&editor, &CL_customPositionWidget::pb_sg_RelativeMove);
        editor.findChild<QToolButton *>("toolButton_min_ty")->click();
        editor.findChild<QToolButton *>("toolButton_plus_rz")->click();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(0).at(1).toDouble(), 7.5);
        QCOMPARE(spy.at(0).at(2).toBool(), false);
        QCOMPARE(spy.at(1).at(0).toInt(), 5);
        QCOMPARE(spy.at(1).at(1).toDouble(), 6.0);
        QCOMPARE(spy.at(1).at(2).toBool(), true);
    }

    void contextMenu_data()
    {
        // Columns follow the constructor's flag order after the parent.
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("showAdd");
        QTest::addColumn<bool>("showRotation");
        QTest::addColumn<bool>("showReset");
        QTest::newRow("command editor") << true << true << true << false;
        QTest::newRow("frame editor") << true << false << true << true;
        QTest::newRow("read-only, nothing extra") << false << false << false << false;
        QTest::newRow("read-only, all shown") << false << true << true << true;
    }

    void contextMenu()
    {
        QFETCH(bool, editable);
        QFETCH(bool, showAdd);
        QFETCH(bool, showRotation);
        QFETCH(bool, showReset);

        CL_customPositionWidget editor(nullptr, editable, showAdd, showRotation, showReset);
        editor.pb_fn_Init(QString("OwnerMenu_%1").arg(QTest::currentDataTag()));
        const QList<ST_MENU_ENTRY> entries = readContextMenu(editor);
        // Seven entries in every row: hidden entries stay in the menu.
        QCOMPARE(entries.size(), 7);

        const QStringList texts = {"Copy values",
                                   "Paste values",
                                   "Reset values",
                                   QString(),
                                   "Add values to sequence",
                                   QString(),
                                   "Show rotation matrix"};
        // Copy is enabled in every row; Paste and Reset only when editable; separators and the
        // other entries are enabled.
        const QList<bool> enabled = {true, editable, editable, true, true, true, true};
        // Reset, Add and the rotation entry are shown by their flags, the rest in every row.
        const QList<bool> visible = {true, true, showReset, true, showAdd, true, showRotation};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(entries[i].separator, texts[i].isEmpty());
            if (!entries[i].separator)
                QCOMPARE(entries[i].text, texts[i]);
            // Qt reports a hidden action as disabled
            QCOMPARE(entries[i].enabled, enabled[i] && visible[i]);
            QCOMPARE(entries[i].visible, visible[i]);
        }
    }

    void rotationMatrixApplyTellsOwnerOnce()
    {
        G_AppConfig.Digit_rot = 3;
        // Parented to the main window, which deletes it when destroyed; the dialog is later found
        // centred on this 800 x 600 window.
        CL_customPositionWidget *editor =
            new CL_customPositionWidget(m_window, true, true, true, false);
        editor->pb_fn_Init("OwnerRotation");
        // Rx 90 with Ry and Rz zero.
        setValues(*editor, {10, 20, 30, 90, 0, 0});

        QSignalSpy spy(manager(), &CL_GuiManager::pb_sg_LineEdit_Updated);
        QStringList cellTexts;
        QPoint dialogPos;
        QWidget *dialogParent = nullptr;
        // The timer runs inside the dialog's modal loop started by the invoke below; it records
        // what the dialog shows, sets Rz to 30, presses OK, and rejects as a fallback so the loop
        // ends even if OK leaves the dialog open.
        QTimer::singleShot(0, [&]() {
            auto *dialog =
                qobject_cast<CL_QDialog_RotationMatrix *>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            dialogPos = dialog->pos();
            dialogParent = dialog->parentWidget();
            for (QLineEdit *cell :
                 dialog->findChild<QWidget *>("MatrixEditor")->findChildren<QLineEdit *>())
                cellTexts << cell->objectName() + "=" + cell->text();
            QLineEdit *rz = dialog->findChild<QLineEdit *>("lineEdit_Rz");
            rz->setText("30");
            // setText alone is not re-read, so editingFinished is emitted by hand.
            emit rz->editingFinished();
            dialog->findChild<QPushButton *>("pushButton_Ok")->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        QVERIFY(QMetaObject::invokeMethod(editor, "pv_sl_OpenRotationMatrix"));

        QVERIFY(!cellTexts.isEmpty());
        // A 90 degree rotation about x has 1 at row 1 column 1, -1 at row 2 column 3 and 1 at row
        // 3 column 2, which match cells 1, 6 and 8 counted row by row; cells show nine decimals.
        QVERIFY(cellTexts.contains("lineEdit_1=1.000000000"));
        QVERIFY(cellTexts.contains("lineEdit_6=-1.000000000"));
        QVERIFY(cellTexts.contains("lineEdit_8=1.000000000"));
        // The dialog is reparented to the editor that opened it.
        QCOMPARE(dialogParent, static_cast<QWidget *>(editor));
        // centred on the 800 x 600 main window, the dialog being 750 x 225
        const QPoint origin = m_window->geometry().topLeft();
        // Centre pixel of the window (399, 299) less half the dialog, 375 and 112 (225 / 2 in
        // integers), gives the offset.
        QCOMPARE(dialogPos, origin + QPoint(399 - 375, 299 - 112));

        QList<bool> changed;
        // Applying the dialog gives one announcement for the editor, not one per changed field.
        QCOMPARE(countFor(spy, "OwnerRotation", &changed), 1);
        QCOMPARE(changed, QList<bool>({true}));
        const QList<double> got = values(*editor);
        QCOMPARE(got.mid(0, 3), QList<double>({10, 20, 30}));
        // Translation stays, and the rotation becomes Rx 90, Ry 0, Rz 30, shown with Digit_rot 3
        // as "30.000".
        QVERIFY(qAbs(got[3] - 90) < 1e-9 && qAbs(got[4]) < 1e-9 && qAbs(got[5] - 30) < 1e-9);
        QCOMPARE(editor->pb_fn_GetLineEdits()[5]->text(), QString("30.000"));
    }

    void rotationDialogOutlivesTheEditorThatOpenedItLast()
    {
        // Opened once from each editor: the shared dialog is a child of the
        // last one, and destroying that editor must not destroy the dialog.
        QPointer<CL_QDialog_RotationMatrix> dialog = m_window->rotationMatrixDialog;
        QVERIFY(dialog);
        // Opens the dialog from editor and cancels it inside its modal loop; returns whether the
        // dialog was seen, seen being captured by reference and set before invokeMethod returns.
        auto openAndCancel = [](CL_customPositionWidget *editor) {
            bool seen = false;
            QTimer::singleShot(0, [&seen]() {
                auto *shown =
                    qobject_cast<CL_QDialog_RotationMatrix *>(QApplication::activeModalWidget());
                if (shown == nullptr)
                    return;
                seen = true;
                shown->findChild<QPushButton *>("pushButton_Cancel")->click();
            });
            QMetaObject::invokeMethod(editor, "pv_sl_OpenRotationMatrix");
            return seen;
        };

        auto *first = new CL_customPositionWidget(m_window, true, false, true, false);
        first->pb_fn_Init("OwnerLender");
        QVERIFY(openAndCancel(first));
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(first));
        // Deleting the editor deletes its children, yet the dialog lives on, without a parent and
        // as a window of its own.
        delete first;
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(nullptr));
        QVERIFY(dialog->isWindow());

        // and the next editor borrows it as before
        CL_customPositionWidget second(m_window, true, false, true, false);
        second.pb_fn_Init("OwnerBorrower");
        // Ry, index 4, is set to 15 before the dialog opens.
        manager()->pb_fn_SetLineEditValue(second.pb_fn_GetLineEdits()[4], 15, -1);
        QVERIFY(openAndCancel(&second));
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&second));
        // The dialog's own Ry field is registered and holds the 15 of the editor that opened it,
        // so the borrowed dialog loads the new editor's pose.
        QCOMPARE(
            manager()->pb_fn_GetLineEditInfo(dialog->findChild<QLineEdit *>("lineEdit_Ry")).value,
            15.0);
    }
};

HEX_TEST_MAIN(TST_PositionWidget)
#include "tst_positionwidget.moc"
