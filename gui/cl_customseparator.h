// Item delegate that draws separator items of a list as a thin line.
#pragma once

#include <QItemDelegate>

class CL_CustomSeparator : public QItemDelegate
{
    Q_OBJECT

public:
    explicit CL_CustomSeparator(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
