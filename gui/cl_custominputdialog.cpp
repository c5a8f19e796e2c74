/*
 * Sets up a one-line input dialog with an optional list of choices; OK copies the line's text into
 * the caller's output string and accepts, Cancel rejects and leaves output as it was.
 */
#include "gui/cl_custominputdialog.h"

#include "gui/cl_generic.h"
#include "ui_cl_custominputdialog.h"

CL_CustomInputDialog::CL_CustomInputDialog(const QString &title, const QString &fieldTitle,
                                           const QString &defaultText, QString *output,
                                           QWidget *parent, const QStringList &choices)
    : QDialog(nullptr), ui(new Ui::CL_CustomInputDialog), output(output)
{
    ui->setupUi(this);
    setParent(parent, windowFlags());

    setObjectName(title);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ui->label_fieldTitle->setText(fieldTitle);
    ui->lineEdit_output->setText(defaultText);

    ui->comboBox_selection->clear();
    // Without choices the box is hidden and the dialog fixed at its minimum size; with them, at
    // its maximum.
    if (choices.isEmpty()) {
        ui->comboBox_selection->hide();
        setFixedSize(minimumSize());
    } else {
        setFixedSize(maximumSize());
        ui->comboBox_selection->addItems(choices);
    }

    ui->pushButton_ok->setText(CL_Generic::pb_fn_GetText(E_TEXT_OK));
    ui->pushButton_cancel->setText(CL_Generic::pb_fn_GetText(E_TEXT_CANCEL));

    connect(ui->pushButton_ok, &QPushButton::clicked, this, &CL_CustomInputDialog::pv_sl_Validate);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &CL_CustomInputDialog::pv_sl_Quit);
    // Connected after the items are added, so filling the box does not overwrite defaultText; a
    // later pick replaces the line's text.
    connect(ui->comboBox_selection, &QComboBox::currentTextChanged, ui->lineEdit_output,
            &QLineEdit::setText);

    // Selected so that typing replaces the default at once.
    ui->lineEdit_output->selectAll();
}

CL_CustomInputDialog::~CL_CustomInputDialog()
{
    delete ui;
}

void CL_CustomInputDialog::pv_sl_Validate()
{
    // A null output is allowed: the dialog then only accepts.
    if (output != nullptr)
        *output = ui->lineEdit_output->text();
    accept();
}

void CL_CustomInputDialog::pv_sl_Quit()
{
    reject();
}
