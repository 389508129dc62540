/*
 * Checks recorded draws against tables of expected draws and turns both into readable text for
 * failure messages. A program is named by reading back the sources of its attached shaders and
 * matching them, as a pair, against the known programs. drawsMatch walks both lists by position
 * and reports a count difference, extra or missing draws and each field that differs. It returns
 * one AssertionResult that carries every failure line.
 */
#include "ExpectedDraws.h"

#include <sstream>

namespace testsupport {

namespace {

// The source of each shader attached to `program`, by shader type.
void attachedSources(GLuint program, std::string& vertex, std::string& fragment, int& count)
{
    // The entry points are looked up once and kept in statics.
    static auto attached = glxFunction<PFNGLGETATTACHEDSHADERSPROC>("glGetAttachedShaders");
    static auto shaderInt = glxFunction<PFNGLGETSHADERIVPROC>("glGetShaderiv");
    static auto source = glxFunction<PFNGLGETSHADERSOURCEPROC>("glGetShaderSource");
    // At most 8 attached shaders are read; any beyond that are ignored.
    GLuint shaders[8] = {};
    GLsizei n = 0;
    attached(program, 8, &n, shaders);
    count = int(n);
    for (GLsizei i = 0; i < n; ++i) {
        GLint type = 0, length = 0;
        shaderInt(shaders[i], GL_SHADER_TYPE, &type);
        shaderInt(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // At least one byte, so &text[0] is valid when the length is 0; the later resize to
        // `written` drops the terminating null that GL_SHADER_SOURCE_LENGTH counts.
        std::string text(size_t(length > 0 ? length : 1), '\0');
        GLsizei written = 0;
        source(shaders[i], GLsizei(text.size()), &written, &text[0]);
        text.resize(size_t(written));
        (type == GL_VERTEX_SHADER ? vertex : fragment) = text;
    }
}

// Returns null for values outside this list so that `name` can fall back to hex; 0 is listed
// because glDrawArrays is recorded with index type 0.
const char* enumName(GLenum value)
{
    switch (value) {
    case GL_TRIANGLES: return "GL_TRIANGLES";
    case GL_TRIANGLE_STRIP: return "GL_TRIANGLE_STRIP";
    case GL_LINES: return "GL_LINES";
    case GL_UNSIGNED_BYTE: return "GL_UNSIGNED_BYTE";
    case GL_UNSIGNED_SHORT: return "GL_UNSIGNED_SHORT";
    case GL_UNSIGNED_INT: return "GL_UNSIGNED_INT";
    case GL_FLOAT: return "GL_FLOAT";
    case GL_BACK: return "GL_BACK";
    case GL_FRONT: return "GL_FRONT";
    case GL_FRONT_AND_BACK: return "GL_FRONT_AND_BACK";
    case 0: return "0";
    default: return nullptr;
    }
}

std::string name(GLenum value)
{
    if (const char* known = enumName(value))
        return known;
    std::ostringstream out;
    // An unlisted value prints as hex, for example 0x6 for GL_TRIANGLE_FAN.
    out << "0x" << std::hex << value;
    return out.str();
}

std::string describe(const RecordedAttrib& a)
{
    std::ostringstream out;
    out << "array " << a.index << ": " << a.size << " x " << name(a.type)
        << (a.normalized ? " normalised" : "") << ", stride " << a.stride << ", offset "
        << a.offset << ", buffer " << a.buffer;
    return out.str();
}

// Expected arrays are always unnormalised GL_FLOAT and read from the single vertex buffer passed
// in.
std::string describe(const ExpectedAttrib& a, GLuint buffer)
{
    std::ostringstream out;
    out << "array " << a.index << ": " << a.size << " x GL_FLOAT, stride " << a.stride
        << ", offset " << a.offset << ", buffer " << buffer;
    return out.str();
}

} // namespace

// Expected array layouts by vertex record size. A 20-byte record gives arrays 0 and 1 at offsets 0
// and 12. Any other size gives array 1 at the start, array 0 at +12 and array 2 at +24, each 3
// floats. Size 44 adds a 2-float array 3 at +36, so 36 gives three arrays and 44 gives four.
std::vector<ExpectedAttrib> recordArrays(GLsizei recordSize, uintptr_t start)
{
    if (recordSize == 20)
        return {{0, 3, 20, start}, {1, 2, 20, start + 12}};
    std::vector<ExpectedAttrib> arrays = {
        {0, 3, recordSize, start + 12},
        {1, 3, recordSize, start},
        {2, 3, recordSize, start + 24},
    };
    if (recordSize == 44)
        arrays.push_back({3, 2, 44, start + 36});
    return arrays;
}

// Program 0 is "no program". A known name is given only when exactly two shaders are attached and
// both sources match a pair exactly; otherwise the program is numbered and marked unknown.
std::string programName(GLuint program, const std::vector<KnownProgram>& known)
{
    if (program == 0)
        return "no program";
    std::string vertex, fragment;
    int count = 0;
    attachedSources(program, vertex, fragment, count);
    if (count == 2)
        for (const KnownProgram& k : known)
            if (vertex == k.vertexSource && fragment == k.fragmentSource)
                return k.name;
    return "program " + std::to_string(program) + " (unknown)";
}

// The whole draw on one line: program, primitive, count, index type, offset, index buffer,
// culling, blending, then each enabled array.
std::string describe(const RecordedDraw& draw, const std::vector<KnownProgram>& programs)
{
    std::ostringstream out;
    out << "\"" << programName(draw.program, programs) << "\" " << name(draw.mode) << " "
        << draw.count << " x " << name(draw.type) << " from " << draw.offset << " of buffer "
        << draw.elementBuffer << ", culling "
        << (draw.cullFace ? "on (" + name(draw.cullMode) + ")" : std::string("off"))
        << (draw.blend ? ", blended" : "");
    for (const RecordedAttrib& a : draw.attribs)
        out << "; " << describe(a);
    return out.str();
}

::testing::AssertionResult drawsMatch(const std::vector<RecordedDraw>& draws,
                                      const std::vector<ExpectedDraw>& expected,
                                      const std::vector<KnownProgram>& programs,
                                      GLuint vertexBuffer, GLuint indexBuffer)
{
    std::ostringstream failures;
    // A size difference makes the result fail at once, which also covers the extra draws below
    // that do not clear `ok` themselves. The loop runs to the longer of the two lists, so both
    // extra and missing draws are reported.
    bool ok = draws.size() == expected.size();
    if (!ok)
        failures << draws.size() << " draws recorded, " << expected.size() << " expected\n";
    for (size_t i = 0; i < draws.size() || i < expected.size(); ++i) {
        if (i >= expected.size()) {
            failures << "draw " << i << " not expected: " << describe(draws[i], programs) << "\n";
            continue;
        }
        const ExpectedDraw& e = expected[i];
        // The row's label from the table names the failing draw in messages, for example "draw 3
        // (sign)".
        const std::string row = "draw " + std::to_string(i) + " (" + e.label + ")";
        if (i >= draws.size()) {
            failures << row << " missing\n";
            continue;
        }
        const RecordedDraw& d = draws[i];
        auto mismatch = [&](const std::string& field, const std::string& got,
                            const std::string& want) {
            ok = false;
            failures << row << ": " << field << " " << got << ", expected " << want << "\n";
        };
        const std::string program = programName(d.program, programs);
        if (program != e.program)
            mismatch("program", "\"" + program + "\"", "\"" + e.program + "\"");
        if (d.mode != e.mode)
            mismatch("primitive", name(d.mode), name(e.mode));
        if (d.count != e.count)
            mismatch("count", std::to_string(d.count), std::to_string(e.count));
        if (d.type != e.type)
            mismatch("index type", name(d.type), name(e.type));
        if (d.offset != e.offset)
            mismatch("index offset", std::to_string(d.offset), std::to_string(e.offset));
        // Every draw, including glDrawArrays, must have the given index buffer bound.
        if (d.elementBuffer != indexBuffer)
            mismatch("index buffer", std::to_string(d.elementBuffer), std::to_string(indexBuffer));
        // Passes only when culling is on with GL_BACK where back culling is expected, or off where
        // it is not. Culling on with GL_FRONT fails either way.
        const bool cullBack = d.cullFace && d.cullMode == GL_BACK;
        if (d.cullFace != e.cullBack || cullBack != e.cullBack)
            mismatch("culling",
                     d.cullFace ? "on (" + name(d.cullMode) + ")" : std::string("off"),
                     e.cullBack ? "on (GL_BACK)" : "off");
        if (d.blend != e.blended)
            mismatch("blending", d.blend ? "on" : "off", e.blended ? "on" : "off");
        // Attributes are paired by their position in the list, which is index order from the
        // recorder, so a missing array shifts every later pair.
        for (size_t k = 0; k < d.attribs.size() || k < e.attribs.size(); ++k) {
            if (k >= e.attribs.size()) {
                mismatch("attribute", describe(d.attribs[k]), "none");
                continue;
            }
            const ExpectedAttrib& ea = e.attribs[k];
            if (k >= d.attribs.size()) {
                mismatch("attribute", "none", describe(ea, vertexBuffer));
                continue;
            }
            const RecordedAttrib& a = d.attribs[k];
            // Beyond the table's fields, each array must also be unnormalised GL_FLOAT and read
            // from `vertexBuffer`.
            if (a.index != ea.index || a.size != ea.size || a.type != GL_FLOAT ||
                a.normalized != GL_FALSE || a.stride != ea.stride || a.offset != ea.offset ||
                a.buffer != vertexBuffer)
                mismatch("attribute", describe(a), describe(ea, vertexBuffer));
        }
    }
    if (ok)
        return ::testing::AssertionSuccess();
    // All failure lines go out together in one message.
    return ::testing::AssertionFailure() << failures.str();
}

} // namespace testsupport
