/*
 * Wraps one GTK top-level window around a web view, turning window commands into GTK calls and GTK
 * signals into two listeners. Signal handlers receive the object as their user data, so they must
 * be disconnected before it goes away. Button presses on the web view are recorded because a later
 * move or resize drag needs the button and its time. Size, state and scale changes meet in the
 * geometry listener, while destruction clears the window pointer and then calls the other
 * listener.
 */
#include "shell/main_window.hpp"

#include <gdk/gdkx.h>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::shell {
namespace {

// Other state bits, such as the one for focus, also raise window-state events and must not count
// as geometry changes.
constexpr auto kStateChangesOfInterest = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED);

// Asking for the server time works only on X11 and needs a native window; otherwise
// GDK_CURRENT_TIME stands for no particular time.
guint32 current_server_time(GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (native != nullptr && GDK_IS_X11_WINDOW(native)) return gdk_x11_get_server_time(native);
    return GDK_CURRENT_TIME;
}

// Where the pointer is on the screen, for window drags started by the page.
std::pair<int, int> pointer_root_position(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    // Without a pointer device the position stays at 0, 0.
    int x = 0;
    int y = 0;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
}

// The window manager takes the pointer for a move or resize, so the web view never sees the
// button come up and would take the next press for a move with the button held. It is told
// of the release when the window manager takes over.
void release_button_in(GtkWidget* widget, guint button) {
    GdkWindow* native = gtk_widget_get_window(widget);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (native == nullptr || pointer == nullptr) return;
    double x = 0;
    double y = 0;
    // The release needs coordinates relative to the widget's native window, unlike the root
    // position used to begin a drag.
    gdk_window_get_device_position_double(native, pointer, &x, &y, nullptr);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
    // gdk_event_free drops the event's reference to its window, so the event must be given one of
    // its own.
    event->button.window = GDK_WINDOW(g_object_ref(native));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = button;
    gdk_event_set_device(event, pointer);
    // The event goes straight to the widget, so it arrives even though the window manager holds
    // the real pointer.
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

}  // namespace

// The initial look is set before the window is realised at the end, since the visual has to be
// chosen before the native window exists. Handlers are connected before realising too, so early
// changes are not missed.
MainWindow::MainWindow(const WindowConfig& config, WebKitWebView* web_view)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      web_view_(web_view),
      label_(config.label) {
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(window_, config.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(window_, config.resizable ? TRUE : FALSE);
    gtk_window_set_accept_focus(window_, config.focus ? TRUE : FALSE);
    gtk_window_set_focus_on_map(window_, config.focus ? TRUE : FALSE);
    gtk_window_set_role(window_, config.label.c_str());
    if (config.transparent) {
        // A window can only show what is behind it when it is created with an alpha channel.
        GdkScreen* screen = gtk_window_get_screen(window_);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window_), visual);
        }
    }
    if (config.maximized) gtk_window_maximize(window_);
    if (config.fullscreen) gtk_window_fullscreen(window_);
    // The container sinks the web view's floating reference and so becomes its owner; web_view_ is
    // a plain pointer that holds no reference.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    gtk_widget_add_events(GTK_WIDGET(web_view_), GDK_BUTTON_PRESS_MASK);

    g_signal_connect(window_, "size-allocate", G_CALLBACK(handle_size_allocate), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(handle_window_state), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(handle_scale_factor), this);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(handle_button_press), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(handle_destroy), this);
    // Realising creates the native window without showing it, so state() can be read before
    // show().
    gtk_widget_realize(GTK_WIDGET(window_));
}

// Handlers go first, so that destroying the window here does not call handle_destroy or the
// destroyed listener on an object being torn down. After the user has closed the window, window_
// is already null and nothing remains to do.
MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(web_view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
}

// This is the state GDK last recorded, so a query right after maximize() or minimize() may still
// give the old answer until the window manager has acted.
GdkWindowState MainWindow::state() {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
    if (native == nullptr) throw CommandError("the window state cannot be read: no native window");
    return gdk_window_get_state(native);
}

// This is a request like a click on the close button; the destroyed listener runs later, if the
// window is really destroyed.
void MainWindow::close() {
    gtk_window_close(window_);
}
void MainWindow::minimize() {
    gtk_window_iconify(window_);
}
bool MainWindow::is_maximized() {
    return (state() & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}
void MainWindow::maximize() {
    gtk_window_maximize(window_);
}
void MainWindow::unmaximize() {
    gtk_window_unmaximize(window_);
}
bool MainWindow::is_fullscreen() {
    return (state() & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}
bool MainWindow::is_minimized() {
    return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void MainWindow::set_fullscreen(bool fullscreen) {
    if (fullscreen) {
        gtk_window_fullscreen(window_);
    } else {
        gtk_window_unfullscreen(window_);
    }
}

bool MainWindow::is_focused() const {
    return gtk_window_is_active(window_) != FALSE;
}
bool MainWindow::is_visible() const {
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}
bool MainWindow::is_decorated() const {
    return gtk_window_get_decorated(window_) != FALSE;
}
bool MainWindow::is_resizable() const {
    return gtk_window_get_resizable(window_) != FALSE;
}
int MainWindow::scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}
std::string MainWindow::title() const {
    return gtk_window_get_title(window_);
}

// GTK counts in logical pixels: at scale factor 2, a width of 800 covers 1600 device pixels.
std::pair<int, int> MainWindow::size() const {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    return {width, height};
}

std::pair<int, int> MainWindow::position() const {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    return {x, y};
}

void MainWindow::set_decorations(bool decorations) {
    gtk_window_set_decorated(window_, decorations ? TRUE : FALSE);
}

// The window manager needs the button and time of the press that began the drag, which
// handle_button_press stored. The release is sent after the drag request and must name the same
// button, or the web view would still think it is held.
void MainWindow::start_dragging() {
    const auto [x, y] = pointer_root_position(window_);
    gtk_window_begin_move_drag(window_, static_cast<gint>(last_button_), x, y, last_button_time_);
    release_button_in(GTK_WIDGET(web_view_), last_button_);
}

void MainWindow::start_resize_dragging(GdkWindowEdge edge) {
    const auto [x, y] = pointer_root_position(window_);
    gtk_window_begin_resize_drag(window_, edge, static_cast<gint>(last_button_), x, y,
                                 last_button_time_);
    release_button_in(GTK_WIDGET(web_view_), last_button_);
}

void MainWindow::raise() {
    gtk_window_deiconify(window_);
    // A fresh server timestamp keeps the window manager from treating this as a focus theft.
    gtk_window_present_with_time(window_, current_server_time(window_));
}

void MainWindow::notify_geometry_changed() const {
    if (geometry_listener_) geometry_listener_();
}

void MainWindow::handle_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto& window = *static_cast<MainWindow*>(self);
    // GTK can allocate again without a new size: a second 800 by 600 in a row stops here, while
    // 801 by 600 reaches the listener.
    if (allocation->width == window.last_width_ && allocation->height == window.last_height_) {
        return;
    }
    window.last_width_ = allocation->width;
    window.last_height_ = allocation->height;
    window.notify_geometry_changed();
}

gboolean MainWindow::handle_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // Full screen and maximise arrive as a state change and a separate resize, in either order;
    // reacting to both makes the styling follow the final state.
    if ((event->changed_mask & kStateChangesOfInterest) != 0) {
        static_cast<MainWindow*>(self)->notify_geometry_changed();
    }
    // FALSE lets further handlers see the event.
    return FALSE;
}

// The scale can change while the logical size stays the same, which handle_size_allocate would
// filter out.
void MainWindow::handle_scale_factor(GObject*, GParamSpec*, gpointer self) {
    static_cast<MainWindow*>(self)->notify_geometry_changed();
}

gboolean MainWindow::handle_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto& window = *static_cast<MainWindow*>(self);
    window.last_button_ = event->button;
    window.last_button_time_ = event->time;
    return FALSE;  // the page still gets the press
}

void MainWindow::handle_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<MainWindow*>(self);
    // GTK is already destroying the window, so the destructor must not do it again.
    window.window_ = nullptr;
    // Moving the listener into a local keeps it alive while it runs, even if it deletes this
    // object, and leaves nothing to call twice.
    if (window.destroyed_listener_) {
        // The listener may delete this object; it must be the last thing done here.
        auto listener = std::move(window.destroyed_listener_);
        listener();
    }
}

}  // namespace quillmoth::shell
