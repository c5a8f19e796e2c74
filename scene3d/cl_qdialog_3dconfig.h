#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QEvent;
class QKeyEvent;
class Ui_CL_QDialog_3Dconfig;
class CL_SceneModifier;

// Scene modifier of the 3D dialogs: the main window's once it exists.
// Tests without a main window hand one in with the setter; the program
// itself never calls it.
CL_SceneModifier *dialogSceneModifier();
void setDialogSceneModifierForTest(CL_SceneModifier *modifier);

// Modeless "3D display" dialog: chooses what the 3D view shows, previews
// every toggle and commits to G_AppConfig on "Ok".
class CL_QDialog_3Dconfig : public QDialog
{
    Q_OBJECT

public:
    explicit CL_QDialog_3Dconfig(QWidget *parent = nullptr);
    ~CL_QDialog_3Dconfig() override;

    void pb_fn_Open();

private slots:
    void pv_sl_RestoreDefault();
    void pv_sl_ApplyOptions();

public slots:
    void pb_sl_Update3D();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pv_fn_LoadOptions(bool useDefaults);

    Ui_CL_QDialog_3Dconfig *ui = nullptr;
    QList<QCheckBox *> checkBoxes;
    bool revertOnHide = true;
};
