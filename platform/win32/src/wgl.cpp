// WGL over GLX. See win32/wgl.h.
#include "window_x11.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace win32 {
// The object behind an HGLRC: wglCreateContext fills context and pixelFormat, while major, minor
// and extensions stay empty until wglMakeCurrent first makes the context current, because
// glGetString answers only for a current context.
struct GLContext {
    GLXContext context = nullptr;
    int pixelFormat = 0;
    int major = 0;  // the context's GL version, read when it is first current
    int minor = 0;
    // Kept with a space at each end, so contextHas can look for " name " and match whole names
    // only; a name that merely starts another name is not found.
    std::string extensions;  // " name name ... "
};
}  // namespace win32

namespace {

// One record per process: the context last made current and the DC it was made current on.
// releaseCurrent and a failed wglMakeCurrent clear both together, and wglGetProcAddress answers
// nothing while current is null.
struct WglState {
    HGLRC current = nullptr;
    HDC currentDc = nullptr;
    // Set by setWglOffer; decides whether wglChoosePixelFormatARB is handed out, which names are
    // withheld and the most samples a format may have.
    win32::WglOffer offer;
};

// A function-local static, built on first use, so every function here shares one WglState.
WglState& wgl() {
    static WglState s;
    return s;
}

// The core GL version that introduced each function this stand-in hands
// out, and an extension that also provides it under the same name.
struct ProcEntry {
    const char* name;
    int major;
    // Together with major, the first core version whose contexts get the function without any
    // extension.
    int minor;
    // Null when only the core version provides the function; otherwise a name searched for whole
    // in the context's extension string.
    const char* extension;
};

// wglGetProcAddress hands out only names listed here, by a linear scan; a name absent from the
// table returns null even when GLX could resolve it.
const ProcEntry procTable[] = {
    {"glTexImage3D", 1, 2, nullptr},
    {"glTexSubImage3D", 1, 2, nullptr},
    {"glCopyTexSubImage3D", 1, 2, nullptr},
    {"glDrawRangeElements", 1, 2, nullptr},
    {"glActiveTexture", 1, 3, nullptr},
    {"glClientActiveTexture", 1, 3, nullptr},
    {"glCompressedTexImage2D", 1, 3, nullptr},
    {"glSampleCoverage", 1, 3, nullptr},
    {"glBlendFuncSeparate", 1, 4, nullptr},
    {"glBlendEquation", 1, 4, "GL_ARB_imaging"},
    {"glBlendColor", 1, 4, "GL_ARB_imaging"},
    {"glGenBuffers", 1, 5, nullptr},
    {"glDeleteBuffers", 1, 5, nullptr},
    {"glBindBuffer", 1, 5, nullptr},
    {"glBufferData", 1, 5, nullptr},
    {"glBufferSubData", 1, 5, nullptr},
    {"glMapBuffer", 1, 5, nullptr},
    {"glUnmapBuffer", 1, 5, nullptr},
    {"glBlendEquationSeparate", 2, 0, nullptr},
    {"glCreateShader", 2, 0, nullptr},
    {"glDeleteShader", 2, 0, nullptr},
    {"glShaderSource", 2, 0, nullptr},
    {"glCompileShader", 2, 0, nullptr},
    {"glAttachShader", 2, 0, nullptr},
    {"glDetachShader", 2, 0, nullptr},
    {"glCreateProgram", 2, 0, nullptr},
    {"glDeleteProgram", 2, 0, nullptr},
    {"glLinkProgram", 2, 0, nullptr},
    {"glUseProgram", 2, 0, nullptr},
    {"glGetUniformLocation", 2, 0, nullptr},
    {"glUniform1i", 2, 0, nullptr},
    {"glUniform2i", 2, 0, nullptr},
    {"glUniform3i", 2, 0, nullptr},
    {"glUniform4i", 2, 0, nullptr},
    {"glUniform1f", 2, 0, nullptr},
    {"glUniform2f", 2, 0, nullptr},
    {"glUniform3f", 2, 0, nullptr},
    {"glUniform4f", 2, 0, nullptr},
    {"glUniform1iv", 2, 0, nullptr},
    {"glUniform2iv", 2, 0, nullptr},
    {"glUniform3iv", 2, 0, nullptr},
    {"glUniform4iv", 2, 0, nullptr},
    {"glUniform1fv", 2, 0, nullptr},
    {"glUniform2fv", 2, 0, nullptr},
    {"glUniform3fv", 2, 0, nullptr},
    {"glUniform4fv", 2, 0, nullptr},
    {"glUniformMatrix2fv", 2, 0, nullptr},
    {"glUniformMatrix3fv", 2, 0, nullptr},
    {"glUniformMatrix4fv", 2, 0, nullptr},
    {"glGetAttribLocation", 2, 0, nullptr},
    {"glBindAttribLocation", 2, 0, nullptr},
    {"glVertexAttribPointer", 2, 0, nullptr},
    {"glEnableVertexAttribArray", 2, 0, nullptr},
    {"glDisableVertexAttribArray", 2, 0, nullptr},
    {"glGetShaderiv", 2, 0, nullptr},
    {"glGetShaderInfoLog", 2, 0, nullptr},
    {"glGetProgramiv", 2, 0, nullptr},
    {"glGetProgramInfoLog", 2, 0, nullptr},
    {"glDrawBuffers", 2, 0, nullptr},
    {"glGenerateMipmap", 3, 0, "GL_ARB_framebuffer_object"},
    {"glGenFramebuffers", 3, 0, "GL_ARB_framebuffer_object"},
    {"glBindFramebuffer", 3, 0, "GL_ARB_framebuffer_object"},
    {"glDeleteFramebuffers", 3, 0, "GL_ARB_framebuffer_object"},
    {"glGenVertexArrays", 3, 0, "GL_ARB_vertex_array_object"},
    {"glBindVertexArray", 3, 0, "GL_ARB_vertex_array_object"},
    {"glDeleteVertexArrays", 3, 0, "GL_ARB_vertex_array_object"},
};

// Fills the version and extension string once per context, since a nonzero major marks it as read;
// it must run while the context is current. For a version string "4.6.0", sscanf reads 4 and 6 and
// stops.
void readContextInfo(win32::GLContext* context) {
    if (context->major != 0)
        return;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr || std::sscanf(version, "%d.%d", &context->major, &context->minor) != 2)
        context->major = 1, context->minor = 1;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    context->extensions = " ";
    if (extensions != nullptr)
        context->extensions += extensions;
    context->extensions += " ";
}

// True when the context's version reaches the entry's or the context names the entry's extension.
// A 1.4 context and glGenBuffers (1.5): 1 > 1 fails, and 4 >= 5 fails, and there is no extension,
// so false. A 2.1 context gets glGenerateMipmap only when " GL_ARB_framebuffer_object " appears.
bool contextHas(const win32::GLContext* context, const ProcEntry& entry) {
    if (context->major > entry.major ||
        (context->major == entry.major && context->minor >= entry.minor))
        return true;
    return entry.extension != nullptr &&
           context->extensions.find(std::string(" ") + entry.extension + " ") != std::string::npos;
}

// Mapped from the WGL attribute list; -1 means "not asked".
struct FormatRequest {
    // Only a positive value demands a window-capable format; 0 and -1 both leave it open.
    int drawToWindow = -1;
    int acceleration = -1;
    // Unlike drawToWindow, 0 here is a demand: it asks for single-buffered formats, while -1
    // accepts either.
    int doubleBuffer = -1;
    // The bit counts are minimums; 0 asks for nothing, since every comparison is "at least".
    int colorBits = 0;
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int sampleBuffers = 0;
    int samples = 0;
};

// Reads the attribute pairs into a FormatRequest, keeps every GLX config that meets it, then
// orders the survivors. A request that is valid but can never match (no OpenGL support, a non-RGBA
// pixel type) returns TRUE with a count of 0; FALSE comes only from bad arguments or an attribute
// this code does not know.
BOOL WINAPI choosePixelFormatARB(HDC dc, const int* intAttributes, const FLOAT* floatAttributes,
                                 UINT maxFormats, int* formats, UINT* formatCount) {
    if (dc == nullptr || formatCount == nullptr || (maxFormats > 0 && formats == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Float attributes are accepted only as an empty list: null or one whose first name is 0.
    if (floatAttributes != nullptr && floatAttributes[0] != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FormatRequest request;
    // Name/value pairs ending at a zero name; a null list asks for nothing and lets every usable
    // config through.
    for (const int* a = intAttributes; a != nullptr && a[0] != 0; a += 2) {
        int value = a[1];
        switch (a[0]) {
        case WGL_DRAW_TO_WINDOW_ARB: request.drawToWindow = value; break;
        case WGL_SUPPORT_OPENGL_ARB:
            if (value == 0) {
                *formatCount = 0;
                return TRUE;
            }
            break;
        case WGL_ACCELERATION_ARB: request.acceleration = value; break;
        case WGL_DOUBLE_BUFFER_ARB: request.doubleBuffer = value; break;
        case WGL_PIXEL_TYPE_ARB:
            if (value != WGL_TYPE_RGBA_ARB) {
                *formatCount = 0;
                return TRUE;
            }
            break;
        case WGL_COLOR_BITS_ARB: request.colorBits = value; break;
        case WGL_ALPHA_BITS_ARB: request.alphaBits = value; break;
        case WGL_DEPTH_BITS_ARB: request.depthBits = value; break;
        case WGL_STENCIL_BITS_ARB: request.stencilBits = value; break;
        case WGL_SAMPLE_BUFFERS_ARB: request.sampleBuffers = value; break;
        case WGL_SAMPLES_ARB: request.samples = value; break;
        // An unknown attribute fails the whole call rather than being skipped.
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
        }
    }

    struct Candidate {
        int format;
        int samples;
        long excess;
    };
    std::vector<Candidate> candidates;
    // Format numbers are 1-based: format n is pixelFormats()[n - 1].
    int count = static_cast<int>(win32::pixelFormats().size());
    // A negative cap means no sample limit.
    int maxSamples = wgl().offer.maxSamples;
    for (int format = 1; format <= count; ++format) {
        auto attr = [format](int name) { return win32::pixelFormatAttribute(format, name); };
        // A config that cannot render RGBA or has no X visual can back no window, so it is never a
        // candidate.
        if (!(attr(GLX_RENDER_TYPE) & GLX_RGBA_BIT) || attr(GLX_VISUAL_ID) == 0)
            continue;
        bool window = (attr(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
        if (request.drawToWindow > 0 && !window)
            continue;
        bool slow = attr(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
        // Full acceleration drops configs GLX marks slow; no acceleration keeps only those; any
        // other value keeps both.
        if (request.acceleration == WGL_FULL_ACCELERATION_ARB && slow)
            continue;
        if (request.acceleration == WGL_NO_ACCELERATION_ARB && !slow)
            continue;
        if (request.doubleBuffer >= 0 && (attr(GLX_DOUBLEBUFFER) != 0) != (request.doubleBuffer != 0))
            continue;
        int rgb = attr(GLX_RED_SIZE) + attr(GLX_GREEN_SIZE) + attr(GLX_BLUE_SIZE);
        int buffers = attr(GLX_SAMPLE_BUFFERS);
        // Samples count only when the config has a sample buffer, so a config reporting samples
        // without buffers sorts as single-sampled.
        int samples = buffers > 0 ? attr(GLX_SAMPLES) : 0;
        if (rgb < request.colorBits || attr(GLX_ALPHA_SIZE) < request.alphaBits ||
            attr(GLX_DEPTH_SIZE) < request.depthBits ||
            attr(GLX_STENCIL_SIZE) < request.stencilBits || buffers < request.sampleBuffers ||
            samples < request.samples)
            continue;
        if (maxSamples >= 0 && samples > maxSamples)
            continue;
        // Weighted surplus over the request: colour bits weigh 4096, depth 64, stencil 4, alpha 1.
        // A request of 24 colour, 24 depth, 8 stencil, 0 alpha met by a 24/24/8 config with 8
        // alpha gives an excess of 8; a config with 30 colour bits starts at 6 * 4096 = 24576.
        long excess = static_cast<long>(rgb - request.colorBits) * 4096 +
                      (attr(GLX_DEPTH_SIZE) - request.depthBits) * 64 +
                      (attr(GLX_STENCIL_SIZE) - request.stencilBits) * 4 +
                      (attr(GLX_ALPHA_SIZE) - request.alphaBits);
        int accum = attr(GLX_ACCUM_RED_SIZE) + attr(GLX_ACCUM_ALPHA_SIZE);
        // Accumulation buffers add 1 << 24 (16777216), ranking such configs after the ones without
        // them.
        if (accum > 0)
            excess += 1L << 24;
        // A visual that is not TrueColor adds 1 << 28, after accumulation buffers.
        if (attr(GLX_X_VISUAL_TYPE) != GLX_TRUE_COLOR)
            excess += 1L << 28;
        candidates.push_back({format, samples, excess});
    }
    // Fewest samples first, then least excess; stable_sort keeps equal candidates in ascending
    // format order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.samples != b.samples)
                             return a.samples < b.samples;
                         return a.excess < b.excess;
                     });
    // At most maxFormats numbers are written; with maxFormats 0 nothing is written and formatCount
    // is 0, not the number of matches.
    UINT n = std::min<UINT>(maxFormats, static_cast<UINT>(candidates.size()));
    for (UINT i = 0; i < n; ++i)
        formats[i] = candidates[i].format;
    *formatCount = n;
    return TRUE;
}

// Waits for queued GL work with glFinish before unbinding. The recorded current context and DC are
// cleared even when there is no display or nothing was current.
void releaseCurrent() {
    WglState& s = wgl();
    Display* dpy = win32::display();
    if (dpy != nullptr && s.current != nullptr) {
        glFinish();
        glXMakeContextCurrent(dpy, 0, 0, nullptr);
    }
    s.current = nullptr;
    s.currentDc = nullptr;
}

}  // namespace

namespace win32 {

// Replaces the whole offer; wglGetProcAddress reads it on each call.
void setWglOffer(const WglOffer& offer) { wgl().offer = offer; }

// Called before a GLX window is destroyed: if the current DC's window owns that drawable, the
// context is released first, so the current state never names a destroyed drawable.
void forgetDrawable(GLXWindow drawable) {
    WglState& s = wgl();
    Window* w = windowOfDc(s.currentDc);
    if (w != nullptr && w->glxWindow == drawable)
        releaseCurrent();
}

}  // namespace win32

// Needs a DC whose live window has a pixel format; windowWithPixelFormat sets the last error
// otherwise. The context uses that format's config, shares with no other context and asks for
// direct rendering.
HGLRC wglCreateContext(HDC dc) {
    win32::Window* w = win32::windowWithPixelFormat(dc);
    if (w == nullptr)
        return nullptr;
    Display* dpy = win32::display();
    GLXContext context = nullptr;
    // A null context and an X error both count as failure; a context made despite an error is
    // destroyed at once.
    int error = win32::trapXErrors([&] {
        context = glXCreateNewContext(dpy, win32::pixelFormats()[w->pixelFormat - 1],
                                      GLX_RGBA_TYPE, nullptr, True);
    });
    if (context == nullptr || error != 0) {
        if (context != nullptr)
            glXDestroyContext(dpy, context);
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    // The HGLRC is this heap object; wglDeleteContext frees it.
    HGLRC result = new win32::GLContext;
    result->context = context;
    result->pixelFormat = w->pixelFormat;
    return result;
}

// Releases the context first when it is current, so the recorded state never names a destroyed
// context.
BOOL wglDeleteContext(HGLRC context) {
    if (context == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (wgl().current == context)
        releaseCurrent();
    Display* dpy = win32::display();
    if (dpy != nullptr)
        glXDestroyContext(dpy, context->context);
    delete context;
    return TRUE;
}

// A null context releases whatever is current and ignores dc. Otherwise the DC's live window must
// have a drawable and the same pixel format as the context; the GLX window serves for both drawing
// and reading.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    WglState& s = wgl();
    if (context == nullptr) {
        releaseCurrent();
        return TRUE;
    }
    win32::Window* w = win32::windowWithDrawable(dc);
    if (w == nullptr)
        return FALSE;
    if (w->pixelFormat != context->pixelFormat) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    Display* dpy = win32::display();
    Bool made = False;
    int error = win32::trapXErrors(
        [&] { made = glXMakeContextCurrent(dpy, w->glxWindow, w->glxWindow, context->context); });
    // After a failure the state records no current context.
    if (!made || error != 0) {
        s.current = nullptr;
        s.currentDc = nullptr;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    s.current = context;
    s.currentDc = dc;
    // Only now is the context current, so glGetString can answer for it.
    readContextInfo(context);
    return TRUE;
}

HGLRC wglGetCurrentContext() { return wgl().current; }

HDC wglGetCurrentDC() { return wgl().currentDc; }

// Needs a name and a current context. wglChoosePixelFormatARB is handed out only when the offer
// allows it; any other name must be in procTable, absent from the offer's lacking list, within the
// current context's version or extensions, and resolved by glXGetProcAddressARB. Every other
// outcome sets the same not-found code.
PROC wglGetProcAddress(LPCSTR name) {
    const DWORD procNotFound = 127;
    WglState& s = wgl();
    if (name == nullptr || s.current == nullptr) {
        SetLastError(name == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0) {
        if (!s.offer.pixelFormatExtension) {
            SetLastError(procNotFound);
            return nullptr;
        }
        // The member is cast through a plain function pointer before it becomes a PROC.
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&choosePixelFormatARB));
    }
    const std::vector<std::string>& lacking = s.offer.lacking;
    // Exact, case-sensitive comparison of the whole name.
    bool withheld = std::find(lacking.begin(), lacking.end(), name) != lacking.end();
    for (const ProcEntry& entry : procTable) {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        // A withheld or unsupported name ends the scan and takes the not-found path below.
        if (withheld || !contextHas(s.current, entry))
            break;
        void (*address)() = glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
        if (address == nullptr)
            break;
        return reinterpret_cast<PROC>(address);
    }
    SetLastError(procNotFound);
    return nullptr;
}
