// The main window built in process: start state, page buttons, docks, manual
// and the status-bar progress indicator.
#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/documentopener.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hexmanualclock.h"
#include "hexstderrcapture.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

// A rectangle in words, for a failure message.
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class TestMainWindow : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    QStringList popups;
    QRect firstDockFrame; // where the sequence dock's first show put it

    QStackedWidget *stack() const { return w->ui->stackedWidget_positioning; }
    QStringList checkedPageButtons() const
    {
        QStringList names;
        for (QToolButton *b : w->pageButtons)
            if (b->isChecked())
                names << b->objectName();
        return names;
    }

    // An opener whose viewer, in the background, marks done.started, waits
    // for the file go, then writes a line to its standard error and the file
    // done; the opener's own last line is last.
    static QByteArray lateViewer(const QString &go, const QString &done, const char *last)
    {
        return QStringLiteral("( : > '%2.started'; while [ ! -e '%1' ]; do /bin/sleep 0.05; done\n"
                              "  echo 'late warning' >&2 && echo written > '%2' ) &\n"
                              "%3\n")
            .arg(go, done, QLatin1String(last))
            .toUtf8();
    }

    // A stand-in manual where the window looks for it.
    static QString writeManual()
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/documentation";
        const QString manual = folder + "/Manual_Taloryn.pdf";
        QDir().mkpath(folder);
        QFile file(manual);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4\n");
        return manual;
    }
    static void writeOpener(const QString &path, const QByteArray &body)
    {
        QFile opener(path);
        if (!opener.open(QIODevice::WriteOnly))
            return;
        opener.write("#!/bin/sh\n" + body);
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    }
    // Help > Documentation with only the given folder on PATH and no desktop,
    // so that the first xdg-open found is the test's.
    void triggerWithPath(const QString &folder)
    {
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            qunsetenv(name);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder));
        w->menuButton->action_Documentation->trigger();
        qputenv("PATH", path);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The manual's openers the window has started that have not yet ended.
    QList<CL_DocumentOpener *> openers() const
    {
        QList<CL_DocumentOpener *> running;
        for (CL_DocumentOpener *opener : w->findChildren<CL_DocumentOpener *>())
            if (opener->pb_fn_IsRunning())
                running << opener;
        return running;
    }

    // The "Position:" read-out of the 3D view, worked out on the screen from
    // the view's rectangle. The block hangs from an anchor kept at
    // (A m - 2.4, 2 - m, -22) hundredths of the overlay unit in camera space
    // (m = 5.694019, A the view's width over height; the unit is 70 for the
    // orthographic lens of half height 4, 1 for the 30 degree perspective),
    // its lines run right from the anchor and down, one pitch apart (1.25
    // glyph units of 0.15 / overlay zoom; zoom 1 orthographic, 100 / 1.5 in
    // perspective). Bound: from one pitch above the anchor (no glyph is
    // taller than its line) to the view's bottom right corner, where the text
    // is cut.
    static QRect readOutArea(const QRect &view, bool orthographic)
    {
        const double a = double(view.width()) / view.height();
        const double m = 5.694019;
        const double unit = orthographic ? 70.0 : 1.0;
        const double x = 0.01 * unit * (a * m - 2.4), y = 0.01 * unit * (2.0 - m);
        // Half the height the lens shows at the anchor's depth.
        const double half = orthographic ? 4.0 : 0.22 * std::tan(15.0 * M_PI / 180.0);
        const double pitch = 1.25 * 0.15 / (orthographic ? 1.0 : 100.0 / 1.5);
        const double ndcX = x / (half * a), ndcTop = (y + pitch) / half;
        const int left = view.left() + int(std::floor((ndcX + 1.0) / 2.0 * view.width()));
        const int top = view.top() + int(std::floor((1.0 - ndcTop) / 2.0 * view.height()));
        return QRect(QPoint(left, top), view.bottomRight());
    }
    // The 3D view proper, the window container of the scene.
    QWidget *view3D() const
    {
        QWidget *view = nullptr;
        for (QWidget *child : w->view3DDock->findChildren<QWidget *>())
            if (child->inherits("QWindowContainer"))
                view = child;
        return view;
    }
    // The visible buttons of the window, outside the dock, that frame covers.
    QStringList buttonsUnder(const QRect &frame) const
    {
        QStringList hidden;
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || w->sequenceDock->isAncestorOf(button))
                continue;
            if (QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).intersects(frame))
                hidden << button->objectName() + " " + button->text();
        }
        return hidden;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(hexInstallDemo());
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            return QMessageBox::Ok;
        });
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        w = new CL_MainWindow(nullptr);
        QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
        w->show();
        QVERIFY(loaded.wait(HEX_HANG_MS));
    }

    void cleanupTestCase()
    {
        delete w;
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void startState()
    {
        QCOMPARE(CL_MainWindow::pb_fn_GetInstance(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Taloryn - 1.1"));
        // The model list's separator delegate goes with the list (no leak).
        QCOMPARE(w->ui->comboBox_model->itemDelegate()->parent(), w->ui->comboBox_model);
        QVERIFY2(popups.isEmpty(), qPrintable(popups.join(" | ")));
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(checkedPageButtons(), QStringList{"toolButton_cmd"});
        QVERIFY(!w->toolButton_result->isVisible());
        QVERIFY(w->toolButton_load->isVisible());
        QVERIFY(!w->sequenceDock->isVisible());
        QVERIFY(!w->toolButton_sequence->isChecked());
        QCOMPARE(w->view3DDock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(w->dockWidgetArea(w->view3DDock), Qt::RightDockWidgetArea);
        QVERIFY(!w->view3DDock->isFloating());
        QVERIFY(w->pb_fn_GetSceneModifier()->modelLoaded);
        QCOMPARE(w->ui->comboBox_model->currentText(), QStringLiteral("VEKO"));
        QVERIFY(w->ui->checkBox_model->isChecked());
        QVERIFY(w->ui->checkBox_model->isHidden());
        QVERIFY(w->ui->toolButton_NormalizeGravity->isHidden());
        QVERIFY(w->ui->toolButton_setMass->isHidden());
        // Only the axis-row fields are marked for the style sheet.
        QCOMPARE(w->ui->lineEdit_tx_min->property("slider"), QVariant(true));
        QCOMPARE(w->ui->lineEdit_rz_max->property("slider"), QVariant(true));
        QCOMPARE(w->ui->lineEdit_ty_val->property("slider"), QVariant(false));
        QCOMPARE(w->commandEdits.size(), 6);
        for (QLineEdit *edit : w->commandEdits)
            QVERIFY(!edit->property("slider").isValid());
        // Gravity fields: registered with six decimals, pointing down.
        QCOMPARE(w->ui->lineEdit_ga_z->text(), QStringLiteral("-1.000000"));
        QCOMPARE(w->ui->lineEdit_ga_x->text(), QStringLiteral("0.000000"));
        QVERIFY(!w->label_title->text().isEmpty());
        QVERIFY(w->label_title->text().endsWith("\r\n"));
        QCOMPARE(G_WindowTexts.value(93), QStringLiteral("Invalid project file: '%1'"));
    }

    // Shown for the first time, the floating sequence dock lies inside the
    // screen, hides none of the window's buttons and, the screen having room
    // right of the 3D view's middle, leaves that middle (where the machine
    // stands) free; a place the user gives it is kept when it is shown again.
    void sequenceDockLeavesTheMachineFree()
    {
        QWidget *view = view3D();
        QVERIFY(view);
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        const QRect screen = w->screen()->availableGeometry();
        w->toolButton_sequence->click();
        QVERIFY(w->sequenceDock->isFloating());
        QVERIFY(QTest::qWaitForWindowExposed(w->sequenceDock));
        const QRect frame = w->sequenceDock->frameGeometry();
        firstDockFrame = frame;
        const QString where = QStringLiteral("dock %1 view %2 screen %3")
                                  .arg(rectText(frame), rectText(area), rectText(screen));
        QVERIFY2(screen.contains(frame), qPrintable(where));
        const QStringList hidden = buttonsUnder(frame);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
        // The test's screen (1920 x 1080) holds the dock right of the middle,
        // below the camera buttons beside the view's top.
        QVERIFY2(screen.right() - area.center().x() > frame.width(), qPrintable(where));
        QVERIFY2(!frame.contains(area.center()), qPrintable(where));
        QVERIFY2(frame.left() > area.center().x(), qPrintable(where));

        const QPoint moved = frame.topLeft() + QPoint(-40, 25);
        w->sequenceDock->move(moved);
        QTRY_COMPARE(w->sequenceDock->frameGeometry().topLeft(), moved);
        w->toolButton_sequence->click();
        QVERIFY(!w->sequenceDock->isVisible());
        w->toolButton_sequence->click();
        QVERIFY(QTest::qWaitForWindowExposed(w->sequenceDock));
        QCOMPARE(w->sequenceDock->frameGeometry().topLeft(), moved);
        w->toolButton_sequence->click();
        QVERIFY(!w->sequenceDock->isVisible());
    }

    // Docked with its float button and floated again with it, the dock comes
    // back where its first show put it, not at the screen's corner over the
    // Menu button; where the user had moved it before does not count.
    void sequenceDockFloatedAgain()
    {
        QDockWidget *dock = w->sequenceDock;
        // Floating and closed for the next case, whatever this one's outcome.
        const auto closed = qScopeGuard([&] {
            dock->setFloating(true);
            if (dock->isVisible())
                w->toolButton_sequence->click();
        });
        w->toolButton_sequence->click();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        if (!firstDockFrame.isValid()) // the case runs alone: this is the first show
            firstDockFrame = dock->frameGeometry();
        const QPoint moved = firstDockFrame.topLeft() + QPoint(-30, 20);
        dock->move(moved);
        QTRY_COMPARE(dock->frameGeometry().topLeft(), moved);
        auto *floatButton = dock->findChild<QAbstractButton *>("qt_dockwidget_floatbutton");
        QVERIFY(floatButton);
        floatButton->click();
        QTRY_VERIFY(!dock->isFloating());
        dock->raise();
        QTRY_VERIFY(floatButton->isVisible());
        floatButton->click();
        QTRY_VERIFY(dock->isFloating());
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        const QRect frame = dock->frameGeometry();
        const QStringList hidden = buttonsUnder(frame);
        QVERIFY2(hidden.isEmpty(), qPrintable(rectText(frame) + " hides " + hidden.join(", ")));
        QCOMPARE(frame, firstDockFrame);
    }

    // A window with no room beside it on the screen: the dock lies over the
    // view's right edge. Where the view holds it between the camera buttons
    // and the read-out, the read-out stays free as well as the buttons and
    // the machine; where it does not, the buttons and the machine come first.
    void sequenceDockLeavesTheReadOutFree_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("dockHeight"); // 0: the dock's own
        QTest::addColumn<bool>("perspective");
        QTest::addColumn<bool>("room");
        QTest::newRow("room, orthographic") << QSize(1420, 1080) << 500 << false << true;
        QTest::newRow("room, perspective") << QSize(1420, 1080) << 500 << true << true;
        QTest::newRow("no room") << QSize(1420, 865) << 0 << false << false;
    }
    void sequenceDockLeavesTheReadOutFree()
    {
        QFETCH(QSize, window);
        QFETCH(int, dockHeight);
        QFETCH(bool, perspective);
        QFETCH(bool, room);
        QWidget *view = view3D();
        QVERIFY(view);
        CL_SceneModifier *scene = w->pb_fn_GetSceneModifier();
        const QRect before = w->geometry();
        const QSize dockMinimum = w->sequenceDock->minimumSize();
        const QSize dockSize = w->sequenceDock->size();
        // What lies below the view does not change with the window's height.
        const int below = w->height() - view->mapTo(w, QPoint(0, view->height())).y();
        const bool orthographic = scene->orthographic;
        // The window, dock and lens as they were, whatever the row's outcome.
        const auto restore = qScopeGuard([&] {
            if (w->sequenceDock->isVisible())
                w->toolButton_sequence->click();
            w->pv_sequenceDockPlaced = true;
            w->sequenceDock->setMinimumSize(dockMinimum);
            w->sequenceDock->resize(dockSize);
            w->setGeometry(before);
            if (scene->orthographic != orthographic)
                scene->pb_sl_SetViewMode();
        });
        if (scene->orthographic == perspective)
            scene->pb_sl_SetViewMode();
        w->setGeometry(QRect(before.topLeft(), window));
        QTRY_COMPARE(w->size(), window);
        QTRY_COMPARE(w->height() - view->mapTo(w, QPoint(0, view->height())).y(), below);
        if (dockHeight > 0) {
            w->sequenceDock->setMinimumHeight(dockHeight);
            w->sequenceDock->resize(w->sequenceDock->width(), dockHeight);
        }
        w->pv_sequenceDockPlaced = false;

        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        const QRect screen = w->screen()->availableGeometry();
        const QRect readOut = readOutArea(area, !perspective);
        int buttonsBottom = area.top() - 1;
        for (QToolButton *button : w->view3DDock->findChildren<QToolButton *>())
            if (button->isVisible())
                buttonsBottom =
                    std::max(buttonsBottom,
                             QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).bottom());
        w->toolButton_sequence->click();
        QVERIFY(w->sequenceDock->isFloating());
        QVERIFY(QTest::qWaitForWindowExposed(w->sequenceDock));
        const QRect frame = w->sequenceDock->frameGeometry();
        const QString where =
            QStringLiteral("dock %1 view %2 read-out %3 screen %4")
                .arg(rectText(frame), rectText(area), rectText(readOut), rectText(screen));
        const QStringList hidden = buttonsUnder(frame);
        const bool overView = frame.intersects(area);
        const bool fits = readOut.top() - buttonsBottom - 1 >= frame.height();
        w->toolButton_sequence->click();
        QVERIFY(!w->sequenceDock->isVisible());

        // The row is what it claims: over the view, with or without the room.
        QVERIFY2(screen.right() - QRect(before.topLeft(), window).right() < frame.width(),
                 qPrintable(where));
        QVERIFY2(overView, qPrintable(where));
        QVERIFY2(fits == room, qPrintable(where));
        QVERIFY2(screen.contains(frame), qPrintable(where));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
        QVERIFY2(frame.left() > area.center().x(), qPrintable(where));
        if (room)
            QVERIFY2(!frame.intersects(readOut), qPrintable(where));
        else
            QVERIFY2(frame.top() > buttonsBottom, qPrintable(where));
    }

    void pageButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page");
        QTest::newRow("mounting") << "toolButton_Mounting" << 1;
        QTest::newRow("pivot") << "toolButton_pivot" << 2;
        QTest::newRow("payload") << "toolButton_load" << 3;
        QTest::newRow("notes") << "toolButton_project" << 4;
        QTest::newRow("positioning") << "toolButton_cmd" << 0;
    }
    void pageButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, page);
        auto *b = w->findChild<QToolButton *>(button);
        QVERIFY(b);
        b->click();
        QCOMPARE(stack()->currentIndex(), page);
        QCOMPARE(checkedPageButtons(), QStringList{button});

        // Clicking the highlighted button again keeps page and highlight.
        QSignalSpy changes(stack(), &QStackedWidget::currentChanged);
        b->click();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(stack()->currentIndex(), page);
        QCOMPARE(checkedPageButtons(), QStringList{button});
    }

    void payloadPageRewritesItsFields()
    {
        // A field showing stale text gets its stored value back when the page opens.
        w->ui->lineEdit_mass->setText("junk");
        w->toolButton_load->click();
        QCOMPARE(w->ui->lineEdit_mass->text(), QStringLiteral("0.0"));
        w->toolButton_cmd->click();
    }

    void docks()
    {
        QVERIFY(!w->view3DDock->close());
        QVERIFY(w->view3DDock->isVisible());

        w->toolButton_sequence->click();
        QVERIFY(w->toolButton_sequence->isChecked());
        QVERIFY(w->sequenceDock->isVisible());
        // The dock refuses the close itself; the window hides it and
        // writes the sequence autosave.
        const QString autosave = G_DataFolder + QStringLiteral("/sequence_autosave.txt");
        w->sequenceDock->pb_sl_InsertSequence(QStringLiteral("1\t2\t3\t4\t5\t6"), false);
        w->sequenceDock->close();
        QVERIFY(!w->sequenceDock->isVisible());
        QVERIFY(!w->toolButton_sequence->isChecked());
        QFile file(autosave);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith("1\t2\t3\t4\t5\t6"), qPrintable(autosave));
        w->sequenceDock->pb_sl_NewFile(true);
        // The button shows it again.
        w->toolButton_sequence->click();
        QVERIFY(w->sequenceDock->isVisible());
        w->toolButton_sequence->click();
        QVERIFY(!w->sequenceDock->isVisible());
    }

    void missingManual()
    {
        QDir(QCoreApplication::applicationDirPath() + "/documentation").removeRecursively();
        popups.clear();
        w->menuButton->action_Documentation->trigger();
        // The program folder is absolute: "file://" and its path.
        const QString url = "file://" + QCoreApplication::applicationDirPath() +
                            "/documentation/Manual_Taloryn.pdf";
        QVERIFY(url.startsWith("file:///") && !url.startsWith("file:////"));
        QCOMPARE(
            popups,
            QStringList{QStringLiteral("Documentation file '%1' could not be found.").arg(url)});
    }

    // The manual is there: the window starts the first xdg-open on PATH with
    // the manual's path and goes on; its exit status decides the box. Only an
    // opener that cannot start or finds no tool (its status 3) asks for a
    // viewer to be installed; any other failure, a kill included, is the
    // viewer's, and the box quotes what was written on standard error, which
    // goes on to the program's own as well. Success shows nothing.
    void manualOpener_data()
    {
        QTest::addColumn<QByteArray>("script");  // empty: no xdg-open on PATH
        QTest::addColumn<QByteArray>("printed"); // on stderr, before the script
        QTest::addColumn<QString>("box");        // "<url>" the manual's URL; empty: none
        const QString install = "No program could open the documentation file '<url>'. Install "
                                "a PDF viewer (and xdg-utils) to read it.";
        const QString failed = "The PDF viewer could not open the documentation file '<url>'.";
        const QString reported = failed + " It reported:\n";
        QTest::newRow("opener exits 0") << QByteArray("exit 0\n") << QByteArray() << QString();
        QTest::newRow("viewer reports and fails")
            << QByteArray("exit 1\n") << QByteArray("Not connected to D-Bus server\n")
            << reported + "Not connected to D-Bus server";
        QTest::newRow("viewer's lines kept as written")
            << QByteArray("exit 4\n")
            << QByteArray("premi\xc3\xa8re ligne\n  %1 50% %2 seconde\n\n")
            << reported + QString::fromUtf8("premi\xc3\xa8re ligne\n  %1 50% %2 seconde");
        QTest::newRow("viewer fails silently") << QByteArray("exit 4\n") << QByteArray() << failed;
        QTest::newRow("opener killed")
            << QByteArray("kill -9 $$\n") << QByteArray("stopping\n") << reported + "stopping";
        QTest::newRow("opener finds no tool")
            << QByteArray("exit 3\n")
            << QByteArray("xdg-open: no method available for opening the file\n") << install;
        QTest::newRow("no opener on PATH") << QByteArray() << QByteArray() << install;
    }
    void manualOpener()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, printed);
        QFETCH(QString, box);
        const QString manual = writeManual();
        QTemporaryDir bin;
        const QString opener = bin.path() + "/xdg-open";
        if (!script.isEmpty()) {
            QFile err(opener + ".err");
            QVERIFY(err.open(QIODevice::WriteOnly));
            QCOMPARE(err.write(printed), printed.size());
            err.close();
            writeOpener(opener, "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                "/bin/cat \"$0.err\" >&2\n" +
                                    script);
        }
        HexStderrCapture captured;
        popups.clear();
        triggerWithPath(bin.path());
        // The opener is gone once it has ended and been reported.
        QTRY_VERIFY(openers().isEmpty());
        QCOMPARE(popups, box.isEmpty() ? QStringList()
                                       : QStringList{QString(box).replace(QLatin1String("<url>"),
                                                                          "file://" + manual)});
        QVERIFY2(captured.text().contains(printed), captured.text().constData());
        if (!script.isEmpty())
            QCOMPARE(QString::fromUtf8(readFile(opener + ".args")), manual + "\n");
    }

    // A viewer that prints a lot: all of it goes on to the program's stderr
    // while it runs (far more than a pipe holds), and the box shows its last
    // whole lines only, after an ellipsis, few enough to fit a screen.
    void manualOpenerChattyViewer_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");   // dots after each line's number
        QTest::addColumn<int>("atLeast"); // lines shown
        QTest::newRow("many short lines") << 20000 << 0 << 5;
        QTest::newRow("long lines") << 500 << 1000 << 1;
    }
    void manualOpenerChattyViewer()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(int, atLeast);
        const QString manual = writeManual();
        QTemporaryDir bin;
        const QByteArray dots(width, '.');
        QByteArray printed;
        for (int i = 1; i <= count; ++i)
            printed += "viewer warning " + QByteArray::number(i) + dots + '\n';
        writeOpener(bin.path() + "/xdg-open",
                    QStringLiteral("i=1; while [ $i -le %1 ]; do echo \"viewer warning $i%2\"; "
                                   "i=$((i + 1)); done >&2\nexit 1\n")
                        .arg(count)
                        .arg(QString::fromLatin1(dots))
                        .toUtf8());
        HexStderrCapture captured;
        popups.clear();
        triggerWithPath(bin.path());
        QTRY_VERIFY(openers().isEmpty());
        QVERIFY(captured.text().contains(printed));
        QCOMPARE(popups.size(), 1);
        const QString lead = QString::fromUtf8("The PDF viewer could not open the documentation "
                                               "file 'file://%1'. It reported:\n\xe2\x80\xa6\n")
                                 .arg(manual);
        QVERIFY2(popups.at(0).startsWith(lead), qPrintable(popups.at(0).left(300)));
        const QString report = popups.at(0).mid(lead.size());
        const QStringList lines = report.split('\n');
        QVERIFY2(
            lines.size() >= atLeast && lines.size() <= 20 && report.size() <= 4096,
            qPrintable(
                QStringLiteral("%1 lines, %2 characters").arg(lines.size()).arg(report.size())));
        for (int k = 0; k < lines.size(); ++k)
            QCOMPARE(lines.at(k),
                     QStringLiteral("viewer warning %1").arg(count - lines.size() + 1 + k) +
                         QString::fromLatin1(dots));
    }

    // A viewer that outlives xdg-open (a desktop's opener returns at once)
    // and writes to its standard error later is not killed for it, and what
    // it writes still reaches the program's stderr.
    void manualViewerOutlivesOpener()
    {
        writeManual();
        QTemporaryDir bin;
        const QString go = bin.path() + "/go", done = bin.path() + "/done";
        writeOpener(bin.path() + "/xdg-open", lateViewer(go, done, "exit 0"));
        HexStderrCapture captured;
        popups.clear();
        triggerWithPath(bin.path());
        QTRY_VERIFY(openers().isEmpty());
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QTRY_COMPARE(readFile(done), QByteArray("written\n"));
        // Passed on when the window next reads the pipe.
        QTRY_VERIFY(captured.text().contains("late warning\n"));
        QCOMPARE(popups, QStringList());
    }

    // Without a desktop, xdg-open lasts as long as the viewer: the window
    // does not wait for it, and a second click starts a second opener.
    void manualOpenerRunsBesideTheWindow()
    {
        writeManual();
        QTemporaryDir bin;
        const QString go = bin.path() + "/go";
        writeOpener(
            bin.path() + "/xdg-open",
            QStringLiteral("while [ ! -e '%1' ]; do /bin/sleep 0.05; done\n").arg(go).toUtf8());
        popups.clear();
        triggerWithPath(bin.path());
        triggerWithPath(bin.path());
        QCOMPARE(openers().size(), 2);
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QTRY_VERIFY(openers().isEmpty());
        QCOMPARE(popups, QStringList());
        QVERIFY(
            QDir(QCoreApplication::applicationDirPath() + "/documentation").removeRecursively());
    }

    void progress()
    {
        HexManualClock clock;
        QProgressBar *bar = w->progressBar;
        QLabel *label = w->progressLabel;
        QVERIFY(bar->isHidden());
        for (int outside : {-1, 101}) {
            w->pb_fn_SetProgress(outside);
            QVERIFY(bar->isHidden());
            QCOMPARE(bar->value(), 100);
        }
        // 100 while hidden stays hidden.
        w->pb_fn_SetProgress(100);
        QVERIFY(bar->isHidden());

        w->pb_fn_SetProgress(30);
        QVERIFY(bar->isVisible());
        QVERIFY(label->isVisible());
        QCOMPARE(bar->value(), 30);
        QCOMPARE(label->text(), QStringLiteral("30%"));

        w->pb_fn_SetProgress(100);
        QCOMPARE(bar->value(), 100);
        QCOMPARE(label->text(), QStringLiteral("100%"));
        // Hidden one second after reaching 100.
        clock.advance(999);
        QVERIFY(bar->isVisible());
        QVERIFY(label->isVisible());
        clock.advance(1);
        QVERIFY(bar->isHidden());
        QVERIFY(label->isHidden());
    }

    void displayScaleFollowsDpi()
    {
        const float before = G_DisplayScale;
        w->pv_sl_logicalDotsPerInchChanged(144);
        QCOMPARE(G_DisplayScale, 1.5f);
        G_DisplayScale = before;
    }

    // Last, as it closes the window. Without a desktop a viewer still open
    // then stays open (only xdg-open is ended), and what it writes later
    // still reaches the program's stderr.
    void viewerOutlivesTheWindow()
    {
        writeManual();
        QTemporaryDir bin;
        const QString go = bin.path() + "/go", done = bin.path() + "/done";
        writeOpener(bin.path() + "/xdg-open", lateViewer(go, done, "wait"));
        HexStderrCapture captured;
        popups.clear();
        triggerWithPath(bin.path());
        QCOMPARE(openers().size(), 1);
        QTRY_VERIFY(QFile::exists(done + ".started"));
        delete w;
        w = nullptr;
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QTRY_COMPARE(readFile(done), QByteArray("written\n"));
        QTRY_VERIFY(captured.text().contains("late warning\n"));
        QCOMPARE(popups, QStringList());
        QVERIFY(
            QDir(QCoreApplication::applicationDirPath() + "/documentation").removeRecursively());
    }
};

HEX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
