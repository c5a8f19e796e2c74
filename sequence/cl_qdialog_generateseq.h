#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class CL_QDialog_GenerateSeq;
}

// Stand-in for the sequence generator: only what the sequence dock builds and
// connects.
class CL_QDialog_GenerateSeq : public QDialog
{
    Q_OBJECT
public:
    explicit CL_QDialog_GenerateSeq(QWidget *parent);
    ~CL_QDialog_GenerateSeq() override;

signals:
    void pb_sg_GeneratedSeq(QString sequence, bool saved, bool append, bool afterSelection = false);

private:
    Ui::CL_QDialog_GenerateSeq *ui;
};
