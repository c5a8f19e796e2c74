// Main window frame: construction, tool bars, status bar, texts.
#include "app/cl_mainwindow.h"

#include "app/cl_menu.h"
#include "app/cl_qdialog_about.h"
#include "core/appconfig.h"
#include "core/cl_simulationmode.h"
#include "core/hexclock.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_customseparator.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "gui/cl_qdialog_rotationmatrix.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_qdialog_environment.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

CL_MainWindow::CL_MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui = new Ui_CL_MainWindow;
    // The window registers itself before setupUi creates any child.
    pv_fn_SetInstance(this);
    ui->setupUi(this);
    // The font is taken after setupUi has applied the form, and the title, path and progress
    // labels reuse it.
    G_UiFont = font();
    // The two docks are filtered as well (see the 3D view and sequence docks below), all by this
    // window's eventFilter.
    installEventFilter(this);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QStringLiteral("Taloryn"), QStringLiteral("1.1")));
    setMinimumSize(1420, 865);
    // The window starts at its minimum size, which the restore or maximize below then replaces.
    resize(minimumSize());

    // The saved geometry is used only when the recorded screen size equals the present desktop
    // size exactly and both saved blobs exist. A size recorded as 1920x1080, now on a 2560x1440
    // desktop, opens maximized instead.
    if (G_AppConfig.WindowSize.width() == G_DesktopSize.width() &&
        G_AppConfig.WindowSize.height() == G_DesktopSize.height() &&
        !G_AppConfig.mainWindowGeometry.isEmpty() && !G_AppConfig.mainWindowState.isEmpty()) {
        restoreGeometry(G_AppConfig.mainWindowGeometry);
        // Qt refuses a state saved under another version number, so the 0 here has to match the
        // one used when saving.
        restoreState(G_AppConfig.mainWindowState, 0);
    } else {
        showMaximized();
    }
    // The minimum of 1420x865 alone makes this true on a smaller desktop: on 1366x768 both the
    // width and the height are over.
    const bool tooLarge = width() > G_DesktopSize.width() || height() > G_DesktopSize.height();
    // A negative screen number means the restored geometry lies on no present screen, for example
    // on a monitor that is no longer connected.
    const bool onScreen = QApplication::desktop()->screenNumber(this) >= 0;
    pv_fn_FollowScreen();
    if (tooLarge) {
        // Shown once the window is built: a box's event loop must not run
        // while members are still missing.
        QTimer::singleShot(0, this, [] {
            CL_PopUpManager::pb_fn_PopUp(CL_Generic::pb_fn_GetText(E_TEXT_SCREEN_RESOLUTION),
                                         E_POPUP_WARNING);
        });
        // Even when the window is too large, it is still maximized so that it fits the screen as
        // far as Qt allows.
        showMaximized();
    } else if (!onScreen) {
        showMaximized();
    }

    guiManager = CL_GuiManager::pb_fn_GetInstance();
    pv_fn_CreateTitleToolBar();

    // These connections need menuButton, which pv_fn_CreateTitleToolBar has just made.
    connect(menuButton->action_NewProject, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_DefaultSettings);
    connect(menuButton->action_OpenProject, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_ImportSettings);
    connect(menuButton->action_SaveProject, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_ExportSettings);
    connect(menuButton->action_InstallModel, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_ImportModel);
    connect(menuButton->action_Exit, &QAction::triggered, this, &QWidget::close);
    connect(menuButton->action_3DDisplay, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_openConfigDisplay);
    connect(menuButton->action_3DObjects, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_openEnvironment);
    connect(menuButton->action_Documentation, &QAction::triggered, this,
            &CL_MainWindow::pv_sl_openDocumentation);
    connect(menuButton->action_About, &QAction::triggered, this, &CL_MainWindow::pv_sl_openAbout);

    // addDockWidget reparents the dock to this window. Without features, the 3D view can be
    // neither closed, moved nor floated.
    view3DDock = new CL_SubWin3DView(nullptr);
    addDockWidget(Qt::RightDockWidgetArea, view3DDock);
    view3DDock->installEventFilter(this);
    view3DDock->setAllowedAreas(Qt::RightDockWidgetArea);
    view3DDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // The scene modifier is needed for the model list just below and for the model-loaded
    // connection.
    pv_sceneModifier = view3DDock->sceneModifier;

    pv_fn_CreateOptionsToolBar();
    pv_fn_CreateStatusBar();

    // The returned index tells where the second group of modelFiles starts; 0 or less inserts no
    // separator.
    const int separatorAt = pv_sceneModifier->pb_fn_BuildModelList();
    ui->comboBox_model->clear();
    // A combo box does not own its delegate: parented to it, it goes with it.
    ui->comboBox_model->setItemDelegate(new CL_CustomSeparator(ui->comboBox_model));
    ui->comboBox_model->addItems(pv_sceneModifier->modelFiles);
    if (separatorAt > 0)
        ui->comboBox_model->insertSeparator(separatorAt);

    // The check box stays checked and hidden, yet its state change is still wired to reload the
    // model.
    ui->checkBox_model->setChecked(true);
    ui->checkBox_model->hide();
    // Qt calls both slots of currentTextChanged in connection order: the model reloads first, then
    // the project is marked changed.
    connect(ui->comboBox_model, &QComboBox::currentTextChanged, this,
            &CL_MainWindow::pv_sl_ReloadModel);
    // A project's own model is selected with the signals blocked.
    connect(ui->comboBox_model, &QComboBox::currentTextChanged, this,
            &CL_MainWindow::pv_fn_NoteProjectChange);
    connect(ui->checkBox_model, &QCheckBox::stateChanged, this, &CL_MainWindow::pv_sl_ReloadModel);

    // The same owner name is given to every line edit and position widget registered by this
    // window.
    const QString owner = objectName();
    commandWidget = new CL_customPositionWidget(this, true, true, true, false);
    ui->verticalLayout_Positioning->addWidget(commandWidget);
    commandWidget->pb_fn_Init(owner);
    // The command fields are kept here for the tab order.
    commandEdits = commandWidget->pb_fn_GetLineEdits();
    objectFrameWidget = new CL_customPositionWidget(this, true, false, true, true);
    ui->verticalLayout_ObjectCS->addWidget(objectFrameWidget);
    objectFrameWidget->pb_fn_Init(owner);
    userFrameWidget = new CL_customPositionWidget(this, true, false, true, true);
    ui->verticalLayout_UserCS->addWidget(userFrameWidget);
    userFrameWidget->pb_fn_Init(owner);

    // Only the pivot group starts visible; the two frame groups stay hidden until the advanced
    // button is pressed.
    ui->groupBox_Pivot->show();
    ui->groupBox_ObjectCS->hide();
    ui->groupBox_UserCS->hide();

    // Command-page fields are tagged by their object names. A name containing "min" or "max" gets
    // slider true, one containing only "val" gets false, and any other name gets no property.
    for (QLineEdit *edit : ui->stacked_pagecmd->findChildren<QLineEdit *>()) {
        const QString name = edit->objectName();
        if (name.contains("min") || name.contains("max"))
            edit->setProperty("slider", true);
        else if (name.contains("val"))
            edit->setProperty("slider", false);
    }

    guiManager->pb_fn_AddLineEdit(ui->lineEdit_mass, owner, false, false, true, 1, true);
    for (QLineEdit *edit : {ui->lineEdit_cog_tx, ui->lineEdit_cog_ty, ui->lineEdit_cog_tz})
        guiManager->pb_fn_AddLineEdit(edit, owner, false, false, false, 1, true);
    for (QLineEdit *edit : {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y, ui->lineEdit_pivot_z})
        guiManager->pb_fn_AddLineEdit(edit, owner, false, false, false, -1, true);
    for (QLineEdit *edit : {ui->lineEdit_ga_x, ui->lineEdit_ga_y, ui->lineEdit_ga_z})
        guiManager->pb_fn_AddLineEdit(edit, owner, false, false, false, 6, true);
    // Gravity starts as (0, 0, -1), pointing straight down.
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_x, 0, -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_y, 0, -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_z, -1, -1);

    // sliderRows must be filled before pv_fn_SetTabOrder reads them.
    pv_fn_CreateSliders();
    toolButton_cmd->click();

    mountingButtons = {ui->radioButton_ver, ui->radioButton_hor, ui->radioButton_free};
    for (QRadioButton *button : mountingButtons)
        connect(button, &QRadioButton::toggled, this, &CL_MainWindow::pv_sl_MountingChanged);

    for (QToolButton *button : {toolButton_project, toolButton_load, toolButton_Mounting,
                                toolButton_cmd, toolButton_pivot})
        connect(button, &QToolButton::clicked, this,
                &CL_MainWindow::pv_sl_updateStackedWidgetCurrentPage);
    connect(ui->toolButton_AdvancedCS, &QToolButton::clicked, this,
            &CL_MainWindow::pv_sl_Advanced_Pressed);
    connect(ui->toolButton_NormalizeGravity, &QToolButton::clicked, this,
            &CL_MainWindow::pv_sl_NormalizeGravity);
    connect(ui->toolButton_setMass, &QToolButton::clicked, this,
            &CL_MainWindow::pv_fn_ClampMassToPayloadMax);
    connect(ui->pushButton_ResetPos, &QPushButton::clicked, this,
            &CL_MainWindow::pv_sl_Reset_PositionWidget);
    connect(ui->pushButton_ResetCS, &QPushButton::clicked, this, &CL_MainWindow::pv_sl_Reset_CS);

    connect(CL_SimulationMode::pb_fn_GetInstance(), &CL_SimulationMode::pb_sg_PositionUpdated, this,
            &CL_MainWindow::pv_sl_HexapodState_Updated);
    connect(pv_sceneModifier, &CL_SceneModifier::pb_sg_ModelLoaded, this,
            &CL_MainWindow::pv_sl_ModelLoaded);

    // Both buttons start disabled and hidden.
    ui->toolButton_NormalizeGravity->setEnabled(false);
    ui->toolButton_NormalizeGravity->hide();
    ui->toolButton_setMass->setEnabled(false);
    ui->toolButton_setMass->hide();

    ui->stackedWidget_positioning->setCurrentIndex(0);
    // Connected after the index is set, so that the first setting does not run
    // pv_fn_UpdateButtons.
    connect(ui->stackedWidget_positioning, &QStackedWidget::currentChanged, this,
            &CL_MainWindow::pv_fn_UpdateButtons);
    connect(guiManager, &CL_GuiManager::pb_sg_LineEdit_Updated, this,
            &CL_MainWindow::pv_sl_ValuesChanged);

    // These dialogs are children of the window and stay hidden until their menu action opens them;
    // the rotation-matrix dialog has no parent and is a separate top-level window.
    configDisplayDialog = new CL_QDialog_3Dconfig(this);
    configDisplayDialog->hide();
    environmentDialog = new CL_QDialog_Environment(this);
    environmentDialog->hide();
    aboutDialog = new CL_QDialog_About(
        QPixmap(QStringLiteral(":/resources/corvane/Taloryn_about.png")), this);
    rotationMatrixDialog = new CL_QDialog_RotationMatrix(nullptr);

    auto *featuresToolBar = new QToolBar(this);
    featuresToolBar->setObjectName(QStringLiteral("FeaturesToolBar"));
    setCentralWidget(featuresToolBar);
    featuresToolBar->setMovable(false);
    featuresToolBar->setOrientation(Qt::Vertical);
    addToolBar(Qt::LeftToolBarArea, featuresToolBar);
    featuresToolBar->setLayoutDirection(Qt::LeftToRight);
    // The configuration panel is shown inside a fixed vertical tool bar on the left.
    featuresToolBar->addWidget(ui->frame_config);

    // Tabbed docks let the sequence dock share the right area with the 3D view, with the tabs
    // along the bottom.
    setDockOptions(QMainWindow::AllowTabbedDocks);
    setTabPosition(Qt::RightDockWidgetArea, QTabWidget::South);

    sequenceDock = new CL_SubWin_Sequence(this);
    sequenceDock->pb_fn_SetHost(this);
    addDockWidget(Qt::RightDockWidgetArea, sequenceDock);
    sequenceDock->installEventFilter(this);
    sequenceDock->setAllowedAreas(Qt::RightDockWidgetArea);
    sequenceDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
    // The sequence dock starts hidden and floating; toolButton_sequence shows and hides it.
    sequenceDock->hide();
    sequenceDock->setFloating(true);
    // Once docked, it joins the 3D view as a tab instead of splitting the area.
    tabifyDockWidget(view3DDock, sequenceDock);

    connect(toolButton_sequence, &QToolButton::toggled, this,
            &CL_MainWindow::pv_sl_showHide_sequence);
    connect(sequenceDock, &QDockWidget::topLevelChanged, this,
            &CL_MainWindow::pv_sl_DockWidget_topLevelChanged);

    // The tab order can only be built here, once the sliders, the frames and both docks exist.
    pv_fn_SetTabOrder();
    // The dock area lays out its tab bars after the change.
    for (auto signal : {&QDockWidget::topLevelChanged, &QDockWidget::visibilityChanged})
        connect(sequenceDock, signal, this,
                [this] { QTimer::singleShot(0, this, &CL_MainWindow::pv_fn_UpdateDockTabStops); });
    // Sets the tab-bar focus for the layout as it is now; the connections above repeat this after
    // each change.
    pv_fn_UpdateDockTabStops();

    pv_fn_RetranslateTexts();
    sliderApplyMs = HexClock::current().nowMs();

    // The start-up project needs the whole window, and the path main sets
    // after construction.
    QTimer::singleShot(0, this, &CL_MainWindow::pv_sl_InitModel);
}

// Builds nothing beyond the QMainWindow; the destructor skips each of the six objects that stays
// null here.
CL_MainWindow::CL_MainWindow(QWidget *parent, ST_BARE_WINDOW) : QMainWindow(parent) {}

CL_MainWindow::~CL_MainWindow()
{
    // The docks and dialogs are deleted through deleteLater, which waits for control to return to
    // an event loop. Null entries, as in the bare window, are skipped.
    for (QObject *object :
         std::initializer_list<QObject *>{view3DDock, configDisplayDialog, environmentDialog,
                                          aboutDialog, sequenceDock, rotationMatrixDialog})
        if (object != nullptr)
            object->deleteLater();
    // The slider rows are plain records owned by the window.
    qDeleteAll(sliderRows);
    delete ui;
}

void CL_MainWindow::pv_fn_CreateTitleToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("TitleToolBar"));
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->setMovable(false);
    toolBar->setOrientation(Qt::Horizontal);
    toolBar->setLayoutDirection(Qt::LeftToRight);
    toolBar->setStyleSheet(QStringLiteral("QToolButton { margin-left: 5px;}"));

    // From left to right: the menu button, a 20-pixel gap, the title, then an expanding filler
    // that pushes the logo to the right edge.
    menuButton = new CL_Menu(toolBar);
    toolBar->addWidget(menuButton);
    auto *gap = new QWidget(toolBar);
    gap->setFixedSize(20, 20);
    toolBar->addWidget(gap);
    label_title = new QLabel(toolBar);
    label_title->setObjectName(QStringLiteral("label_title"));
    label_title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label_title->setFont(G_UiFont);
    toolBar->addWidget(label_title);
    auto *filler = new QWidget(toolBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolBar->addWidget(filler);
    auto *logo = new QLabel(toolBar);
    logo->setAutoFillBackground(false);
    logo->setPixmap(QPixmap(QStringLiteral(":/resources/corvane/logo_40x191.png")));
    logo->setMargin(20);
    logo->setAlignment(Qt::AlignCenter);
    toolBar->addWidget(logo);
    addToolBar(Qt::TopToolBarArea, toolBar);
}

void CL_MainWindow::pv_fn_CreateOptionsToolBar()
{
    // This tool bar goes into the form's layout, not into one of the window's tool-bar areas.
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("OptionsToolBar"));
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->setStyleSheet(QStringLiteral("QToolBar{spacing:5px;}"));
    toolBar->setOrientation(Qt::Vertical);
    ui->verticalLayout_toolbar->addWidget(toolBar);

    toolButton_load = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_load, QString());
    toolButton_Mounting = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_Mounting, QString());
    toolButton_pivot = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_pivot, QString());
    toolButton_project = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_project, QString());
    toolButton_cmd = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_cmd, QString());
    toolButton_sequence = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_sequence, QString());
    toolButton_result = CL_GuiManager::pb_fn_CreateToolButton(ui->toolButton_result, QString());

    toolBar->addWidget(toolButton_load);
    toolBar->addWidget(toolButton_Mounting);
    toolBar->addWidget(toolButton_pivot);
    toolBar->addWidget(toolButton_project);
    // The filler splits the setup buttons at the top from the command, sequence and result buttons
    // at the bottom.
    auto *filler = new QWidget(toolBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    toolBar->addWidget(filler);
    toolBar->addWidget(toolButton_cmd);
    toolBar->addWidget(toolButton_sequence);
    // In a tool bar, a widget is shown and hidden through the action that addWidget returns, so
    // the result button is hidden through that action.
    resultAction = toolBar->addWidget(toolButton_result);
    resultAction->setVisible(false);

    // The buttons that pick a page; the sequence and result buttons are left out.
    pageButtons = {toolButton_cmd, toolButton_Mounting, toolButton_pivot, toolButton_load,
                   toolButton_project};
}

void CL_MainWindow::pv_fn_SetTabOrder()
{
    // Title bar, model, page buttons, then every page (only the shown one's
    // controls take the focus), then the 3D view and its camera buttons.
    QList<QWidget *> order = {menuButton,          ui->comboBox_model,  toolButton_load,
                              toolButton_Mounting, toolButton_pivot,    toolButton_project,
                              toolButton_cmd,      toolButton_sequence, toolButton_result};
    for (QLineEdit *edit : qAsConst(commandEdits))
        order << edit;
    order << ui->pushButton_ResetPos;
    for (const ST_SLIDER_ROW *row : qAsConst(sliderRows))
        order << row->rangeSlider << row->minEdit << row->valueEdit << row->maxEdit;
    order << ui->radioButton_ver << ui->radioButton_hor << ui->radioButton_free
          << ui->toolButton_NormalizeGravity << ui->lineEdit_ga_x << ui->lineEdit_ga_y
          << ui->lineEdit_ga_z;
    order << ui->lineEdit_pivot_x << ui->lineEdit_pivot_y << ui->lineEdit_pivot_z;
    for (CL_customPositionWidget *frame : {userFrameWidget, objectFrameWidget})
        for (QLineEdit *edit : frame->pb_fn_GetLineEdits())
            order << edit;
    order << ui->toolButton_AdvancedCS << ui->pushButton_ResetCS;
    order << ui->toolButton_setMass << ui->lineEdit_mass << ui->lineEdit_cog_tx
          << ui->lineEdit_cog_ty << ui->lineEdit_cog_tz;
    order << ui->textEdit_project;
    // The 3D view's stops close the chain.
    order << view3DDock->pb_fn_TabStops();
    CL_GuiManager::pb_fn_SetTabChain(order);
}

void CL_MainWindow::pv_fn_UpdateDockTabStops()
{
    // With one dock left in it the bar is kept off screen, still visible.
    // The docked sequence dock reads after the 3D view's dock, the tabs below both.
    const auto bars = findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
    // The dock tab bars are found among the window's direct children.
    for (QTabBar *bar : bars) {
        // A bar with one tab or none takes no focus, so Tab never stops on it.
        const bool shown = bar->count() > 1;
        bar->setFocusPolicy(shown ? Qt::TabFocus : Qt::NoFocus);
        if (!shown)
            continue;
        // The chain goes from the 3D view's last stop to the docked sequence dock's stops and then
        // to the bar. With the dock floating, the 3D view's last stop leads straight to the bar.
        QList<QWidget *> chain = {view3DDock->pb_fn_TabStops().constLast()};
        if (!sequenceDock->isFloating())
            chain << sequenceDock->pb_fn_TabStops();
        CL_GuiManager::pb_fn_SetTabChain(chain << bar);
    }
}

bool CL_MainWindow::focusNextPrevChild(bool next)
{
    // Qt's own walk also stops on the dock behind the shown tab.
    QWidget *from = focusWidget() != nullptr ? focusWidget() : this;
    QWidget *target = CL_GuiManager::pb_fn_NextTabStop(from, next);
    // Returning false tells Qt that the focus did not move.
    if (target == nullptr)
        return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CL_MainWindow::pv_fn_CreateStatusBar()
{
    // The project path sits on the left, then an expanding filler, with the progress bar and the
    // percent label kept on the right.
    projectPathLabel = new QLabel(this);
    projectPathLabel->setFont(G_UiFont);
    ui->statusBar->addWidget(projectPathLabel);
    auto *filler = new QWidget(ui->statusBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    filler->setVisible(true);
    ui->statusBar->addWidget(filler);

    progressBar = new QProgressBar(ui->statusBar);
    progressBar->setOrientation(Qt::Horizontal);
    progressBar->setTextVisible(false);
    progressBar->setFixedSize(100, 15);
    progressBar->setRange(0, 100);
    // The bar starts hidden at 100, so a first call with 100 neither shows it nor schedules a
    // hide.
    progressBar->setValue(100);
    progressBar->hide();
    ui->statusBar->addPermanentWidget(progressBar);

    progressLabel = new QLabel(this);
    progressLabel->hide();
    progressLabel->setAlignment(Qt::AlignTop);
    progressLabel->setFont(G_UiFont);
    ui->statusBar->addPermanentWidget(progressLabel);
}

void CL_MainWindow::pb_fn_SetProgress(int percent)
{
    // A value outside 0..100 is ignored entirely.
    if (percent < 0 || percent > 100)
        return;
    if (percent != progressBar->value()) {
        progressBar->setValue(percent);
        progressLabel->setText(QStringLiteral("%1%").arg(percent));
    }
    // The first value below 100 shows both the bar and the percent label, for example 40.
    if (percent != 100 && progressBar->isHidden()) {
        progressBar->show();
        progressLabel->show();
    }
    // Reaching 100 while shown hides both one second later.
    if (percent == 100 && !progressBar->isHidden()) {
        QWidget *bar = progressBar, *label = progressLabel;
        HexClock::current().singleShot(1000, bar, [bar] { bar->hide(); });
        HexClock::current().singleShot(1000, label, [label] { label->hide(); });
    }
}

void CL_MainWindow::pb_fn_ShowStatusMessage(const QString &text, int timeoutMs)
{
    QStatusBar *bar = ui->statusBar;
    bar->showMessage(text);
    // The message is cleared after timeoutMs only if it is still the one shown. When A is shown
    // for 3000 ms and B replaces it at 1000 ms, A's timer finds B and leaves it.
    HexClock::current().singleShot(timeoutMs, bar, [bar, text] {
        if (bar->currentMessage() == text)
            bar->clearMessage();
    });
}

void CL_MainWindow::pv_fn_RetranslateTexts()
{
    // The table is cleared and refilled, so each text comes from the translator installed at this
    // moment.
    G_WindowTexts.clear();
    G_WindowTexts.insert(
        E_TEXT_WINDOW_NEW_PROJECT,
        tr("Current project was not saved. Do you really want to create a new project?"));
    G_WindowTexts.insert(E_TEXT_WINDOW_SAVE_BEFORE_EXIT,
                         tr("Do you want to save the project before exiting the software?"));
    G_WindowTexts.insert(E_TEXT_WINDOW_INVALID_PROJECT, tr("Invalid project file: '%1'"));
    CL_Generic::pb_fn_InitGenericTexts();
    // The title text ends in "\r\n" after the translated part.
    label_title->setText(tr("Simulation software to check travel ranges and load capacity") +
                         QStringLiteral("\r\n"));
    // The validity display is refreshed after the texts, since it shows texts of its own.
    pv_fn_UpdateValidityDisplay();
}
