/*
 * GL query helpers, pixel read-back, log capture and the environments and fixture of the GL tests.
 * Queries the engine does not load are looked up with glXGetProcAddress on first use and cached in
 * function-local statics. Each query starts its result at -1, so one that writes nothing returns
 * -1. A log channel appends every message to one list for the whole process. WindowEnvironment
 * opens the log, adds that channel and makes the window; SceneEnvironment first generates the data
 * file in a temporary folder, then does the same and sets the scenes' GL state; SceneFixture loads
 * that file and makes one instance with its three bindings.
 */
#include "GLTestSupport.h"

#include <vrex/Display.h>
#include <vrex/Log.h>

namespace testsupport {

bool isProgram(GLuint name)
{
    // The static runs the lookup only on the first call; later calls reuse the pointer.
    static auto is = glxFunction<PFNGLISPROGRAMPROC>("glIsProgram");
    return is(name) == GL_TRUE;
}

bool isBuffer(GLuint name)
{
    static auto is = glxFunction<PFNGLISBUFFERPROC>("glIsBuffer");
    return is(name) == GL_TRUE;
}

GLint integer(GLenum name)
{
    // GL leaves the output unwritten when the query raises an error, so -1 then marks the failure.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint programInt(GLuint program, GLenum name)
{
    static auto get = glxFunction<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    GLint value = -1;
    get(program, name, &value);
    return value;
}

void getUniformiv(GLuint program, GLint location, GLint* value)
{
    static auto get = glxFunction<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
    get(program, location, value);
}

void getUniformfv(GLuint program, GLint location, GLfloat* value)
{
    static auto get = glxFunction<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
    get(program, location, value);
}

GLint uniformInt(GLuint program, const char* name)
{
    GLint value = -1;
    // A name the program lacks gives location -1, which glGetUniformiv rejects, so the result
    // stays -1.
    getUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

GLint vertexAttrib(GLuint index, GLenum name)
{
    static auto get = glxFunction<PFNGLGETVERTEXATTRIBIVPROC>("glGetVertexAttribiv");
    GLint value = -1;
    get(index, name, &value);
    return value;
}

GLint bufferSize(GLenum target, GLuint buffer)
{
    static auto get = glxFunction<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv");
    // GL_BUFFER_SIZE is read from whatever buffer is bound to `target`, hence the bind before the
    // query.
    glBindBuffer(target, buffer);
    GLint size = -1;
    get(target, GL_BUFFER_SIZE, &size);
    return size;
}

std::vector<unsigned char> bufferBytes(GLenum target, GLuint buffer, GLint size)
{
    static auto get = glxFunction<PFNGLGETBUFFERSUBDATAPROC>("glGetBufferSubData");
    // A negative size, such as the -1 of a failed bufferSize, gives an empty vector and a read of
    // 0 bytes.
    std::vector<unsigned char> bytes(size > 0 ? size_t(size) : 0);
    glBindBuffer(target, buffer);
    get(target, 0, GLsizeiptr(bytes.size()), bytes.data());
    glBindBuffer(target, 0);
    return bytes;
}

std::vector<unsigned char> bufferBytes(GLenum target, GLuint buffer)
{
    return bufferBytes(target, buffer, bufferSize(target, buffer));
}

std::vector<unsigned char> readPixelsRGBA(int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    // Rows are packed with no padding, so the vector of width*height*4 bytes matches what
    // glReadPixels writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

size_t litPixels(int width, int height)
{
    const std::vector<unsigned char> pixels = readPixelsRGBA(width, height);
    size_t lit = 0;
    // Alpha is ignored; for example (9, 0, 0) counts as lit, while (8, 8, 8) does not.
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] > 8 || pixels[i + 1] > 8 || pixels[i + 2] > 8)
            ++lit;
    return lit;
}

double litFraction(int width, int height)
{
    // A zero width or height gives 0/0, which is NaN.
    return double(litPixels(width, height)) / (double(width) * double(height));
}

namespace {

class CaptureChannel : public vrex::LogChannel {
public:
    // Priority, file and line are dropped; only the text is kept.
    void write(const std::string& text, vrex::Log::Priority, const char*, int) override
    {
        capturedLog().push_back(text);
    }
};

} // namespace

std::vector<std::string>& capturedLog()
{
    // The list lives for the whole process and collects lines across tests; nothing in this file
    // clears it.
    static std::vector<std::string> lines;
    return lines;
}

void captureLog()
{
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new CaptureChannel));
}

WindowEnvironment::WindowEnvironment(std::string title, int width, int height)
    : title_(std::move(title)), width_(width), height_(height)
{
}

void WindowEnvironment::SetUp()
{
    // The log is opened before captureLog, so the channel is added to an open log; a failed window
    // assert returns early and skips the viewport.
    vrex::Log::init();
    captureLog();
    ASSERT_TRUE(vrex::createWindow(vrex::StringRef(title_), vrex::WindowFlags::Windowed, width_,
                                   height_))
        << "no window \"" << title_ << "\" of " << width_ << "x" << height_;
    glViewport(0, 0, width_, height_);
}

void WindowEnvironment::TearDown()
{
    vrex::destroyWindow();
    vrex::Log::close();
}

void SceneEnvironment::SetUp()
{
    // The data file is generated before the window exists, so a missing generator fails before any
    // GL work.
    folder_.reset(new TempFolder("scene-" + title()));
    ASSERT_FALSE(folder_->path().empty());
    // The file lives inside the folder, so resetting folder_ in TearDown removes it.
    dataFile_ = folder_->path() + "/torvelquinde.dat";
    ASSERT_TRUE(runDatagen(dataFile_));

    WindowEnvironment::SetUp();
    // ASSERT in the base SetUp only returns from that call, so a missing window is caught here
    // before any GL call.
    if (::testing::Test::HasFatalFailure())
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
}

void SceneEnvironment::TearDown()
{
    // Teardown runs in the reverse order of SetUp: the window goes first, then the folder and the
    // data file.
    WindowEnvironment::TearDown();
    folder_.reset();
}

::testing::AssertionResult SceneFixture::loadScene(const std::string& dataFile, const ContentDesc* content,
                                                   const std::string& className)
{
    // Every later step addresses file 0, so any other index fails.
    const int index = engine.loadFile(dataFile, content);
    if (index != 0)
        return ::testing::AssertionFailure() << dataFile << " loaded as file " << index;
    // dynamic_cast yields null when file 0 is of another type, and that is reported.
    file = dynamic_cast<vrex::InlineFile*>(engine.files[0].get());
    if (file == nullptr)
        return ::testing::AssertionFailure() << "file 0 is no InlineFile";
    group = engine.createGroup();
    instance = engine.createInstance(0, vrex::StringRef(className), group);
    if (instance < 0)
        return ::testing::AssertionFailure() << "no instance of " << className;
    // Each StringRef length is its text's length: "time" is 4, the projection name 23 and the
    // world matrix name 27.
    timeBinding = engine.findAttribute(instance, vrex::StringRef("time", 4));
    projectionBinding = engine.findAttribute(instance, vrex::StringRef("cameraShape1.projection", 23));
    worldBinding = engine.findAttribute(instance, vrex::StringRef("cameraShape1.worldMatrix[0]", 27));
    // Any missing binding fails the load, and the message lists all three indices.
    if (timeBinding < 0 || projectionBinding < 0 || worldBinding < 0)
        return ::testing::AssertionFailure() << "bindings " << timeBinding << ", " << projectionBinding
                                             << ", " << worldBinding << " of " << className;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
