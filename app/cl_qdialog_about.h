#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <random>

class QEvent;
class Ui_CL_QDialog_About;

// The About box: product name and version, the maker's contact details and
// rights notice, links to the maker's pages, and one model picture drawn at
// random before every showing. It follows language changes by itself.
class CL_QDialog_About : public QDialog
{
    Q_OBJECT

public:
    CL_QDialog_About(const QPixmap &picture, QWidget *parent);
    ~CL_QDialog_About() override;

    // Shows a model picture drawn anew (repeats allowed).
    void pb_fn_ShowRandomPicture();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_toolButton_twitter_clicked();
    void on_toolButton_youtube_clicked();
    void on_toolButton_linkedin_clicked();
    void on_toolButton_instagram_clicked();
    void on_toolButton_pinterest_clicked();

private:
    void pv_fn_UpdateVersionText();
    void pv_fn_UpdateRightsNotice();

    QStringList pictureList;
    std::uniform_int_distribution<int> pictureDistribution;
    Ui_CL_QDialog_About *ui = nullptr;
};
