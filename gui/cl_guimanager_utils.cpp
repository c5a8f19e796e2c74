// Static widget-layer services of CL_GuiManager: clipboard, state colours,
// state labels, window centring and the main tool bar's buttons.
#include "gui/cl_guimanager.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

// The text goes to the main clipboard, not to the selection.
void CL_GuiManager::pb_fn_CopyToClipboard(QString text)
{
    auto *mime = new QMimeData();
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard); // takes ownership
}

// Also empty when the clipboard holds only an image or other data with no text.
QString CL_GuiManager::pb_fn_GetClipboardText()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (mime == nullptr || !mime->hasText())
        return QString();
    return mime->text();
}

QColor CL_GuiManager::pb_fn_GetStateColor(int index)
{
    switch (index) {
    case E_STATE_COLOR_VALID:
        return QColor(116, 182, 121);
    case E_STATE_COLOR_LIGHT_GREEN:
        return QColor(176, 242, 181);
    case E_STATE_COLOR_INVALID:
        return QColor(255, 100, 100);
    case E_STATE_COLOR_WARNING:
        return QColor(255, 166, 106);
    case E_STATE_COLOR_DARK_BLUE:
        return QColor(0, 51, 153);
    case E_STATE_COLOR_ODD_ROW:
        return QColor(245, 245, 245);
    case E_STATE_COLOR_EVEN_ROW:
        return QColor(Qt::white);
    default:
        return QColor(Qt::black);
    }
}

// States 0, 2 and 3 use the hex forms of E_STATE_COLOR_VALID, _INVALID and _WARNING; for example,
// #74b679 is RGB(116,182,121). When filled is false the background is transparent whatever the
// state. The new style sheet replaces any the label already had.
void CL_GuiManager::pb_fn_SetLabelState(QLabel *label, bool greyBorder, bool filled, int state)
{
    if (label == nullptr)
        return;
    QString background;
    if (!filled)
        background = QStringLiteral("transparent");
    else if (state == 0)
        background = QStringLiteral("#74b679");
    else if (state == 2)
        background = QStringLiteral("#ff6464");
    else if (state == 3)
        background = QStringLiteral("#ffa66a");
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color : %1;border: 1px solid %2;}")
            .arg(background, greyBorder ? QStringLiteral("silver") : QStringLiteral("black")));
}

// The window is first centred on the anchor's geometry. The screen is then found from the window's
// new centre, falling back to the anchor's centre and then to the primary screen. With no screen
// at all, the centred position is kept.
void CL_GuiManager::pb_fn_CenterOnWidget(QWidget *window, QWidget *anchor)
{
    if (window == nullptr || anchor == nullptr)
        return;

    const QRect area = anchor->geometry();
    const int centreX = (area.left() + area.right()) / 2;
    const int centreY = (area.top() + area.bottom()) / 2;
    window->move(centreX - window->width() / 2, centreY - window->height() / 2);

    QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::screenAt(anchor->mapToGlobal(anchor->rect().center()));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;

    // Keep the whole window on that screen where it fits.
    const QRect bounds = screen->geometry();
    // Each axis is clamped separately so the edges stay inside the screen. Example: on a screen
    // spanning 0..1920, a window 600 wide at x = 1500 moves to 0 + min(1500, 1320) = 1320, and one
    // at x = -50 moves to 0.
    int left = window->x();
    if (left < bounds.left())
        left = bounds.left();
    else
        left = bounds.left() + qMin(left - bounds.left(), bounds.width() - window->width());
    int top = window->y();
    if (top < bounds.top())
        top = bounds.top();
    else
        top = bounds.top() + qMin(top - bounds.top(), bounds.height() - window->height());
    window->move(left, top);
}

// The size is fixed, so the Expanding policy cannot stretch the button. An empty iconPath leaves
// any icon the button already has.
QToolButton *CL_GuiManager::pb_fn_CreateToolButton(QToolButton *button, QString iconPath)
{
    if (button == nullptr)
        button = new QToolButton(); // owned by the caller
    if (!iconPath.isEmpty())
        button->setIcon(QIcon(iconPath));
    button->setFixedSize(110, 80);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    return button;
}

// Only Return and Enter are taken, and only when the focused widget is itself a QPushButton. Enter
// in a line edit is therefore left to that line edit.
bool CL_GuiManager::pb_fn_PressFocusedButton(QWidget *dialog, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    auto *button = qobject_cast<QPushButton *>(dialog->focusWidget());
    if (button == nullptr)
        return false;
    button->click();
    event->accept();
    return true;
}

// Neighbours are linked in turn, so n widgets get n-1 links and fewer than two get none. The last
// widget is not linked back to the first.
void CL_GuiManager::pb_fn_SetTabChain(const QList<QWidget *> &order)
{
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

bool CL_GuiManager::pb_fn_IsShownToUser(const QWidget *widget)
{
    if (widget == nullptr || !widget->isVisible())
        return false;
    // Each level against its own parent, not the clip of all of them: a
    // control scrolled out of a scroll area is brought in when it takes the
    // keyboard, so it still counts.
    for (const QWidget *at = widget; !at->isWindow() && at->parentWidget() != nullptr;
         at = at->parentWidget()) {
        // geometry() is in the parent's coordinates and rect() starts at 0,0, so this is overlap
        // with the parent's own area. Example: a child at y = 300 in a parent 200 high fails.
        if (!at->geometry().intersects(at->parentWidget()->rect()))
            return false;
    }
    return true;
}

QWidget *CL_GuiManager::pb_fn_NextTabStop(QWidget *from, bool forward)
{
    if (from == nullptr)
        return nullptr;
    // Chain members from other windows, such as a floating dock, are skipped by this comparison.
    const QWidget *top = from->window();
    // The focus chain is a ring: the walk ends at the latest back at from.
    for (QWidget *at = forward ? from->nextInFocusChain() : from->previousInFocusChain();
         at != nullptr && at != from;
         at = forward ? at->nextInFocusChain() : at->previousInFocusChain()) {
        // A widget with a focus proxy hands the keyboard to it, met on its own.
        if (at->window() == top && (at->focusPolicy() & Qt::TabFocus) &&
            at->focusProxy() == nullptr && at->isEnabled() && pb_fn_IsShownToUser(at))
            return at;
    }
    // Reached when no other widget of the ring qualifies.
    return nullptr;
}
