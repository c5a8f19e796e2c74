/*
 * Runs the text-input dialog through three cases: a plain field, a field fed by a list of choices,
 * and a dialog left by Cancel or by closing. Each test builds the dialog on the stack with a
 * pointer to a QString the test owns, and reaches its widgets through the form that pb_fn_GetUi
 * returns. The checks show that this string changes only when Ok is clicked, and that any edit
 * made before is discarded otherwise.
 */
#include "gui/cl_custominputdialog.h"
#include "gui/cl_generic.h"
#include "hextest.h"
#include "ui_cl_custominputdialog.h"

class TestCustomInputDialog : public QObject
{
    Q_OBJECT
private slots:
    // Loads the shared texts once, before the first test; the "Ok" and "Cancel" captions compared
    // in withoutChoices are expected to match them.
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void withoutChoices();
    void withChoices();
    void cancelAndClose();
};

void TestCustomInputDialog::withoutChoices()
{
    // Starting from "before" lets the test tell a value handed over at Ok from one written as soon
    // as the field is edited.
    QString output = QStringLiteral("before");
    CL_CustomInputDialog dialog(QStringLiteral("Rename"), QStringLiteral("Name"),
                                QStringLiteral("old"), &output, nullptr, {});
    Ui::CL_CustomInputDialog *ui = dialog.pb_fn_GetUi();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename"));
    QCOMPARE(dialog.objectName(), QStringLiteral("Rename"));
    QCOMPARE(ui->label_fieldTitle->text(), QStringLiteral("Name"));
    QCOMPARE(ui->lineEdit_output->text(), QStringLiteral("old"));
    // The whole default text is selected, so the first key typed replaces it instead of adding to
    // it.
    QCOMPARE(ui->lineEdit_output->selectedText(), QStringLiteral("old"));
    QCOMPARE(ui->pushButton_ok->text(), QStringLiteral("Ok"));
    QCOMPARE(ui->pushButton_cancel->text(), QStringLiteral("Cancel"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!ui->comboBox_selection->isVisible());
    // Without choices the list stays hidden and the dialog keeps 350 by 200; withChoices expects
    // 400 by 250 once the list is shown.
    QCOMPARE(dialog.size(), QSize(350, 200));

    ui->lineEdit_output->setText(QStringLiteral("new"));
    QCOMPARE(output, QStringLiteral("before")); // only Ok hands the text over
    ui->pushButton_ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(output, QStringLiteral("new"));
}

void TestCustomInputDialog::withChoices()
{
    QString output;
    CL_CustomInputDialog dialog(QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("typed"),
                                &output, nullptr,
                                {QStringLiteral("alpha"), QStringLiteral("beta")});
    Ui::CL_CustomInputDialog *ui = dialog.pb_fn_GetUi();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(ui->comboBox_selection->isVisible());
    QCOMPARE(dialog.size(), QSize(400, 250));
    QCOMPARE(ui->comboBox_selection->count(), 2);
    // After filling, the first choice is current, yet its text is not copied into the field until
    // another index is picked.
    QCOMPARE(ui->comboBox_selection->currentText(), QStringLiteral("alpha"));
    // Filling the list does not overwrite the default text; picking does.
    QCOMPARE(ui->lineEdit_output->text(), QStringLiteral("typed"));
    ui->comboBox_selection->setCurrentIndex(1);
    QCOMPARE(ui->lineEdit_output->text(), QStringLiteral("beta"));
    ui->pushButton_ok->click();
    QCOMPARE(output, QStringLiteral("beta"));
}

void TestCustomInputDialog::cancelAndClose()
{
    // One string serves two dialogs in turn; neither the Cancel path nor the close path may write
    // to it.
    QString output = QStringLiteral("kept");
    {
        CL_CustomInputDialog dialog(QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("x"),
                                    &output, nullptr, {});
        dialog.show();
        dialog.pb_fn_GetUi()->lineEdit_output->setText(QStringLiteral("changed"));
        // The field is edited before Cancel, so the final compare proves the edit is dropped
        // rather than never made.
        dialog.pb_fn_GetUi()->pushButton_cancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        CL_CustomInputDialog dialog(QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("x"),
                                    &output, nullptr, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Closing an exposed dialog counts as a rejection, just as Cancel does.
        dialog.close();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(output, QStringLiteral("kept"));
}

HEX_TEST_MAIN(TestCustomInputDialog)
#include "tst_custominputdialog.moc"
