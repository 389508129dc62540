// The draw calls of one frame, as GL saw them: while a DrawRecorder exists,
// every glDrawElements and glDrawArrays of the test program is recorded with
// the GL state it draws with (program in use, enabled vertex arrays and their
// layout, buffer bindings, face culling, blending), then passed on to libGL.
//
// The two draw calls are defined in this library and reach libGL's through
// dlsym(RTLD_NEXT); with no recorder they only pass the call on. The state is
// read back from GL at each draw, so it is what the draw really used, however
// the code under test set it. One recorder at a time, on the GL thread.
// ExpectedDraws.h holds the tables the recorded draws are compared with.
#pragma once

#include "GLTestSupport.h"

#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VectorMath.h>

#include <cstdint>
#include <vector>

namespace testsupport {

struct RecordedAttrib {
    GLuint index;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    uintptr_t offset;  // byte offset into `buffer`
    GLuint buffer;     // GL_ARRAY_BUFFER bound when the array was set
};

struct RecordedDraw {
    GLuint program;  // program in use at the draw
    GLenum mode;
    GLsizei count;
    GLenum type;       // index type; 0 for glDrawArrays
    uintptr_t offset;  // index byte offset; for glDrawArrays the first vertex
    bool cullFace;     // GL_CULL_FACE enabled at the draw
    GLenum cullMode;   // GL_CULL_FACE_MODE at the draw
    bool blend;        // GL_BLEND enabled at the draw (the engine's transparent list)
    GLuint elementBuffer;                 // GL_ELEMENT_ARRAY_BUFFER bound at the draw
    std::vector<RecordedAttrib> attribs;  // the enabled attribute arrays, by index
};

// Records the draws from construction to destruction. Fails the current test
// when another recorder is already recording.
class DrawRecorder {
public:
    DrawRecorder();
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    const std::vector<RecordedDraw>& draws() const { return draws_; }

    // Called by the draw entry points while this recorder is active.
    void record(GLenum mode, GLsizei count, GLenum type, uintptr_t offset);

private:
    std::vector<RecordedDraw> draws_;
};

// One frame of the fixture's scene as the show draws it, recorded: "time" set
// to `time`, the group evaluated, then rendered with the view and projection
// of the instance's camera for a viewport of `aspect` (width / height).
std::vector<RecordedDraw> recordFrame(SceneFixture& scene, float time, float aspect);
// The same frame drawn with `view` and `projection` of the test's own.
std::vector<RecordedDraw> recordFrame(SceneFixture& scene, float time, const Matrix4& view,
                                      const Matrix4& projection);

} // namespace testsupport
