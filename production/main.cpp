// The production's entry: modules, options, window, then the show's frame
// loop until the window is closed, the show ends or Escape is typed.
#include "Options.h"
#include "Show.h"

#include <vrex/Display.h>
#include <vrex/Exception.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VersionInfo.h>

#include <exception>
#include <iostream>
#include <memory>

namespace {

void runFrames(Show& show) {
    for (;;) {
        if (vrex::pollEvent() == vrex::DisplayEvent::Quit)
            return;
        if (!show.frameStep())
            return;
        vrex::swapBuffers();
        char typed[1] = {0};
        vrex::readChars(typed, 1);
        if (typed[0] == 27)
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    vrexUtilityInit();
    vrexSystemInit();
    vrexOpenGLInit();
    vrexDisplayInit();
    vrexVectorMathInit();
    vrexSceneInit();
    vrexEngineInit();
    vrexDataInit();
    vrexAudioInit();

    SizeOptions size = scanSizeOptions(argc, argv);
    bool windowed = size.width >= 1 && size.height >= 1;

    // Destroyed after destroyWindow, below.
    std::unique_ptr<ShowRuntime> runtime;

    // The window and the runtime are made inside the guarded block too: a
    // shortage of memory there is reported like one in the set-up.
    try {
        if (!vrex::createWindow(vrex::StringRef("Vrex Engine", 11),
                                windowed ? vrex::WindowFlags::Windowed : 0, size.width,
                                size.height))
            return 0;

        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);

        runtime.reset(new ShowRuntime);
        Show show(*runtime);
        runFrames(show);
    } catch (const vrex::FileException& e) {
        std::cout << "error for 'torvelquinde.dat' or 'OSPRAIN-4_VREX.ogg': " << e.what()
                  << std::endl;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
    }

    vrex::destroyWindow();
    runtime.reset();
    return 0;
}
