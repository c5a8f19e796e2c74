#pragma once

#include <QDialog>

class QLabel;
class QPixmap;

// The About box. Stand-in until the dialog lands: the product picture only.
class CL_QDialog_About : public QDialog
{
    Q_OBJECT

public:
    CL_QDialog_About(const QPixmap &picture, QWidget *parent = nullptr);

    void pb_fn_ShowRandomPicture();
};
