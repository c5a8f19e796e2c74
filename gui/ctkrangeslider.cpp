/*
 * Slider with three handles: a value handle that the mouse drags, and two limit handles that bound
 * where the value may go. Positions, values and limits are doubles in slider units, a thousand per
 * real unit, held in an ST_RANGE_SLIDER_STATE that the slider deletes, and they are cast to int
 * only for style geometry. Each limit has both a value and a position. setPositions moves the
 * positions and, with tracking on, commits them as values through set_minMax_values, which clamps
 * into the QSlider range and signals only changes visible at one decimal. A mouse press picks a
 * handle or the groove, a move turns pixels back into slider units clamped between the limits and
 * calls setValue, and paintEvent draws the groove, the limit markings and all three handles
 * itself.
 */
#include "gui/ctkrangeslider.h"

#include "core/settingsglobals.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolTip>

#include <climits>
#include <cmath>

namespace {

// Colour of both limit handles and of the groove markings drawn by paintEvent.
const QColor kLimitColor(67, 183, 245);

// Positions are doubles; the style works on ints. Out-of-range and
// non-finite numbers must never reach a plain cast.
int toInt(double value)
{
    // NaN maps to 0, and values beyond the int range saturate. For example, 3e9 becomes INT_MAX
    // instead of an undefined cast.
    if (std::isnan(value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    // Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int>(value);
}

// Numbers count as changed when they differ at one decimal of slider units.
bool differs(double a, double b)
{
    // Example: 12.34 and 12.31 both print as "12.3", so they count as equal. 12.349 and 12.351
    // print as "12.3" and "12.4", so they differ.
    return QString::number(a, 'f', 1) != QString::number(b, 'f', 1);
}

} // namespace

ctkRangeSlider::ctkRangeSlider(QWidget *parent) : QSlider(parent), d(new ST_RANGE_SLIDER_STATE)
{
    pv_fn_Init();
}

ctkRangeSlider::ctkRangeSlider(QString objectName, Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent), d(new ST_RANGE_SLIDER_STATE)
{
    setObjectName(objectName);
    pv_fn_Init();
}

// A non-null record is adopted and deleted by the destructor, so the caller must not delete it or
// share it with another slider.
ctkRangeSlider::ctkRangeSlider(ST_RANGE_SLIDER_STATE *record, QWidget *parent)
    : QSlider(parent), d(record != nullptr ? record : new ST_RANGE_SLIDER_STATE)
{
    pv_fn_Init();
}

ctkRangeSlider::ctkRangeSlider(ST_RANGE_SLIDER_STATE *record, Qt::Orientation orientation,
                               QWidget *parent)
    : QSlider(orientation, parent), d(record != nullptr ? record : new ST_RANGE_SLIDER_STATE)
{
    pv_fn_Init();
}

ctkRangeSlider::~ctkRangeSlider()
{
    delete d;
}

void ctkRangeSlider::pv_fn_Init()
{
    // Starts every stored value and position at the QSlider's own range and value. The connection
    // below then re-clamps the limits whenever the range changes.
    d->owner = this;
    d->minimumValue = minimum();
    d->minimumPosition = minimum();
    d->maximumValue = maximum();
    d->maximumPosition = maximum();
    d->value = QSlider::value();
    d->valuePosition = QSlider::value();
    connect(this, &QAbstractSlider::rangeChanged, this, &ctkRangeSlider::onRangeChanged);
}

// ---- range and values ----

void ctkRangeSlider::setRangeDouble(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max)) {
        qWarning("Range slider: non-finite range ignored");
        return;
    }
    // Scales real units to slider units. Example: setRangeDouble(-5, 2.5) sets the range to
    // -5000..2500.
    setRange(toInt(1000 * min), toInt(1000 * max));
}

double ctkRangeSlider::valueDouble() const
{
    // The stored values are in slider units, and these getters divide by 1000 to return real
    // units. The position getters below return slider units unchanged.
    return d->value / 1000;
}

double ctkRangeSlider::minimumValue() const
{
    return d->minimumValue / 1000;
}

double ctkRangeSlider::maximumValue() const
{
    return d->maximumValue / 1000;
}

double ctkRangeSlider::minimumDouble() const
{
    return minimum() / 1000.0;
}

double ctkRangeSlider::maximumDouble() const
{
    return maximum() / 1000.0;
}

double ctkRangeSlider::minimumPosition() const
{
    return d->minimumPosition;
}

double ctkRangeSlider::maximumPosition() const
{
    return d->maximumPosition;
}

double ctkRangeSlider::valueSliderUnits() const
{
    return d->value;
}

void ctkRangeSlider::set_minMax_values(double min, double max)
{
    // Infinities are clamped into the range below; NaN has no place at all.
    if (std::isnan(min) || std::isnan(max)) {
        qWarning("Range slider: NaN limit ignored");
        return;
    }
    // Takes real units and stores slider units. Example: with range 0..2500, (3, 1) is reordered
    // to 1000 and 2500, because 3000 is clamped to the maximum.
    const double lower = qBound(double(minimum()), qMin(min, max) * 1000, double(maximum()));
    const double upper = qBound(double(minimum()), qMax(min, max) * 1000, double(maximum()));

    // Each change is decided against the old state before it is overwritten below, and only
    // differences visible at one decimal of slider units raise signals.
    const bool minValueChanged = differs(lower, d->minimumValue);
    const bool maxValueChanged = differs(upper, d->maximumValue);
    const bool minPositionChanged = differs(lower, d->minimumPosition);
    const bool maxPositionChanged = differs(upper, d->maximumPosition);

    d->minimumValue = lower;
    d->minimumPosition = lower;
    d->maximumValue = upper;
    d->maximumPosition = upper;

    // Position signals go out only during a drag. Value signals and the repaint go out whenever
    // something changed.
    if (QAbstractSlider::isSliderDown()) {
        if (minPositionChanged || maxPositionChanged)
            emit positionsChanged(d->minimumPosition, d->maximumPosition);
        if (minPositionChanged)
            emit minimumPositionChanged(d->minimumPosition);
        if (maxPositionChanged)
            emit maximumPositionChanged(d->maximumPosition);
    }
    if (minValueChanged || maxValueChanged)
        emit valuesChanged(d->minimumValue, d->maximumValue);
    if (minValueChanged)
        emit minimumValueChanged(d->minimumValue);
    if (maxValueChanged)
        emit maximumValueChanged(d->maximumValue);

    if (minValueChanged || maxValueChanged || minPositionChanged || maxPositionChanged)
        update();
}

void ctkRangeSlider::setMinimumValue(double min)
{
    // Keeps the current maximum unless the new minimum passes it; set_minMax_values reorders the
    // pair in any case.
    set_minMax_values(min, qMax(min, d->maximumValue / 1000));
}

void ctkRangeSlider::setMaximumValue(double max)
{
    set_minMax_values(qMin(max, d->minimumValue / 1000), max);
}

// After a range change the limits are clamped again into the new range, so they never lie outside
// it.
void ctkRangeSlider::onRangeChanged(int minimum, int maximum)
{
    Q_UNUSED(minimum)
    Q_UNUSED(maximum)
    set_minMax_values(d->minimumValue / 1000, d->maximumValue / 1000);
}

void ctkRangeSlider::setMinimumPosition(double min)
{
    setPositions(min, qMax(min, d->maximumPosition));
}

void ctkRangeSlider::setMaximumPosition(double max)
{
    setPositions(qMin(max, d->minimumPosition), max);
}

// Unlike set_minMax_values, this takes slider units directly. NaN is dropped without a warning.
void ctkRangeSlider::setPositions(double min, double max)
{
    if (std::isnan(min) || std::isnan(max))
        return;
    const double lower = qBound(double(minimum()), qMin(min, max), double(maximum()));
    const double upper = qBound(double(minimum()), qMax(min, max), double(maximum()));
    const bool minPositionChanged = differs(lower, d->minimumPosition);
    const bool maxPositionChanged = differs(upper, d->maximumPosition);
    d->minimumPosition = lower;
    d->maximumPosition = upper;

    if (!hasTracking())
        update();
    if (QAbstractSlider::isSliderDown()) {
        if (minPositionChanged)
            emit minimumPositionChanged(d->minimumPosition);
        if (maxPositionChanged)
            emit maximumPositionChanged(d->maximumPosition);
        if (minPositionChanged || maxPositionChanged)
            emit positionsChanged(d->minimumPosition, d->maximumPosition);
    }
    // With tracking on, the positions are committed at once as limit values. The division by 1000
    // undoes the scaling that set_minMax_values applies.
    if (hasTracking()) {
        triggerAction(QAbstractSlider::SliderMove);
        set_minMax_values(d->minimumPosition / 1000, d->maximumPosition / 1000);
    }
}

// val is in slider units and is clamped neither to the range nor to the limits; mouseMoveEvent
// clamps before calling it. valueChanged fires on every call, even when the value did not change.
void ctkRangeSlider::setValue(double val)
{
    if (!std::isfinite(val)) {
        qWarning("Range slider: non-finite value ignored");
        return;
    }
    const bool positionChanged = differs(val, d->valuePosition);
    d->value = val;
    d->valuePosition = val;
    if (QAbstractSlider::isSliderDown() && positionChanged)
        emit valuePositionChanged(val);
    emit valueChanged(val);
    update();
}

void ctkRangeSlider::setHandleValue_color(QColor color)
{
    d->valueHandleColor = color;
}

bool ctkRangeSlider::symmetricMoves() const
{
    return d->symmetricMoves;
}

void ctkRangeSlider::setSymmetricMoves(bool symmetry)
{
    d->symmetricMoves = symmetry;
}

QString ctkRangeSlider::handleToolTip() const
{
    return d->handleToolTip;
}

void ctkRangeSlider::setHandleToolTip(const QString &toolTip)
{
    d->handleToolTip = toolTip;
}

bool ctkRangeSlider::isMinimumSliderDown() const
{
    // selectedHandles is tested as a bit mask, but mousePressEvent only ever stores a single
    // handle in it.
    return (d->selectedHandles & E_HANDLE_MINIMUM) != 0;
}

bool ctkRangeSlider::isMaximumSliderDown() const
{
    return (d->selectedHandles & E_HANDLE_MAXIMUM) != 0;
}

bool ctkRangeSlider::isAnyHandleDown() const
{
    return d->selectedHandles != 0;
}

// ---- geometry ----

void ctkRangeSlider::initValueHandleStyleOption(QStyleOptionSlider *option) const
{
    initStyleOption(option);
}

void ctkRangeSlider::initMinimumHandleStyleOption(QStyleOptionSlider *option) const
{
    initStyleOption(option);
}

void ctkRangeSlider::initMaximumHandleStyleOption(QStyleOptionSlider *option) const
{
    initStyleOption(option);
}

// Builds the style option for one handle, with that handle's position and value cast to int. Any
// handle other than the two limits gets the value handle's data.
void ctkRangeSlider::pv_fn_FillHandleOption(QStyleOptionSlider &option, E_HANDLE handle) const
{
    switch (handle) {
    case E_HANDLE_MINIMUM:
        initMinimumHandleStyleOption(&option);
        option.sliderPosition = toInt(d->minimumPosition);
        option.sliderValue = toInt(d->minimumValue);
        break;
    case E_HANDLE_MAXIMUM:
        initMaximumHandleStyleOption(&option);
        option.sliderPosition = toInt(d->maximumPosition);
        option.sliderValue = toInt(d->maximumValue);
        break;
    default:
        initValueHandleStyleOption(&option);
        option.sliderPosition = toInt(d->valuePosition);
        option.sliderValue = toInt(d->value);
        break;
    }
}

// Pixel span over which a handle's top-left corner moves.
void ctkRangeSlider::pv_fn_HandleSpan(QStyleOptionSlider &option, int &start, int &end) const
{
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (orientation() == Qt::Horizontal) {
        start = groove.x();
        // The +1 makes end the last pixel at which the handle still fits. Example: a groove
        // spanning x 0..199 with a 20-pixel handle gives start 0 and end 180.
        end = groove.right() - handle.width() + 1;
    } else {
        start = groove.y();
        end = groove.bottom() - handle.height() + 1;
    }
}

int ctkRangeSlider::pv_fn_PixelPosToRangeValue(int pos) const
{
    QStyleOptionSlider option;
    int start;
    int end;
    pv_fn_HandleSpan(option, start, end);
    // Maps a handle's top-left pixel to slider units across the span and honours upsideDown.
    // Example: range 0..1000 and span 10..110 turn pixel 60 into 500.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos - start, end - start,
                                           option.upsideDown);
}

int ctkRangeSlider::pv_fn_PixelPosFromRangeValue(double value) const
{
    QStyleOptionSlider option;
    int start;
    int end;
    pv_fn_HandleSpan(option, start, end);
    return start + QStyle::sliderPositionFromValue(minimum(), maximum(), toInt(value), end - start,
                                                   option.upsideDown);
}

ctkRangeSlider::E_HANDLE ctkRangeSlider::pv_fn_HandleAtPos(const QPoint &pos,
                                                           QRect &handleRect) const
{
    QStyleOptionSlider option;

    pv_fn_FillHandleOption(option, E_HANDLE_MINIMUM);
    const bool minHit = style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) ==
                        QStyle::SC_SliderHandle;
    const QRect minRect =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    pv_fn_FillHandleOption(option, E_HANDLE_MAXIMUM);
    const bool maxHit = style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) ==
                        QStyle::SC_SliderHandle;
    const QRect maxRect =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    pv_fn_FillHandleOption(option, E_HANDLE_VALUE);
    const bool valueHit = style()->hitTestComplexControl(QStyle::CC_Slider, &option, pos, this) ==
                          QStyle::SC_SliderHandle;
    const QRect valueRect =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    // When the two limit handles overlap at the pointer, the one whose far edge is closer is
    // chosen. Example: minRect.left 100, maxRect.right 120 and x 112 give d1 12 and d2 8, so the
    // maximum is chosen; a tie also goes to the maximum.
    if (minHit && maxHit && !valueHit) {
        int d1;
        int d2;
        if (orientation() == Qt::Horizontal) {
            d1 = pos.x() - minRect.left();
            d2 = maxRect.right() - pos.x();
        } else {
            d1 = minRect.bottom() - pos.y();
            d2 = pos.y() - maxRect.top();
        }
        if (d1 >= d2) {
            handleRect = maxRect;
            return E_HANDLE_MAXIMUM;
        }
        handleRect = minRect;
        return E_HANDLE_MINIMUM;
    }
    // Apart from the overlap case, a limit handle takes priority over the value handle when both
    // are under the pointer.
    if (minHit) {
        handleRect = minRect;
        return E_HANDLE_MINIMUM;
    }
    if (maxHit) {
        handleRect = maxRect;
        return E_HANDLE_MAXIMUM;
    }
    if (valueHit) {
        handleRect = valueRect;
        return E_HANDLE_VALUE;
    }
    // With no handle hit, the returned rectangle spans both limits. mousePressEvent uses it to
    // accept groove clicks between the limits.
    handleRect = minRect.united(maxRect);
    return E_HANDLE_NONE;
}

// ---- events ----

bool ctkRangeSlider::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !d->handleToolTip.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The first handle under the pointer wins, checked in this order. Its stored value is
        // shown in real units through the %1 of handleToolTip.
        const E_HANDLE order[3] = {E_HANDLE_VALUE, E_HANDLE_MINIMUM, E_HANDLE_MAXIMUM};
        for (E_HANDLE handle : order) {
            QStyleOptionSlider option;
            pv_fn_FillHandleOption(option, handle);
            if (style()->hitTestComplexControl(QStyle::CC_Slider, &option, help->pos(), this) ==
                QStyle::SC_SliderHandle) {
                const double shown = handle == E_HANDLE_VALUE     ? d->value
                                     : handle == E_HANDLE_MINIMUM ? d->minimumValue
                                                                  : d->maximumValue;
                QToolTip::showText(help->globalPos(), d->handleToolTip.arg(shown / 1000), this);
                event->accept();
                return true;
            }
        }
    }
    return QSlider::event(event);
}

void ctkRangeSlider::mousePressEvent(QMouseEvent *event)
{
    // Ignores presses when the range is empty, and also when another button is held besides the
    // one just pressed, which is when the XOR is non-zero.
    if (minimum() == maximum() || (event->buttons() ^ event->button())) {
        event->ignore();
        return;
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    const int pressed = qRound(horizontal ? event->localPos().x() : event->localPos().y());

    QRect handleRect;
    E_HANDLE handle = pv_fn_HandleAtPos(event->pos(), handleRect);
    if (handle != E_HANDLE_NONE) {
        // A limit handle lying exactly on the value is treated as the value handle, so the
        // selection matches what will move.
        if ((handle == E_HANDLE_MINIMUM && d->minimumPosition == d->valuePosition) ||
            (handle == E_HANDLE_MAXIMUM && d->maximumPosition == d->valuePosition))
            handle = E_HANDLE_VALUE;
        // Whatever handle was pressed, only the value moves; leaving the drag
        // area puts it back where it was, never onto a limit.
        d->dragStartPosition = d->valuePosition;
        // The offset keeps the handle at the same point under the pointer throughout the drag.
        d->clickOffset = pressed - (horizontal ? handleRect.left() : handleRect.top());
        setSliderDown(true);
        if (d->selectedHandles != handle) {
            d->selectedHandles = handle;
            update(handleRect);
        }
        event->accept();
        return;
    }

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControl control =
        style()->hitTestComplexControl(QStyle::CC_Slider, &option, event->pos(), this);
    const int first = horizontal ? handleRect.left() : handleRect.top();
    const int last = horizontal ? handleRect.right() : handleRect.bottom();
    // Only a groove click strictly between the outer edges of the two limit handles starts a drag.
    // A click elsewhere is ignored.
    if (control == QStyle::SC_SliderGroove && pressed > first && pressed < last) {
        // The drag runs from the centre of the limits; leaving the drag area
        // puts the value back where it was at the press.
        d->dragStartPosition = d->valuePosition;
        // The offset is measured from the pixel of the midpoint between the limits, so the value
        // follows the pointer relative to that point.
        d->clickOffset =
            pressed - pv_fn_PixelPosFromRangeValue((d->minimumPosition + d->maximumPosition) * 0.5);
        setSliderDown(true);
        if (d->selectedHandles != E_HANDLE_VALUE) {
            d->selectedHandles = E_HANDLE_VALUE;
            update();
        }
        event->accept();
        return;
    }
    event->ignore();
}

void ctkRangeSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (d->selectedHandles == E_HANDLE_NONE) {
        event->ignore();
        return;
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    const QPoint pointer(qRound(event->localPos().x()), qRound(event->localPos().y()));
    const int moved = horizontal ? pointer.x() : pointer.y();

    QStyleOptionSlider option;
    initStyleOption(&option);
    double newPosition = pv_fn_PixelPosToRangeValue(moved - d->clickOffset);
    const int dragDistance = style()->pixelMetric(QStyle::PM_MaximumDragDistance, &option, this);
    // A negative drag distance means no limit. Otherwise, a pointer outside the widget grown by
    // that many pixels puts the value back at its press-time position.
    if (dragDistance >= 0) {
        const QRect area =
            rect().adjusted(-dragDistance, -dragDistance, dragDistance, dragDistance);
        if (!area.contains(pointer))
            newPosition = d->dragStartPosition;
    }
    // During a drag the value always stays between the two limit positions.
    newPosition = qBound(d->minimumPosition, newPosition, d->maximumPosition);
    setValue(newPosition);
    event->accept();
}

void ctkRangeSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    setSliderDown(false);
    // Clears the selection after the base class and setSliderDown, so the following repaint draws
    // no handle as pressed.
    d->selectedHandles = E_HANDLE_NONE;
    update();
    emit pb_sg_ReleasedClick();
}

void ctkRangeSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pb_sg_DoubleClicked();
    QSlider::mouseDoubleClickEvent(event);
}

void ctkRangeSlider::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);

    // The groove alone: the style must not draw a handle of its own.
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Only the groove is drawn by the style. The handles and limit markings are painted below.
    option.subControls = QStyle::SC_SliderGroove;
    option.sliderPosition = minimum() - maximum();
    option.sliderValue = minimum() - maximum();
    painter.drawComplexControl(QStyle::CC_Slider, option);

    // Reuses the groove-only option just to get each limit handle's rectangle at its position.
    option.sliderPosition = toInt(d->minimumPosition);
    const QRect lowerRect =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    option.sliderPosition = toInt(d->maximumPosition);
    const QRect upperRect =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QPoint lc = lowerRect.center();
    const QPoint uc = upperRect.center();
    // The clip drops the groove's last pixel column so that markings never reach past it.
    const QRect clip = groove.adjusted(0, 0, -1, 0);

    painter.setPen(kLimitColor);
    painter.setBrush(kLimitColor);
    // In horizontal mode the marked areas run from each groove end to the nearer limit's centre.
    // In vertical mode a single 4-pixel-wide bar runs between the two limit centres.
    if (orientation() == Qt::Horizontal) {
        // The parts of the groove outside the limits.
        const QRect below =
            QRect(QPoint(groove.left(), groove.bottom() / 2), QPoint(lc.x(), lc.y() - 2))
                .normalized()
                .intersected(clip);
        const QRect above =
            QRect(QPoint(groove.right(), groove.bottom() / 2), QPoint(uc.x(), uc.y() - 2))
                .normalized()
                .intersected(clip);
        if (!below.isEmpty())
            painter.drawRect(below);
        if (!above.isEmpty())
            painter.drawRect(above);
    } else {
        const QRect bar = QRect(QPoint(groove.center().x() - 2, qMin(lc.y(), uc.y())),
                                QPoint(groove.center().x() + 1, qMax(lc.y(), uc.y())))
                              .intersected(clip);
        if (!bar.isEmpty())
            painter.drawRect(bar);
    }

    // Falls back to 1 when the global display scale is not finite or not positive, which also
    // prevents a division by zero below.
    const float scale =
        (std::isfinite(G_DisplayScale) && G_DisplayScale > 0) ? G_DisplayScale : 1.0f;
    auto handleRectOf = [&](E_HANDLE handle) {
        QStyleOptionSlider handleOption;
        pv_fn_FillHandleOption(handleOption, handle);
        handleOption.subControls = QStyle::SC_SliderHandle;
        if ((d->selectedHandles & handle) != 0) {
            handleOption.activeSubControls = QStyle::SC_SliderHandle;
            handleOption.state |= QStyle::State_Sunken;
        }
        return style()->subControlRect(QStyle::CC_Slider, &handleOption, QStyle::SC_SliderHandle,
                                       this);
    };
    auto drawHandle = [&](E_HANDLE handle) {
        const QRect r = handleRectOf(handle);
        // Example: a 20-pixel-wide handle rectangle with scale 1 gives size 20 and half 10. The
        // minimum fills columns left..left+9 and the maximum fills left+10..left+19, each 20
        // pixels tall starting at top.
        const int size = static_cast<int>(float(r.width()) / scale);
        const int half = size / 2;
        const int top = r.top() + half - 1;
        const int bottom = r.top() + half + size - 2;
        if (handle == E_HANDLE_VALUE) {
            painter.setPen(d->valueHandleColor);
            painter.setBrush(d->valueHandleColor);
            // The value handle is a filled circle, size pixels wide and tall, in its own colour.
            painter.drawEllipse(QRect(QPoint(r.left(), top), QPoint(r.left() + size - 1, bottom)));
        } else if (handle == E_HANDLE_MINIMUM) {
            painter.fillRect(QRect(QPoint(r.left(), top), QPoint(r.left() + half - 1, bottom)),
                             kLimitColor);
        } else {
            painter.fillRect(
                QRect(QPoint(r.left() + half, top), QPoint(r.left() + 2 * half - 1, bottom)),
                kLimitColor);
        }
    };

    // The value is drawn first so the limits cover it. While the minimum is selected it is drawn
    // last, on top of the maximum.
    drawHandle(E_HANDLE_VALUE);
    if ((d->selectedHandles & E_HANDLE_MINIMUM) != 0) {
        drawHandle(E_HANDLE_MAXIMUM);
        drawHandle(E_HANDLE_MINIMUM);
    } else {
        drawHandle(E_HANDLE_MINIMUM);
        drawHandle(E_HANDLE_MAXIMUM);
    }
}
