/*
 * Keeps two six-column tables of the same poses: internalModel in mm and degrees, with no view,
 * and displayModel in display units, the one the table shows and edits. pv_fn_RefreshDisplay
 * converts internal rows into the display table. Every edit of a display value goes back through
 * pv_sl_DisplayDataChanged and pv_sl_OnDataChanged, which rebuild the internal table, drop
 * validation and expert mode and mark the title unsaved. trackDataChanges is cleared while the
 * dock writes the display table itself, so those writes are not taken as edits.
 */
#include "sequence/cl_subwin_sequence.h"

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_guimanager.h"
#include "sequence/cl_customfilemenu.h"
#include "sequence/cl_qdialog_generateseq.h"
#include "sequence/cl_sequencehost.h"
#include "sequence/lineeditdelegate.h"

#include <QBrush>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {
// Written into every display cell's TextAlignmentRole by pv_fn_SetItemsAlignment.
constexpr int K_ALIGNMENT = Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter; // 0x86
}

CL_SubWin_Sequence::CL_SubWin_Sequence(QWidget *parent) : QDockWidget(parent, Qt::WindowFlags())
{
    ui.setupUi(this);
    setObjectName(QStringLiteral("Sequence"));
    // The dock filters its own events, so eventFilter sees its language changes, shows and close
    // requests.
    installEventFilter(this);

    // Columns 0 to 2 get the delegate built with true and columns 3 to 5 the one built with false,
    // as assigned below.
    translationDelegate = new LineEditDelegate(this, true);
    rotationDelegate = new LineEditDelegate(this, false);

    // Both tables start with no rows; every row has exactly six columns, Tx to Rz.
    internalModel = new QStandardItemModel(0, 6, this);
    displayModel = new QStandardItemModel(0, 6, this);

    tableView = new QTableView(this);
    tableView->setAlternatingRowColors(true);
    tableView->setDragEnabled(false);
    tableView->setDragDropMode(QAbstractItemView::NoDragDrop);
    tableView->setDragDropOverwriteMode(false);
    tableView->setTextElideMode(Qt::ElideMiddle);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    tableView->setAutoScroll(true);
    // The view only ever shows displayModel; internalModel is reached through code alone.
    tableView->setModel(displayModel);
    for (int c = 0; c < 3; ++c)
        tableView->setItemDelegateForColumn(c, translationDelegate);
    for (int c = 3; c < 6; ++c)
        tableView->setItemDelegateForColumn(c, rotationDelegate);

    QHeaderView *horizontal = tableView->horizontalHeader();
    horizontal->setStyleSheet(
        QStringLiteral("QHeaderView::section {font-weight: normal; background-color: Whitesmoke; "
                       "border: 1px solid lightgray;}"));
    horizontal->setCascadingSectionResizes(true);
    horizontal->setSectionResizeMode(QHeaderView::Stretch);
    horizontal->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    horizontal->setHighlightSections(false);
    // Nothing of the row selection shows in the column header, so it follows
    // a selection of its own: selecting rows does not repaint it.
    horizontal->setSelectionModel(new QItemSelectionModel(displayModel, horizontal));
    QHeaderView *vertical = tableView->verticalHeader();
    vertical->setStyleSheet(
        QStringLiteral("QHeaderView::section {font-weight: normal; background-color: Whitesmoke; "
                       "border: 1px solid lightgray; width: 35px;padding-right: 5px;}"));
    vertical->setCascadingSectionResizes(true);
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vertical->setHighlightSections(false);
    QFont headerFont = horizontal->font();
    headerFont.setWeight(50);
    horizontal->setFont(headerFont);

    ui.verticalLayout_LeftArea->addWidget(tableView);

    // These controls stay hidden but remain in the Tab chain below.
    ui.label_NumberOfTrigger->hide();
    ui.spinBox_NumberOfTrigger->hide();
    ui.label_TriggerPeriod->hide();
    ui.doubleSpinBox_TriggerPeriod->hide();
    ui.pushButton_GenerateSeq->hide();

    // Its New, Open and Save buttons are read below for the Tab chain and for the connections in
    // pv_fn_InitConnections.
    fileMenu = new CL_CustomFileMenu(this, true, false, false);
    ui.horizontalLayout_FileOptions->insertWidget(0, fileMenu);

    // A child of the dock, kept hidden until pv_fn_ShowGenerateDialog; what it generates comes
    // back through pv_sl_InsertGeneratedSequence.
    generateDialog = new CL_QDialog_GenerateSeq(this);
    generateDialog->hide();
    connect(generateDialog, &CL_QDialog_GenerateSeq::pb_sg_GeneratedSeq, this,
            &CL_SubWin_Sequence::pv_sl_InsertGeneratedSequence);

    ui.label_Index_Current->setText(QStringLiteral("0"));
    ui.label_Cycle_Current->setText(QStringLiteral("0"));
    // The maximum cycle label copies the spin box's text, so it shows the same formatting.
    ui.label_Cycle_Max->setText(ui.spinBox_NumberOfCycle->text());

    ui.label_ExpertText->hide();
    ui.label_ExpertText->setStyleSheet(QStringLiteral("QLabel { border: 1px solid red;}"));
    ui.label_ExpertIcon->hide();

    // Tab leaves the table as it leaves any other control (arrows move
    // between cells), in the order the dock reads.
    tableView->setTabKeyNavigation(false);
    // Kept in this order so pb_fn_TabStops can hand the same chain to the window when the dock is
    // docked.
    tabStops = {fileMenu->pb_fn_GetNewButton(),
                fileMenu->pb_fn_GetOpenButton(),
                fileMenu->pb_fn_GetSaveButton(),
                ui.pushButton_GenerateSeq,
                tableView,
                ui.toolButton_AddLine,
                ui.toolButton_DeleteLine,
                ui.toolButton_Up,
                ui.toolButton_Down,
                ui.toolButton_Duplicate,
                ui.doubleSpinBox_PauseDuration,
                ui.spinBox_NumberOfTrigger,
                ui.doubleSpinBox_TriggerPeriod,
                ui.spinBox_NumberOfCycle,
                ui.pushButton_Validate,
                ui.pushButton_Start};
    CL_GuiManager::pb_fn_SetTabChain(tabStops);

    // The restore fills internalModel, so the row count label reads that table; the display table
    // is only filled by the refresh that follows.
    pv_fn_RestoreAutosave();
    ui.label_Index_Max->setText(QString::number(internalModel->rowCount()));

    pv_fn_RefreshDisplay();
    // Runs after the refresh because display cells without an item are skipped, and the refresh is
    // what fills them.
    pv_fn_SetItemsAlignment();
    // A freshly built dock counts as saved, restored rows included.
    pv_fn_UpdateWindowTitle(true);
    // Connected last, so the dataChanged emitted by the refresh above reaches no slot.
    pv_fn_InitConnections();
}

CL_SubWin_Sequence::~CL_SubWin_Sequence()
{
    generateDialog->deleteLater();
}

void CL_SubWin_Sequence::pb_fn_SetHost(CL_SequenceHost *newHost)
{
    // May be null; pv_fn_CheckPose then answers false.
    host = newHost;
}

void CL_SubWin_Sequence::pv_fn_InitConnections()
{
    connect(fileMenu->pb_fn_GetNewButton(), &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pb_sl_NewFile);
    connect(fileMenu->pb_fn_GetOpenButton(), &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_OpenSequenceFile);
    connect(fileMenu->pb_fn_GetSaveButton(), &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pb_sl_SaveSequenceFile);
    connect(ui.pushButton_GenerateSeq, &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pv_fn_ShowGenerateDialog);
    connect(ui.toolButton_AddLine, &QToolButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_AddEmptyRow);
    connect(ui.toolButton_DeleteLine, &QToolButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_DeleteTableSelectedRows);
    connect(ui.toolButton_Duplicate, &QToolButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_DuplicateSelection);
    connect(ui.pushButton_Start, &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_StartSequence);
    connect(ui.pushButton_Validate, &QPushButton::clicked, this,
            &CL_SubWin_Sequence::pv_sl_ValidateSequence);
    connect(displayModel, &QStandardItemModel::dataChanged, this,
            &CL_SubWin_Sequence::pv_sl_DisplayDataChanged);
    connect(tableView->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &CL_SubWin_Sequence::pv_sl_MoveToLinePosition);
    connect(tableView, &QTableView::customContextMenuRequested, this,
            &CL_SubWin_Sequence::pv_sl_ShowContextMenu);
    connect(ui.doubleSpinBox_PauseDuration, &QDoubleSpinBox::editingFinished, this,
            &CL_SubWin_Sequence::pv_sl_Parameters_changed);
    connect(ui.spinBox_NumberOfTrigger, &QSpinBox::editingFinished, this,
            &CL_SubWin_Sequence::pv_sl_Parameters_changed);
    connect(ui.doubleSpinBox_TriggerPeriod, &QDoubleSpinBox::editingFinished, this,
            &CL_SubWin_Sequence::pv_sl_Parameters_changed);
    connect(ui.spinBox_NumberOfCycle, &QSpinBox::editingFinished, this,
            &CL_SubWin_Sequence::pv_sl_Parameters_changed);
    connect(CL_GuiManager::pb_fn_GetInstance(), &CL_GuiManager::pb_sg_LineEdit_Updated, this,
            &CL_SubWin_Sequence::pv_sl_LineEditChanged);
    connect(CL_GuiManager::pb_fn_GetInstance(), &CL_GuiManager::pb_sg_AddToSequence, this,
            &CL_SubWin_Sequence::pv_sl_AddRow);
    // Motion ends from the simulation drive pv_sl_UpdateAction, which steps playback and
    // validation.
    connect(CL_SimulationMode::pb_fn_GetInstance(), &CL_SimulationMode::pb_sg_MovementCompleted,
            this, &CL_SubWin_Sequence::pv_sl_UpdateAction);
}

bool CL_SubWin_Sequence::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::LanguageChange:
            // Header texts, button texts and the title are set in code, so the refresh writes them
            // again in the new language.
            ui.retranslateUi(this);
            pv_fn_RefreshDisplay();
            break;
        case QEvent::Show:
            // Each show starts autosave through pv_fn_StartAutosave.
            pv_fn_StartAutosave();
            break;
        case QEvent::Close:
            // The main window decides whether the dock goes away.
            event->ignore();
            return true;
        default:
            break;
        }
    }
    // Events of other objects, and the other events of the dock, go to the base filter.
    return QObject::eventFilter(watched, event);
}

void CL_SubWin_Sequence::pv_fn_ShowGenerateDialog()
{
    // Its opening button stays hidden, so only code reaches this.
    generateDialog->pb_fn_Refresh();
    if (QWidget *mainWidget = CL_MainWindow::pb_fn_GetMainWidget())
        CL_GuiManager::pb_fn_CenterOnWidget(generateDialog, mainWidget);
    generateDialog->show();
    generateDialog->raise();
}

double CL_SubWin_Sequence::pv_fn_GetCellValue(QStandardItemModel *model, int row, int column) const
{
    // Reads EditRole as a double; an empty or non-numeric cell gives 0.
    return model->index(row, column).data(Qt::EditRole).toDouble();
}

QString CL_SubWin_Sequence::pv_fn_GetCellText(QStandardItemModel *model, int row, int column) const
{
    // Always nine fixed decimals, so 1.5 becomes "1.500000000".
    return QString::number(pv_fn_GetCellValue(model, row, column), 'f', 9);
}

void CL_SubWin_Sequence::pv_fn_RefreshDisplay()
{
    for (int c = 0; c < 6; ++c) {
        static const char *const names[] = {"Tx", "Ty", "Tz", "Rx", "Ry", "Rz"};
        // Headers read as name and unit, for example "Tx (" followed by Unit_trans and ")".
        const QString unit = c < 3 ? G_AppConfig.Unit_trans : G_AppConfig.Unit_rot;
        displayModel->setHeaderData(c, Qt::Horizontal,
                                    QStringLiteral("%1 (%2)").arg(QLatin1String(names[c]), unit),
                                    Qt::EditRole);
    }

    // Stays cleared until after the emit below, so pv_sl_OnDataChanged ignores the notice this
    // refresh sends out.
    trackDataChanges = false;
    const int rows = internalModel->rowCount();
    // Done before blocking, so the view still hears of inserted or removed rows.
    displayModel->setRowCount(rows);
    // One change notice for the whole table instead of one per cell.
    displayModel->blockSignals(true);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c) {
            const double v = pv_fn_GetCellValue(internalModel, r, c);
            // Columns 3 to 5 convert from degrees, the rest from mm.
            displayModel->setData(displayModel->index(r, c),
                                  CL_GuiManager::pb_fn_ConvertUnit(v, c > 2 ? E_UNIT_DEG_TO_DISPLAY
                                                                            : E_UNIT_MM_TO_DISPLAY),
                                  Qt::EditRole);
        }
    }
    displayModel->blockSignals(false);
    // With no rows, index(rows - 1, 5) would not be a valid index, so no notice is sent.
    if (rows > 0)
        emit displayModel->dataChanged(displayModel->index(0, 0), displayModel->index(rows - 1, 5),
                                       {Qt::DisplayRole, Qt::EditRole});
    trackDataChanges = true;

    ui.spinBox_NumberOfTrigger->setValue(G_Project.Sequence_NumberOfTrigger);
    ui.doubleSpinBox_PauseDuration->setValue(G_Project.Sequence_PauseDuration);
    ui.spinBox_NumberOfCycle->setValue(G_Project.Sequence_NumberOfCycle);
    ui.doubleSpinBox_TriggerPeriod->setValue(G_Project.Sequence_TriggerPeriod);
    ui.label_Cycle_Max->setText(ui.spinBox_NumberOfCycle->text());
    ui.label_ExpertText->setText(tr("Warning: Custom configuration in use!"));
    baseTitle = tr("Sequence");
    // Only the button of the running state reads Stop.
    ui.pushButton_Validate->setText(state == SEQ_VALIDATING ? tr("Stop") : tr("Validate"));
    ui.pushButton_Start->setText(state == SEQ_PLAYING ? tr("Stop") : tr("Start"));
    // Keeps the current saved flag and rebuilds the title from the new baseTitle.
    pv_fn_UpdateWindowTitle(saved);
}

void CL_SubWin_Sequence::pv_fn_SetItemsAlignment()
{
    // Blocked with no notice sent afterwards, so changing the alignment never counts as an edit.
    displayModel->blockSignals(true);
    const int rows = displayModel->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (QStandardItem *item = displayModel->item(r, c))
                item->setData(K_ALIGNMENT, Qt::TextAlignmentRole);
        }
    }
    displayModel->blockSignals(false);
}

void CL_SubWin_Sequence::pv_fn_UpdateWindowTitle(bool isSaved)
{
    // Every title update clears autosaved, so the next autosave check sees unsaved work.
    autosaved = false;
    saved = isSaved;
    // With every flag set the title reads "Sequence (*) - EXPERT (" followed by the file name and
    // ")".
    QString title = baseTitle;
    if (!saved)
        title += QStringLiteral(" (*)");
    if (expert)
        title += QStringLiteral(" - EXPERT");
    if (hasFile)
        title += QStringLiteral(" (%1)").arg(CL_FileManager::pb_fn_GetFileName(filePath));
    setWindowTitle(title);
}

void CL_SubWin_Sequence::pv_fn_SetExpert(bool on)
{
    expert = on;
    // Leaving expert mode drops the expert rows, so a later file or autosave text is the plain
    // table text.
    if (!on)
        expertRows.clear();
    ui.label_ExpertIcon->setVisible(on);
    ui.label_ExpertText->setVisible(on);
}

void CL_SubWin_Sequence::pv_sl_DisplayDataChanged(const QModelIndex &, const QModelIndex &,
                                                  const QVector<int> &roles)
{
    // Background and alignment writes are not edits: a committed cell then
    // costs one rebuild, not one per repainted cell.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return;
    pv_sl_OnDataChanged();
}

void CL_SubWin_Sequence::pv_sl_OnDataChanged()
{
    // Cleared by the dock while it writes cells itself, as in the refresh and the row colouring.
    if (!trackDataChanges)
        return;
    validated = false;
    // Any value edit ends expert mode, dropping the expert rows with it.
    if (expert)
        pv_fn_SetExpert(false);
    pv_fn_UpdateWindowTitle(false);

    const int rows = displayModel->rowCount();
    // The internal table has no view; its own notices would only cost time.
    internalModel->blockSignals(true);
    // After this the internal table always has as many rows as the display table.
    internalModel->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c) {
            const double v = pv_fn_GetCellValue(displayModel, r, c);
            // The reverse of the conversion in pv_fn_RefreshDisplay: columns 3 to 5 to degrees,
            // the rest to mm.
            internalModel->setData(internalModel->index(r, c),
                                   CL_GuiManager::pb_fn_ConvertUnit(
                                       v, c > 2 ? E_UNIT_DISPLAY_TO_DEG : E_UNIT_DISPLAY_TO_MM),
                                   Qt::EditRole);
        }
    }
    internalModel->blockSignals(false);

    ui.label_Index_Max->setText(QString::number(rows));
    // Rows added by the edit get the alignment too.
    pv_fn_SetItemsAlignment();
}

void CL_SubWin_Sequence::pv_fn_ResetRowColors()
{
    // Brush writes go through setData, so edit tracking is cleared to keep them from counting as
    // edits.
    trackDataChanges = false;
    const int rows = displayModel->rowCount();
    const QBrush even(CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_EVEN_ROW));
    const QBrush odd(CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_ODD_ROW));
    displayModel->blockSignals(true);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c)
            displayModel->setData(displayModel->index(r, c), r % 2 == 0 ? even : odd,
                                  Qt::BackgroundRole);
    }
    displayModel->blockSignals(false);
    if (rows > 0)
        emit displayModel->dataChanged(displayModel->index(0, 0), displayModel->index(rows - 1, 5),
                                       {Qt::BackgroundRole});
    trackDataChanges = true;
}

void CL_SubWin_Sequence::pv_fn_PaintRow(int row, int colorIndex)
{
    const QBrush brush(CL_GuiManager::pb_fn_GetStateColor(colorIndex));
    // Signals are not blocked here; each write sends a notice of its own, which
    // pv_sl_DisplayDataChanged skips because it names no value role.
    for (int c = 0; c < 6; ++c)
        displayModel->setData(displayModel->index(row, c), brush, Qt::BackgroundRole);
}

void CL_SubWin_Sequence::pb_fn_InvalidateSequence()
{
    // Clears validated and repaints every row in its plain alternating colour, removing any
    // validation colours.
    validated = false;
    pv_fn_ResetRowColors();
}

void CL_SubWin_Sequence::pv_fn_SelectFirstRow()
{
    // With an empty table nothing is focused or selected.
    if (displayModel->rowCount() == 0)
        return;
    tableView->setFocus();
    // Clearing first leaves row 0 as the only selected row, even though the view allows contiguous
    // selections.
    tableView->clearSelection();
    tableView->selectRow(0);
}
