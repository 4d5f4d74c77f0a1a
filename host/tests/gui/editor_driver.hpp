#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "running_app.hpp"

// After the program's own headers: the X headers define macros that clash with them.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace quillmoth::gui_testing {

inline constexpr int kLongWait = 2400;

// A real mouse and keyboard on the virtual desktop, through the X test extension.
class Input {
  public:
    explicit Input(Display* display) : display_(display) {}

    void move(int x, int y) const {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    void button(bool down) const {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    // A press, a move in small steps to the end point, a release.
    void drag(int from_x, int from_y, int to_x, int to_y) const {
        move(from_x, from_y);
        button(true);
        constexpr int kSteps = 24;
        for (int step = 1; step <= kSteps; ++step) {
            move(from_x + (to_x - from_x) * step / kSteps,
                 from_y + (to_y - from_y) * step / kSteps);
        }
        button(false);
    }
    void key(const char* keysym_name, bool shift = false, bool control = false) const {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
        const KeyCode shift_code = XKeysymToKeycode(display_, XStringToKeysym("Shift_L"));
        const KeyCode control_code = XKeysymToKeycode(display_, XStringToKeysym("Control_L"));
        if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
        if (control) XTestFakeKeyEvent(display_, control_code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (control) XTestFakeKeyEvent(display_, control_code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
        XSync(display_, False);
    }
    // Types a path: letters, digits and the few marks a temporary path holds.
    void type(const std::string& text) const {
        for (const char c : text) {
            if (c == '/') {
                key("slash");
            } else if (c == '.') {
                key("period");
            } else if (c == '-') {
                key("minus");
            } else if (c == '_') {
                key("underscore", true);
            } else {
                const std::string name(1, static_cast<char>(std::tolower(c)));
                key(name.c_str(), std::isupper(static_cast<unsigned char>(c)) != 0);
            }
        }
    }

  private:
    Display* display_;
};

inline std::string window_title(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string title(name);
    XFree(name);
    return title;
}

// The pixels of a picture file as straight RGB rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    [[nodiscard]] int channel(int x, int y, int c) const {
        return rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                       3 +
                   static_cast<std::size_t>(c)];
    }
    // How many pixels are not nearly white.
    [[nodiscard]] int marked() const {
        int count = 0;
        for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
            if (rgb[at] < 200 || rgb[at + 1] < 200 || rgb[at + 2] < 200) ++count;
        }
        return count;
    }
};

inline Picture read_picture(const std::filesystem::path& file) {
    GError* error = nullptr;
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> pixbuf(
        gdk_pixbuf_new_from_file(file.c_str(), &error), &g_object_unref);
    if (!pixbuf) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot read " + file.string() + ": " + message);
    }
    Picture picture{gdk_pixbuf_get_width(pixbuf.get()), gdk_pixbuf_get_height(pixbuf.get()), {}};
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
    picture.rgb.reserve(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const guchar* at = pixels + y * stride + x * channels;
            picture.rgb.insert(picture.rgb.end(), at, at + 3);
        }
    }
    return picture;
}

// The page of the running program, driven through its DOM the way a user's clicks would.
class EditorPage {
  public:
    explicit EditorPage(RunningApp& app) : app_(app) {}

    bool has(const std::string& selector) {
        return app_.page().execute("return !!document.querySelector(arguments[0]);",
                                   Json::array({selector})) == true;
    }
    bool shows_text(const std::string& text) {
        return app_.page().execute("return document.body.innerText.includes(arguments[0]);",
                                   Json::array({text})) == true;
    }
    // Clicks the button (or menu row) named `text`, or else the first whose text starts with it.
    bool click_button(const std::string& text) {
        return app_.page().execute(
                   "const all = [...document.querySelectorAll('button')];"
                   "const b = all.find((node) => node.textContent.trim() === arguments[0] || "
                   "  node.getAttribute('aria-label') === arguments[0]) ?? "
                   "  all.find((node) => node.textContent.trim().startsWith(arguments[0]));"
                   "if (!b || b.disabled) return false; b.click(); return true;",
                   Json::array({text})) == true;
    }
    // Types into a field found by its accessible name, as React expects.
    void fill(const std::string& label, const std::string& value) {
        app_.page().execute(
            "const field = document.querySelector(`input[aria-label=\"${arguments[0]}\"]`) ?? "
            "  [...document.querySelectorAll('label')].find((l) => "
            "    l.textContent.includes(arguments[0]))?.querySelector('input');"
            "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
            "set.call(field, arguments[1]);"
            "field.dispatchEvent(new Event('input', { bubbles: true }));"
            "field.dispatchEvent(new Event('change', { bubbles: true }));"
            "return null;",
            Json::array({label, value}));
    }
    std::string field_value(const std::string& label) {
        const Json value = app_.page().execute(
            "const field = document.querySelector(`input[aria-label=\"${arguments[0]}\"]`) ?? "
            "  [...document.querySelectorAll('label')].find((l) => "
            "    l.textContent.includes(arguments[0]))?.querySelector('input');"
            "return field?.value ?? '';",
            Json::array({label}));
        return value.is_string() ? value.get<std::string>() : "";
    }
    std::string attribute(const std::string& selector, const std::string& name) {
        const Json value = app_.page().execute(
            "return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? '';",
            Json::array({selector, name}));
        return value.is_string() ? value.get<std::string>() : "";
    }
    // The canvas's top-left corner in page pixels.
    std::pair<int, int> canvas_origin() {
        const Json at = app_.page().execute(
            "const r = document.querySelector('[data-testid=sketch-canvas]')"
            "  .getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)];");
        return {at[0].get<int>(), at[1].get<int>()};
    }

    // A new account from the sign-in screen, up to the library.
    bool sign_up(const std::string& email) {
        if (!poll_until([&] { return has("[data-testid=sign-in-screen]"); })) return false;
        if (!poll_until([&] { return click_button("Sign up"); })) return false;
        fill("Email", email);
        fill("Password", "secret-password");
        if (!click_button("Create account")) return false;
        return poll_until([&] { return has("[data-testid=library-screen]"); }, kLongWait);
    }

    // From the library, a new local sketch of that size open in the editor.
    bool open_new_local_sketch(int width, int height) {
        if (!poll_until([&] { return click_button("Start sketching"); }, kLongWait)) return false;
        if (!poll_until([&] { return click_button("Custom"); })) return false;
        // The dialog may render again between two fields, so each is filled until it shows its
        // value.
        for (const auto& [label, value] :
             {std::pair{"Width (px)", width}, {"Height (px)", height}}) {
            const std::string text = std::to_string(value);
            if (!poll_until([&] {
                    fill(label, text);
                    return field_value(label) == text;
                }))
                return false;
        }
        if (!poll_until([&] { return click_button("Continue"); })) return false;
        if (!poll_until([&] { return click_button("Local"); })) return false;
        return poll_until(
            [&] {
                return has("[data-testid=editor-screen][data-ready=true]") &&
                       !shows_text("Opening sketch…");
            },
            kLongWait);
    }

    // Below 950 px of height the tool column shows its sliders one at a time, opened by their
    // short names.
    bool set_brush(int size, int hardness) {
        return set_slider("Size", "Brush size", size) && set_slider("Hard", "Hardness", hardness);
    }

  private:
    bool set_slider(const std::string& opener, const std::string& name, int value) {
        const std::string selector = "input[aria-label=\"" + name + "\"]";
        const bool compact = !has(selector);
        if (compact && !(click_button(opener) && poll_until([&] { return has(selector); })))
            return false;
        fill(name, std::to_string(value));
        if (compact) click_button(opener);
        return true;
    }

    RunningApp& app_;
};

// More → png, then the native save dialog: the path is typed into its name field. Answers
// whether the file was written.
inline bool export_png(Display* display, EditorPage& page, const std::filesystem::path& target) {
    const X11Inspector x11(display);
    if (!poll_until([&] { return page.click_button("More"); })) return false;
    if (!poll_until([&] { return page.click_button("png"); })) return false;
    if (!poll_until(
            [&] {
                const auto active = x11.active_window();
                return active && window_title(display, *active) == "Save File";
            },
            kLongWait))
        return false;
    const Input input(display);
    input.key("a", false, true);
    input.type(target.string());
    input.key("Return");
    return poll_until([&] { return std::filesystem::exists(target); }, kLongWait);
}

}  // namespace quillmoth::gui_testing
