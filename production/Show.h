// The show: the data file, one instance of each scene class behind a
// SceneHandle, the music, and the frame step that draws each scene in its time
// window of the music's playback position.
//
// Inside its guarded block main makes a ShowRuntime (the scene runtime, a
// vrex::Engine) once the window and its GL state exist, then a Show (the
// set-up: data file, scene handles, music), and calls frameStep once per
// frame between pollEvent and swapBuffers; it destroys the runtime after
// destroyWindow.
// Everything runs on the main thread, which owns the GL context. Errors are
// thrown (vrex::FileException for the data or music file, other
// std::exceptions from the decoder) and caught by main.
#pragma once

#include "MusicPlayer.h"

#include <vrex/Content.h>
#include <vrex/Engine.h>
#include <vrex/Object.h>

#include <string>

// Width / height of the window, written by every frame step before the
// scenes are updated; 0 before the first frame.
extern float aspectRatio;

// The window's aspect ratio for aspectRatio: 1 stands in for a height below 1
// (a minimised window reports 0).
float aspectRatioOf(int width, int height);

// One scene: an instance of a class alone in its own group, with the bindings
// of its time and of its camera.
class SceneHandle {
public:
    // A class missing from the content gives instance -1 in an empty group and
    // bindings of -1: nothing is evaluated or drawn for it.
    SceneHandle(vrex::Engine& engine, int file, vrex::StringRef className);

    // Stores the time (only into a float-typed attribute), evaluates, and
    // renders into the current frame with the camera's projection for
    // aspectRatio and the inverse of its world matrix as the view.
    void update(float time);

    vrex::Engine* engine;
    int group;
    int instance;
    int timeBinding;
    int projectionBinding;
    int worldMatrixBinding;
};

// The scenes in creation and drawing order.
enum ShowScene { SceneTunnel = 0, SceneRoad = 1, SceneMecha = 2, SceneOverlay = 3, ShowSceneCount = 4 };

// One scene update of a frame.
struct SceneUpdate {
    ShowScene scene;
    float localTime;
    bool depthTestOff; // only the overlay, drawn over the others
};

// The updates of the frame at playback time t, in drawing order; returns how
// many of out[0..3] were written. Window bounds are exclusive.
int showTimeline(float t, SceneUpdate out[ShowSceneCount]);

// The show's scene runtime.
class ShowRuntime {
public:
    ShowRuntime();
    ~ShowRuntime();
    ShowRuntime(const ShowRuntime&) = delete;
    ShowRuntime& operator=(const ShowRuntime&) = delete;

    vrex::Engine engine;
};

// What the set-up opens: the production's files and content by default.
struct ShowFiles {
    std::string dataPath = "torvelquinde.dat";
    const ContentDesc* content;
    std::string musicPath = "OSPRAIN-4_VREX.ogg";

    ShowFiles();
};

// The show's objects, alive only inside main's guarded block.
class Show {
public:
    // The set-up: loads the data file into the engine, makes the four scene
    // handles, opens the music. Throws what loading and opening throw.
    explicit Show(ShowRuntime& runtime, const ShowFiles& files = ShowFiles());
    ~Show();
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    // false stops the loop before anything is drawn: the music has ended, or
    // no output device opened. Otherwise takes the device's played time as the
    // clock, feeds the music and draws the frame at that time.
    bool frameStep();

    // The drawing part of the frame step: viewport and aspectRatio from the
    // window, clear, then every scene whose window contains t.
    void drawFrame(float t);

    SceneHandle& scene(ShowScene s) { return scenes[s]; }
    int dataFile() const { return file; }

private:
    int file;
    SceneHandle scenes[ShowSceneCount];
    MusicPlayer music;
};
