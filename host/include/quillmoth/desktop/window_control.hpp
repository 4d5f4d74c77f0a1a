#pragma once

namespace quillmoth::desktop {

// The main window as the commands see it. Each call throws CommandError with the windowing
// system's text when the request fails.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    // Ask the window to close, like the close button of a decorated window.
    virtual void close() = 0;
    virtual void minimize() = 0;
    [[nodiscard]] virtual bool is_maximized() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    [[nodiscard]] virtual bool is_fullscreen() = 0;
    virtual void set_fullscreen(bool fullscreen) = 0;
};

// Finds the window labelled "main"; nullptr when there is none.
class MainWindowLookup {
  public:
    virtual ~MainWindowLookup() = default;
    [[nodiscard]] virtual WindowControl* main_window() = 0;
};

// For a process without windows (headless calls).
class NoWindows final : public MainWindowLookup {
  public:
    [[nodiscard]] WindowControl* main_window() override { return nullptr; }
};

}  // namespace quillmoth::desktop
