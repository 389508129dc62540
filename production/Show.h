// The seam between main's frame loop and the show.
//
// main makes a ShowRuntime once the window and its GL state exist and
// destroys it after destroyWindow; inside its guarded block it makes a Show
// (the set-up), and calls frameStep once per frame between pollEvent and
// swapBuffers. Everything runs on the main thread, which owns the GL context.
// Errors are thrown (vrex::FileException for the data or music file, other
// std::exceptions) and caught by main.
#pragma once

// The show's scene runtime.
class ShowRuntime {
public:
    ShowRuntime();
    ~ShowRuntime();
    ShowRuntime(const ShowRuntime&) = delete;
    ShowRuntime& operator=(const ShowRuntime&) = delete;
};

// The show's objects, alive only inside main's guarded block.
class Show {
public:
    explicit Show(ShowRuntime& runtime);  // the set-up
    ~Show();
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    // Draws one frame into the back buffer; false stops the loop (the music
    // has ended) before anything is drawn.
    bool frameStep();

private:
    ShowRuntime& runtime;
};
