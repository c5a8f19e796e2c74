// Range slider: integer range and limits in slider units, their signals,
// the value handle's drag between the limits and the drag-out rule.
#include "core/settingsglobals.h"
#include "gui/ctkrangeslider.h"
#include "hextest.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Infinity and quiet NaN, fed to the range, limit and value setters to check how the slider
// handles non-finite input.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Style geometry of a horizontal slider's handle at a slider position,
// asked from the style directly.
QStyleOptionSlider optionAt(const ctkRangeSlider &slider, int position)
{
    // The option is filled by hand instead of through the slider's own initStyleOption, so each
    // helper below gets the handle geometry at any chosen position, not only at the slider's
    // current value.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    // No sub-control is marked as shown or pressed, so hover and press state cannot change the
    // returned geometry.
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    // Fixing upsideDown and left-to-right direction keeps the mapping plain: a higher slider
    // position always means a handle further to the right.
    option.upsideDown = false;
    option.direction = Qt::LeftToRight;
    // Position and value both take the requested position, because the style may read either one
    // when it places the handle.
    option.sliderPosition = position;
    option.sliderValue = position;
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return option;
}

QRect handleRect(const ctkRangeSlider &slider, int position)
{
    // Pixel rectangle of the handle as the style would draw it at slider position "position".
    // Tests take its centre as a press point that lands on that handle.
    const QStyleOptionSlider option = optionAt(slider, position);
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                          &slider);
}

// Slider value of a handle whose left edge is at pixel x.
int valueAtHandleLeft(const ctkRangeSlider &slider, int x)
{
    // Groove and handle sizes do not depend on the position, so measuring them at the minimum is
    // enough.
    const QStyleOptionSlider option = optionAt(slider, slider.minimum());
    const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderGroove, &slider);
    const QRect handle = handleRect(slider, slider.minimum());
    // The handle's left edge can travel groove width minus handle width pixels. For example, a
    // groove from 0 to 299 with a 20 px handle gives span 299 - 20 + 1 - 0 = 280. Over -1000 ..
    // 1000, an edge at x = 140 then maps to value 0.
    const int span = groove.right() - handle.width() + 1 - groove.left();
    return QStyle::sliderValueFromPosition(slider.minimum(), slider.maximum(), x - groove.left(),
                                           span, false);
}

// Builds a mouse event with both the local and the global position and delivers it synchronously.
// The widget's handlers have run by the time this returns, so the next line can check their
// effect.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TST_RangeSlider : public QObject
{
    Q_OBJECT

private:
    // A shown horizontal slider over -1 .. 1, limits -0.5 .. 0.5, value 0.
    std::unique_ptr<ctkRangeSlider> shownSlider(const QString &styleName)
    {
        // Built with an objectName, a horizontal orientation and no parent; the unique_ptr owns
        // it.
        std::unique_ptr<ctkRangeSlider> slider(
            new ctkRangeSlider("Sliders1", Qt::Horizontal, nullptr));
        QStyle *style = QStyleFactory::create(styleName);
        // An unknown style name gives nullptr; callers either skip the test or fail it.
        if (style == nullptr)
            return nullptr;
        // Parenting the style to the slider deletes the style together with the slider.
        style->setParent(slider.get());
        slider->setStyle(style);
        // A fixed 300 x 30 size makes the pixel coordinates in the drag tests (x = 295, y below
        // 30) predictable.
        slider->setFixedSize(300, 30);
        // The range -1 .. 1 becomes -1000 .. 1000 slider units (see rangeDouble_data), so the
        // limits sit at -500 and 500.
        slider->setRangeDouble(-1, 1);
        slider->set_minMax_values(-0.5, 0.5);
        // setValue takes slider units; 0 puts the value handle midway between the limits.
        slider->setValue(0);
        slider->show();
        // Mouse and tool-tip events need a mapped, exposed window. Returning nullptr otherwise
        // lets the caller fail or skip instead of sending events to an unmapped widget.
        if (!QTest::qWaitForWindowExposed(slider.get()))
            return nullptr;
        return slider;
    }

private slots:
    void construction()
    {
        ctkRangeSlider slider(nullptr);
        // With the default constructor the limits start equal to the integer minimum and maximum,
        // and the value handle equals QSlider's own value.
        QCOMPARE(slider.minimumPosition(), double(slider.minimum()));
        QCOMPARE(slider.maximumPosition(), double(slider.maximum()));
        QCOMPARE(slider.valueSliderUnits(), double(slider.QSlider::value()));

        ctkRangeSlider named("Sliders3", Qt::Horizontal, nullptr);
        QCOMPARE(named.objectName(), QString("Sliders3"));
        QCOMPARE(named.orientation(), Qt::Horizontal);
    }

    void rangeDouble_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("intMin");
        QTest::addColumn<int>("intMax");
        QTest::newRow("unit") << -1.0 << 1.0 << -1000 << 1000;
        // 0.0004 and 0.0006 become 0.4 and 0.6 slider units and truncate to an empty 0 .. 0 range.
        QTest::newRow("truncated to zero") << 0.0004 << 0.0006 << 0 << 0;
        // -0.0019 * 1000 = -1.9 truncates to -1, not -2, and 2500.9 truncates to 2500, so rounding
        // goes toward zero.
        QTest::newRow("truncated towards zero") << -0.0019 << 2.5009 << -1 << 2500;
        // refused: the range stays as it was (-5000 .. 5000)
        QTest::newRow("infinite") << -kInf << 1.0 << -5000 << 5000;
        // A NaN in either bound is refused the same way as an infinity.
        QTest::newRow("nan") << 0.0 << kNaN << -5000 << 5000;
        // far beyond the integer range: saturates instead of overflowing
        QTest::newRow("huge") << -1e300 << 1e300 << std::numeric_limits<int>::min()
                              << std::numeric_limits<int>::max();
    }

    void rangeDouble()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, intMin);
        QFETCH(int, intMax);
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        // The known starting range of -5000 .. 5000 is what the refused rows expect to remain.
        slider.setRangeDouble(-5, 5);
        // The warning must be registered before the call. QTest fails the row if the expected
        // message is not printed.
        if (!std::isfinite(min) || !std::isfinite(max))
            QTest::ignoreMessage(QtWarningMsg, "Range slider: non-finite range ignored");
        slider.setRangeDouble(min, max);
        QCOMPARE(slider.minimum(), intMin);
        QCOMPARE(slider.maximum(), intMax);
    }

    void limits_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("minPosition");
        QTest::addColumn<double>("maxPosition");
        // Reversed limits are swapped rather than refused: 5, -5 becomes -5000 .. 5000.
        QTest::newRow("swapped") << 5.0 << -5.0 << -5000.0 << 5000.0;
        QTest::newRow("clamped into range") << -50.0 << 50.0 << -10000.0 << 10000.0;
        // Infinite limits are not refused like an infinite range. They are clamped to the range
        // ends, and the swap also applies.
        QTest::newRow("infinite clamped") << kInf << -kInf << -10000.0 << 10000.0;
        QTest::newRow("inside") << 0.25 << 1.5 << 250.0 << 1500.0;
    }

    void limits()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, minPosition);
        QFETCH(double, maxPosition);
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-10, 10);
        // The value handle is set outside every row's limits (1234 slider units) to show that
        // setting limits neither clamps nor moves it.
        slider.setValue(1234);
        slider.set_minMax_values(min, max);
        QCOMPARE(slider.minimumPosition(), minPosition);
        QCOMPARE(slider.maximumPosition(), maxPosition);
        // minimumValue and maximumValue are the positions scaled back by 1000, for example 250 ->
        // 0.25.
        QCOMPARE(slider.minimumValue(), minPosition / 1000);
        QCOMPARE(slider.maximumValue(), maxPosition / 1000);
        QCOMPARE(slider.valueSliderUnits(), 1234.0); // the value handle is not touched
    }

    void nanLimitIgnored()
    {
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-10, 10);
        slider.set_minMax_values(-1, 1);
        QTest::ignoreMessage(QtWarningMsg, "Range slider: NaN limit ignored");
        // The whole call is dropped: the finite 3 is not applied either, and both limits keep
        // -1000 .. 1000.
        slider.set_minMax_values(kNaN, 3);
        QCOMPARE(slider.minimumPosition(), -1000.0);
        QCOMPARE(slider.maximumPosition(), 1000.0);
    }

    void limitSignals()
    {
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-10, 10);
        slider.set_minMax_values(-1, 1);
        // Spies are created after the initial limits are set, so only the calls below are counted.
        QSignalSpy values(&slider, &ctkRangeSlider::valuesChanged);
        QSignalSpy minimum(&slider, &ctkRangeSlider::minimumValueChanged);
        QSignalSpy maximum(&slider, &ctkRangeSlider::maximumValueChanged);
        QSignalSpy positions(&slider, &ctkRangeSlider::positionsChanged);

        slider.set_minMax_values(-1, 1.234);
        // One valuesChanged carries both limits in slider units even though only the maximum
        // moved. The per-limit signals fire only for the limit that changed.
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).toDouble(), -1000.0);
        QCOMPARE(values.at(0).at(1).toDouble(), 1234.0);
        QCOMPARE(minimum.count(), 0);
        QCOMPARE(maximum.count(), 1);
        QCOMPARE(maximum.at(0).at(0).toDouble(), 1234.0);
        QCOMPARE(positions.count(), 0); // position signals only while the slider is down

        // the same limits again, and limits that differ below 0.1 slider unit
        slider.set_minMax_values(-1, 1.234);
        // -1.00001 and 1.23401 differ from the current limits by 0.01 slider units, below the 0.1
        // threshold, so no signal fires and the counts stay as before.
        slider.set_minMax_values(-1.00001, 1.23401);
        QCOMPARE(values.count(), 1);
        QCOMPARE(minimum.count(), 0);
        QCOMPARE(maximum.count(), 1);
    }

    void singleLimitSetters()
    {
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-10, 10);
        slider.set_minMax_values(-5, 5);
        // Raising the minimum past the maximum (5) carries the maximum along to 7 rather than
        // swapping them or refusing.
        slider.setMinimumValue(7);
        QCOMPARE(slider.minimumValue(), 7.0);
        QCOMPARE(slider.maximumValue(), 7.0);
        // Lowering the maximum below the minimum likewise pulls the minimum down to -8.
        slider.setMaximumValue(-8);
        QCOMPARE(slider.minimumValue(), -8.0);
        QCOMPARE(slider.maximumValue(), -8.0);
    }

    void rangeChangeClampsLimits()
    {
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-10, 10);
        slider.set_minMax_values(-5, 5);
        QSignalSpy values(&slider, &ctkRangeSlider::valuesChanged);
        // Narrowing the range clamps both limits into it, -5000 -> -2000 and 5000 -> 3000,
        // reported by a single valuesChanged.
        slider.setRangeDouble(-2, 3);
        QCOMPARE(slider.minimumPosition(), -2000.0);
        QCOMPARE(slider.maximumPosition(), 3000.0);
        QCOMPARE(values.count(), 1);
        // Widening the range again does not restore the old limits; the clamped ones stay.
        slider.setRangeDouble(-10, 10);
        QCOMPARE(slider.minimumPosition(), -2000.0);
        QCOMPARE(slider.maximumPosition(), 3000.0);
    }

    void valueIsNotClamped()
    {
        ctkRangeSlider slider("s", Qt::Horizontal, nullptr);
        slider.setRangeDouble(-1, 1);
        slider.set_minMax_values(-0.5, 0.5);
        QSignalSpy changed(&slider, qOverload<double>(&ctkRangeSlider::valueChanged));
        QSignalSpy position(&slider, &ctkRangeSlider::valuePositionChanged);
        // 5000 slider units (5.0) lies outside the limits (-500 .. 500) and is kept as is. Setting
        // the same value a second time still emits valueChanged, hence a count of 2.
        slider.setValue(5000);
        slider.setValue(5000);
        QCOMPARE(slider.valueDouble(), 5.0);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toDouble(), 5000.0);
        // valuePositionChanged stays silent because no handle is being dragged.
        QCOMPARE(position.count(), 0);

        QTest::ignoreMessage(QtWarningMsg, "Range slider: non-finite value ignored");
        // A NaN value is refused with a warning: the value stays 5.0 and no valueChanged is
        // emitted.
        slider.setValue(kNaN);
        QCOMPARE(slider.valueDouble(), 5.0);
        QCOMPARE(changed.count(), 2);
    }

    void dragFromMinimumHandleMovesOnlyTheValue()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        QSignalSpy released(slider.get(), &ctkRangeSlider::pb_sg_ReleasedClick);

        // The minimum handle at -500 must not overlap the value handle at 0, or the press could
        // hit the value handle instead.
        const QRect minHandle = handleRect(*slider, -500);
        QVERIFY(!minHandle.intersects(handleRect(*slider, 0)));
        const QPoint press = minHandle.center();
        sendMouse(slider.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // The press is reported as a press on the minimum handle.
        QVERIFY(slider->isMinimumSliderDown());

        sendMouse(slider.get(), QEvent::MouseMove, press + QPoint(20, 0), Qt::NoButton,
                  Qt::LeftButton);
        QCOMPARE(slider->minimumPosition(), -500.0);
        QCOMPARE(slider->maximumPosition(), 500.0);
        // The drag moves the value handle, not the pressed minimum limit. The value is what a
        // handle whose left edge has moved 20 px from the minimum handle's left edge would show.
        QCOMPARE(slider->valueSliderUnits(),
                 double(valueAtHandleLeft(*slider, minHandle.left() + 20)));

        // pulled far right: stops at the maximum limit
        sendMouse(slider.get(), QEvent::MouseMove, QPoint(295, press.y()), Qt::NoButton,
                  Qt::LeftButton);
        // At x = 295 the pointer is past the maximum handle, and the value stops at the maximum
        // limit, 500 slider units.
        QCOMPARE(slider->valueSliderUnits(), 500.0);

        sendMouse(slider.get(), QEvent::MouseButtonRelease, QPoint(295, press.y()), Qt::LeftButton,
                  Qt::NoButton);
        // The release emits pb_sg_ReleasedClick once and clears both the range slider's and
        // QSlider's down state.
        QCOMPARE(released.count(), 1);
        QVERIFY(!slider->isAnyHandleDown());
        QVERIFY(!slider->QSlider::isSliderDown());
    }

    void leavingTheDragArea_data()
    {
        QTest::addColumn<int>("pressedPosition"); // slider units of the pressed handle
        QTest::newRow("minimum handle") << -500;
        QTest::newRow("maximum handle") << 500;
        QTest::newRow("value handle") << 0;
    }

    void leavingTheDragArea()
    {
        QFETCH(int, pressedPosition);
        auto slider = shownSlider("Windows");
        if (!slider)
            QSKIP("Windows style not available");
        // PM_MaximumDragDistance is the distance a pointer may leave the slider before the drag is
        // undone. A negative metric means the style has no such area.
        const int distance = slider->style()->pixelMetric(QStyle::PM_MaximumDragDistance);
        QVERIFY2(distance >= 0, "this style has a drag area");

        const QPoint press = handleRect(*slider, pressedPosition).center();
        sendMouse(slider.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        sendMouse(slider.get(), QEvent::MouseMove,
                  press + QPoint(pressedPosition > 0 ? -30 : 30, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(slider->valueSliderUnits() != 0);

        // out of the area: the value returns to where it was at the press,
        // not onto the pressed limit
        sendMouse(slider.get(), QEvent::MouseMove, QPoint(press.x(), 30 + distance + 20),
                  Qt::NoButton, Qt::LeftButton);
        // The value is restored to 0, its value at the press, while both limits remain at -500 ..
        // 500.
        QCOMPARE(slider->valueSliderUnits(), 0.0);
        QCOMPARE(slider->minimumPosition(), -500.0);
        QCOMPARE(slider->maximumPosition(), 500.0);
        sendMouse(slider.get(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }

    void noDragAreaInFusion()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        // Without a drag area (negative metric) the drag never gives up, which is the case this
        // test needs.
        if (slider->style()->pixelMetric(QStyle::PM_MaximumDragDistance) >= 0)
            QSKIP("Fusion has a drag area here");
        const QPoint press = handleRect(*slider, 0).center();
        sendMouse(slider.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Even far below the widget the value follows the pointer's x. x = 298 lies past the
        // maximum handle, so the value clamps to the 500 limit.
        sendMouse(slider.get(), QEvent::MouseMove, QPoint(298, 400), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(slider->valueSliderUnits(), 500.0);
        sendMouse(slider.get(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }

    void grooveBetweenLimitsStartsAtTheirCentre()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        slider->set_minMax_values(-0.6, 0.9);
        slider->setValue(-300);
        // a point on the groove between the limits, away from every handle
        const QPoint press = handleRect(*slider, 600).center();
        QVERIFY(!handleRect(*slider, -300).contains(press) &&
                !handleRect(*slider, 900).contains(press));
        sendMouse(slider.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(slider->isMinimumSliderDown() && slider->isMaximumSliderDown()); // selection 3
        // A move back onto the press point places the value by the limits' centre rather than by
        // the pressed pixel.
        sendMouse(slider.get(), QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
        // (-600 + 900) / 2 = 150, within one pixel's worth of slider units
        QVERIFY2(std::fabs(slider->valueSliderUnits() - 150) <= 10,
                 qPrintable(QString::number(slider->valueSliderUnits())));
        sendMouse(slider.get(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }

    // A drag that began on the groove and leaves the drag area puts the value
    // back where it was at the press, not at the centre of the limits.
    void grooveDragLeavingTheDragArea()
    {
        auto slider = shownSlider("Windows");
        if (!slider)
            QSKIP("Windows style not available");
        const int distance = slider->style()->pixelMetric(QStyle::PM_MaximumDragDistance);
        QVERIFY2(distance >= 0, "this style has a drag area");
        slider->set_minMax_values(-0.6, 0.9);
        slider->setValue(-300);
        // The same groove press point as in grooveBetweenLimitsStartsAtTheirCentre, here in a
        // style with a drag area.
        const QPoint press = handleRect(*slider, 600).center();
        QVERIFY(!handleRect(*slider, -300).contains(press) &&
                !handleRect(*slider, 900).contains(press));
        sendMouse(slider.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // The move back onto the press point is what brings the value to the centre of the limits.
        sendMouse(slider.get(), QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
        QVERIFY2(slider->isMinimumSliderDown() && slider->isMaximumSliderDown(),
                 "the press is on the groove");
        QVERIFY2(std::fabs(slider->valueSliderUnits() - 150) <= 10, // dragged from the centre
                 qPrintable(QString::number(slider->valueSliderUnits())));

        sendMouse(slider.get(), QEvent::MouseMove, QPoint(press.x(), 30 + distance + 20),
                  Qt::NoButton, Qt::LeftButton);
        // Leaving the drag area restores -300, the value at the press, not the centre 150. The
        // limits stay at -600 .. 900.
        QCOMPARE(slider->valueSliderUnits(), -300.0);
        QCOMPARE(slider->minimumPosition(), -600.0);
        QCOMPARE(slider->maximumPosition(), 900.0);
        sendMouse(slider.get(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }

    void ignoredPresses()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        QSignalSpy changed(slider.get(), qOverload<double>(&ctkRangeSlider::valueChanged));
        QSignalSpy released(slider.get(), &ctkRangeSlider::pb_sg_ReleasedClick);
        const QPoint onValue = handleRect(*slider, 0).center();

        // two buttons held
        QMouseEvent twoButtons(QEvent::MouseButtonPress, QPointF(onValue),
                               slider->mapToGlobal(onValue), Qt::LeftButton,
                               Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
        // The press has Left as its button but Left and Right held. The slider leaves it
        // unaccepted and marks no handle down.
        QApplication::sendEvent(slider.get(), &twoButtons);
        QVERIFY(!twoButtons.isAccepted());
        QVERIFY(!slider->isAnyHandleDown());

        // an empty range
        slider->setRangeDouble(0, 0);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(onValue), slider->mapToGlobal(onValue),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider.get(), &press);
        QVERIFY(!press.isAccepted());
        sendMouse(slider.get(), QEvent::MouseMove, onValue + QPoint(40, 0), Qt::NoButton,
                  Qt::LeftButton);
        QCOMPARE(changed.count(), 0);

        // a release is always reported
        sendMouse(slider.get(), QEvent::MouseButtonRelease, onValue, Qt::LeftButton, Qt::NoButton);
        // The release is reported even though neither press was taken.
        QCOMPARE(released.count(), 1);
    }

    void doubleClick()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        QSignalSpy doubled(slider.get(), &ctkRangeSlider::pb_sg_DoubleClicked);
        const QPoint onValue = handleRect(*slider, 0).center();
        // A right-button double click emits no pb_sg_DoubleClicked, not even once its release has
        // been sent.
        sendMouse(slider.get(), QEvent::MouseButtonDblClick, onValue, Qt::RightButton,
                  Qt::RightButton);
        sendMouse(slider.get(), QEvent::MouseButtonRelease, onValue, Qt::RightButton, Qt::NoButton);
        QCOMPARE(doubled.count(), 0);
        sendMouse(slider.get(), QEvent::MouseButtonDblClick, onValue, Qt::LeftButton,
                  Qt::LeftButton);
        sendMouse(slider.get(), QEvent::MouseButtonRelease, onValue, Qt::LeftButton, Qt::NoButton);
        // A left-button double click has emitted pb_sg_DoubleClicked once by the time its release
        // has been sent.
        QCOMPARE(doubled.count(), 1);
    }

    void handleToolTip()
    {
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        slider->setValue(250);
        // %1 is filled with the value of the handle under the pointer in double units: 250 slider
        // units gives 0.25.
        slider->setHandleToolTip("at %1");
        const QPoint onValue = handleRect(*slider, 250).center();
        QHelpEvent help(QEvent::ToolTip, onValue, slider->mapToGlobal(onValue));
        QVERIFY(QApplication::sendEvent(slider.get(), &help));
        // QTRY_COMPARE retries while the event loop runs, until the tool-tip text matches or a
        // timeout passes.
        QTRY_COMPARE(QToolTip::text(), QString("at 0.25"));
        // Hiding the tool tip lets the next QTRY_COMPARE see only the minimum handle's text.
        QToolTip::hideText();

        const QPoint onMinimum = handleRect(*slider, -500).center();
        QHelpEvent helpMin(QEvent::ToolTip, onMinimum, slider->mapToGlobal(onMinimum));
        QApplication::sendEvent(slider.get(), &helpMin);
        // Over the minimum handle the tip shows that limit's value, -0.5, not the value handle's.
        QTRY_COMPARE(QToolTip::text(), QString("at -0.5"));
        QToolTip::hideText();
    }

    void verticalSliderPaints()
    {
        // The global G_DisplayScale is set to 1.0 before painting, so each paint test starts from
        // the same value.
        G_DisplayScale = 1.0f;
        ctkRangeSlider slider("v", Qt::Vertical, nullptr);
        slider.setFixedSize(30, 200);
        slider.setRangeDouble(-1, 1);
        slider.set_minMax_values(-0.3, 0.6);
        slider.setValue(100);
        slider.setHandleValue_color(QColor(255, 0, 0));
        // grab renders the widget into a pixmap without showing it, so this test needs no exposed
        // window.
        const QImage image = slider.grab().toImage();
        int limit = 0;
        int value = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Masking with 0xffffff compares only red, green and blue and ignores alpha. A
                // pixel is counted only on an exact match.
                limit += (image.pixel(x, y) & 0xffffff) == (qRgb(67, 183, 245) & 0xffffff);
                value += (image.pixel(x, y) & 0xffffff) == (qRgb(255, 0, 0) & 0xffffff);
            }
        // Both colours must appear at least once, so the vertical slider draws pixels of each.
        QVERIFY(limit > 0);
        QVERIFY(value > 0);
    }

    void paintsHandlesInTheirColours()
    {
        G_DisplayScale = 1.0f;
        auto slider = shownSlider("Fusion");
        QVERIFY(slider);
        // Counts exact RGB matches of colour over the whole image, with alpha ignored as in
        // verticalSliderPaints.
        auto count = [](const QImage &image, QRgb colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
            return n;
        };
        slider->setHandleValue_color(QColor(255, 0, 0));
        QImage image = slider->grab().toImage();
        const int limitPixels = count(image, qRgb(67, 183, 245));
        QVERIFY(limitPixels > 0);
        QVERIFY(count(image, qRgb(255, 0, 0)) > 0);

        // After the colour change a fresh grab holds no red pixels and some green ones, so the new
        // colour replaces the old one rather than being drawn beside it.
        slider->setHandleValue_color(QColor(0, 200, 0));
        image = slider->grab().toImage();
        QCOMPARE(count(image, qRgb(255, 0, 0)), 0);
        QVERIFY(count(image, qRgb(0, 200, 0)) > 0);

        // non-finite values never reach the painter as garbage
        slider->set_minMax_values(-kInf, kInf);
        image = slider->grab().toImage();
        QVERIFY(!image.isNull());
    }
};

HEX_TEST_MAIN(TST_RangeSlider)
#include "tst_rangeslider.moc"
