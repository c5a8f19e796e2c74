/*
 * Non-modal dialog that turns its fields into a text of six-axis poses for the sequence dock. Its
 * line edits are registered with the GUI manager under k_Owner, which stores their values and
 * display units, and pv_fn_Value reads those stored values back. Each generator resets lineCounter
 * and writes lines of six tab-separated values through pv_fn_WriteLine. Each starts with the
 * position widget's pose, and all but the resolution pattern end with it too.
 * pv_sl_GenerateSequence picks the generator by mode and emits the text. pv_sl_ValuesChanged and
 * pv_sl_StepChanged keep the accuracy interval and step count in step.
 */
#include "sequence/cl_qdialog_generateseq.h"

#include "core/appconfig.h"
#include "core/cl_kinematiccalcul.h"
#include "core/paramtable.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_qdialog_generateseq.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace {

// Used both as the dialog's object name and as the owner of its registered fields;
// pv_sl_ValuesChanged compares the two, so they must stay equal.
const QString k_Owner = QStringLiteral("SequenceGenerator");

// Parameter fields of the model's travel limits (m and rad).

// Once the counter has reached this, capped lines are no longer written.
constexpr int k_LastCappedLine = 9998;

// Fixed nine decimals: 2.5 is written as 2.500000000.
QString numberText(double value)
{
    return QString::number(value, 'f', 9);
}

// Entry i of a parameter field's values; a shorter list reads as 0.
double limitValue(const QStringList &values, int i)
{
    return i < values.size() ? values.at(i).toDouble() : 0.0;
}

} // namespace

CL_QDialog_GenerateSeq::CL_QDialog_GenerateSeq(QWidget *parent)
    : QDialog(parent), ui(new Ui_CL_QDialog_GenerateSeq)
{
    ui->setupUi(this);

    setObjectName(k_Owner);
    installEventFilter(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // The start pose of every pattern is read from this widget, which goes into the position
    // layout at index 3.
    positionWidget = new CL_customPositionWidget(this, true, false, true, true);
    positionWidget->pb_fn_Init(k_Owner);
    ui->verticalLayout_Position->insertWidget(3, positionWidget);

    // Index i of these three arrays is axis i in every loop below.
    minEdits = {ui->lineEdit_Min1, ui->lineEdit_Min2, ui->lineEdit_Min3,
                ui->lineEdit_Min4, ui->lineEdit_Min5, ui->lineEdit_Min6};
    maxEdits = {ui->lineEdit_Max1, ui->lineEdit_Max2, ui->lineEdit_Max3,
                ui->lineEdit_Max4, ui->lineEdit_Max5, ui->lineEdit_Max6};
    stepSpinBoxes = {ui->spinBox_Step1, ui->spinBox_Step2, ui->spinBox_Step3,
                     ui->spinBox_Step4, ui->spinBox_Step5, ui->spinBox_Step6};

    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    for (int i = 0; i < 6; ++i) {
        // The first three axes are registered as translations and the other three as rotations;
        // each Min and Max field gets the copy, paste and reset menu.
        for (QLineEdit *field : {minEdits[i], maxEdits[i]}) {
            guiManager->pb_fn_AddLineEdit(field, k_Owner, i <= 2, true, false, -1, true);
            field->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(field, &QLineEdit::customContextMenuRequested, this,
                    &CL_QDialog_GenerateSeq::pv_sl_ShowContextMenu);
        }
    }
    for (QLineEdit *field :
         {ui->lineEdit_ResolutionIncrement, ui->lineEdit_ResolutionOverrun, ui->lineEdit_Target1,
          ui->lineEdit_Target2, ui->lineEdit_AccuracyInterval, ui->lineEdit_AccuracyOverrun})
        guiManager->pb_fn_AddLineEdit(field, k_Owner, true, true, false, -1, true);

    // The limit source offers a single entry and cannot be changed.
    ui->comboBox_Limit->clear();
    ui->comboBox_Limit->addItem(tr("Corvane"));
    ui->comboBox_Limit->setEnabled(false);

    ui->stackedWidget->setProperty("blue", true);

    // These run before the connections below, so setting the mode index fires no slot, and the
    // first page and the limits are set by the direct calls instead.
    ui->comboBox_Mode->setCurrentIndex(0);
    pv_sl_SelectMode(0);
    pv_sl_LimitChanged();

    connect(ui->comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CL_QDialog_GenerateSeq::pv_sl_SelectMode);
    connect(ui->comboBox_Limit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CL_QDialog_GenerateSeq::pv_sl_LimitChanged);
    connect(ui->spinBox_AccuracyStep, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CL_QDialog_GenerateSeq::pv_sl_StepChanged);
    connect(ui->pushButton_Add, &QPushButton::clicked, this,
            &CL_QDialog_GenerateSeq::pv_sl_GenerateSequence);
    connect(ui->pushButton_New, &QPushButton::clicked, this,
            &CL_QDialog_GenerateSeq::pv_sl_GenerateSequence);
    connect(guiManager, &CL_GuiManager::pb_sg_LineEdit_Updated, this,
            &CL_QDialog_GenerateSeq::pv_sl_ValuesChanged);
    // Built by the sequence dock, which may exist before any main window or
    // scene (tests, start-up): then the limits follow only construction.
    if (CL_SceneModifier *scene = dialogSceneModifier())
        connect(scene, &CL_SceneModifier::pb_sg_ModelLoaded, this,
                &CL_QDialog_GenerateSeq::pv_sl_LimitChanged);
    // Both axis combos share one slot, which updates the unit kind of the resolution and accuracy
    // fields together.
    connect(ui->comboBox_Axis, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CL_QDialog_GenerateSeq::pv_sl_AxisChanged);
    connect(ui->comboBox_AccuracyAxis, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CL_QDialog_GenerateSeq::pv_sl_AxisChanged);
}

CL_QDialog_GenerateSeq::~CL_QDialog_GenerateSeq()
{
    // The children go after the form: nothing may reach the form by then.
    removeEventFilter(this);
    // Disconnecting the manager first keeps a pb_sg_LineEdit_Updated sent while the fields are
    // destroyed from reaching pv_sl_ValuesChanged, which reads the form.
    disconnect(CL_GuiManager::pb_fn_GetInstance(), nullptr, this, nullptr);
    delete ui;
    ui = nullptr;
}

void CL_QDialog_GenerateSeq::pb_fn_Refresh() {}

bool CL_QDialog_GenerateSeq::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    return QDialog::eventFilter(watched, event);
}

// ---- Limits, coupling and the Min/Max context menu ----

void CL_QDialog_GenerateSeq::pv_sl_ShowContextMenu(const QPoint &pos)
{
    // When a field's signal calls this, sender is that field; a direct call falls back to the
    // dialog for placing the menu.
    QWidget *field = qobject_cast<QWidget *>(sender());
    if (field == nullptr)
        field = this;

    // exec runs a nested loop in which the field, the menu's parent, may be destroyed; the
    // QPointer is then null and deleteLater is skipped.
    QPointer<QMenu> menu = new QMenu(field);
    menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_COPY_VALUES), this,
                    &CL_QDialog_GenerateSeq::pv_sl_CopyValues);
    menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_PASTE_VALUES), this,
                    &CL_QDialog_GenerateSeq::pv_sl_PasteValues);
    menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_RESET_VALUES), this,
                    &CL_QDialog_GenerateSeq::pv_sl_ResetValues);
    menu->exec(field->mapToGlobal(pos));
    if (menu)
        menu->deleteLater();
}

void CL_QDialog_GenerateSeq::pv_sl_CopyValues()
{
    // Six lines, one per axis, each holding Min then Max separated by a space, with nine decimals.
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << numberText(pv_fn_Value(minEdits[i])) + QLatin1Char(' ') +
                     numberText(pv_fn_Value(maxEdits[i]));
    // Written in mm and degrees, as the pose editors copy.
    CL_customPositionWidget::pb_fn_CopyValuesText(lines.join(QLatin1Char('\n')));
}

void CL_QDialog_GenerateSeq::pv_sl_PasteValues()
{
    const QString text = CL_GuiManager::pb_fn_GetClipboardText();
    if (text.isEmpty())
        return;
    const QStringList lines = CL_GuiManager::pb_fn_SplitLines(text);
    if (lines.size() < 6)
        return;

    // Our own copy holds mm and degrees; any other text is in the display units.
    const bool ownCopy = CL_customPositionWidget::pb_fn_IsOwnCopy(text);
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    // There are six axes: further lines are ignored.
    for (int i = 0; i < 6; ++i) {
        // Decimal commas become points before splitting on spaces, so "1,5 2,5" reads as 1.5 and
        // 2.5.
        const QStringList parts = QString(lines.at(i))
                                      .replace(QLatin1Char(','), QLatin1Char('.'))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A short line stops the paste, leaving the axes before it already changed.
        if (parts.size() < 2)
            return;
        minEdits[i]->setText(
            CL_customPositionWidget::pb_fn_PastedValueText(parts.at(0), i, ownCopy));
        maxEdits[i]->setText(
            CL_customPositionWidget::pb_fn_PastedValueText(parts.at(1), i, ownCopy));
        // Each field's stored value is refreshed from the text just set, since pv_fn_Value reads
        // that stored value.
        guiManager->pb_fn_UpdateLineEditFromText(minEdits[i], -1);
        guiManager->pb_fn_UpdateLineEditFromText(maxEdits[i], -1);
    }
}

void CL_QDialog_GenerateSeq::pv_sl_ResetValues()
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    for (int i = 0; i < 6; ++i) {
        minEdits[i]->setText(QStringLiteral("0"));
        maxEdits[i]->setText(QStringLiteral("0"));
        guiManager->pb_fn_UpdateLineEditFromText(minEdits[i], -1);
        guiManager->pb_fn_UpdateLineEditFromText(maxEdits[i], -1);
    }
}

// Modes 0 and 1 share page 0, mode 2 uses page 1 and mode 3 page 2; the back-to-zero box is used
// only by the single-axis pattern.
void CL_QDialog_GenerateSeq::pv_sl_SelectMode(int index)
{
    ui->checkBox_ToZero->setVisible(index == 0);
    if (index == 2)
        ui->stackedWidget->setCurrentIndex(1);
    else if (index == 3)
        ui->stackedWidget->setCurrentIndex(2);
    else
        ui->stackedWidget->setCurrentIndex(0);
}

void CL_QDialog_GenerateSeq::pv_sl_GenerateSequence()
{
    QString text;
    switch (ui->comboBox_Mode->currentIndex()) {
    case 0:
        text = pv_sl_TravelRange_Single();
        break;
    case 1:
        text = pv_sl_TravelRange_Cumulated();
        break;
    case 2:
        text = pv_sl_Resolution();
        break;
    case 3:
        text = pv_sl_Repeatability_Accuracy();
        break;
    default:
        return;
    }
    // The third argument is true only when Add sent the request, and false for New or a direct
    // call.
    emit pb_sg_GeneratedSeq(text, false, sender() == ui->pushButton_Add, false);
}

void CL_QDialog_GenerateSeq::pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed)
{
    // changingFieldKind is set while pv_fn_SetFieldKind re-registers a field, so a unit change
    // alone never recomputes the interval or the count.
    if (changingFieldKind || !changed || lineEdit == nullptr)
        return;
    if (lineEdit != ui->lineEdit_Target1 && lineEdit != ui->lineEdit_Target2 &&
        lineEdit != ui->lineEdit_AccuracyInterval)
        return;
    const ST_LINEEDIT_INFO info =
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdit);
    if (info.lineEdit == nullptr || info.owner != objectName())
        return;

    // A target edit keeps the count and recomputes the interval; an interval edit recomputes the
    // count below.
    if (lineEdit != ui->lineEdit_AccuracyInterval) {
        pv_sl_StepChanged();
        return;
    }

    const double span =
        std::abs(pv_fn_Value(ui->lineEdit_Target2) - pv_fn_Value(ui->lineEdit_Target1));
    const double interval = pv_fn_Value(ui->lineEdit_AccuracyInterval);
    double ratio = span / interval;
    // The field shows the interval to its last digit, and the targets'
    // difference carries the rounding of both (2.38 - 2.35 = 0.0299999999999998):
    // when the nearest whole count of the shown interval meets the span within
    // half a unit of that digit, the count is that whole number. A rounded
    // interval misses by more (3 x 0.667 = 2.001 for a span of 2) and is cut.
    if (std::isfinite(ratio) && ratio > 0.0) {
        // Example with mm shown: targets 2.35 and 2.38 and an interval shown as 0.01 give a ratio
        // of 2.99999999999998; its nearest whole number 3 misses by far less than 0.005, so the
        // ratio becomes 3 and the count 4 instead of 3.
        const double whole = std::round(ratio);
        const double miss = CL_GuiManager::pb_fn_ConvertUnit(
            std::abs(whole * interval - span),
            info.isTranslation ? E_UNIT_MM_TO_DISPLAY : E_UNIT_DEG_TO_DISPLAY);
        if (miss < 0.5 * std::pow(10.0, -pv_fn_ShownDecimals(lineEdit)))
            ratio = whole;
    }
    // The number of targets is the interval count plus one, cut toward zero: a ratio of 4 gives 5
    // targets, and 2.9985 gives 3.
    const double quotient = ratio + 1.0;
    // An interval of 0 (or a count beyond int) gives the smallest count;
    // converting such a quotient to int would be undefined.
    int steps = 2;
    if (std::isfinite(quotient) && quotient > -2147483649.0 && quotient < 2147483648.0)
        steps = static_cast<int>(quotient);
    // Blocked so that the new count does not call pv_sl_StepChanged, which would rewrite the
    // interval just typed.
    const QSignalBlocker blocker(ui->spinBox_AccuracyStep);
    ui->spinBox_AccuracyStep->setValue(steps);
}

void CL_QDialog_GenerateSeq::pv_sl_LimitChanged()
{
    const ST_PARAM_TABLE table = CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable;
    const ST_PARAM_DEF lowerDef = getParamDef(table, E_PARAM_ID_aMvt_Limit_mTp_Inf);
    const ST_PARAM_DEF upperDef = getParamDef(table, E_PARAM_ID_aMvt_Limit_mTp_Sup);

    double lower[6] = {};
    double upper[6] = {};
    // Without a loaded table or either limit field, all twelve fields are set to 0.
    if (!table.defs.isEmpty() && lowerDef.count > 0 && upperDef.count > 0) {
        const QStringList lowerValues = lowerDef.value.toStringList();
        const QStringList upperValues = upperDef.value.toStringList();
        for (int i = 0; i < 6; ++i) {
            // The first three limits are passed with the mm unit and the other three with deg.
            const QString unit = i <= 2 ? QStringLiteral("mm") : QStringLiteral("deg");
            lower[i] = CL_GuiManager::pb_fn_ConvertToSI(limitValue(lowerValues, i), unit, false);
            upper[i] = CL_GuiManager::pb_fn_ConvertToSI(limitValue(upperValues, i), unit, false);
        }
    }

    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    for (int i = 0; i < 6; ++i) {
        guiManager->pb_fn_SetLineEditValue(minEdits[i], lower[i], -1);
        guiManager->pb_fn_SetLineEditValue(maxEdits[i], upper[i], -1);
    }
}

void CL_QDialog_GenerateSeq::pv_sl_StepChanged()
{
    QLineEdit *intervalEdit = ui->lineEdit_AccuracyInterval;
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    // The span is divided by the gaps between targets: targets 0 and 2 with a count of 5 give an
    // interval of 0.5.
    const double interval =
        std::abs(pv_fn_Value(ui->lineEdit_Target2) - pv_fn_Value(ui->lineEdit_Target1)) /
        (ui->spinBox_AccuracyStep->value() - 1);

    // The text is read back as typed, so it must be in the field's display unit.
    const bool isTranslation = guiManager->pb_fn_GetLineEditInfo(intervalEdit).isTranslation;
    const double shown = CL_GuiManager::pb_fn_ConvertUnit(
        interval, isTranslation ? E_UNIT_MM_TO_DISPLAY : E_UNIT_DEG_TO_DISPLAY);
    const int digits = isTranslation ? G_AppConfig.Digit_trans : G_AppConfig.Digit_rot;
    {
        // Blocked while the text is replaced; the stored value is then updated from that text by
        // one explicit call.
        const QSignalBlocker blocker(intervalEdit);
        intervalEdit->setText(QString::number(shown, 'f', digits));
    }
    guiManager->pb_fn_UpdateLineEditFromText(intervalEdit, -1);
}

void CL_QDialog_GenerateSeq::pv_sl_AxisChanged()
{
    // Axes 0 to 2 are translations, matching how the Min and Max fields were registered.
    const bool resolutionTranslation = ui->comboBox_Axis->currentIndex() <= 2;
    for (QLineEdit *field : {ui->lineEdit_ResolutionIncrement, ui->lineEdit_ResolutionOverrun})
        pv_fn_SetFieldKind(field, resolutionTranslation);
    const bool accuracyTranslation = ui->comboBox_AccuracyAxis->currentIndex() <= 2;
    for (QLineEdit *field : {ui->lineEdit_Target1, ui->lineEdit_Target2,
                             ui->lineEdit_AccuracyInterval, ui->lineEdit_AccuracyOverrun})
        pv_fn_SetFieldKind(field, accuracyTranslation);
}

void CL_QDialog_GenerateSeq::pv_fn_SetFieldKind(QLineEdit *lineEdit, bool isTranslation)
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    const ST_LINEEDIT_INFO info = guiManager->pb_fn_GetLineEditInfo(lineEdit);
    if (info.lineEdit == nullptr || info.isTranslation == isTranslation)
        return;
    // The value is kept; only its display unit and digits change.
    changingFieldKind = true;
    guiManager->pb_fn_AddLineEdit(lineEdit, k_Owner, isTranslation, true, false, -1, true);
    guiManager->pb_fn_SetLineEditValue(lineEdit, info.value, -1);
    changingFieldKind = false;
}

// ---- Generation patterns ----

int CL_QDialog_GenerateSeq::pv_fn_ShownDecimals(QLineEdit *lineEdit)
{
    // Counts the characters after the first point: "0.010" gives 3, and text without a point gives
    // 0.
    const QString text = lineEdit->text();
    const int point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : text.size() - point - 1;
}

double CL_QDialog_GenerateSeq::pv_fn_Value(QLineEdit *lineEdit) const
{
    return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdit).value;
}

// Columns 0 to 4 end with a tab and column 5 with a newline, which also counts the finished line
// in lineCounter.
QString CL_QDialog_GenerateSeq::pv_fn_GetSeparator(int column)
{
    if (column <= 4)
        return QStringLiteral("\t");
    ++lineCounter;
    return QStringLiteral("\n");
}

void CL_QDialog_GenerateSeq::pv_fn_WriteLine(QString &text, const QString (&fields)[6])
{
    for (int column = 0; column < 6; ++column) {
        text += fields[column];
        text += pv_fn_GetSeparator(column);
    }
}

// Writes the start pose with only the given axis replaced by value.
void CL_QDialog_GenerateSeq::pv_fn_WriteAxisLine(QString &text, const QString (&initial)[6],
                                                 int axis, double value)
{
    QString fields[6];
    for (int i = 0; i < 6; ++i)
        fields[i] = i == axis ? numberText(value) : initial[i];
    pv_fn_WriteLine(text, fields);
}

void CL_QDialog_GenerateSeq::pv_fn_ReadInitialPosition(double (&values)[6], QString (&texts)[6])
{
    for (int i = 0; i < 6; ++i) {
        // Values come from the position widget and are also kept as text with nine decimals.
        values[i] = positionWidget->pb_fn_GetValue(i);
        texts[i] = numberText(values[i]);
    }
}

QString CL_QDialog_GenerateSeq::pv_sl_TravelRange_Single()
{
    lineCounter = 0;
    double p[6];
    QString initial[6];
    pv_fn_ReadInitialPosition(p, initial);
    const bool toZero = ui->checkBox_ToZero->isChecked();
    const QString zero = QStringLiteral("0");
    const QString zeros[6] = {zero, zero, zero, zero, zero, zero};

    QString text;
    pv_fn_WriteLine(text, initial);
    for (int axis = 0; axis < 6; ++axis) {
        const double lo = pv_fn_Value(minEdits[axis]);
        const double span = std::abs(pv_fn_Value(maxEdits[axis]) - lo);
        const int n = stepSpinBoxes[axis]->value();
        if (n <= 0)
            continue;

        // Each axis in turn moves from its Min with all other fields at zero, not from the start
        // pose.
        QString fields[6] = {zero, zero, zero, zero, zero, zero};
        double v = lo;
        fields[axis] = numberText(v);
        pv_fn_WriteLine(text, fields);
        // Example: Min 0, Max 10 and a count of 4 write 0, 2.5, 5, 7.5 and 10 on that axis, then a
        // zero line when the box is checked. A count of 0 or less skips the axis. The step uses
        // the absolute span, so a Max below Min still climbs upward from Min.
        for (int k = 0; k < n; ++k) {
            if (lineCounter > k_LastCappedLine)
                break;
            v += span / n;
            fields[axis] = numberText(v);
            pv_fn_WriteLine(text, fields);
        }
        if (toZero)
            pv_fn_WriteLine(text, zeros);
    }
    pv_fn_WriteLine(text, initial);
    return text;
}

QString CL_QDialog_GenerateSeq::pv_sl_TravelRange_Cumulated()
{
    lineCounter = 0;
    double p[6];
    QString initial[6];
    pv_fn_ReadInitialPosition(p, initial);

    QString text;
    pv_fn_WriteLine(text, initial);
    for (int axis = 0; axis < 6; ++axis) {
        // Every axis's loop state is set before the recursion, since the innermost level reads the
        // current text of all six axes.
        ST_AXIS_LOOP &loop = axisLoops[axis];
        loop.minimum = pv_fn_Value(minEdits[axis]);
        loop.maximum = pv_fn_Value(maxEdits[axis]);
        loop.count = stepSpinBoxes[axis]->value();
        loop.index = 0;
        // A count of 0 keeps the axis at its Min and never uses the step.
        loop.step = loop.count > 0 ? std::abs(loop.maximum - loop.minimum) / loop.count : 0.0;
        loop.currentValue = loop.minimum;
        loop.currentText = numberText(loop.currentValue);
    }
    // The recursion starts at axis 5, the outermost loop, and goes down to axis 0, which writes
    // the lines.
    pv_fn_GenerateCumulated(text, 5);
    pv_fn_WriteLine(text, initial);
    return text;
}

// Each level restarts its axis at Min and runs count + 1 values, calling the next lower axis for
// each value; axis 0 writes one line per value. Counts of 2 on axis 0 and 1 on axis 1, all others
// 0, write 3 x 2 = 6 lines. A count of 0 still gives one value.
void CL_QDialog_GenerateSeq::pv_fn_GenerateCumulated(QString &text, int axis)
{
    ST_AXIS_LOOP &loop = axisLoops[axis];
    loop.currentValue = loop.minimum;
    loop.currentText = numberText(loop.currentValue);
    loop.index = 0;
    do {
        // Once more than k_LastCappedLine lines are counted, this check returns from every level
        // in turn.
        if (lineCounter > k_LastCappedLine)
            return;
        if (axis <= 0) {
            QString fields[6];
            for (int i = 0; i < 6; ++i)
                fields[i] = axisLoops[i].currentText;
            pv_fn_WriteLine(text, fields);
        } else {
            pv_fn_GenerateCumulated(text, axis - 1);
        }
        loop.currentValue += loop.step;
        loop.currentText = numberText(loop.currentValue);
        loop.index += 1;
    } while (loop.index <= loop.count);
}

QString CL_QDialog_GenerateSeq::pv_sl_Resolution()
{
    lineCounter = 0;
    double p[6];
    QString initial[6];
    pv_fn_ReadInitialPosition(p, initial);
    const int a = qBound(0, ui->comboBox_Axis->currentIndex(), 5);
    const double inc = pv_fn_Value(ui->lineEdit_ResolutionIncrement);
    const int n = ui->spinBox_ResolutionStep->value();
    const double ov = pv_fn_Value(ui->lineEdit_ResolutionOverrun);

    QString text;
    pv_fn_WriteLine(text, initial);
    // Example: start 10, overrun 1, increment 0.5 and 2 steps write 11, 10, 10.5, 11, 10.5, 10 on
    // the chosen axis, so the axis reaches its start from above before stepping; no closing
    // start-pose line follows.
    double v = p[a] + ov;
    pv_fn_WriteAxisLine(text, initial, a, v);
    v = v - ov;
    pv_fn_WriteAxisLine(text, initial, a, v);

    bool upComplete = true;
    for (int k = 0; k < n; ++k) {
        if (lineCounter > k_LastCappedLine) {
            upComplete = false;
            break;
        }
        v += inc;
        pv_fn_WriteAxisLine(text, initial, a, v);
    }
    // The way back runs only when the way up was not cut short, and it returns the axis to its
    // start.
    if (upComplete && lineCounter <= k_LastCappedLine) {
        for (int k = 0; k < n; ++k) {
            if (lineCounter > k_LastCappedLine)
                break;
            v -= inc;
            pv_fn_WriteAxisLine(text, initial, a, v);
        }
    }
    return text;
}

QString CL_QDialog_GenerateSeq::pv_sl_Repeatability_Accuracy()
{
    lineCounter = 0;
    double p[6];
    QString initial[6];
    pv_fn_ReadInitialPosition(p, initial);
    const int a = qBound(0, ui->comboBox_AccuracyAxis->currentIndex(), 5);
    const double t1 = pv_fn_Value(ui->lineEdit_Target1);
    const double d = pv_fn_Value(ui->lineEdit_AccuracyInterval);
    // The spin box counts targets, so n is the number of intervals between them.
    const int n = ui->spinBox_AccuracyStep->value() - 1;
    const int iterations = ui->spinBox_AccuracyInteration->value();
    const double ov = pv_fn_Value(ui->lineEdit_AccuracyOverrun);

    QString text;
    pv_fn_WriteLine(text, initial);
    // Example: start 0, first target 1, interval 0.5, 3 targets, overrun 0.1 and one iteration
    // write 1.1, 1, 1.5, 2, 1.9, 2, 1.5, 1, then the start pose.
    double c = p[a] + t1;
    if (lineCounter <= k_LastCappedLine) {
        for (int iteration = 1; iteration <= iterations; ++iteration) {
            double w = c + ov;
            pv_fn_WriteAxisLine(text, initial, a, w);
            c = w - ov;
            pv_fn_WriteAxisLine(text, initial, a, c);
            for (int k = 0; k < n; ++k) {
                if (lineCounter > k_LastCappedLine)
                    break;
                c += d;
                pv_fn_WriteAxisLine(text, initial, a, c);
            }
            w = c - ov;
            pv_fn_WriteAxisLine(text, initial, a, w);
            c = w + ov;
            pv_fn_WriteAxisLine(text, initial, a, c);

            // If the cap was reached on the way up, the loop stops before stepping down.
            if (lineCounter > k_LastCappedLine)
                break;
            bool downComplete = true;
            for (int k = 0; k < n; ++k) {
                if (lineCounter > k_LastCappedLine) {
                    downComplete = false;
                    break;
                }
                c -= d;
                pv_fn_WriteAxisLine(text, initial, a, c);
            }
            if (!downComplete || lineCounter > k_LastCappedLine)
                break;
        }
    }
    pv_fn_WriteLine(text, initial);
    return text;
}

// Keys not used to press the focused button go to QDialog, which keeps Escape closing the dialog.
void CL_QDialog_GenerateSeq::keyPressEvent(QKeyEvent *event)
{
    // No button is the default, so that Enter in a field only ends the edit.
    if (!CL_GuiManager::pb_fn_PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}
