#pragma once

namespace quillmoth::desktop {

// The whole program: a headless command call, a hand-over to the running copy, or the desktop
// application with its window, run until the window closes. Answers the process's exit status.
int run(int argc, char** argv);

}  // namespace quillmoth::desktop
