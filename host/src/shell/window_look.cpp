#include "shell/window_look.hpp"

#include <cairo.h>

#include <cmath>
#include <string>

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::shell {
namespace {

constexpr const char* kBackgroundStyle = "quillmoth-look-background";
constexpr const char* kRadiusStyle = "quillmoth-look-radius";

// Replaces one of the widget's own look stylesheets (kept per widget and updated in place).
void set_widget_style(GtkWidget* widget, const char* key, const std::string& css) {
    auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), key));
    if (provider == nullptr) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                       GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(widget), key, provider, g_object_unref);
    }
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

std::string radius_css(double radius) {
    return "* { border-radius: " + std::to_string(static_cast<int>(std::lround(radius))) + "px; }";
}

// A rounded rectangle as a region of one-pixel rows at the corners (the shape of an X window is a
// set of rectangles, so the arc is approximated per row).
cairo_region_t* rounded_region(int width, int height, double radius) {
    cairo_region_t* region = cairo_region_create();
    const int r = std::min(static_cast<int>(std::lround(radius)), std::min(width, height) / 2);
    const cairo_rectangle_int_t middle{0, r, width, height - 2 * r};
    cairo_region_union_rectangle(region, &middle);
    for (int row = 0; row < r; ++row) {
        const double dy = r - row - 0.5;
        const int inset = static_cast<int>(std::lround(r - std::sqrt(r * r - dy * dy)));
        const cairo_rectangle_int_t top{inset, row, width - 2 * inset, 1};
        const cairo_rectangle_int_t bottom{inset, height - 1 - row, width - 2 * inset, 1};
        cairo_region_union_rectangle(region, &top);
        cairo_region_union_rectangle(region, &bottom);
    }
    return region;
}

void clip_native_window(GtkWidget* widget, double radius) {
    if (!gtk_widget_get_has_window(widget) || !gtk_widget_get_realized(widget)) return;
    GdkWindow* native = gtk_widget_get_window(widget);
    if (native == nullptr) return;
    if (radius <= 0.0) {
        gdk_window_shape_combine_region(native, nullptr, 0, 0);
        return;
    }
    GtkAllocation allocation{};
    gtk_widget_get_allocation(widget, &allocation);
    if (allocation.width <= 1 || allocation.height <= 1) return;
    cairo_region_t* region = rounded_region(allocation.width, allocation.height, radius);
    gdk_window_shape_combine_region(native, region, 0, 0);
    cairo_region_destroy(region);
}

// Step 1: only a window with an alpha channel can have a transparent background.
bool set_window_background_clear(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    GdkVisual* visual = gtk_widget_get_visual(widget);
    if (visual == nullptr || visual != gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
        return false;
    }
    gtk_widget_set_app_paintable(widget, TRUE);
    set_widget_style(widget, kBackgroundStyle, "* { background-color: rgba(0,0,0,0); }");
    return true;
}

void set_web_view_background_clear(WebKitWebView* web_view) {
    const GdkRGBA clear{0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(web_view, &clear);
}

void for_each_child(GtkWidget* view, double radius) {
    if (!GTK_IS_CONTAINER(view)) return;
    // forall includes internal children, so the whole tree is reached.
    gtk_container_forall(
        GTK_CONTAINER(view),
        [](GtkWidget* child, gpointer data) {
            round_macos_view_tree(child, *static_cast<const double*>(data));
        },
        &radius);
}

}  // namespace

double corner_radius_for(MainWindow& window) {
    try {
        // A window that fills the screen has square corners, as the page does then.
        return window.is_fullscreen() || window.is_maximized() ? 0.0 : kWindowCornerRadius;
    } catch (const CommandError&) {
        return kWindowCornerRadius;
    }
}

void apply_macos_rounded_corners(MainWindow& window, double radius) {
    GtkWindow* gtk_window = window.gtk_window();
    WebKitWebView* web_view = window.web_view();
    if (gtk_window == nullptr) return;
    // 1. Clear backgrounds; the web view's only when the window's could be cleared.
    if (set_window_background_clear(gtk_window)) set_web_view_background_clear(web_view);
    // 2. There is no system material on this platform; the radius is carried by the shape below.
    // 3. The native window: an X11 (or other GDK) window handle.
    if (gtk_widget_get_window(GTK_WIDGET(gtk_window)) != nullptr) {
        apply_macos_window_shape(gtk_window, radius);
    }
    // 4. The web view itself.
    if (web_view != nullptr) {
        disable_wkwebview_background(web_view);
        round_macos_view_tree(GTK_WIDGET(web_view), radius);
    }
}

void apply_macos_window_shape(GtkWindow* window, double radius) {
    GtkWidget* widget = GTK_WIDGET(window);
    gtk_widget_set_app_paintable(widget, TRUE);
    set_widget_style(widget, kBackgroundStyle, "* { background-color: rgba(0,0,0,0); }");
    // The top-level widget is the root of the content tree; clipping its native window clips all
    // content, including what the web view draws.
    round_macos_view_tree(widget, radius);
}

void round_macos_view_tree(GtkWidget* view, double radius) {
    if (view == nullptr) return;
    set_widget_style(view, kRadiusStyle, radius_css(radius));
    clip_native_window(view, radius);
    for_each_child(view, radius);
}

void disable_wkwebview_background(WebKitWebView* web_view) {
    if (web_view == nullptr) return;
    set_web_view_background_clear(web_view);
}

}  // namespace quillmoth::shell
