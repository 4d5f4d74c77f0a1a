#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/main_window.hpp"

namespace quillmoth::shell {

// The window look: a transparent window and web view whose content is clipped to rounded corners.
// Every step is best effort; a step that cannot be done is skipped.

inline constexpr double kWindowCornerRadius = 12.0;

// 12 points normally, square when maximised or in full screen, 12 when the state cannot be read.
[[nodiscard]] double corner_radius_for(MainWindow& window);

// Styles the window and its web view with `radius`.
void apply_macos_rounded_corners(MainWindow& window, double radius);
// The window-level part: not opaque, clear background, content clipped to the radius.
void apply_macos_window_shape(GtkWindow* window, double radius);
// Rounds `view` and every widget below it: each gets the radius as its style and, when it has a
// native window of its own, a matching clip shape.
void round_macos_view_tree(GtkWidget* view, double radius);
// Makes the web view stop painting its own opaque background.
void disable_wkwebview_background(WebKitWebView* web_view);

}  // namespace quillmoth::shell
