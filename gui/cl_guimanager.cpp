// Entry-field registry of CL_GuiManager: every numeric entry field is a
// plain QLineEdit whose value, in internal units, is kept here.
#include "gui/cl_guimanager.h"

#include "core/appconfig.h"

#include <QLineEdit>
#include <QStyle>
#include <QtGlobal>

#include <cmath>

QFont G_UiFont;

namespace {
const char *const kNotRegistered = "Error : Couldn't find the lineEdit in list !";

bool acceptable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= K_LINEEDIT_VALUE_LIMIT;
}
} // namespace

CL_GuiManager::CL_GuiManager() : QObject(nullptr)
{
    // Receivers may queue the update signal.
    qRegisterMetaType<QLineEdit *>("QLineEdit*");
}

CL_GuiManager::~CL_GuiManager() = default;

CL_GuiManager *CL_GuiManager::pb_fn_GetInstance()
{
    // Kept until the process ends; GUI thread only, so no lock.
    static CL_GuiManager *instance = nullptr;
    if (instance == nullptr)
        instance = new CL_GuiManager();
    return instance;
}

ST_LINEEDIT_INFO *CL_GuiManager::pv_fn_Find(QLineEdit *lineEdit)
{
    auto it = pv_lineEdits.find(lineEdit);
    if (it == pv_lineEdits.end()) {
        qWarning("%s", kNotRegistered);
        return nullptr;
    }
    return &it.value();
}

int CL_GuiManager::pv_fn_Decimals(ST_LINEEDIT_INFO &info, int decimals)
{
    int chosen = decimals >= 1 ? decimals : info.decimals;
    if (chosen < 0)
        chosen = info.isTranslation ? G_AppConfig.Digit_trans : G_AppConfig.Digit_rot;
    return chosen;
}

void CL_GuiManager::pb_fn_AddLineEdit(QLineEdit *lineEdit, QString owner, bool isTranslation,
                                      bool convertUnits, bool positiveOnly, int decimals,
                                      bool editable)
{
    if (lineEdit == nullptr)
        return;

    ST_LINEEDIT_INFO info;
    info.lineEdit = lineEdit;
    bool ok = false;
    const double initial = lineEdit->text().toDouble(&ok);
    // A form text such as "nan" must not become the fallback value.
    info.value = (ok && acceptable(initial)) ? initial : 0;
    info.lastValue = info.value;
    info.isTranslation = isTranslation;
    info.decimals = decimals;
    info.convertUnits = convertUnits;
    info.positiveOnly = positiveOnly;
    info.editable = editable;
    info.owner = owner;

    pb_fn_SetLineEditStyle(lineEdit, false, editable, false);
    if (!pv_lineEdits.contains(lineEdit)) {
        // A destroyed field's record must not be found by a new field that
        // happens to get the same address.
        connect(lineEdit, &QObject::destroyed, this,
                [this, lineEdit]() { pv_lineEdits.remove(lineEdit); });
    }
    pv_lineEdits.insert(lineEdit, info);

    if (editable)
        connect(lineEdit, &QLineEdit::editingFinished, this,
                &CL_GuiManager::pv_sl_LineEdit_EditingFinished, Qt::UniqueConnection);
    if (positiveOnly)
        connect(lineEdit, &QLineEdit::textEdited, this, &CL_GuiManager::pv_sl_LineEdit_Edited,
                Qt::UniqueConnection);

    pb_fn_UpdateLineEditFromText(lineEdit, -1);
}

ST_LINEEDIT_INFO CL_GuiManager::pb_fn_GetLineEditInfo(QLineEdit *lineEdit)
{
    const ST_LINEEDIT_INFO *info = pv_fn_Find(lineEdit);
    return info != nullptr ? *info : ST_LINEEDIT_INFO();
}

void CL_GuiManager::pb_fn_UpdateLineEditFromText(QLineEdit *lineEdit, int decimals)
{
    ST_LINEEDIT_INFO *found = pv_fn_Find(lineEdit);
    if (found == nullptr)
        return;
    ST_LINEEDIT_INFO info = *found;

    const QString typed = lineEdit->text();
    QString previous = info.text;
    bool valid = pb_fn_IsValidNumber(typed);

    const int toDisplay = info.isTranslation ? E_UNIT_MM_TO_DISPLAY : E_UNIT_DEG_TO_DISPLAY;
    const int fromDisplay = info.isTranslation ? E_UNIT_DISPLAY_TO_MM : E_UNIT_DISPLAY_TO_DEG;

    double working = 0;
    double stored = 0;
    if (valid) {
        working = typed.toDouble();
        if (info.positiveOnly && working < 0)
            working = -working;
        stored = info.convertUnits ? pb_fn_ConvertUnit(working, fromDisplay) : working;
        // A huge number, which would leave single precision in the
        // kinematics or overflow in the unit conversion, is no value either.
        valid = acceptable(stored);
    }
    if (!valid) {
        // Back to the last accepted value; counts as a change so the
        // owner sees the restored text.
        working = info.convertUnits ? pb_fn_ConvertUnit(info.lastValue, toDisplay) : info.lastValue;
        if (info.positiveOnly && working < 0)
            working = -working;
        previous.clear();
    }

    const QString written = QString::number(working, 'f', pv_fn_Decimals(info, decimals));
    lineEdit->setText(written);

    // Any text that is no number counts as a change, the empty text too.
    const bool changed = !valid || typed != previous;
    if (changed) {
        if (valid) {
            info.value = stored;
            info.lastValue = stored;
        }
        info.text = written;
        if (decimals >= 1)
            info.decimals = decimals;
        pv_lineEdits.insert(lineEdit, info);
    }

    // Receivers run now and read the stored record.
    emit pb_sg_LineEdit_Updated(lineEdit, changed);
}

void CL_GuiManager::pb_fn_SetLineEditValue(QLineEdit *lineEdit, double value, int decimals)
{
    ST_LINEEDIT_INFO *found = pv_fn_Find(lineEdit);
    if (found == nullptr)
        return;
    ST_LINEEDIT_INFO info = *found;

    // Infinities, NaN and huge values are refused: the field shows its
    // stored value again.
    if (acceptable(value)) {
        if (info.positiveOnly && value < 0)
            value = -value;
        info.value = value;
        info.lastValue = value;
    }

    double shown = info.value;
    if (info.convertUnits)
        shown = pb_fn_ConvertUnit(shown, info.isTranslation ? E_UNIT_MM_TO_DISPLAY
                                                            : E_UNIT_DEG_TO_DISPLAY);
    const QString text = QString::number(shown, 'f', pv_fn_Decimals(info, decimals));
    if (decimals >= 1)
        info.decimals = decimals;
    info.text = text;
    if (lineEdit->text() != text)
        lineEdit->setText(text);
    pv_lineEdits.insert(lineEdit, info);
}

void CL_GuiManager::pb_fn_RefreshLineEdit(QLineEdit *lineEdit)
{
    const ST_LINEEDIT_INFO *info = pv_fn_Find(lineEdit);
    if (info == nullptr)
        return;
    pb_fn_SetLineEditValue(lineEdit, info->value, -1);
}

void CL_GuiManager::pb_fn_ClampLineEdit(QLineEdit *lineEdit, double min, double max)
{
    const ST_LINEEDIT_INFO *info = pv_fn_Find(lineEdit);
    if (info == nullptr)
        return;
    const double value = info->value;
    if (value < min)
        pb_fn_SetLineEditValue(lineEdit, min, -1);
    else if (value > max)
        pb_fn_SetLineEditValue(lineEdit, max, -1);
}

QString CL_GuiManager::pb_fn_GetLineEditValueText(QLineEdit *lineEdit)
{
    return QString::number(pb_fn_GetLineEditInfo(lineEdit).value, 'f', 9);
}

void CL_GuiManager::pb_fn_SetLineEditStyle(QLineEdit *lineEdit, bool error, bool input,
                                           bool blackBorder)
{
    if (lineEdit == nullptr)
        return;
    lineEdit->setReadOnly(!input);
    lineEdit->setProperty("error", error);
    lineEdit->setProperty("input", input);
    lineEdit->setProperty("blackBorder", blackBorder);
    // Dynamic properties only take effect in the style sheet after a re-polish.
    lineEdit->style()->unpolish(lineEdit);
    lineEdit->style()->polish(lineEdit);
}

void CL_GuiManager::pb_fn_AddToSequence(QStringList values)
{
    emit pb_sg_AddToSequence(values);
}

void CL_GuiManager::pv_sl_LineEdit_EditingFinished()
{
    QLineEdit *lineEdit = qobject_cast<QLineEdit *>(sender());
    if (lineEdit == nullptr) {
        qWarning("Error : Couldn't find the lineEdit to update !");
        return;
    }
    pb_fn_UpdateLineEditFromText(lineEdit, -1);
}

void CL_GuiManager::pv_sl_LineEdit_Edited()
{
    pv_sl_LineEdit_CheckValidity(qobject_cast<QLineEdit *>(sender()));
}

void CL_GuiManager::pv_sl_LineEdit_CheckValidity(QLineEdit *lineEdit)
{
    if (lineEdit == nullptr)
        return;
    auto it = pv_lineEdits.constFind(lineEdit);
    if (it == pv_lineEdits.constEnd() || !it->positiveOnly)
        return;
    QString text = lineEdit->text();
    if (!text.contains(QLatin1Char('-')))
        return;
    // Keep the caret where the user was typing.
    const int cursor = lineEdit->cursorPosition();
    const int removedBefore = text.left(cursor).count(QLatin1Char('-'));
    text.remove(QLatin1Char('-'));
    lineEdit->setText(text);
    lineEdit->setCursorPosition(cursor - removedBefore);
}
