// Enter in any field of any dialog ends the edit: the value is taken, and no
// push button (file chooser, Default, Add, Ok, ...) is pressed with it; a
// push button that has the focus is still pressed by Enter and by Space.
#include "core/settingsglobals.h"
#include "gui/cl_custominputdialog.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "gui/cl_qdialog_rotationmatrix.h"
#include "hextest.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_qdialog_environment.h"
#include "sequence/cl_qdialog_generateseq.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

enum class Kind
{
    Environment,
    Display,
    RotationMatrix,
    Input,
    Generator
};

const QList<QPair<Kind, QString>> k_Kinds = {{Kind::Environment, "3D objects"},
                                             {Kind::Display, "3D display"},
                                             {Kind::RotationMatrix, "rotation matrix"},
                                             {Kind::Input, "input"},
                                             {Kind::Generator, "sequence generator"}};

// What a user can type into, toggle or pick from: line edits (not the one
// inside a spin box), spin boxes, check boxes, radio buttons and lists,
// enabled and editable.
QList<QWidget *> entriesOf(QDialog *dialog)
{
    QList<QWidget *> entries;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // Hidden by the dialog itself (not only on another generator page).
        if (!widget->isEnabled() || widget->isHidden())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (!edit->isReadOnly() && qobject_cast<QAbstractSpinBox *>(edit->parent()) == nullptr)
                entries << edit;
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
            if (!spin->isReadOnly())
                entries << spin;
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget) ||
                   qobject_cast<QComboBox *>(widget)) {
            entries << widget;
        }
    }
    return entries;
}

// The push and tool buttons, which Enter in an entry must never press.
QList<QAbstractButton *> pressablesOf(QDialog *dialog)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button))
            buttons << button;
    return buttons;
}

// Name of a widget with the names of its named ancestors inside the dialog,
// so that the two pose editors of the 3D objects dialog give distinct rows.
QString pathOf(QWidget *widget, QDialog *dialog)
{
    QStringList names;
    for (QWidget *w = widget; w != nullptr && w != dialog; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(w->objectName());
    return names.join(QLatin1Char('/'));
}

} // namespace

class TestDialogEnter : public QObject
{
    Q_OBJECT

private:
    QList<ST_FILE_DIALOG_REQUEST> fileRequests;
    QStringList popUps;
    QStringList modalBoxes; // any other modal window, such as a colour chooser
    QString inputOutput;
    QTimer modalCloser;

    std::unique_ptr<QDialog> make(Kind kind)
    {
        switch (kind) {
        case Kind::Environment: {
            auto *dialog = new CL_QDialog_Environment(nullptr);
            dialog->pb_fn_LoadParameters();
            return std::unique_ptr<QDialog>(dialog);
        }
        case Kind::Display: {
            auto *dialog = new CL_QDialog_3Dconfig(nullptr);
            dialog->pb_fn_Open();
            return std::unique_ptr<QDialog>(dialog);
        }
        case Kind::RotationMatrix: {
            auto *dialog = new CL_QDialog_RotationMatrix(nullptr);
            dialog->pb_fn_Open({}, true);
            return std::unique_ptr<QDialog>(dialog);
        }
        case Kind::Input:
            inputOutput = QStringLiteral("untouched");
            return std::make_unique<CL_CustomInputDialog>(
                QStringLiteral("Name"), QStringLiteral("Field"), QStringLiteral("old"),
                &inputOutput, nullptr, QStringList());
        case Kind::Generator:
            return std::make_unique<CL_QDialog_GenerateSeq>(nullptr);
        }
        return nullptr;
    }

    // Shows the dialog as the active window and gives the focus to widget,
    // turning the generator to the page that holds it.
    bool showAndFocus(QDialog *dialog, QWidget *widget)
    {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        if (auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_Mode")))
            for (int i = 0; i < mode->count() && !widget->isVisible(); ++i)
                mode->setCurrentIndex(i);
        if (!widget->isVisible())
            return false;
        QApplication::setActiveWindow(dialog);
        widget->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([widget]() { return widget->hasFocus(); }, HEX_HANG_MS);
    }

    static double stored(QLineEdit *field)
    {
        return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).value;
    }

    static bool registered(QLineEdit *field)
    {
        return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(field).lineEdit == field;
    }

private slots:
    void initTestCase()
    {
        CL_Generic::pb_fn_InitGenericTexts();
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            popUps << record.text;
            return QMessageBox::Ok;
        });
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &request) {
            fileRequests << request;
            return QString(); // cancelled
        });
        // A modal window opened by a pressed button runs its own loop, in
        // which this timer notes and closes it.
        modalCloser.setInterval(0);
        connect(&modalCloser, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            modalBoxes << QString::fromLatin1(modal->metaObject()->className());
            if (auto *box = qobject_cast<QDialog *>(modal))
                box->reject();
            else
                modal->close();
        });
        modalCloser.start();
    }

    void cleanupTestCase()
    {
        modalCloser.stop();
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
    }

    void init()
    {
        fileRequests.clear();
        popUps.clear();
        modalBoxes.clear();
    }

    void enterEndsTheEditOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("fromButton");
        for (const auto &kind : k_Kinds) {
            const std::unique_ptr<QDialog> dialog = make(kind.first);
            const QList<QWidget *> entries = entriesOf(dialog.get());
            for (int i = 0; i < entries.size(); ++i)
                QTest::addRow("%s: %s", qPrintable(kind.second),
                              qPrintable(pathOf(entries[i], dialog.get())))
                    << int(kind.first) << i << -1;
            // A push button that had the focus may stay the dialog's default
            // after Tab has left it for the next entry.
            const QList<QAbstractButton *> buttons = pressablesOf(dialog.get());
            for (int b = 0; b < buttons.size(); ++b)
                if (qobject_cast<QPushButton *>(buttons[b]) != nullptr && buttons[b]->isEnabled() &&
                    !buttons[b]->isHidden())
                    QTest::addRow("%s: Tab from %s", qPrintable(kind.second),
                                  qPrintable(pathOf(buttons[b], dialog.get())))
                        << int(kind.first) << -1 << b;
        }
    }

    // Type a value (or toggle with Space, or pick the next item) and press
    // Enter: the value is taken, no button is pressed, no chooser opens and
    // the dialog stays open; only the one-line input dialog takes Enter as
    // its Ok. The entry is the given one, or the first that Tab reaches from
    // the given button.
    void enterEndsTheEditOnly()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, fromButton);
        const std::unique_ptr<QDialog> dialog = make(Kind(kind));
        const QList<QWidget *> entries = entriesOf(dialog.get());
        QWidget *entry = nullptr;
        if (fromButton < 0) {
            entry = entries.at(index);
            QVERIFY(showAndFocus(dialog.get(), entry));
        } else {
            QAbstractButton *button = pressablesOf(dialog.get()).at(fromButton);
            QVERIFY(showAndFocus(dialog.get(), button));
            // Each widget of the dialog is passed at most once.
            const int bound = dialog->findChildren<QWidget *>().size();
            for (int step = 0; step < bound && entry == nullptr; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *focus = QApplication::focusWidget();
                // A spin box's own line edit has the focus for its box.
                if (focus != nullptr && qobject_cast<QAbstractSpinBox *>(focus->parent()))
                    focus = focus->parentWidget();
                if (entries.contains(focus))
                    entry = focus;
            }
            QVERIFY2(entry != nullptr, "Tab from the button reaches no entry");
            QVERIFY(entry->hasFocus() || entry->isAncestorOf(QApplication::focusWidget()));
        }

        auto *edit = qobject_cast<QLineEdit *>(entry);
        auto *spin = qobject_cast<QAbstractSpinBox *>(entry);
        auto *toggle = qobject_cast<QAbstractButton *>(entry);
        auto *list = qobject_cast<QComboBox *>(entry);
        int spinTarget = 0;
        bool toggled = false;
        int picked = -1;
        if (edit != nullptr) {
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("12.5"));
        } else if (auto *box = qobject_cast<QSpinBox *>(spin)) {
            spinTarget =
                box->value() == box->minimum() + 3 ? box->minimum() + 2 : box->minimum() + 3;
            box->selectAll();
            QTest::keyClicks(box, QString::number(spinTarget));
        } else if (list != nullptr) {
            QTest::keyClick(list, Qt::Key_Down);
            picked = list->currentIndex();
        } else {
            QVERIFY(toggle != nullptr);
            QTest::keyClick(toggle, Qt::Key_Space);
            toggled = toggle->isChecked();
        }

        QList<std::shared_ptr<QSignalSpy>> pressed;
        const QList<QAbstractButton *> buttons = pressablesOf(dialog.get());
        for (QAbstractButton *button : buttons)
            pressed << std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> generated;
        if (auto *generator = qobject_cast<CL_QDialog_GenerateSeq *>(dialog.get()))
            generated.reset(new QSignalSpy(generator, &CL_QDialog_GenerateSeq::pb_sg_GeneratedSeq));

        QTest::keyClick(entry, Qt::Key_Return);

        QStringList pressedNames;
        for (int i = 0; i < buttons.size(); ++i)
            if (!pressed[i]->isEmpty())
                pressedNames << buttons[i]->objectName();
        // A one-line question: Enter gives the answer through its Ok.
        const QStringList expectedPressed = Kind(kind) == Kind::Input
                                                ? QStringList{QStringLiteral("pushButton_ok")}
                                                : QStringList();
        QCOMPARE(pressedNames, expectedPressed);
        QCOMPARE(fileRequests.size(), 0);
        QCOMPARE(modalBoxes, QStringList());
        QCOMPARE(popUps, QStringList());
        if (generated != nullptr)
            QCOMPARE(generated->count(), 0);

        if (Kind(kind) == Kind::Input) {
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(inputOutput, QStringLiteral("12.5"));
            return;
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        if (edit != nullptr) {
            QVERIFY(registered(edit));
            QCOMPARE(stored(edit), 12.5);
        } else if (auto *box = qobject_cast<QSpinBox *>(spin)) {
            QCOMPARE(box->value(), spinTarget);
        } else if (list != nullptr) {
            QCOMPARE(list->currentIndex(), picked);
        } else {
            QCOMPARE(toggle->isChecked(), toggled);
        }
    }

    void focusedButtonIsPressed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        const QList<QPair<int, const char *>> keys = {
            {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"}, {Qt::Key_Space, "Space"}};
        for (const auto &kind : k_Kinds) {
            const std::unique_ptr<QDialog> dialog = make(kind.first);
            const QList<QAbstractButton *> buttons = pressablesOf(dialog.get());
            for (int i = 0; i < buttons.size(); ++i) {
                if (!buttons[i]->isEnabled() || buttons[i]->isHidden())
                    continue;
                // A tool button takes Space only, as everywhere in Qt.
                const bool push = qobject_cast<QPushButton *>(buttons[i]) != nullptr;
                for (const auto &key : keys)
                    if (push || key.first == Qt::Key_Space)
                        QTest::addRow("%s: %s, %s", qPrintable(kind.second),
                                      qPrintable(buttons[i]->objectName()), key.second)
                            << int(kind.first) << i << key.first;
            }
        }
    }

    // A button with the focus is pressed, once, by the key; the file and
    // colour buttons open their chooser.
    void focusedButtonIsPressed()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, key);
        const std::unique_ptr<QDialog> dialog = make(Kind(kind));
        QAbstractButton *button = pressablesOf(dialog.get()).at(index);
        QVERIFY(showAndFocus(dialog.get(), button));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);

        const QString name = button->objectName();
        QCOMPARE(fileRequests.size(), name.endsWith(QLatin1String("Path")) ? 1 : 0);
        QCOMPARE(modalBoxes, name.endsWith(QLatin1String("Color"))
                                 ? QStringList{QStringLiteral("QColorDialog")}
                                 : QStringList());
    }
};

HEX_TEST_MAIN(TestDialogEnter)
#include "tst_dialogenter.moc"
