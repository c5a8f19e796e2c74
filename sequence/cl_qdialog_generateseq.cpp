#include "sequence/cl_qdialog_generateseq.h"

#include "ui_cl_qdialog_generateseq.h"

CL_QDialog_GenerateSeq::CL_QDialog_GenerateSeq(QWidget *parent)
    : QDialog(parent), ui(new Ui::CL_QDialog_GenerateSeq)
{
    ui->setupUi(this);
}

CL_QDialog_GenerateSeq::~CL_QDialog_GenerateSeq()
{
    delete ui;
}
