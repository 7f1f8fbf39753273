/*
 * Builds the main window around one web view. The constructor names and titles it from the config,
 * gives the view an AppPage on the given profile, fixes the view's size, builds the menus and sets
 * the frame flags. Menu actions either call window slots or are the page's own edit actions, so
 * their enabled state tracks the page. The window filters every application event and swallows
 * zoom input aimed at the view or its children.
 */
#include "main_window.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QNativeGestureEvent>
#include <QWebEngineView>
#include <QWheelEvent>

#include "app_page.hpp"

namespace velmora {
namespace {

// Builds a QString from UTF-8 bytes with an explicit length, so the view needs no terminating NUL.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

}  // namespace

MainWindow::MainWindow(QWebEngineProfile* profile, const WindowConfig& config, QWidget* parent)
    : QMainWindow(parent), view_(new QWebEngineView(this)) {
    setObjectName(text(config.label));
    setWindowTitle(text(config.title));
    view_->setPage(new AppPage(profile, view_));
    view_->setAcceptDrops(true);
    setCentralWidget(view_);
    build_menus();

    // The inner size is the web view's; the window is exactly as large as view and menu bar.
    view_->setFixedSize(config.inner_width, config.inner_height);
    // When not resizable, the layout pins the window to its contents' size, which the fixed view
    // and the menu bar determine.
    if (!config.resizable) layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Naming any hint drops Qt's implicit set, so spell out the whole frame.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, config.minimizable);
    flags.setFlag(Qt::WindowCloseButtonHint, config.closable);
    flags.setFlag(Qt::FramelessWindowHint, !config.decorated);
    flags.setFlag(Qt::WindowStaysOnTopHint, config.always_on_top);
    setWindowFlags(flags);

    // The web view's input arrives on child widgets it creates later, so filter at the application.
    qApp->installEventFilter(this);
}

void MainWindow::load(const QUrl& url) { view_->setUrl(url); }

void MainWindow::build_menus() {
    const QString product = QApplication::applicationName();
    auto* about = new QAction(tr("&About %1").arg(product), this);
    // AboutRole and QuitRole let Qt move these actions into the application menu on macOS.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::show_about);

    QMenu* app_menu = menuBar()->addMenu(product);
    app_menu->addAction(about);
    app_menu->addSeparator();
    // Quitting closes this window rather than the application directly.
    QAction* quit = app_menu->addAction(tr("&Quit %1").arg(product), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* file_menu = menuBar()->addMenu(tr("&File"));
    file_menu->addAction(tr("&Close Window"), QKeySequence::Close, this, &QWidget::close);

    // The page's own actions, so that they follow its editing state.
    QMenu* edit_menu = menuBar()->addMenu(tr("&Edit"));
    // Takes the view's existing action and only relabels it and sets its shortcut, so enabling and
    // triggering stay with the page.
    auto add_page_action = [&](QWebEnginePage::WebAction web_action, const QString& label, QKeySequence keys) {
        QAction* action = view_->pageAction(web_action);
        action->setText(label);
        action->setShortcut(keys);
        edit_menu->addAction(action);
    };
    add_page_action(QWebEnginePage::Undo, tr("&Undo"), QKeySequence::Undo);
    add_page_action(QWebEnginePage::Redo, tr("&Redo"), QKeySequence::Redo);
    edit_menu->addSeparator();
    add_page_action(QWebEnginePage::Cut, tr("Cu&t"), QKeySequence::Cut);
    add_page_action(QWebEnginePage::Copy, tr("&Copy"), QKeySequence::Copy);
    add_page_action(QWebEnginePage::Paste, tr("&Paste"), QKeySequence::Paste);
    add_page_action(QWebEnginePage::SelectAll, tr("Select &All"), QKeySequence::SelectAll);

    QMenu* view_menu = menuBar()->addMenu(tr("&View"));
    QAction* full_screen = view_menu->addAction(tr("Enter &Full Screen"));
    full_screen->setShortcut(QKeySequence::FullScreen);
    full_screen->setCheckable(true);
    // The checkable action carries the state: toggling on enters full screen, and toggling off
    // restores the normal window.
    connect(full_screen, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });

    QMenu* window_menu = menuBar()->addMenu(tr("&Window"));
    window_menu->addAction(tr("Mi&nimize"), QKeySequence(Qt::CTRL | Qt::Key_M), this, &QWidget::showMinimized);
    // One action toggles between maximized and normal, depending on the window's current state.
    window_menu->addAction(tr("&Maximize"), this, [this] { isMaximized() ? showNormal() : showMaximized(); });
    window_menu->addSeparator();
    window_menu->addAction(tr("&Close Window"), this, &QWidget::close);

    QMenu* help_menu = menuBar()->addMenu(tr("&Help"));
    help_menu->addAction(about);
}

void MainWindow::show_about() {
    QMessageBox::about(this, tr("About %1").arg(QApplication::applicationName()),
                       tr("%1\nVersion %2").arg(QApplication::applicationName(), QApplication::applicationVersion()));
}

bool MainWindow::is_zoom_input(QObject* watched, QEvent* event) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events for widgets outside the view, such as the menu bar, pass through untouched.
    if (!widget || (widget != view_ && !view_->isAncestorOf(widget))) return false;
    switch (event->type()) {
        case QEvent::Wheel:
            return static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
        case QEvent::NativeGesture:
            return static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture;
        case QEvent::KeyPress:
        // ShortcutOverride is caught as well, so a zoom shortcut is stopped before it can be
        // handled as a shortcut, not only as a key press.
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->modifiers().testFlag(Qt::ControlModifier)) return false;
            switch (key->key()) {
                case Qt::Key_Plus:
                case Qt::Key_Equal:
                case Qt::Key_Minus:
                // Ctrl with Plus, Equal, Minus or 0; Equal covers the unshifted plus key.
                case Qt::Key_0:
                    return true;
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Zoom stays at 1: the front end is laid out for exactly this window size.
    if (is_zoom_input(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace velmora
