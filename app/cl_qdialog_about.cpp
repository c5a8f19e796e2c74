#include "app/cl_qdialog_about.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

CL_QDialog_About::CL_QDialog_About(const QPixmap &picture, QWidget *parent) : QDialog(parent)
{
    setObjectName("CL_QDialog_About");
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    label->setPixmap(picture);
    layout->addWidget(label);
    layout->addWidget(new QLabel(QStringLiteral("Taloryn 1.1"), this));
}

void CL_QDialog_About::pb_fn_ShowRandomPicture() {}
