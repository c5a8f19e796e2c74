/*
 * Button bar whose New, Open and Save buttons come from a designer form. The constructor hides
 * Open on request and picks the New icon and the New and Save texts from the clear and save-as
 * flags. The same texts are set again whenever a LanguageChange event reaches the widget.
 */
#include "sequence/cl_customfilemenu.h"

#include "gui/cl_generic.h"
#include "ui_cl_customfilemenu.h"

#include <QEvent>
#include <QIcon>

CL_CustomFileMenu::CL_CustomFileMenu(QWidget *parent, bool showOpen, bool clearMode,
                                     bool saveAsMode)
    : QWidget(parent), ui(new Ui::CL_CustomFileMenu), clearMode(clearMode), saveAsMode(saveAsMode)
{
    ui->setupUi(this);
    // The widget filters its own events, so that eventFilter sees its LanguageChange.
    installEventFilter(this);
    if (!showOpen)
        ui->pushButton_Open->hide();
    // The clear mode has no picture of its own among the resources; it keeps
    // the delete picture of the sequence dock.
    ui->pushButton_New->setIcon(
        QIcon(clearMode ? QStringLiteral(":/resources/windows/sub_win_sequence/Delete Row_22px.png")
                        : QStringLiteral(":/resources/menu/File_22px.png")));
    pv_fn_Retranslate();
}

CL_CustomFileMenu::~CL_CustomFileMenu()
{
    delete ui;
}

QPushButton *CL_CustomFileMenu::pb_fn_GetNewButton() const
{
    return ui->pushButton_New;
}

QPushButton *CL_CustomFileMenu::pb_fn_GetOpenButton() const
{
    return ui->pushButton_Open;
}

QPushButton *CL_CustomFileMenu::pb_fn_GetSaveButton() const
{
    return ui->pushButton_Save;
}

void CL_CustomFileMenu::pv_fn_Retranslate()
{
    // Texts come from CL_Generic's table; clear mode changes only the New text and save-as mode
    // only the Save text.
    ui->pushButton_New->setText(CL_Generic::pb_fn_GetText(clearMode ? -10 : -7));
    ui->pushButton_Open->setText(CL_Generic::pb_fn_GetText(-8));
    ui->pushButton_Save->setText(CL_Generic::pb_fn_GetText(saveAsMode ? -11 : -9));
}

bool CL_CustomFileMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::LanguageChange)
        pv_fn_Retranslate();
    return QWidget::eventFilter(watched, event);
}
