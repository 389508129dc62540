// GL helpers shared by the test programs that run under real GL: queries the
// production does not load (taken from GLX), pixel read-back, the log
// captured, and the GL tests' window.
#pragma once

#include <vrex/Engine.h>
#include <vrex/InlineFile.h>
#include <vrex/OpenGL/GLFunctions.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// From libGL; <GL/glx.h> is not included because its X11 macros clash.
extern "C" void (*glXGetProcAddress(const GLubyte* name))();

namespace testsupport {

template <class F>
F glxFunction(const char* name)
{
    return reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

bool isProgram(GLuint name);
bool isBuffer(GLuint name);
GLint integer(GLenum name);
GLint programInt(GLuint program, GLenum name);
void getUniformiv(GLuint program, GLint location, GLint* value);
void getUniformfv(GLuint program, GLint location, GLfloat* value);
// The int uniform `name` of `program`.
GLint uniformInt(GLuint program, const char* name);
// A vertex attribute array's parameter `name`.
GLint vertexAttrib(GLuint index, GLenum name);
// GL_BUFFER_SIZE of `buffer`, left bound to `target`.
GLint bufferSize(GLenum target, GLuint buffer);
// The first `size` bytes of `buffer`, or all of them; `target` is unbound after.
std::vector<unsigned char> bufferBytes(GLenum target, GLuint buffer, GLint size);
std::vector<unsigned char> bufferBytes(GLenum target, GLuint buffer);

// The RGBA bytes of the read buffer's lower left width x height pixels.
std::vector<unsigned char> readPixelsRGBA(int width, int height);
// Pixels of that region with a colour channel above 8 (not black), and their
// share of the region.
size_t litPixels(int width, int height);
double litFraction(int width, int height);

// What the log writes from captureLog() on; captureLog() adds the channel to
// the open log.
std::vector<std::string>& capturedLog();
void captureLog();

// The log open and captured, and a window of width x height with its
// viewport over it, for the whole program.
class WindowEnvironment : public ::testing::Environment {
public:
    WindowEnvironment(std::string title, int width, int height);
    void SetUp() override;
    void TearDown() override;

protected:
    const std::string& title() const { return title_; }

private:
    std::string title_;
    int width_, height_;
};

// The same window with the scenes' GL state (a black clear colour and depth
// testing on), and one data file from the project's generator, for the whole
// program.
class SceneEnvironment : public WindowEnvironment {
public:
    using WindowEnvironment::WindowEnvironment;
    void SetUp() override;
    void TearDown() override;

    const std::string& dataFile() const { return dataFile_; }

private:
    std::unique_ptr<TempFolder> folder_;
    std::string dataFile_;
};

// The engine with a data file loaded and one instance of a class in a group
// of its own, with the bindings the show updates each frame.
struct SceneFixture {
    // Loads `dataFile` as file 0 and makes the instance; fails naming the
    // step that did not work.
    ::testing::AssertionResult loadScene(const std::string& dataFile, const ContentDesc* content,
                                         const std::string& className);
    void* instanceData() const { return engine.instances[size_t(instance)]->data.data; }

    vrex::Engine engine;
    vrex::InlineFile* file = nullptr;
    int group = -1;
    int instance = -1;
    int timeBinding = -1;
    int projectionBinding = -1;
    int worldBinding = -1;
};

} // namespace testsupport
