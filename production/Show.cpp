// Until the show's content exists: nothing to set up, and every frame is the
// cleared window.
#include "Show.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>

ShowRuntime::ShowRuntime() = default;

ShowRuntime::~ShowRuntime() = default;

Show::Show(ShowRuntime& runtime) : runtime(runtime) {}

Show::~Show() = default;

bool Show::frameStep() {
    vrex::WindowSize size = vrex::getWindowSize();
    glViewport(0, 0, size.width, size.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}
