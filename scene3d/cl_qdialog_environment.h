#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;
class Ui_CL_QDialog_Environment;
class CL_customPositionWidget;

// One user object of the scene as 14 texts: file, transparent, visible,
// red, green, blue, alpha, frame flag, Tx, Ty, Tz, Rx, Ry, Rz.
typedef QStringList ST_SCENE_OBJECT_PARAMS;

// Modeless "3D objects" dialog: the environment object and the payload
// object, previewed in the scene at once and kept in the project on "Ok".
// isPayload true selects the payload object, false the environment object.
class CL_QDialog_Environment : public QDialog
{
    Q_OBJECT

public:
    explicit CL_QDialog_Environment(QWidget *parent = nullptr);
    ~CL_QDialog_Environment() override;

    void pb_fn_LoadParameters();
    void pb_fn_ApplyObjects();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void pv_sl_ChooseFile();
    void pv_sl_ChooseColor();
    void pv_sl_RefreshObject();
    void pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed);
    void pv_sl_Apply();
    void pv_sl_Close();
    void pv_sl_Default();

private:
    void pv_fn_RefreshObject(bool isPayload);
    ST_SCENE_OBJECT_PARAMS pv_fn_GetParameters(bool isPayload);
    void pv_fn_SetParameters(ST_SCENE_OBJECT_PARAMS list, bool isPayload);

    Ui_CL_QDialog_Environment *ui = nullptr;
    CL_customPositionWidget *enviPositionWidget = nullptr;
    CL_customPositionWidget *payloadPositionWidget = nullptr;
    QColor enviColor;
    QColor payloadColor;
    QString enviFile;
    QString payloadFile;
    QString lastChosenFile;
    QList<QWidget *> mutedWidgets;
};
