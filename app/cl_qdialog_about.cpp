/*
 * Builds the About dialog from the generated form and fills its labels with the product name,
 * version, build number, contact details and a rights notice carrying the current year. A
 * self-installed event filter redoes the translated texts on each language change, and
 * pb_fn_ShowRandomPicture picks one of six bundled model pictures with a uniform draw. The five
 * tool buttons each open a fixed web address in the desktop's browser.
 */
#include "app/cl_qdialog_about.h"

#include "app/cl_addresses.h"
#include "core/projectrecord.h"
#include "ui_cl_qdialog_about.h"

#include <QDate>
#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QRandomGenerator64>
#include <QUrl>

namespace {

// Tolerant mode lets the stored address parse even where it is not strictly encoded.
void openWebPage(const char *address)
{
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address), QUrl::TolerantMode));
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

CL_QDialog_About::CL_QDialog_About(const QPixmap &picture, QWidget *parent)
    : QDialog(parent), ui(new Ui_CL_QDialog_About)
{
    ui->setupUi(this);

    setObjectName(QStringLiteral("About"));
    // Only a title and a close button are kept on the frame.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The dialog filters its own events so that eventFilter sees its LanguageChange.
    installEventFilter(this);

    setWindowIcon(QIcon(picture));
    ui->label_icon->setPixmap(picture);

    pictureList =
        QStringList{QStringLiteral(":/resources/windows/qdialog_about/Hexapode_VEKO_200px.png"),
                    QStringLiteral(":/resources/windows/qdialog_about/Hexapode_LUSKO_200px.png"),
                    QStringLiteral(":/resources/windows/qdialog_about/Hexapode_PALIX_200px.png"),
                    QStringLiteral(":/resources/windows/qdialog_about/Hexapode_Vertino_200px.png"),
                    QStringLiteral(":/resources/windows/qdialog_about/Hexapode_TAKI_200px.png"),
                    QStringLiteral(":/resources/windows/qdialog_about/Hexapode_FERIM_200px.png")};

    ui->label_appName->setText(
        QStringLiteral("%1 %2").arg(utf8(PROJECT_PRODUCT_NAME), utf8(PROJECT_PROGRAM_VERSION)));
    ui->label_adress->setText(utf8(HexAddresses::PostalAddress));
    ui->label_phone->setText(utf8(HexAddresses::Telephone));
    // Both address and shown host are HTML-escaped because the label renders rich text.
    ui->label_website->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(utf8(HexAddresses::WebSite).toHtmlEscaped(),
                                        utf8(HexAddresses::WebSiteHost).toHtmlEscaped()));
    const QString email = utf8(HexAddresses::ContactEmail).toHtmlEscaped();
    ui->label_email->setText(QStringLiteral("<a href=\"mailto:?to=%1\">%1</a>").arg(email));

    pv_fn_UpdateRightsNotice();

    // Spans every index of pictureList; only its bounds a() and b() are used below.
    pictureDistribution = std::uniform_int_distribution<int>(0, pictureList.size() - 1);
}

CL_QDialog_About::~CL_QDialog_About()
{
    delete ui;
}

void CL_QDialog_About::pb_fn_ShowRandomPicture()
{
    // Unbiased: 32-bit draws at or above the largest multiple of the count
    // are drawn again.
    const quint32 lower = quint32(pictureDistribution.a());
    // With six pictures a is 0 and b is 5, so count is 6; step is 4294967295 / 6 = 715827882 and
    // count * step is 4294967292, so only the four top values are drawn again.
    const quint32 count = quint32(pictureDistribution.b() - pictureDistribution.a()) + 1;
    const quint32 step = 4294967295u / count;
    quint32 value = 0;
    do {
        // Only the low 32 bits of the 64-bit draw are kept.
        value = quint32(QRandomGenerator64::global()->generate());
    } while (value >= count * step);
    // value / step falls in 0 to count - 1 because values from count * step up are rejected;
    // adding lower maps it onto the distribution's range.
    const int index = int(value / step + lower);

    ui->label_hexapod->setPixmap(QPixmap(pictureList.value(index)));
}

bool CL_QDialog_About::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::LanguageChange) {
        // Re-read from the newly installed translator.
        setWindowTitle(tr("About"));
        ui->groupBox->setTitle(QString());
        ui->label_emailTitle->setText(QString());
        ui->label_phoneTitle->setText(QString());
        ui->label_appVersions->setText(QString());
        ui->label_rights->setText(QString());
        // Refills the version and rights labels, which also picks up the new translation of their
        // fixed words.
        pv_fn_UpdateRightsNotice();
    }
    // The event is only observed, never consumed.
    return QDialog::eventFilter(watched, event);
}

void CL_QDialog_About::pv_fn_UpdateVersionText()
{
    ui->label_appVersions->setText(
        tr("Software:") +
        QStringLiteral(" %1.%2").arg(utf8(PROJECT_PROGRAM_VERSION), utf8(PROJECT_BUILD_ID)));
    // One line, never squeezed: the dialog may grow the few pixels its
    // maximum size leaves rather than cut the build number.
    ui->label_appVersions->setMinimumWidth(ui->label_appVersions->sizeHint().width());
}

void CL_QDialog_About::pv_fn_UpdateRightsNotice()
{
    pv_fn_UpdateVersionText();
    // RightsNotice takes the current year as its %1, so the year is that of the last rebuild of
    // the text.
    const QString notice = utf8(HexAddresses::RightsNotice).arg(QDate::currentDate().year());
    ui->label_rights->setText(notice + QLatin1Char(' ') + tr("All rights reserved."));
}

void CL_QDialog_About::on_toolButton_twitter_clicked()
{
    openWebPage(HexAddresses::Twitter);
}

void CL_QDialog_About::on_toolButton_youtube_clicked()
{
    openWebPage(HexAddresses::YouTube);
}

void CL_QDialog_About::on_toolButton_linkedin_clicked()
{
    openWebPage(HexAddresses::LinkedIn);
}

void CL_QDialog_About::on_toolButton_instagram_clicked()
{
    openWebPage(HexAddresses::Instagram);
}

void CL_QDialog_About::on_toolButton_pinterest_clicked()
{
    openWebPage(HexAddresses::Pinterest);
}
