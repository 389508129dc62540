// The draw calls of one frame, as GL saw them: while a DrawRecorder exists,
// every glDrawElements and glDrawArrays of the test program is recorded with
// the GL state it draws with (program in use, enabled vertex arrays and their
// layout, buffer bindings, face culling, blending), then passed on to libGL. The scene
// tests compare the whole list with a table of the draws a frame must make.
//
// The two draw calls are defined in this library and reach libGL's through
// dlsym(RTLD_NEXT); with no recorder they only pass the call on. The state is
// read back from GL at each draw, so it is what the draw really used, however
// the code under test set it. One recorder at a time, on the GL thread.
//
// Programs are named by their texts: programName compares the sources of the
// shaders attached to a program (they stay attached, and readable, after the
// code deletes them) with a list of known programs.
#pragma once

#include "GLTestSupport.h"

#include <vrex/Content.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VectorMath.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// A program known by its name and its two texts.
struct KnownProgram {
    std::string name;
    const char* vertexSource;
    const char* fragmentSource;
};

// The name of the known program whose attached vertex and fragment shaders
// hold exactly its two texts; "program N (unknown)" when none matches, and
// "no program" for 0.
std::string programName(GLuint program, const std::vector<KnownProgram>& known);

// One expected draw of a table: every attribute is GL_FLOAT, not normalised,
// read from the class's vertex buffer; the indices from its index buffer.
struct ExpectedAttrib {
    GLuint index;
    GLint size;
    GLsizei stride;
    uintptr_t offset;
};

// The arrays every scene class binds for a vertex record of `recordSize`
// bytes (20, 36 or 44) whose array starts at byte `start` of its vertex
// buffer: 20 bytes hold the position (location 0) at +0 and the texture
// coordinate (1) at +12; 36 bytes the position (location 1) at +0, vector A
// (0) at +12 and vector B (2) at +24; 44 bytes those and the texture
// coordinate (3) at +36.
std::vector<ExpectedAttrib> recordArrays(GLsizei recordSize, uintptr_t start);

struct ExpectedDraw {
    std::string label;    // the object, named in failures
    std::string program;  // a KnownProgram name
    GLenum mode;
    GLsizei count;
    GLenum type;
    uintptr_t offset;
    std::vector<ExpectedAttrib> attribs;  // by index
    bool cullBack;  // culling on with GL_CULL_FACE_MODE GL_BACK, else culling off
    bool blended;   // drawn with blending, from the engine's transparent list
};

// Compares a whole recorded list with a table, row by row: the number of
// draws, then each field of each row; a failure names the row and field.
::testing::AssertionResult drawsMatch(const std::vector<RecordedDraw>& draws,
                                      const std::vector<ExpectedDraw>& expected,
                                      const std::vector<KnownProgram>& programs,
                                      GLuint vertexBuffer, GLuint indexBuffer);

// A recorded draw as one line, for failure messages.
std::string describe(const RecordedDraw& draw, const std::vector<KnownProgram>& programs);

// The fixture of one scene class's draw-call tests: SetUp loads the class
// `className` of `content` from the environment's data file as the scene and
// finds its class data; the draws are compared with tables against the
// class's own vertex and index buffers and the known programs.
template <class ClassData>
class SceneDrawCalls : public ::testing::Test, protected SceneFixture {
protected:
    SceneDrawCalls(const SceneEnvironment* environment, const ContentDesc* content,
                   std::string className, std::vector<KnownProgram> programs)
        : sceneEnvironment(environment), sceneContent(content), sceneClass(std::move(className)),
          knownPrograms(std::move(programs)) {}

    void SetUp() override
    {
        ASSERT_TRUE(loadScene(sceneEnvironment->dataFile(), sceneContent, sceneClass));
        const int index = findClass(sceneContent->classes, sceneContent->classCount, sceneClass);
        classData = static_cast<const ClassData*>(file->getClassData(index));
        ASSERT_NE(classData, nullptr);
    }

    ::testing::AssertionResult matches(const std::vector<RecordedDraw>& draws,
                                       const std::vector<ExpectedDraw>& table) const
    {
        return drawsMatch(draws, table, knownPrograms, classData->vertexBuffer,
                          classData->indexBuffer);
    }

    // One frame as the show draws it (recordFrame) against `table`.
    ::testing::AssertionResult frameMatches(float time, float aspect,
                                            const std::vector<ExpectedDraw>& table)
    {
        return matches(recordFrame(*this, time, aspect), table);
    }

    // Named apart from the test files' own `environment` and `programs`,
    // which the derived fixtures pass in.
    const SceneEnvironment* const sceneEnvironment;
    const ContentDesc* const sceneContent;
    const std::string sceneClass;
    const std::vector<KnownProgram> knownPrograms;
    const ClassData* classData = nullptr;
};

} // namespace testsupport
