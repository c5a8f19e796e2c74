#include "gui/keyboardreturn.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Where the keyboard goes back to once the chain of modal windows in hand
// has gone; see CL_KeyboardReturn.
struct ST_KEYBOARD_HOME
{
    int depth = 0;          // modal windows open, nested ones included
    bool chain = false;     // a chain's home is kept
    bool userActed = false; // a key or button pressed since the last one closed
    bool displaced = false; // the control has been disabled or hidden meanwhile
    bool returning = false; // the last one has closed, the window is not back yet
    quint64 turn = 0;       // a return asked for before the latest open or close is void
    QPointer<QWindow> window;
    QPointer<QWidget> widget;
};

ST_KEYBOARD_HOME &keyboardHome()
{
    static ST_KEYBOARD_HOME home;
    return home;
}

// Ends the chain at the user's first key or button pressed outside a modal
// window: the keyboard is where the user wants it then. Notes when the
// control that had the keyboard is disabled or hidden, which moves the
// keyboard on to the next control: only then does it take it back. Notes
// when the window has the keyboard back.
class CL_KeyboardWatch : public QObject
{
public:
    explicit CL_KeyboardWatch(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [](QWindow *window) {
            ST_KEYBOARD_HOME &home = keyboardHome();
            if (home.depth == 0 && window != nullptr && window == home.window)
                home.returning = false;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ST_KEYBOARD_HOME &home = keyboardHome();
        if (home.chain && watched == home.widget &&
            (event->type() == QEvent::Hide || event->type() == QEvent::EnabledChange))
            home.displaced = true;
        if (home.chain && home.depth == 0) {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                home.userActed = true;
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The window that has the keyboard as far as a box is concerned. A popup
// (the menu whose entry opened the box) is closed by the time the box is,
// and so is no place to give the keyboard back to: the window it was opened
// from is.
QWindow *keyboardWindow()
{
    QWindow *window = QGuiApplication::focusWindow();
    while (window != nullptr && window->type() == Qt::Popup)
        window = window->transientParent();
    return window;
}

void watchKeyboard()
{
    static QPointer<CL_KeyboardWatch> watch;
    if (watch == nullptr) {
        watch = new CL_KeyboardWatch(qApp);
        qApp->installEventFilter(watch);
    }
}

void returnKeyboardHome()
{
    ST_KEYBOARD_HOME &home = keyboardHome();
    if (home.depth > 0 || !home.chain || home.userActed)
        return;
    QWindow *window = home.window;
    QWidget *widget = home.widget;
    // A control the program gave the keyboard to meanwhile keeps it. Set
    // in a window that is not active yet, the control takes the keyboard as
    // its window does.
    if (home.displaced && widget != nullptr && widget->isVisible() && widget->isEnabled() &&
        widget->window()->windowHandle() == window)
        widget->setFocus(Qt::ActiveWindowFocusReason);
    // From here on the 3D view's own rules (CL_SubWin3DView::pv_fn_FocusWindowChanged,
    // pv_fn_ViewFocused) ask for the view again or leave it hidden behind the dock's tab.
    if (window != nullptr && window->isVisible() && QGuiApplication::focusWindow() != window)
        window->requestActivate();
    else
        home.returning = false;
}

} // namespace

CL_KeyboardReturn::CL_KeyboardReturn()
{
    // Without widgets there is no keyboard to give back.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return;
    counted = true;
    ST_KEYBOARD_HOME &home = keyboardHome();
    if (home.depth > 0) {
        // Over another modal window, whether or not it has the keyboard yet.
        nested = true;
        QWidget *modal = QApplication::activeModalWidget();
        outer = modal != nullptr ? modal->windowHandle() : keyboardWindow();
    } else if (!home.chain || home.userActed ||
               (!home.returning && keyboardWindow() != home.window)) {
        // A new chain, unless the keyboard is still on its way back to the
        // last one's window or there still, as the user left it.
        home.window = keyboardWindow();
        QWidget *focus = QApplication::focusWidget();
        home.widget =
            focus != nullptr && focus->window()->windowHandle() == home.window ? focus : nullptr;
        home.chain = home.window != nullptr;
        home.userActed = false;
        home.displaced = false;
        watchKeyboard();
    }
    ++home.depth;
    ++home.turn;
}

CL_KeyboardReturn::~CL_KeyboardReturn()
{
    if (!counted)
        return;
    ST_KEYBOARD_HOME &home = keyboardHome();
    home.depth = std::max(0, home.depth - 1);
    const quint64 turn = ++home.turn;
    if (nested) {
        if (outer != nullptr && outer->isVisible() && QGuiApplication::focusWindow() != outer)
            outer->requestActivate();
        return;
    }
    if (home.depth > 0 || !home.chain)
        return;
    // What the user does from now on counts; a window opened before the
    // next turn goes on with the chain.
    home.userActed = false;
    home.returning = true;
    QTimer::singleShot(0, qApp, [turn] {
        if (keyboardHome().turn == turn)
            returnKeyboardHome();
    });
}
