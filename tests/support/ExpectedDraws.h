// The draws a frame must make, as tables, and their comparison with the draws
// a DrawRecorder saw: expected rows, the programs known by their texts, and
// the fixture of one scene class's draw-call tests.
//
// Programs are named by their texts: programName compares the sources of the
// shaders attached to a program (they stay attached, and readable, after the
// code deletes them) with a list of known programs.
#pragma once

#include "DrawRecorder.h"
#include "GLTestSupport.h"

#include <vrex/Content.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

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
