/*
 * Defines glDrawElements and glDrawArrays in the test program itself, so every draw passes through
 * here before going on to libGL's definition found with dlsym(RTLD_NEXT). A DrawRecorder makes
 * itself the single active recorder in its constructor and steps down in its destructor; while one
 * is active, each draw is recorded together with GL state queried at that moment. recordFrame sets
 * the fixture's time, evaluates the group and renders it inside one recorder's lifetime, then
 * returns the copied draws.
 */
#include "DrawRecorder.h"

#include <vrex/VectorMath.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace testsupport {

namespace {

// The one recorder that receives draws; while null, the entry points only pass the call on.
DrawRecorder* active = nullptr;

// The time binding's value is written through as a float, so that binding must hold a float.
void setTimeAndEvaluate(SceneFixture& scene, float time)
{
    *static_cast<float*>(scene.engine.attributeBindings[size_t(scene.timeBinding)].value) = time;
    scene.engine.evaluate(scene.group);
}

std::vector<RecordedDraw> recordRender(SceneFixture& scene, const Matrix4& view,
                                       const Matrix4& projection)
{
    // The recorder lives only across this render, so only this render's draws are kept; they are
    // copied out before it is destroyed.
    DrawRecorder recorder;
    scene.engine.render(scene.group, view, projection, 0.0f);
    return recorder.draws();
}

template <class F>
F nextFunction(const char* name)
{
    // RTLD_NEXT skips this program's own definitions and finds the next one, libGL's; the result
    // is cast without a check.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

uintptr_t attribOffset(GLuint index)
{
    // Looked up once per process through the static.
    static auto get = glxFunction<PFNGLGETVERTEXATTRIBPOINTERVPROC>("glGetVertexAttribPointerv");
    void* pointer = nullptr;
    get(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<uintptr_t>(pointer);
}

} // namespace

DrawRecorder::DrawRecorder()
{
    // A second recorder fails the test and is not registered, so the first keeps recording.
    EXPECT_EQ(active, nullptr) << "a draw recorder is already recording";
    if (active == nullptr)
        active = this;
}

DrawRecorder::~DrawRecorder()
{
    // Clears only its own registration, so destroying a rejected second recorder does not stop the
    // first.
    if (active == this)
        active = nullptr;
}

void DrawRecorder::record(GLenum mode, GLsizei count, GLenum type, uintptr_t offset)
{
    RecordedDraw draw{};
    draw.program = GLuint(integer(GL_CURRENT_PROGRAM));
    draw.mode = mode;
    draw.count = count;
    draw.type = type;
    draw.offset = offset;
    draw.cullFace = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    draw.cullMode = GLenum(integer(GL_CULL_FACE_MODE));
    draw.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    draw.elementBuffer = GLuint(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    const GLint arrays = integer(GL_MAX_VERTEX_ATTRIBS);
    // Every index below GL_MAX_VERTEX_ATTRIBS is checked and only enabled arrays are kept, so
    // `attribs` comes out in index order.
    for (GLint i = 0; i < arrays; ++i) {
        const GLuint index = GLuint(i);
        if (vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED) != GL_TRUE)
            continue;
        RecordedAttrib a{};
        a.index = index;
        a.size = vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_SIZE);
        a.type = GLenum(vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_TYPE));
        a.normalized = GLboolean(vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
        a.stride = vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE);
        // With an array buffer bound, the queried pointer is a byte offset into it.
        a.offset = attribOffset(index);
        a.buffer = GLuint(vertexAttrib(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
        draw.attribs.push_back(a);
    }
    draws_.push_back(std::move(draw));
}

std::vector<RecordedDraw> recordFrame(SceneFixture& scene, float time, float aspect)
{
    vrex::Engine& engine = scene.engine;
    setTimeAndEvaluate(scene, time);
    const Matrix4 projection = engine.getProjectionMatrix(scene.projectionBinding, aspect);
    // The view is the inverse of the camera's world matrix.
    const Matrix4 view = inverseMatrix(engine.getMatrix(scene.worldBinding));
    return recordRender(scene, view, projection);
}

std::vector<RecordedDraw> recordFrame(SceneFixture& scene, float time, const Matrix4& view,
                                      const Matrix4& projection)
{
    setTimeAndEvaluate(scene, time);
    return recordRender(scene, view, projection);
}

} // namespace testsupport

// The draw calls of the whole test program come here first.
extern "C" {

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    using Func = void (*)(GLenum, GLsizei, GLenum, const void*);
    // Resolved on the first call only.
    static const Func next = testsupport::nextFunction<Func>("glDrawElements");
    if (testsupport::active != nullptr)
        testsupport::active->record(mode, count, type, reinterpret_cast<uintptr_t>(indices));
    next(mode, count, type, indices);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    using Func = void (*)(GLenum, GLint, GLsizei);
    static const Func next = testsupport::nextFunction<Func>("glDrawArrays");
    if (testsupport::active != nullptr)
        testsupport::active->record(mode, count, 0, uintptr_t(first));
    next(mode, first, count);
}

} // extern "C"
