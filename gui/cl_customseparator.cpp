/*
 * Item delegate that draws items marked as separators, by the "separator" text in their accessible
 * description role, as a horizontal line in the palette's dark colour. It also gives them a 5 by 5
 * size hint. Every other item is painted and sized by QItemDelegate unchanged.
 */
#include "gui/cl_customseparator.h"

#include <QPainter>

namespace {
// QComboBox::insertSeparator marks its items this way.
bool isSeparator(const QModelIndex &index)
{
    return index.isValid() && index.model() != nullptr &&
           index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}
} // namespace

CL_CustomSeparator::CL_CustomSeparator(QObject *parent) : QItemDelegate(parent) {}

void CL_CustomSeparator::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The base paint runs first, so the line lands on top of the background and any selection it
    // drew.
    QItemDelegate::paint(painter, option, index);
    if (!isSeparator(index))
        return;
    const QRect area = option.rect;
    // Integer midpoint: a rect from top 10 to bottom 14 puts the line at y 12.
    const int y = (area.top() + area.bottom()) / 2;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Dark));
    painter->drawLine(area.left(), y, area.right(), y);
    painter->restore();
}

QSize CL_CustomSeparator::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (isSeparator(index))
        return QSize(5, 5);
    return QItemDelegate::sizeHint(option, index);
}
