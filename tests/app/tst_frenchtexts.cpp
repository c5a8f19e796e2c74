// The main window in French with the program's style sheet: every button of
// the window, its docks and its dialogs shows its whole text at the default
// font; none is cut. The boxes of a failed save keep their French sentence
// above the writer's reason.
#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hexlanguages.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

class TestFrenchTexts : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;

    // Width the button gives its text: its own width less the frame on
    // either side and, for push buttons, the style's text margin.
    static int roomFor(QAbstractButton *button)
    {
        QStyle *style = button->style();
        int room =
            button->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (qobject_cast<QPushButton *>(button) != nullptr)
            room -= 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2;
        if (!button->icon().isNull()) {
            auto *tool = qobject_cast<QToolButton *>(button);
            if (tool == nullptr || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                room -= button->iconSize().width() + 4;
        }
        return room;
    }

    // Buttons of one widget tree whose text is wider than their room.
    static QStringList cutTexts(QWidget *root)
    {
        QStringList cut;
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(root) || button->text().isEmpty())
                continue;
            QString text = button->text();
            text.remove(QLatin1Char('&'));
            const int needed = QFontMetrics(button->font()).horizontalAdvance(text);
            if (needed > roomFor(button))
                cut << QStringLiteral("%1 \"%2\": %3 px for %4 px")
                           .arg(button->objectName(), text)
                           .arg(needed)
                           .arg(roomFor(button));
        }
        return cut;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(hexInstallDemo());
        QVERIFY(hexInstallFrenchFile());
        CL_PopUpManager::pb_fn_SetPopUpHook(
            [](const ST_POPUP_RECORD &) { return QMessageBox::Ok; });
        initConfig();
        G_AppConfig.Language = QStringLiteral("fr");
        CL_Generic::pb_fn_InitGenericTexts();
        QFile sheet(":/resources/styles/styles.qss");
        QVERIFY(sheet.open(QIODevice::ReadOnly | QIODevice::Text));
        qApp->setStyleSheet(QTextStream(&sheet).readAll());

        w = new CL_MainWindow(nullptr);
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(loaded.wait(20000));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }

    void cleanupTestCase()
    {
        delete w;
        hexRemoveLanguages();
    }

    // Each page of the window shown in turn, then the window's dialogs.
    void buttonsShowTheirWholeText()
    {
        QStackedWidget *stack = w->findChild<QStackedWidget *>("stackedWidget_positioning");
        QVERIFY(stack != nullptr);
        QStringList cut;
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            QCoreApplication::processEvents();
            cut << cutTexts(w);
        }
        for (QDialog *dialog : w->findChildren<QDialog *>()) {
            dialog->show();
            QCoreApplication::processEvents();
            cut << cutTexts(dialog);
            dialog->hide();
        }
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The project dialogs are titled as French words them, not as the
    // command and the file type joined ("Enregistrer Projet").
    void projectDialogTitles()
    {
        QStringList titles;
        CL_FileManager::pb_fn_SetFileDialogHook([&titles](const ST_FILE_DIALOG_REQUEST &request) {
            titles << request.title;
            return QString(); // cancelled
        });
        auto *menu = w->findChild<CL_Menu *>();
        QVERIFY(menu != nullptr);
        menu->action_OpenProject->trigger();
        menu->action_SaveProject->trigger();
        CL_FileManager::pb_fn_SetFileDialogHook({});
        QCOMPARE(titles, (QStringList{QString::fromUtf8("Ouvrir un projet"),
                                      QString::fromUtf8("Enregistrer le projet")}));
    }

    // A save that fails, or whose folder could not be synced, says so in
    // French, the writer's reason on a line of its own below the sentence.
    void failedSavesGiveTheReason_data()
    {
        QTest::addColumn<bool>("project"); // else the sequence window's Save
        QTest::addColumn<bool>("inPlace"); // the folder's sync fails, else the folder is missing
        QTest::addColumn<QString>("said"); // %1 the path
        QTest::newRow("project, folder missing")
            << true << false
            << QString::fromUtf8("Le projet n'a pas pu être enregistré sous '%1'.\n"
                                 "No such file or directory");
        QTest::newRow("project, folder not synced")
            << true << true
            << QString::fromUtf8("Le projet est enregistré sous '%1', mais son dossier n'a pas "
                                 "pu être synchronisé sur le disque.\ninput/output error");
        QTest::newRow("sequence, folder missing")
            << false << false
            << QString::fromUtf8("Le fichier de séquence '%1' n'a pas pu être écrit.\n"
                                 "No such file or directory");
        QTest::newRow("sequence, folder not synced")
            << false << true
            << QString::fromUtf8("Le fichier de séquence '%1' est enregistré, mais son dossier "
                                 "n'a pas pu être synchronisé sur le disque.\ninput/output error");
    }
    void failedSavesGiveTheReason()
    {
        QFETCH(bool, project);
        QFETCH(bool, inPlace);
        QFETCH(QString, said);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString name =
            project ? QStringLiteral("saved.taloryn") : QStringLiteral("saved.txt");
        const QString path = tmp.filePath(inPlace ? name : QStringLiteral("gone/") + name);
        const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
        if (inPlace)
            setWriteProbeForTests([folder](E_WRITE_STEP step, const QString &at) {
                return step == E_WRITE_STEP::FolderSynced && at == folder
                           ? QStringLiteral("input/output error")
                           : QString();
            });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        QStringList popups;
        CL_PopUpManager::pb_fn_SetPopUpHook([&popups](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return QMessageBox::Ok;
        });
        CL_FileManager::pb_fn_SetFileDialogHook(
            [path](const ST_FILE_DIALOG_REQUEST &) { return path; });
        const auto dropHooks = qScopeGuard([] {
            CL_PopUpManager::pb_fn_SetPopUpHook(
                [](const ST_POPUP_RECORD &) { return QMessageBox::Ok; });
            CL_FileManager::pb_fn_SetFileDialogHook({});
        });
        if (project) {
            auto *menu = w->findChild<CL_Menu *>();
            QVERIFY(menu != nullptr);
            menu->action_SaveProject->trigger();
        } else {
            auto *dock = w->findChild<CL_SubWin_Sequence *>();
            QVERIFY(dock != nullptr);
            dock->pb_sl_InsertSequence(QStringLiteral("1 2 3 0 0 0"), false);
            QCOMPARE(dock->pb_sl_SaveSequenceFile(), inPlace);
        }
        QCOMPARE(popups, QStringList{said.arg(path)});
    }
};

HEX_TEST_MAIN(TestFrenchTexts)
#include "tst_frenchtexts.moc"
