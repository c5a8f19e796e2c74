// Cell delegate of the sequence table: drawn text, editor text and commits.
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "sequence/lineeditdelegate.h"
#include "sequencetest.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

using A = TestSequenceAccess;

namespace {
// Marks a data row in which the editor is committed as setEditorData left it, with nothing typed.
const char *const K_UNTOUCHED = "<untouched>";

// Opens an editor on the cell, types (unless untouched) and commits.
void commit(LineEditDelegate &delegate, QAbstractItemModel *model, const QModelIndex &index,
            const QString &typed)
{
    // The editor is a child of this local widget, so it is destroyed when commit returns.
    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
    delegate.setEditorData(editor, index);
    // setText replaces the editor's text completely, so the committed text is exactly the typed
    // string.
    if (typed != QLatin1String(K_UNTOUCHED))
        static_cast<QLineEdit *>(editor)->setText(typed);
    delegate.setModelData(editor, model, index);
}
} // namespace

class TestSequenceDelegate : public QObject
{
    Q_OBJECT
private slots:
    // The generic texts are loaded once for all tests.
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    // Each test starts without an autosave, with mm and deg units and 3 digits.
    void init() { resetSequenceEnvironment(); }
    // Tests change the default locale, so it is restored to C for the next row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void displayText_data();
    void displayText();
    void editorText();
    void commits_data();
    void commits();
    void editOnTheDock();
};

void TestSequenceDelegate::displayText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The text uses the delegate's digit count and the given locale's group separator. Under
    // German it keeps a decimal point and drops grouping, so "1234.50" appears instead of
    // "1.234,50".
    QTest::newRow("rounded to 3") << en << 3 << 12.3456 << "12.346";
    QTest::newRow("no decimals") << en << 0 << 12.6 << "13";
    QTest::newRow("finer than the digits") << en << 3 << 0.0004 << "0.000";
    QTest::newRow("english groups") << en << 3 << 1234.5 << "1,234.500";
    QTest::newRow("german point") << de << 3 << -0.25 << "-0.250";
    QTest::newRow("german, no clashing groups") << de << 2 << 1234.5 << "1234.50";
}

void TestSequenceDelegate::displayText()
{
    QFETCH(QLocale, locale);
    QFETCH(int, digits);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    G_AppConfig.Digit_trans = digits;
    // The unused digit setting is set to 5. A delegate reading the wrong setting would show five
    // decimals and fail the comparison.
    G_AppConfig.Digit_rot = 5;
    LineEditDelegate translation(nullptr, true);
    LineEditDelegate rotation(nullptr, false);
    QCOMPARE(translation.displayText(value, locale), text);
    G_AppConfig.Digit_rot = digits;
    G_AppConfig.Digit_trans = 5;
    QCOMPARE(rotation.displayText(value, locale), text);
}

void TestSequenceDelegate::editorText()
{
    // Even under a German default locale, the editor shows a decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 12.3456);
    LineEditDelegate delegate(nullptr, true);
    QWidget parent;
    auto *editor = static_cast<QLineEdit *>(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    delegate.setEditorData(editor, model.index(0, 0));
    // The editor gets the value rounded to the 3 translation digits, not the stored 12.3456.
    QCOMPARE(editor->text(), QString("12.346"));
    QCOMPARE(editor->alignment(), Qt::Alignment(Qt::AlignRight));
    QVERIFY(!editor->hasFrame());
}

void TestSequenceDelegate::commits_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("written");
    for (bool german : {false, true}) {
        const QString tag = german ? QStringLiteral("de: ") : QStringLiteral("c: ");
        // Committing untouched or retyping the shown "12.346" keeps the unrounded 12.3456 and
        // emits no change. Text that is not a number, or empty text, also leaves the value as it
        // was.
        QTest::newRow(qPrintable(tag + "untouched")) << german << K_UNTOUCHED << 12.3456 << false;
        QTest::newRow(qPrintable(tag + "shown text retyped"))
            << german << "12.346" << 12.3456 << false;
        // A decimal comma is accepted in both the C and the German locale.
        QTest::newRow(qPrintable(tag + "decimal comma")) << german << "1,5" << 1.5 << true;
        QTest::newRow(qPrintable(tag + "exponent")) << german << "2e1" << 20.0 << true;
        QTest::newRow(qPrintable(tag + "minus")) << german << "-3" << -3.0 << true;
        QTest::newRow(qPrintable(tag + "spaces")) << german << " 7 " << 7.0 << true;
        QTest::newRow(qPrintable(tag + "letters")) << german << "abc" << 12.3456 << false;
        QTest::newRow(qPrintable(tag + "two points")) << german << "1.2.3" << 12.3456 << false;
        QTest::newRow(qPrintable(tag + "empty")) << german << "" << 12.3456 << false;
    }
}

void TestSequenceDelegate::commits()
{
    QFETCH(bool, german);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    QFETCH(bool, written);
    if (german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QStandardItemModel model(2, 6);
    const QColor green = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_VALID);
    // Row 1 starts painted as valid, so any repaint after a write can be seen.
    for (int c = 0; c < 6; ++c)
        model.setData(model.index(1, c), QBrush(green), Qt::BackgroundRole);
    model.setData(model.index(1, 2), 12.3456);
    QSignalSpy changes(&model, &QStandardItemModel::dataChanged);
    LineEditDelegate delegate(nullptr, true);
    commit(delegate, &model, model.index(1, 2), typed);
    QCOMPARE(model.index(1, 2).data(Qt::EditRole).toDouble(), expected);
    // A value counts as written exactly when dataChanged was emitted.
    QCOMPARE(!changes.isEmpty(), written);
    // A written value repaints its whole row neutral (odd row: light grey).
    const QColor wanted =
        written ? CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_ODD_ROW) : green;
    for (int c = 0; c < 6; ++c)
        QCOMPARE(A::background(&model, 1, c), wanted);
}

void TestSequenceDelegate::editOnTheDock()
{
    // The internal table stays in millimetres, while the display shows metres with 3 digits. The
    // second row's 0.4 mm is therefore shown as 0.000 m.
    G_AppConfig.Unit_trans = "m";
    G_AppConfig.Digit_trans = 3;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1234.5 0 0 0 0 0\r\n0.4 0 0 0 0 0", true);
    QAbstractItemDelegate *delegate = A::view(dock)->itemDelegateForColumn(0);
    // Committing the untouched editor of 0.0004 m keeps it and the saved state.
    commit(*static_cast<LineEditDelegate *>(delegate), A::display(dock),
           A::display(dock)->index(1, 0), K_UNTOUCHED);
    // The internal value survives, even though the editor only held the rounded "0.000".
    QCOMPARE(A::row(A::internal(dock), 1)[0], 0.4);
    // A title without "(*)" shows that the dock still counts as unmodified.
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    // Typing 2,5 (m) writes 2500 mm into the internal table.
    commit(*static_cast<LineEditDelegate *>(delegate), A::display(dock),
           A::display(dock)->index(0, 0), "2,5");
    // 2,5 m becomes 2.5 × 1000 = 2500 in the internal table.
    QCOMPARE(A::row(A::internal(dock), 0)[0], 2500.0);
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    // Any written edit cancels the earlier validation.
    QVERIFY(!TestSequenceAccess::validated(dock));
    QCOMPARE(A::display(dock)->index(0, 0).data(Qt::TextAlignmentRole).toInt(), 0x86);
}

HEX_TEST_MAIN(TestSequenceDelegate)
#include "tst_sequencedelegate.moc"
