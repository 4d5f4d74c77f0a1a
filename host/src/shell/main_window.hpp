#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "quillmoth/desktop/window_control.hpp"
#include "shell/app_config.hpp"

namespace quillmoth::shell {

// The program's one top-level window holding the web view. Lives on the main thread only.
class MainWindow final : public desktop::WindowControl {
  public:
    // Takes the (floating) web view into the window.
    MainWindow(const WindowConfig& config, WebKitWebView* web_view);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    [[nodiscard]] GtkWindow* gtk_window() const { return window_; }
    [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
    [[nodiscard]] const std::string& label() const { return label_; }

    // Window commands.
    void close() override;
    void minimize() override;
    [[nodiscard]] bool is_maximized() override;
    void maximize() override;
    void unmaximize() override;
    [[nodiscard]] bool is_fullscreen() override;
    void set_fullscreen(bool fullscreen) override;

    // Queries and requests of the page's shell calls.
    [[nodiscard]] bool is_minimized();
    [[nodiscard]] bool is_focused() const;
    [[nodiscard]] bool is_visible() const;
    [[nodiscard]] bool is_decorated() const;
    [[nodiscard]] bool is_resizable() const;
    [[nodiscard]] int scale_factor() const;
    [[nodiscard]] std::pair<int, int> size() const;
    [[nodiscard]] std::pair<int, int> position() const;
    [[nodiscard]] std::string title() const;
    void set_decorations(bool decorations);
    void start_dragging();
    void start_resize_dragging(GdkWindowEdge edge);
    // Leaves the minimised state, then takes the keyboard focus.
    void raise();
    void show();

    // Called after every change of size, of the full-screen or maximised state, and of the
    // display scale factor.
    void on_geometry_changed(std::function<void()> listener) {
        geometry_listener_ = std::move(listener);
    }
    // Called once when the window has been destroyed (closed).
    void on_destroyed(std::function<void()> listener) { destroyed_listener_ = std::move(listener); }

  private:
    [[nodiscard]] GdkWindowState state();
    void notify_geometry_changed() const;
    static void handle_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean handle_window_state(GtkWidget* widget, GdkEventWindowState* event,
                                        gpointer self);
    static void handle_scale_factor(GObject* object, GParamSpec* spec, gpointer self);
    static gboolean handle_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static void handle_destroy(GtkWidget* widget, gpointer self);

    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    std::string label_;
    int last_width_ = 0;
    int last_height_ = 0;
    guint last_button_ = 1;
    guint32 last_button_time_ = GDK_CURRENT_TIME;
    std::function<void()> geometry_listener_;
    std::function<void()> destroyed_listener_;
};

}  // namespace quillmoth::shell
