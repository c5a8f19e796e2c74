/*
 * Edits a table cell in a frameless, right-aligned QLineEdit and draws its value with the
 * translation or rotation digits of G_AppConfig, with '.' as the decimal point whatever the
 * locale. setEditorData fills the editor with pv_fn_EditText, and setModelData compares the edited
 * text with that same text, so an untouched cell is left alone; otherwise it writes the number and
 * repaints the whole row's background in the row's even or odd colour.
 */
#include "sequence/lineeditdelegate.h"

#include "core/appconfig.h"
#include "gui/cl_guimanager.h"

#include <QBrush>
#include <QLineEdit>
#include <QLocale>

LineEditDelegate::LineEditDelegate(QObject *parent, bool isTranslation)
    : QStyledItemDelegate(parent), isTranslation(isTranslation)
{}

int LineEditDelegate::pv_fn_Digits() const
{
    return isTranslation ? G_AppConfig.Digit_trans : G_AppConfig.Digit_rot;
}

QString LineEditDelegate::pv_fn_EditText(double value) const
{
    // Fixed notation with that many decimals: 1.23456 with 3 digits opens as 1.235.
    return QString::number(value, 'f', pv_fn_Digits());
}

QWidget *LineEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignRight);
    editor->setLocale(QLocale(QLocale::English, QLocale::AnyCountry));
    return editor;
}

void LineEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (lineEdit == nullptr)
        return;
    lineEdit->setText(pv_fn_EditText(index.data(Qt::EditRole).toDouble()));
}

void LineEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (lineEdit == nullptr || model == nullptr || !index.isValid())
        return;
    const QString text = lineEdit->text().trimmed();
    // Untouched editor: the cell keeps its full-precision value and the table
    // stays unchanged.
    if (text == pv_fn_EditText(index.data(Qt::EditRole).toDouble()))
        return;
    QString number = text;
    // A comma typed as the decimal point is read as '.', so 0,5 and 0.5 store the same 0.5.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!CL_GuiManager::pb_fn_IsValidNumber(number))
        return; // not a number: the old value stays
    model->setData(index, number.toDouble(), Qt::EditRole);

    // Once a value is written, every column of the row takes the background of the row's parity:
    // row 0 even, row 1 odd.
    const QBrush brush(CL_GuiManager::pb_fn_GetStateColor(
        index.row() % 2 == 0 ? E_STATE_COLOR_EVEN_ROW : E_STATE_COLOR_ODD_ROW));
    const int columns = model->columnCount(index.parent());
    for (int c = 0; c < columns; ++c)
        model->setData(model->index(index.row(), c, index.parent()), brush, Qt::BackgroundRole);
}

void LineEditDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

QString LineEditDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    QLocale drawLocale = locale;
    // A locale that groups with "." would give "1.234.500" once its decimal
    // point is shown as "."; such a locale draws without groups.
    if (drawLocale.groupSeparator() == QLatin1Char('.'))
        drawLocale.setNumberOptions(drawLocale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = drawLocale.toString(value.toDouble(), 'f', pv_fn_Digits());
    const QChar point = drawLocale.decimalPoint();
    // The locale's own decimal point is drawn as '.': in a locale with ',' as its point, 1234.5
    // with one digit shows as 1234.5, not 1234,5.
    if (point != QLatin1Char('.'))
        text.replace(point, QLatin1Char('.'));
    return text;
}
