// Slider with three handles over one groove: a minimum limit, a maximum limit
// and a value between them. It works on real numbers: the integer slider
// range holds the user's values times 1000 (slider units).
#pragma once

#include <QColor>
#include <QRect>
#include <QSlider>
#include <QString>

class QStyleOptionSlider;
class ctkRangeSlider;

struct ST_RANGE_SLIDER_STATE
{
    ctkRangeSlider *owner = nullptr;
    double maximumValue = 100; // slider units
    double minimumValue = 0;
    double maximumPosition = 100; // where the limit handles are drawn
    double minimumPosition = 0;
    double valuePosition = 0; // where the value handle is drawn
    double value = 0;
    int clickOffset = 0;          // press point to pressed handle's origin, pixels
    double dragStartPosition = 0; // where the value returns when the drag leaves the area
    int selectedHandles = 0;      // 0 none, 1 minimum, 2 maximum, 3 value or groove
    bool symmetricMoves = false;
    QString handleToolTip;
    QColor valueHandleColor = QColor(67, 183, 245);
};

class ctkRangeSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(double minimumValue READ minimumValue WRITE setMinimumValue)
    Q_PROPERTY(double maximumValue READ maximumValue WRITE setMaximumValue)
    Q_PROPERTY(double minimumPosition READ minimumPosition WRITE setMinimumPosition)
    Q_PROPERTY(double maximumPosition READ maximumPosition WRITE setMaximumPosition)
    Q_PROPERTY(bool symmetricMoves READ symmetricMoves WRITE setSymmetricMoves)
    Q_PROPERTY(QString handleToolTip READ handleToolTip WRITE setHandleToolTip)

public:
    explicit ctkRangeSlider(QWidget *parent = nullptr);
    ctkRangeSlider(QString objectName, Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ctkRangeSlider() override;

    // Integer range of 1000 * min .. 1000 * max (truncated); non-finite
    // arguments are refused.
    void setRangeDouble(double min, double max);
    double valueDouble() const;

    // User units.
    double minimumValue() const;
    double maximumValue() const;
    double minimumDouble() const; // minimum() / 1000
    double maximumDouble() const; // maximum() / 1000
    // Slider units.
    double minimumPosition() const;
    double maximumPosition() const;
    double valueSliderUnits() const;
    void setMinimumPosition(double min);
    void setMaximumPosition(double max);
    void setPositions(double min, double max);

    bool symmetricMoves() const;
    void setSymmetricMoves(bool symmetry);
    QString handleToolTip() const;
    void setHandleToolTip(const QString &toolTip);

    bool isMinimumSliderDown() const;
    bool isMaximumSliderDown() const;
    bool isAnyHandleDown() const;

public slots:
    // User units; ordered, then clamped into the integer range.
    void set_minMax_values(double min, double max);
    void setMinimumValue(double min);
    void setMaximumValue(double max);
    // Slider units, not clamped.
    void setValue(double val);
    void setHandleValue_color(QColor color);

signals:
    void minimumValueChanged(double min);
    void maximumValueChanged(double max);
    void valuesChanged(double min, double max);
    void minimumPositionChanged(double min);
    void maximumPositionChanged(double max);
    void valuePositionChanged(double val);
    void valueChanged(double val);
    void positionsChanged(double min, double max);
    void pb_sg_DoubleClicked();
    void pb_sg_ReleasedClick();

protected slots:
    void onRangeChanged(int minimum, int maximum);

protected:
    ctkRangeSlider(ST_RANGE_SLIDER_STATE *record, QWidget *parent);
    ctkRangeSlider(ST_RANGE_SLIDER_STATE *record, Qt::Orientation orientation, QWidget *parent);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    virtual void initValueHandleStyleOption(QStyleOptionSlider *option) const;
    virtual void initMinimumHandleStyleOption(QStyleOptionSlider *option) const;
    virtual void initMaximumHandleStyleOption(QStyleOptionSlider *option) const;

private:
    enum E_HANDLE
    {
        E_HANDLE_NONE = 0,
        E_HANDLE_MINIMUM = 1,
        E_HANDLE_MAXIMUM = 2,
        E_HANDLE_VALUE = 3
    };

    void pv_fn_Init();
    E_HANDLE pv_fn_HandleAtPos(const QPoint &pos, QRect &handleRect) const;
    void pv_fn_HandleSpan(QStyleOptionSlider &option, int &start, int &end) const;
    int pv_fn_PixelPosToRangeValue(int pos) const;
    int pv_fn_PixelPosFromRangeValue(double value) const;
    void pv_fn_FillHandleOption(QStyleOptionSlider &option, E_HANDLE handle) const;

    ST_RANGE_SLIDER_STATE *d;
};
