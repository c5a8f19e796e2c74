#pragma once

#include <QWidget>

class QPushButton;
namespace Ui {
class CL_CustomFileMenu;
}

// New / Open / Save button bar. It only shows the buttons; its owner connects
// their clicked signals.
class CL_CustomFileMenu : public QWidget
{
    Q_OBJECT
public:
    CL_CustomFileMenu(QWidget *parent, bool showOpen, bool clearMode, bool saveAsMode);
    ~CL_CustomFileMenu() override;

    QPushButton *pb_fn_GetNewButton() const;
    QPushButton *pb_fn_GetOpenButton() const;
    QPushButton *pb_fn_GetSaveButton() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pv_fn_Retranslate();

    Ui::CL_CustomFileMenu *ui;
    bool clearMode;
    bool saveAsMode;
};
