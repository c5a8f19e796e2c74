#pragma once

#include <QStyledItemDelegate>

// Draws and edits the numeric cells of the sequence table with the configured
// decimals (translation or rotation digits).
class LineEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LineEditDelegate(QObject *parent, bool isTranslation);
    ~LineEditDelegate() override = default;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    int pv_fn_Digits() const;
    // The text the editor opens with for a cell value.
    QString pv_fn_EditText(double value) const;

    bool isTranslation;
};
