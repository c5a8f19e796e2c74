// Clipboard, state colours and labels, window centring, tool buttons and the
// separator delegate.
#include "gui/cl_customseparator.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"

#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>

// Each slot calls static helpers of CL_GuiManager or the CL_CustomSeparator delegate directly and
// compares the result with fixed values, so no case depends on another one having run.
class TST_GuiUtils : public QObject
{
    Q_OBJECT

private slots:
    void clipboardRoundTrip()
    {
        // Tab and newline are part of the text, so any change the copy helper makes to separators
        // shows up in both reads below.
        CL_GuiManager::pb_fn_CopyToClipboard("1.5\t2\n3");
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(), QString("1.5\t2\n3"));
        // Reading the Clipboard mode directly shows the helper writes to the standard clipboard,
        // not only to a selection buffer.
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QString("1.5\t2\n3"));
    }

    void clipboardWithoutText()
    {
        // setMimeData hands ownership of this object to the clipboard, so it is not deleted here.
        auto *mime = new QMimeData();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        mime->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(mime);
        // Clipboard content with no text, first image data only and then nothing at all, must give
        // an empty string rather than any placeholder.
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(), QString());

        QGuiApplication::clipboard()->clear();
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(), QString());
    }

    void stateColors_data()
    {
        // Indices 0 to 6 each have their own colour; -1 and 7 sit just outside that range on both
        // sides and must both fall back to black.
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        QTest::newRow("valid") << 0 << QColor(116, 182, 121);
        QTest::newRow("light green") << 1 << QColor(176, 242, 181);
        QTest::newRow("invalid") << 2 << QColor(255, 100, 100);
        QTest::newRow("warning") << 3 << QColor(255, 166, 106);
        QTest::newRow("dark blue") << 4 << QColor(0, 51, 153);
        QTest::newRow("odd row") << 5 << QColor(245, 245, 245);
        QTest::newRow("even row") << 6 << QColor(255, 255, 255);
        QTest::newRow("-1") << -1 << QColor(0, 0, 0);
        QTest::newRow("7") << 7 << QColor(0, 0, 0);
    }

    void stateColors()
    {
        QFETCH(int, index);
        QFETCH(QColor, color);
        const QColor got = CL_GuiManager::pb_fn_GetStateColor(index);
        QCOMPARE(got, color);
        // The black fallback must be fully opaque like every table colour.
        QCOMPARE(got.alpha(), 255);
    }

    void labelState_data()
    {
        QTest::addColumn<bool>("greyBorder");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("sheet");
        // Sheet colours are the state colours in hex: 0x74b679 is (116, 182, 121) for state 0,
        // 0xff6464 is (255, 100, 100) for state 2 and 0xffa66a is (255, 166, 106) for state 3; the
        // first flag picks a silver border over a black one.
        QTest::newRow("valid") << true << true << 0
                               << "QLabel { background-color : #74b679;border: 1px solid silver;}";
        QTest::newRow("invalid") << false << true << 2
                                 << "QLabel { background-color : #ff6464;border: 1px solid black;}";
        QTest::newRow("warning")
            << true << true << 3
            << "QLabel { background-color : #ffa66a;border: 1px solid silver;}";
        // State 1 has a colour in the state table, yet the label gets an empty background value,
        // so only states 0, 2 and 3 are coloured in a label.
        QTest::newRow("other state")
            << true << true << 1 << "QLabel { background-color : ;border: 1px solid silver;}";
        // With the fill flag false, state 2 gives a transparent background instead of its colour.
        QTest::newRow("not filled")
            << false << false << 2
            << "QLabel { background-color : transparent;border: 1px solid black;}";
    }

    void labelState()
    {
        QFETCH(bool, greyBorder);
        QFETCH(bool, filled);
        QFETCH(int, state);
        QFETCH(QString, sheet);
        QLabel label;
        CL_GuiManager::pb_fn_SetLabelState(&label, greyBorder, filled, state);
        QCOMPARE(label.styleSheet(), sheet);
    }

    void centreOnAnchor_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("expected"); // offsets from the screen's top-left

        // window 400 x 300; worked out from the anchor's centre pixel
        // ((left + right) / 2, (top + bottom) / 2) less half the window.
        QTest::newRow("inside") << QRect(100, 100, 300, 200) << QPoint(249 - 200, 199 - 150);
        // An anchor spanning 0 to 99 has its centre at (49, 49), which would put the window at
        // (-151, -101); the expected (0, 0) shows the position is pushed back onto the screen.
        QTest::newRow("near the left top") << QRect(0, 0, 100, 100) << QPoint(0, 0);
    }

    void centreOnAnchor()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, expected);
        // Offsets are taken from the primary screen's top-left, so the cases also hold when that
        // screen does not start at (0, 0); none of the widgets is ever shown.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QWidget anchorWidget;
        anchorWidget.setGeometry(anchor.translated(screen.topLeft()));
        QWidget window;
        window.resize(400, 300);
        CL_GuiManager::pb_fn_CenterOnWidget(&window, &anchorWidget);
        QCOMPARE(window.pos(), screen.topLeft() + expected);
    }

    void centreKeepsWindowOnScreen()
    {
        // Anchor centred 100 px left of the screen's right edge (and bottom
        // edge): the window ends flush with that edge.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The window must fit on the screen, or it could not end flush with both the right and the
        // bottom edges.
        QVERIFY(screen.width() >= 400 && screen.height() >= 300);
        QWidget anchor;
        // Left is right - 150 and width 101, so the anchor spans right - 150 to right - 50 with
        // its centre at right - 100; a 400 px window centred there would reach right + 100, and
        // likewise a 300 px one would reach bottom + 50.
        anchor.setGeometry(screen.right() - 100 - 50, screen.bottom() - 100 - 50, 101, 101);
        QWidget window;
        window.resize(400, 300);
        CL_GuiManager::pb_fn_CenterOnWidget(&window, &anchor);
        QCOMPARE(window.geometry().right(), screen.right());
        QCOMPARE(window.geometry().bottom(), screen.bottom());

        // a null widget changes nothing
        window.move(12, 34);
        CL_GuiManager::pb_fn_CenterOnWidget(&window, nullptr);
        CL_GuiManager::pb_fn_CenterOnWidget(nullptr, &anchor);
        QCOMPARE(window.pos(), QPoint(12, 34));
    }

    void toolButton()
    {
        // With no button and an empty icon path a new button is made; it has no parent, so the
        // caller owns it and QScopedPointer deletes it.
        QScopedPointer<QToolButton> made(CL_GuiManager::pb_fn_CreateToolButton(nullptr, QString()));
        QVERIFY(made);
        QVERIFY(made->parent() == nullptr);
        QVERIFY(made->icon().isNull());
        // Equal minimum and maximum sizes fix the button at 110 x 80 whatever its Expanding policy
        // asks for.
        QCOMPARE(made->minimumSize(), QSize(110, 80));
        QCOMPARE(made->maximumSize(), QSize(110, 80));
        QCOMPARE(made->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(made->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(made->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(made->isCheckable());

        QToolButton given;
        // Given an existing button, the same pointer comes back, with the icon loaded from the
        // resource path and the button made checkable too.
        QToolButton *result = CL_GuiManager::pb_fn_CreateToolButton(
            &given, ":/resources/windows/qdialog_user/Checkmark_22px.png");
        QCOMPARE(result, &given);
        QVERIFY(!given.icon().isNull());
        QVERIFY(given.isCheckable());
    }

    void separatorSize()
    {
        // The model owns each item once it is appended.
        QStandardItemModel model;
        auto *plain = new QStandardItem("Model A");
        auto *separator = new QStandardItem();
        separator->setData("separator", Qt::AccessibleDescriptionRole);
        auto *capital = new QStandardItem("Model B");
        capital->setData("Separator", Qt::AccessibleDescriptionRole);
        model.appendRow(plain);
        model.appendRow(separator);
        model.appendRow(capital);

        CL_CustomSeparator delegate;
        QStyleOptionViewItem option;
        // Both delegates get the same font, so their text-based size hints can be compared.
        option.font = QApplication::font();
        // Only the lowercase "separator" description gives 5 x 5; the capitalised "Separator", a
        // plain item and an invalid index all get what a plain QItemDelegate gives, so the match
        // is case-sensitive.
        QCOMPARE(delegate.sizeHint(option, model.index(1, 0)), QSize(5, 5));
        QItemDelegate base;
        QCOMPARE(delegate.sizeHint(option, model.index(2, 0)),
                 base.sizeHint(option, model.index(2, 0)));
        QCOMPARE(delegate.sizeHint(option, model.index(0, 0)),
                 base.sizeHint(option, model.index(0, 0)));
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), base.sizeHint(option, QModelIndex()));
    }

    void separatorInComboPopup()
    {
        QComboBox combo;
        combo.addItem("Model A");
        // The separator QComboBox inserts at row 1 is expected to be recognised by the custom
        // delegate once it is installed.
        combo.insertSeparator(1);
        combo.addItem("Model B");
        // Parented to the combo box, so it is deleted with it.
        auto *delegate = new CL_CustomSeparator(&combo);
        combo.setItemDelegate(delegate);
        // The popup view asks the delegate for row heights: 5 for the separator row, more for a
        // text row.
        QCOMPARE(combo.view()->sizeHintForRow(1), 5);
        QVERIFY(combo.view()->sizeHintForRow(0) > 5);
    }

    void separatorLineFollowsPalette()
    {
        QStandardItemModel model;
        auto *separator = new QStandardItem();
        separator->setData("separator", Qt::AccessibleDescriptionRole);
        model.appendRow(separator);
        auto *capital = new QStandardItem();
        capital->setData("Separator", Qt::AccessibleDescriptionRole);
        model.appendRow(capital);

        CL_CustomSeparator delegate;
        // Two different colours show the line takes the Active Dark colour each time rather than a
        // fixed one; Inactive Dark is set to green so a line drawn from it would be caught.
        for (const QColor &dark : {QColor(10, 20, 200), QColor(200, 30, 30)}) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 40, 9);
            option.palette.setColor(QPalette::Active, QPalette::Dark, dark);
            option.palette.setColor(QPalette::Inactive, QPalette::Dark, Qt::green);

            QImage image(40, 9, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The painter lives in its own block so it finishes drawing before pixels are read
                // back.
                QPainter painter(&image);
                delegate.paint(&painter, option, model.index(0, 0));
            }
            // line on row (0 + 8) / 2 = 4, from the first to the last column
            for (int x : {0, 20, 39})
                QCOMPARE(QColor(image.pixel(x, 4)), dark);
            // Rows 3 and 5 staying white show the line is one pixel thick.
            QCOMPARE(QColor(image.pixel(20, 3)), QColor(Qt::white));
            QCOMPARE(QColor(image.pixel(20, 5)), QColor(Qt::white));

            // an item that is not a separator gets no line
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                // The capitalised "Separator" is not matched, so nothing is painted.
                delegate.paint(&painter, option, model.index(1, 0));
            }
            QCOMPARE(QColor(image.pixel(20, 4)), QColor(Qt::white));
        }
    }
};

HEX_TEST_MAIN(TST_GuiUtils)
#include "tst_guiutils.moc"
