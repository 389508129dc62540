// The show under real GL (Mesa in the test's own Xvfb), through a harness
// that sets up the window and GL state as main does and drives the frame step
// at fixed times: which picture appears in each overlay window, black frames
// outside them, depth testing off for the overlay, the scene handles' time
// and camera, the overlay's opaque path, and the frame step playing a short
// piece of music to its end.
#include "KnownCurves.h"
#include "TestSupport.h"

#include "Show.h"
#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "scenes/overlay/Overlay.h"

#include "DataFile.h"
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <vrex/CameraProjection.h>
#include <vrex/Display.h>
#include <vrex/Engine.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both sizes divide evenly by the block grid (160 / 8 = 20, 120 / 6 = 20), so every frame block in
// blockMeans covers exactly 20 × 20 pixels and its divisor is exact.
constexpr int kWidth = 160;
constexpr int kHeight = 120;  // 4:3, the pictures' own aspect

// One set of generated files shared by every test through the global pointer below. Members
// initialise in declaration order, so temp must stay above folder, which reads temp.path() while
// being built.
struct Files {
    testsupport::TempFolder temp{"show-gl"};
    std::string folder = temp.path();
    std::vector<uint8_t> data;  // the generated data file
    std::vector<uint8_t> known; // the same with the overlay curves of KnownCurves.h
    std::string dataPath, knownPath, musicPath, emptyPath;
};
// Null until the global environment's SetUp runs and again after its TearDown; tests may use it
// only in between.
Files* files = nullptr;

// Writes the bytes as binary; an empty vector gives an empty file, which is how emptyPath is made.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A global gtest environment runs SetUp once before any test and TearDown once after all of them,
// so every test in this binary draws into the same window and GL context.
class HarnessEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        files = new Files;
        ASSERT_FALSE(files->folder.empty());
        std::string error;
        files->data = datagen::generateDataFile(&error);
        ASSERT_FALSE(files->data.empty()) << error;
        // The known copy starts as the generated data, and writeKnownCurves then overwrites its
        // overlay curves in place, so both files share everything else.
        files->known = files->data;
        writeKnownCurves(files->known.data());
        files->dataPath = files->folder + "/torvelquinde.dat";
        files->knownPath = files->folder + "/known.dat";
        files->musicPath = files->folder + "/OSPRAIN-4_VREX.ogg";
        files->emptyPath = files->folder + "/empty.dat";
        writeFile(files->dataPath, files->data);
        writeFile(files->knownPath, files->known);
        // An empty file lets the probe tests load a content whose data size is 0.
        writeFile(files->emptyPath, {});
        // The short piece here is what the frame-step test times itself against, with bounds built
        // around 2.0 s.
        ASSERT_TRUE(musicgen::encodeVorbis(musicgen::synthesise(2.0), musicgen::channels,
                                           musicgen::sampleRate, 0.5f, files->musicPath, error))
            << error;

        // As main: the window, a black clear colour and depth testing on.
        ASSERT_TRUE(vrex::createWindow(vrex::StringRef("show", 4), vrex::WindowFlags::Windowed,
                                       kWidth, kHeight));
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        // The window goes first while files is still valid; files is then freed and reset so no
        // later code sees a dangling pointer.
        vrex::destroyWindow();
        delete files;
        files = nullptr;
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

// The production's content with the overlay alone, so that the frames show
// what the overlay draws whichever other classes the content holds.
ContentDesc overlayOnly() {
    // A negative row means the production content has no "overlay" class, and the result then
    // holds zero classes instead of a dangling row.
    int row = findClass(productionContent.classes, productionContent.classCount,
                        vrex::StringRef("overlay", 7));
    // Resources and data size stay those of the production, so the data file's layout still
    // matches; only the class list shrinks.
    return {productionContent.resources, productionContent.resourceCount,
            row >= 0 ? &productionContent.classes[row] : nullptr, row >= 0 ? 1 : 0,
            productionContent.dataSize};
}

// Every show in these tests plays the same short generated music; only the data file and content
// vary.
ShowFiles showFiles(const std::string& dataPath, const ContentDesc* content) {
    ShowFiles f;
    f.dataPath = dataPath;
    f.content = content;
    f.musicPath = files->musicPath;
    return f;
}

std::vector<uint8_t> readFrame() {
    // 160 × 120 × 3 = 57600 bytes, one RGB triple per pixel with no row padding.
    std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3));
    // Pack alignment 1 keeps rows tightly packed, so the buffer size above fits any width, not
    // only widths whose 3-byte rows happen to fill 4-byte alignment.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The largest byte over all channels of all pixels; 0 means the frame is entirely black.
int brightest(const std::vector<uint8_t>& rgb) {
    int most = 0;
    for (uint8_t b : rgb)
        most = std::max(most, int(b));
    return most;
}

// Mean colours of a grid of blocks, from bytes of `bpp` per texel.
constexpr int kGridX = 8, kGridY = 6;
// Sums each texel's first three bytes into its grid block and then divides by the texels per
// block, so bpp may exceed 3 and any channel past the third is ignored. flipX and flipY mirror the
// block index, not the texels.
std::vector<double> blockMeans(const uint8_t* texels, int w, int h, int bpp, bool flipX,
                               bool flipY) {
    std::vector<double> means(kGridX * kGridY * 3, 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer scaling of the position onto the grid: x = 159 at w = 160 gives 159 × 8 /
            // 160 = 7, the last column.
            int gx = x * kGridX / w, gy = y * kGridY / h;
            if (flipX)
                gx = kGridX - 1 - gx;
            if (flipY)
                gy = kGridY - 1 - gy;
            for (int c = 0; c < 3; ++c)
                means[size_t((gy * kGridX + gx) * 3 + c)] += texels[(size_t(y) * w + x) * bpp + c];
        }
    // Texels per block: 20 × 20 = 400 for a frame, 128 × 128 = 16384 for a 1024 × 768 image. Both
    // divisions are exact here.
    double n = double(w / kGridX) * double(h / kGridY);
    for (double& m : means)
        m /= n;
    return means;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::fabs(a[i] - b[i]);
    return sum / double(a.size());
}

// Which of the three "overlay.#" images the frame shows: distances of its block
// means to each image's (in the best of the four mirrorings).
std::vector<double> pictureDistances(const std::vector<uint8_t>& frame) {
    std::vector<double> frameMeans = blockMeans(frame.data(), kWidth, kHeight, 3, false, false);
    std::vector<double> result;
    for (int k = 0; k < 3; ++k) {
        // The three images lie one after another in the generated data from the offset the code
        // uses, each 1024 × 768 × 3 = 0x240000 bytes of RGB.
        const uint8_t* image = files->data.data() + 0x94B000 + size_t(k) * 0x240000;
        double best = 1e9;
        // Bit 0 mirrors horizontally and bit 1 vertically. Taking the best of the four makes the
        // match independent of glReadPixels' bottom-up rows and of how the image is stored.
        for (int flip = 0; flip < 4; ++flip)
            best = std::min(best, distance(frameMeans, blockMeans(image, 1024, 768, 3, flip & 1,
                                                                  (flip & 2) != 0)));
        result.push_back(best);
    }
    return result;
}

// Each test gets a fresh runtime and an overlay-only content. Show keeps a pointer to the content,
// so the fixture member must outlive every Show built in a test body.
class ShowHarness : public ::testing::Test {
protected:
    ShowHarness() : content(overlayOnly()) {}
    ContentDesc content;
    ShowRuntime runtime;
};

TEST_F(ShowHarness, EachPictureAppearsInItsWindow) {
    Show show(runtime, showFiles(files->dataPath, &content));
    struct Case {
        float t;
        int image;
    } cases[] = {{-1.0f, 0}, {5.0f, 0}, {55.0f, 1}, {101.0f, 2}};
    for (const Case& c : cases) {
        show.drawFrame(c.t);
        std::vector<uint8_t> frame = readFrame();
        std::vector<double> d = pictureDistances(frame);
        SCOPED_TRACE("t = " + std::to_string(c.t) + ": distances " + std::to_string(d[0]) + ", " +
                     std::to_string(d[1]) + ", " + std::to_string(d[2]));
        // A bright pixel rules out a black frame, whose block means could otherwise sit close to a
        // dark image.
        EXPECT_GT(brightest(frame), 100);
        for (int k = 0; k < 3; ++k)
            if (k != c.image) {
                // The expected image must be more than twice as close as each other one, so a near
                // tie fails.
                EXPECT_LT(2.0 * d[size_t(c.image)], d[size_t(k)]) << "image " << k;
            }
        EXPECT_LT(d[size_t(c.image)], 12.0);
        vrex::swapBuffers();
    }
}

TEST_F(ShowHarness, OutsideTheOverlayWindowsTheFrameIsBlack) {
    Show show(runtime, showFiles(files->dataPath, &content));
    for (float t : {12.0f, 30.0f, 50.0f, 60.0f, 80.0f, 97.0f, 106.0f, 120.0f, 140.0f, 150.0f}) {
        // Drawing a picture first means a frame step that skips its clear leaves pixels from t = 5
        // behind and fails the black check.
        show.drawFrame(5.0f);  // a picture first, so that a missing clear shows too
        show.drawFrame(t);
        EXPECT_EQ(brightest(readFrame()), 0) << "t = " << t;
    }
}

TEST_F(ShowHarness, PanelShowsOnceItHasFadedIn) {
    Show show(runtime, showFiles(files->dataPath, &content));
    // 165 lies past the last overlay window, where the panel is expected to have faded in.
    show.drawFrame(165.0f);
    std::vector<uint8_t> frame = readFrame();
    EXPECT_GT(brightest(frame), 40);
    std::vector<double> d = pictureDistances(frame);
    show.drawFrame(5.0f);
    // The panel's distance to image 0 must exceed 1.5 times that of a real image-0 frame, so a
    // picture left on screen fails.
    EXPECT_GT(d[0], 1.5 * pictureDistances(readFrame())[0]) << "the panel is not the picture";
}

TEST_F(ShowHarness, OverlayIsDrawnWithDepthTestingOff) {
    Show show(runtime, showFiles(files->dataPath, &content));
    // With depth testing on, GL_NEVER would reject every fragment.
    glDepthFunc(GL_NEVER);
    // If the overlay left depth testing on, GL_NEVER would leave this frame black.
    show.drawFrame(5.0f);
    // The default function is restored before checking, so that later tests see normal depth
    // state.
    glDepthFunc(GL_LESS);
    EXPECT_GT(brightest(readFrame()), 100);
    // The overlay may turn depth testing off while drawing but must turn it back on afterwards.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    // The global aspect ratio has to follow the viewport: 160 / 120.
    EXPECT_EQ(aspectRatio, float(kWidth) / float(kHeight));
}

TEST_F(ShowHarness, HandlesFindTheirClassAndBindings) {
    Show show(runtime, showFiles(files->dataPath, &productionContent));
    SceneHandle& overlay = show.scene(SceneOverlay);
    EXPECT_EQ(overlay.engine, &runtime.engine);
    EXPECT_GE(overlay.instance, 0);
    EXPECT_GE(overlay.timeBinding, 0);
    EXPECT_GE(overlay.projectionBinding, 0);
    EXPECT_GE(overlay.worldMatrixBinding, 0);
    // Every handle has a group of its own.
    for (int a = 0; a < ShowSceneCount; ++a)
        for (int b = a + 1; b < ShowSceneCount; ++b)
            EXPECT_NE(show.scene(ShowScene(a)).group, show.scene(ShowScene(b)).group);

    // A class the content lacks: an empty group, no bindings, and updates that
    // draw nothing.
    SceneHandle missing(runtime.engine, show.dataFile(), vrex::StringRef("nothing", 7));
    EXPECT_GE(missing.group, 0);
    EXPECT_EQ(missing.instance, -1);
    EXPECT_EQ(missing.timeBinding, -1);
    EXPECT_EQ(missing.projectionBinding, -1);
    EXPECT_EQ(missing.worldMatrixBinding, -1);
    // Clearing first makes any drawing by the missing handle's update show up as a non-zero pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    missing.update(5.0f);
    EXPECT_EQ(brightest(readFrame()), 0);
}

TEST_F(ShowHarness, OverlayUpdateStoresTheTimeAndUsesItsCamera) {
    ContentDesc known = content;
    Show show(runtime, showFiles(files->knownPath, &known));
    SceneHandle& handle = show.scene(SceneOverlay);
    // The instance's data is reached through the engine's instance table, indexed by the handle's
    // instance number.
    auto& d = *static_cast<OverlayInstanceData*>(runtime.engine.instances[size_t(handle.instance)]->data.data);
    // update builds its projection from the global aspectRatio, so it is fixed here to match the
    // expected matrix computed below.
    aspectRatio = 4.0f / 3.0f;
    handle.update(59.0f);
    EXPECT_EQ(d.head.time, 59.0f);
    // A single update evaluates the instance exactly once.
    EXPECT_EQ(d.evaluationCount, 1);
    // initClass points the curves at the file's curve region.
    EXPECT_EQ(d.pictureFade.x, curveAt(files->known.data(), 5, 59.0f));
    EXPECT_EQ(d.head.camera.worldMatrix.m[12], curveAt(files->known.data(), 2, 59.0f));
    EXPECT_EQ(d.head.camera.worldMatrix.m[13], curveAt(files->known.data(), 3, 59.0f));
    EXPECT_EQ(d.head.camera.worldMatrix.m[14], curveAt(files->known.data(), 4, 59.0f));
    // render got the inverse of the camera's world matrix and its projection.
    Matrix4 view = inverseMatrix(d.head.camera.worldMatrix);
    Matrix4 projection = cameraProjectionMatrix(d.head.camera.projection, aspectRatio);
    EXPECT_EQ(std::memcmp(&d.uniforms0.view, &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&d.uniforms0.projection, &projection, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(&d.uniforms1.view, &view, sizeof view), 0);
}

void unbindNothing() {}

TEST_F(ShowHarness, PictureAtOpacity099IsDrawnOpaqueByTheClass) {
    ContentDesc known = content;
    Show show(runtime, showFiles(files->knownPath, &known));
    SceneHandle& handle = show.scene(SceneOverlay);
    void* data = runtime.engine.instances[size_t(handle.instance)]->data.data;
    auto& d = *static_cast<OverlayInstanceData*>(data);

    // Room for two draw nodes: front starts at the arena and back marks its end, so render can
    // take at most two.
    vrex::AlignedBuffer arena(int(2 * sizeof(DrawNode)));
    struct Case {
        float t;
        bool opaque;
    } cases[] = {{12.0f, true}, {58.0f, false}};  // p = 0.01 and p = 0.0100001
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        RenderContext context;
        context.front = static_cast<unsigned char*>(arena.data);
        context.back = context.front + 2 * sizeof(DrawNode);
        // A local sentinel, so the test can tell whether render replaced the unbind callback.
        context.unbind = unbindNothing;
        context.transparent = nullptr;
        d.head.time = c.t;
        // Evaluating and rendering by hand bypasses the engine, so only what overlayRender itself
        // does reaches the framebuffer.
        overlayEvaluate(data);
        Matrix4 view = inverseMatrix(d.head.camera.worldMatrix);
        Matrix4 projection = cameraProjectionMatrix(d.head.camera.projection, 4.0f / 3.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Depth testing is turned off as the show does for the overlay, so drawn fragments are
        // never depth-rejected.
        glDisable(GL_DEPTH_TEST);
        glActiveTexture(GL_TEXTURE0);
        overlayRender(data, &view, &projection, 0.0f, &context);
        EXPECT_EQ(d.transparent, c.opaque ? 0 : 1);
        if (c.opaque) {
            // Opaque path: no node taken, no transparent entry, and the class's own unbind
            // installed; the picture is already in the framebuffer.
            EXPECT_EQ(context.front, static_cast<unsigned char*>(arena.data));
            EXPECT_EQ(context.transparent, nullptr);
            EXPECT_EQ(context.unbind, overlayUnbindMaterial0);
            context.unbind();
            EXPECT_GT(brightest(readFrame()), 100) << "drawn before render returned";
        } else {
            // Transparent path: one node taken from front and linked as the transparent entry,
            // unbind left alone, and nothing drawn yet.
            EXPECT_EQ(context.front, static_cast<unsigned char*>(arena.data) + sizeof(DrawNode));
            ASSERT_NE(context.transparent, nullptr);
            EXPECT_EQ(context.transparent->draw, overlayDrawObject00);
            EXPECT_EQ(context.unbind, unbindNothing);
            EXPECT_EQ(brightest(readFrame()), 0) << "left to the engine";
        }
        // Depth testing and the program are restored so that the next case and later tests start
        // from main's state.
        glEnable(GL_DEPTH_TEST);
        glUseProgram(0);
    }
}

// ---- SceneHandle::update over a probe class -----------------------------------

struct ProbeData {
    // The probe records what the engine's callbacks passed it, so the test can compare against
    // expected values.
    const void* classData;
    int evaluations;
    int renders;
    CameraProjection projection;
    Matrix4 world;
    float time;
    Matrix4 viewSeen;
    Matrix4 projectionSeen;
};

void probeInitClass(void*, const void*) {}
void probeDestroyClass(void*) {}
void probeInitInstance(const void* classData, void* d) {
    static_cast<ProbeData*>(d)->classData = classData;
    // A sentinel time that shows whether update stored its time into the attribute.
    static_cast<ProbeData*>(d)->time = -99.0f;
}
void probeEvaluate(void* d) { static_cast<ProbeData*>(d)->evaluations += 1; }
void probeGetBounds(const void*, BoundingBox*) {}
void probeRender(void* d, const Matrix4* view, const Matrix4* projection, float,
                 RenderContext*) {
    auto* p = static_cast<ProbeData*>(d);
    p->renders += 1;
    p->viewSeen = *view;
    p->projectionSeen = *projection;
}
void probeNothing(void*) {}
void probeAccumulate(void*, int, float*, float, float) {}
int probeReserved() { return -1; }

TEST(SceneHandleUpdate, StoresTheTimeOnlyIntoAFloatTypedAttribute) {
    struct Case {
        int type;
        bool stored;
    } cases[] = {{0, false}, {4, false}, {5, true}, {6, true}, {7, true},
                 {8, true},  {9, false}, {0x105, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // The attribute names the handle looks for when binding the camera's projection and world
        // matrix.
        const AttributeDesc attributes[] = {
            {"cameraShape1.projection", ValueType::Camera, int(offsetof(ProbeData, projection)), 0},
            {"cameraShape1.worldMatrix[0]", ValueType::Matrix, int(offsetof(ProbeData, world)), 0},
            {"time", c.type, int(offsetof(ProbeData, time)), 0},
        };
        const ClassDesc probe = {
            "probe", attributes, 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 4,
            int(sizeof(ProbeData)), probeInitClass, probeDestroyClass, probeInitInstance,
            probeNothing, probeAccumulate, probeEvaluate, probeGetBounds, probeRender,
            probeReserved};
        const ContentDesc content = {nullptr, 0, &probe, 1, 0};
        vrex::Engine engine;
        // The probe content has data size 0, so the empty file is enough to load it.
        int file = engine.loadFile(boost::filesystem::path(files->emptyPath), &content);
        ASSERT_GE(file, 0);
        SceneHandle handle(engine, file, vrex::StringRef("probe", 5));
        ASSERT_GE(handle.instance, 0);
        auto& d = *static_cast<ProbeData*>(engine.instances[size_t(handle.instance)]->data.data);
        // Arbitrary values that give a projection other than the identity, so a dropped projection
        // shows.
        d.projection = {1.0f, 2.0f, 1.0f, 0.75f, 0.0f, 0.0f, 0.1f, 100.0f};
        d.world = translationMatrix(Vec3{1.0f, 2.0f, 3.0f});
        aspectRatio = 2.0f;
        handle.update(42.5f);
        EXPECT_EQ(d.time, c.stored ? 42.5f : -99.0f);
        // Evaluation and drawing run either way.
        EXPECT_EQ(d.evaluations, 1);
        EXPECT_EQ(d.renders, 1);
        Matrix4 view = inverseMatrix(d.world);
        Matrix4 projection = cameraProjectionMatrix(d.projection, 2.0f);
        EXPECT_EQ(std::memcmp(&d.viewSeen, &view, sizeof view), 0);
        EXPECT_EQ(std::memcmp(&d.projectionSeen, &projection, sizeof projection), 0);
        // The world matrix is a translation by (1, 2, 3) stored in m[12..14]; its inverse moves by
        // -1 in x.
        EXPECT_EQ(d.viewSeen.m[12], -1.0f);
    }
}

TEST(SceneHandleUpdate, MissingCameraAttributesGiveTheIdentity) {
    // Only the time attribute, so the handle finds no camera to bind.
    const AttributeDesc attributes[] = {{"time", ValueType::Float, int(offsetof(ProbeData, time)), 0}};
    const ClassDesc probe = {
        "probe", attributes, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 4,
        int(sizeof(ProbeData)), probeInitClass, probeDestroyClass, probeInitInstance,
        probeNothing, probeAccumulate, probeEvaluate, probeGetBounds, probeRender, probeReserved};
    const ContentDesc content = {nullptr, 0, &probe, 1, 0};
    vrex::Engine engine;
    int file = engine.loadFile(boost::filesystem::path(files->emptyPath), &content);
    SceneHandle handle(engine, file, vrex::StringRef("probe", 5));
    EXPECT_EQ(handle.projectionBinding, -1);
    EXPECT_EQ(handle.worldMatrixBinding, -1);
    auto& d = *static_cast<ProbeData*>(engine.instances[size_t(handle.instance)]->data.data);
    handle.update(1.0f);
    EXPECT_EQ(d.time, 1.0f);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 × 4 matrix, so this checks both matrices
        // for the identity.
        EXPECT_EQ(d.viewSeen.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(d.projectionSeen.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

// ---- the frame step with a short piece of music --------------------------------

TEST_F(ShowHarness, FrameStepPlaysTheMusicToItsEndThenStops) {
    Show show(runtime, showFiles(files->dataPath, &content));
    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    // frameStep returns false once the music has ended; the assertion stops the loop after 20 s.
    while (show.frameStep()) {
        ++frames;
        vrex::swapBuffers();
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(frames, 5);
    // The decoder meets the end while the device still holds up to 16384 frames.
    EXPECT_GT(seconds, 2.0 - 16384.0 / 44100.0 - 0.2);
    EXPECT_LT(seconds, 6.0);
    // After the end, frameStep keeps returning false.
    EXPECT_FALSE(show.frameStep());
    // Before 10 s the overlay shows picture 0.
    std::vector<double> d = pictureDistances(readFrame());
    EXPECT_LT(2.0 * d[0], d[1]);
}

} // namespace
