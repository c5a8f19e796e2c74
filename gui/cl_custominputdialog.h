/*
 * Declares a dialog asking for one line of text, whose constructor takes the caller's string to
 * fill on OK and choices that may fill the line.
 */
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class CL_CustomInputDialog;
}

// One-line text input with optional choices that fill the line when picked.
class CL_CustomInputDialog : public QDialog
{
    Q_OBJECT
public:
    CL_CustomInputDialog(const QString &title, const QString &fieldTitle,
                         const QString &defaultText, QString *output, QWidget *parent,
                         const QStringList &choices);
    ~CL_CustomInputDialog() override;

    Ui::CL_CustomInputDialog *pb_fn_GetUi() const { return ui; }

private slots:
    void pv_sl_Validate();
    void pv_sl_Quit();

private:
    Ui::CL_CustomInputDialog *ui = nullptr;
    // Caller's string, written only on OK; may be null.
    QString *output = nullptr;
};
