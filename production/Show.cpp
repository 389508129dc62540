/*
 * Draws the production's frames. The timeline maps the music's playback time to the scenes due at
 * that moment, each with its local time. drawFrame sets the viewport and the shared aspectRatio,
 * clears the frame, and updates each due scene in turn. Each SceneHandle ties one scene class
 * instance to its own engine group and to its time and camera attributes, which are found once by
 * name. Show loads the data file first because every handle needs its file index.
 */
#include "Show.h"

#include "content/ProductionContent.h"

#include <vrex/Display.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VectorMath.h>

#include <cstring>

float aspectRatio = 0.0f;

float aspectRatioOf(int width, int height) {
    return float(width) / float(height < 1 ? 1 : height);
}

namespace {

const vrex::StringRef kTimeName("time", 4);
const vrex::StringRef kProjectionName("cameraShape1.projection", 23);
const vrex::StringRef kWorldMatrixName("cameraShape1.worldMatrix[0]", 27);

// Time windows of the three scenes drawn under the overlay: start < t < end,
// local time t - start.
struct Window {
    ShowScene scene;
    float start;
    float end;
};
constexpr Window kWindows[3] = {
    {SceneTunnel, 10.0f, 52.0f},
    {SceneRoad, 58.0f, 99.0f},
    {SceneMecha, 104.0f, 160.0f},
};

bool overlayShows(float t) {
    // Covers the gaps between scene windows (52 to 58 and 99 to 104) and the time before 12 and
    // after 150, so every t draws at least one scene. At t = 55 only the overlay is drawn. At t =
    // 11 the tunnel is drawn at local time 1, then the overlay.
    return t < 12.0f || (t > 50.0f && t < 60.0f) || (t > 97.0f && t < 106.0f) || t > 150.0f;
}

int loadData(vrex::Engine& engine, const ShowFiles& files) {
    return engine.loadFile(boost::filesystem::path(files.dataPath), files.content);
}

} // namespace

SceneHandle::SceneHandle(vrex::Engine& engine, int file, vrex::StringRef className)
    : engine(&engine), group(engine.createGroup()), instance(-1), timeBinding(-1),
      projectionBinding(-1), worldMatrixBinding(-1) {
    instance = engine.createInstance(file, className, group);
    timeBinding = engine.findAttribute(instance, kTimeName);
    projectionBinding = engine.findAttribute(instance, kProjectionName);
    worldMatrixBinding = engine.findAttribute(instance, kWorldMatrixName);
}

void SceneHandle::update(float time) {
    // The unsigned casts turn -1 into a huge value, so one comparison rejects both a missing
    // binding and an index past the table.
    if (unsigned(timeBinding) < unsigned(engine->attributeBindingCount)) {
        const vrex::AttributeBinding& binding = engine->attributeBindings[size_t(timeBinding)];
        if (binding.desc->type >= 5 && binding.desc->type <= 8)
            std::memcpy(binding.value, &time, sizeof time);
    }
    // Evaluation comes after the time write, so this frame sees the new time. It comes before the
    // camera reads below, which use the evaluated values.
    engine->evaluate(group);
    Matrix4 projection = engine->getProjectionMatrix(projectionBinding, aspectRatio);
    Matrix4 view = inverseMatrix(engine->getMatrix(worldMatrixBinding));
    engine->render(group, view, projection, 0.0f);
}

int showTimeline(float t, SceneUpdate out[ShowSceneCount]) {
    int count = 0;
    for (const Window& w : kWindows)
        if (t > w.start && t < w.end)
            out[count++] = {w.scene, t - w.start, false};
    if (overlayShows(t))
        out[count++] = {SceneOverlay, t, true};
    return count;
}

ShowRuntime::ShowRuntime() = default;

ShowRuntime::~ShowRuntime() = default;

ShowFiles::ShowFiles() : content(&productionContent) {}

// file is declared before scenes, so it is initialised first and the handles receive the loaded
// file index.
Show::Show(ShowRuntime& runtime, const ShowFiles& files)
    : file(loadData(runtime.engine, files)),
      scenes{SceneHandle(runtime.engine, file, vrex::StringRef("tunnel", 6)),
             SceneHandle(runtime.engine, file, vrex::StringRef("road", 4)),
             SceneHandle(runtime.engine, file, vrex::StringRef("mecha", 5)),
             SceneHandle(runtime.engine, file, vrex::StringRef("overlay", 7))} {
    // Without an output device the player keeps its stream but has no output:
    // the show ends at its first frame, and frameStep never reads an absent
    // device.
    music.open(files.musicPath);
}

Show::~Show() = default;

bool Show::frameStep() {
    const vrex::Pointer<vrex::AudioDevice>& output = music.getOutput();
    if (!music.isPlaying() || !output)
        return false;
    // The clock is read before pump, so the frame is drawn at the position the device reported
    // when the step began.
    float t = float(output->getTime());
    music.pump();
    drawFrame(t);
    return true;
}

void Show::drawFrame(float t) {
    vrex::WindowSize size = vrex::getWindowSize();
    glViewport(0, 0, size.width, size.height);
    aspectRatio = aspectRatioOf(size.width, size.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SceneUpdate updates[ShowSceneCount];
    int count = showTimeline(t, updates);
    for (int i = 0; i < count; ++i) {
        // Only depth testing is toggled. Re-enabling it leaves later scenes and the next frame
        // with the depth test on.
        if (updates[i].depthTestOff)
            glDisable(GL_DEPTH_TEST);
        scenes[updates[i].scene].update(updates[i].localTime);
        if (updates[i].depthTestOff)
            glEnable(GL_DEPTH_TEST);
    }
}
