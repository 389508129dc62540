// The 31 GLSL texts of the scene programs and the 17 program tables.
//
// Vertex texts: c is the view-space position built from the object rows,
// b and g the view-space vectors B' and A', n = B' x A' the view-space normal.
// Fragment texts: the helpers below are the building blocks every text shares.
#include "content/Shaders.h"

namespace {

// c = rows X, Y, Z applied to the position plus row T; gl_Position applies the
// four "_e" vectors in the order E0..E3 to c.x, c.y, c.z, c.w.
#define VS_POSITION(R, P, X, Y, Z, T, E0, E1, E2, E3)                                     \
    "    vec4 c = vec4(" #R "[" #X "].xyz * " #P ".x + " #R "[" #Y "].xyz * " #P ".y + "    \
    #R "[" #Z "].xyz * " #P ".z + " #R "[" #T "].xyz, 1.0);\n"                              \
    "    gl_Position = _e[" #E0 "] * c.x + _e[" #E1 "] * c.y + _e[" #E2 "] * c.z + _e[" #E3 \
    "] * c.w;\n"

// b = B' and g = A' from their own rows, n = b x g.
#define VS_DIRECTIONS(R, B, A, BX, BY, BZ, AX, AY, AZ)                                    \
    "    vec3 b = " #R "[" #BX "].xyz * " #B ".x + " #R "[" #BY "].xyz * " #B ".y + " #R "[" \
    #BZ "].xyz * " #B ".z;\n"                                                               \
    "    vec3 g = " #R "[" #AX "].xyz * " #A ".x + " #R "[" #AY "].xyz * " #A ".y + " #R "[" \
    #AZ "].xyz * " #A ".z;\n"                                                               \
    "    vec3 n = b.yzx * g.zxy - b.zxy * g.yzx;\n"

// Every texture is sampled at (st.x, 1 - st.y).
#define FS_LOOK                                                   \
    "vec4 look(sampler2D s, vec2 a)\n"                            \
    "{\n"                                                         \
    "    return texture2D(s, a * vec2(1.0, -1.0) + vec2(0.0, 1.0));\n" \
    "}\n"

// Sphere-map coordinate of the reflection r in the frame a, b, c.
#define FS_SPHERE                                                                        \
    "vec2 sphere(vec3 r, vec3 a, vec3 b, vec3 c)\n"                                      \
    "{\n"                                                                                \
    "    return normalize(a * r.x + b * r.y + c * r.z + vec3(0.0, 0.0, 1.0)).xy * 0.5 + 0.5;\n" \
    "}\n"

// Normal from a normal-map texel k, the interpolated normal n, the tangent b and
// the facing sign s (which flips only the normal's own component).
#define FS_MAPPED                                                          \
    "vec3 mapped(vec3 k, vec3 n, vec3 b, float s)\n"                       \
    "{\n"                                                                  \
    "    vec3 g = normalize(n);\n"                                         \
    "    vec3 t = normalize(b);\n"                                         \
    "    return normalize(g * s * k.z + t * k.x + cross(g, t) * k.y);\n"   \
    "}\n"

// One point light at lp with colour lc seen from p with normal n and eye vector
// v: adds its diffuse term to d and its specular term (exponent x) to s.
#define FS_LIGHT_BODY(COLOUR)                                         \
    "void light(vec3 p, vec3 n, vec3 v, vec3 lp, vec3 lc, float x, inout vec3 d, inout vec3 s)\n" \
    "{\n"                                                             \
    "    vec3 q = lp - p;\n"                                          \
    "    float r = 1.0 / length(q);\n"                                \
    "    vec3 l = q * r;\n"                                           \
    "    vec3 c = " COLOUR ";\n"                                      \
    "    d += c * max(dot(n, l), 0.0);\n"                             \
    "    vec3 m = -l - 2.0 * dot(-l, n) * n;\n"                       \
    "    s += c * pow(max(dot(m, v), 0.0), x);\n"                     \
    "}\n"
// Attenuated lights: never amplified when closer than 1 unit.
#define FS_LIGHT FS_LIGHT_BODY("lc * min(r, 1.0)")
// Full light colour at any distance, with no min(r, 1.0) factor. Only F10 and F12 include it;
// every other lit text uses FS_LIGHT.
#define FS_LIGHT_UNATTENUATED FS_LIGHT_BODY("lc")

// The interpolated normal, renormalized and flipped on back faces so that both sides of a surface
// are lit. It also declares s, so the texts that build their normal with mapped declare s
// themselves and leave this out.
#define FS_PLAIN_NORMAL(N)                                \
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"      \
    "    vec3 n = normalize(" #N ") * s;\n"
// Needs n declared first. Because c is a view-space position, v points from the surface toward the
// eye at the origin, and r is the eye ray mirrored about n, which is the input of sphere. The
// specular sum is called h because s already holds the facing sign.
#define FS_EYE(C)                                         \
    "    vec3 v = -normalize(" #C ".xyz);\n"              \
    "    vec3 r = -(v - 2.0 * dot(v, n) * n);\n"          \
    "    vec3 d = vec3(0.0);\n"                           \
    "    vec3 h = vec3(0.0);\n"
// LP and LC index the material vectors "_f". LP is a light position, which must be in view space
// like C, and LC is its colour. The pairs each text passes fix where render must write each light
// in MaterialUniforms::material.
#define FS_LIGHT_CALL(C, LP, LC, X) \
    "    light(" #C ".xyz, n, v, _f[" #LP "].xyz, _f[" #LC "].xyz, " #X ", d, h);\n"

// ---- vertex texts --------------------------------------------------------

const char V1[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _i[10];\n"
    "attribute vec3 _l;\n"
    "attribute vec3 _j;\n"
    "attribute vec3 _k;\n"
    "attribute vec2 _m;\n"
    "varying vec2 _n;\n"
    "varying vec3 _o;\n"
    "varying vec3 _p;\n"
    "varying vec4 _q;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_i, _j, 8, 0, 1, 9, 0, 1, 2, 3)
    VS_DIRECTIONS(_i, _k, _l, 5, 6, 7, 2, 3, 4)
    "    _n = _m;\n"
    "    _o = n;\n"
    "    _p = b;\n"
    "    _q = c;\n"
    "}\n";

// Rows 0 to 3 build the position, 4 to 6 the B' direction from _l, and 7 to 9 the A' direction
// from _m, matching phong4's "XYZTXYZXYZ". The coordinate goes out twice in _o so that F2 can read
// xy for its normal map and zw for its added texture.
const char V2[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _j[10];\n"
    "attribute vec3 _m;\n"
    "attribute vec3 _k;\n"
    "attribute vec3 _l;\n"
    "attribute vec2 _n;\n"
    "varying vec4 _o;\n"
    "varying vec4 _p;\n"
    "varying vec3 _q;\n"
    "varying vec3 _r;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_j, _k, 0, 1, 2, 3, 0, 1, 2, 3)
    VS_DIRECTIONS(_j, _l, _m, 4, 5, 6, 7, 8, 9)
    "    _o = vec4(_n, _n);\n"
    "    _p = c;\n"
    "    _q = n;\n"
    "    _r = b;\n"
    "}\n";

// Shared by the texts with three vec3 attributes and no coordinate: ten object rows in _h, _i the
// position, _j and _k the two directions. Only position and normal reach the fragment text, as _l
// and _m, the names FS_LIT3_HEAD declares.
#define VS_LIT3_HEAD            \
    "uniform vec4 _e[4];\n"     \
    "uniform vec4 _h[10];\n"    \
    "attribute vec3 _k;\n"      \
    "attribute vec3 _i;\n"      \
    "attribute vec3 _j;\n"      \
    "varying vec4 _l;\n"        \
    "varying vec3 _m;\n"        \
    "void main()\n"             \
    "{\n"
// b and g are not passed on; they exist only to form n.
#define VS_LIT3_TAIL \
    "    _l = c;\n"  \
    "    _m = n;\n"  \
    "}\n"

// Rows 0 to 3 for the position, 4 to 6 for B', 7 to 9 for A'. Three programs use it, mecha phong5
// and tunnel phong2 and transparent:phong5, each with the rows "XYZTXYZXYZ".
const char V3[] = VS_LIT3_HEAD
    VS_POSITION(_h, _i, 0, 1, 2, 3, 0, 1, 2, 3)
    VS_DIRECTIONS(_h, _j, _k, 4, 5, 6, 7, 8, 9)
    VS_LIT3_TAIL;

// The translation sits in row 6, between the B' rows 3 to 5 and the A' rows 7 to 9. That is why
// phong2's rows read "XYZXYZTXYZ": letter k of rowColumns names the column placed in row k.
const char V4[] = VS_LIT3_HEAD
    VS_POSITION(_h, _i, 0, 1, 2, 6, 0, 1, 2, 3)
    VS_DIRECTIONS(_h, _j, _k, 3, 4, 5, 7, 8, 9)
    VS_LIT3_TAIL;

// Four attributes and ten rows, but only the texture coordinate _l leaves. F5, the fragment text
// of both lambert programs, reads nothing else.
#define VS_LAMBERT_HEAD         \
    "uniform vec4 _e[4];\n"     \
    "uniform vec4 _g[10];\n"    \
    "attribute vec3 _j;\n"      \
    "attribute vec3 _h;\n"      \
    "attribute vec3 _i;\n"      \
    "attribute vec2 _k;\n"      \
    "varying vec2 _l;\n"        \
    "void main()\n"             \
    "{\n"

// Translation in row 9, B' in rows 3 to 5, A' in rows 6 to 8, as in lambert4's "XYZXYZXYZT".
const char V5[] = VS_LAMBERT_HEAD
    VS_POSITION(_g, _h, 0, 1, 2, 9, 0, 1, 2, 3)
    VS_DIRECTIONS(_g, _i, _j, 3, 4, 5, 6, 7, 8)
    "    _l = _k;\n"
    "}\n";

// The position takes rows 1 to 3 with the translation in 4, and B' takes rows 0, 5 and 6. So mecha
// phong1 reads "XXYZTYZXYZ": an X in row 0 for B', then XYZ in rows 1 to 3 for the position.
const char V6[] = VS_LIT3_HEAD
    VS_POSITION(_h, _i, 1, 2, 3, 4, 0, 1, 2, 3)
    VS_DIRECTIONS(_h, _j, _k, 0, 5, 6, 7, 8, 9)
    VS_LIT3_TAIL;

// V3's row order with a texture coordinate added, as in lambert3's "XYZTXYZXYZ".
const char V7[] = VS_LAMBERT_HEAD
    VS_POSITION(_g, _h, 0, 1, 2, 3, 0, 1, 2, 3)
    VS_DIRECTIONS(_g, _i, _j, 4, 5, 6, 7, 8, 9)
    "    _l = _k;\n"
    "}\n";

// Position rows 1 to 3 and translation row 9, B' rows 4 to 6, A' rows 0, 7 and 8 ("XXYZXYZYZT").
// The coordinate goes out twice in _p and again in _q, giving F7 three lookups at the same
// coordinate.
const char V8[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _k[10];\n"
    "attribute vec3 _n;\n"
    "attribute vec3 _l;\n"
    "attribute vec3 _m;\n"
    "attribute vec2 _o;\n"
    "varying vec4 _p;\n"
    "varying vec2 _q;\n"
    "varying vec4 _r;\n"
    "varying vec3 _s;\n"
    "varying vec3 _t;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_k, _l, 1, 2, 3, 9, 0, 1, 2, 3)
    VS_DIRECTIONS(_k, _m, _n, 4, 5, 6, 0, 7, 8)
    "    _p = vec4(_o, _o);\n"
    "    _q = _o;\n"
    "    _r = c;\n"
    "    _s = n;\n"
    "    _t = b;\n"
    "}\n";

// Four rows only and no directions, for an unlit program. The position reads x from row 1, y from
// row 3, z from row 2 and the translation from row 0, hence "TXZY".
const char V9[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _h[4];\n"
    "attribute vec3 _i;\n"
    "attribute vec2 _j;\n"
    "varying vec2 _k;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_h, _i, 1, 3, 2, 0, 0, 1, 2, 3)
    "    _k.xy = _j;\n"
    "}\n";

const char V10[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _j[4];\n"
    "attribute vec3 _k;\n"
    "attribute vec2 _l;\n"
    "varying vec4 _m;\n"
    "varying vec2 _n;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_j, _k, 2, 1, 0, 3, 0, 1, 2, 3)
    "    _m = vec4(_l, _l);\n"
    "    _n = _l;\n"
    "}\n";

// The most scattered rows: position x 4, y 2, z 0, translation 1; B' rows 5, 6, 3; A' rows 8, 9,
// 7. Read by row, road phong1's "ZTYZXXYZXY" gives 0 Z, 1 T, 2 Y, 3 Z, 4 X, 5 X, 6 Y, 7 Z, 8 X, 9
// Y, which puts each column where this text reads it.
const char V11[] = VS_LIT3_HEAD
    VS_POSITION(_h, _i, 4, 2, 0, 1, 0, 1, 2, 3)
    VS_DIRECTIONS(_h, _j, _k, 5, 6, 3, 8, 9, 7)
    VS_LIT3_TAIL;

// Four rows, unlit: x row 0, y row 2, z row 3, translation row 1 ("XTYZ").
const char V12[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _h[4];\n"
    "attribute vec3 _i;\n"
    "attribute vec2 _j;\n"
    "varying vec2 _k;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_h, _i, 0, 2, 3, 1, 0, 1, 2, 3)
    "    _k = _j;\n"
    "}\n";

// The block holds the projection's columns 1, 0, 2, 3: "_e" order 1 0 2 3.
const char V13[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _h[10];\n"
    "attribute vec3 _k;\n"
    "attribute vec3 _i;\n"
    "attribute vec3 _j;\n"
    "attribute vec2 _l;\n"
    "varying vec2 _m;\n"
    "varying vec4 _n;\n"
    "varying vec3 _o;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_h, _i, 0, 1, 2, 3, 1, 0, 2, 3)
    VS_DIRECTIONS(_h, _j, _k, 4, 5, 6, 7, 8, 9)
    "    _m = _l;\n"
    "    _n = c;\n"
    "    _o = n;\n"
    "}\n";

// Rows as in V5: translation in 9, B' in 3 to 5, A' in 6 to 8. The coordinate goes out twice in _o
// and once in _p, and F13 samples all three at twice the coordinate.
const char V14[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _j[10];\n"
    "attribute vec3 _m;\n"
    "attribute vec3 _k;\n"
    "attribute vec3 _l;\n"
    "attribute vec2 _n;\n"
    "varying vec4 _o;\n"
    "varying vec2 _p;\n"
    "varying vec3 _q;\n"
    "varying vec3 _r;\n"
    "varying vec4 _s;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_j, _k, 0, 1, 2, 9, 0, 1, 2, 3)
    VS_DIRECTIONS(_j, _l, _m, 3, 4, 5, 6, 7, 8)
    "    _o = vec4(_n, _n);\n"
    "    _p = _n;\n"
    "    _q = n;\n"
    "    _r = b;\n"
    "    _s = c;\n"
    "}\n";

// A' reads rows 8, 6 and 7 for its x, y and z, so the tunnel's "XYZXYZYZXT" has Y in row 6, Z in
// row 7 and X in row 8. The tangent leaves as _o and the normal as _q.
const char V15[] =
    "uniform vec4 _e[4];\n"
    "uniform vec4 _i[10];\n"
    "attribute vec3 _l;\n"
    "attribute vec3 _j;\n"
    "attribute vec3 _k;\n"
    "attribute vec2 _m;\n"
    "varying vec2 _n;\n"
    "varying vec3 _o;\n"
    "varying vec4 _p;\n"
    "varying vec3 _q;\n"
    "void main()\n"
    "{\n"
    VS_POSITION(_i, _j, 0, 1, 2, 9, 0, 1, 2, 3)
    VS_DIRECTIONS(_i, _k, _l, 3, 4, 5, 8, 6, 7)
    "    _n = _m;\n"
    "    _o = b;\n"
    "    _p = c;\n"
    "    _q = n;\n"
    "}\n";

// ---- fragment texts ------------------------------------------------------

const char F1[] =
    "uniform vec4 _f[9];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "varying vec2 _n;\n"
    "varying vec3 _o;\n"
    "varying vec3 _p;\n"
    "varying vec4 _q;\n"
    FS_LOOK FS_SPHERE FS_MAPPED FS_LIGHT
    "void main()\n"
    "{\n"
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"
    "    vec3 k = look(_g, _n).xyz * 2.0 - 1.0;\n"
    "    vec3 n = mapped(k, _o, _p, s);\n"
    FS_EYE(_q)
    "    vec3 e = look(_h, sphere(r, _f[5].xyz, _f[3].xyz, _f[4].xyz)).xyz;\n"
    FS_LIGHT_CALL(_q, 2, 6, 30.0)
    FS_LIGHT_CALL(_q, 1, 7, 30.0)
    FS_LIGHT_CALL(_q, 0, 8, 30.0)
    "    gl_FragColor = vec4(e * d * 0.8 + h * vec3(0.529412, 0.866506, 1.0), 1.0);\n"
    "}\n";

// _g is the normal map at _o.xy, _h the sphere-mapped reflection in the frame _f[6] to _f[8], and
// _i a texture added on top at _o.zw. Light positions _f[2], _f[1] and _f[0] pair with colours
// _f[3] to _f[5], exponent 60.
const char F2[] =
    "uniform vec4 _f[9];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "uniform sampler2D _i;\n"
    "varying vec4 _o;\n"
    "varying vec4 _p;\n"
    "varying vec3 _q;\n"
    "varying vec3 _r;\n"
    FS_LOOK FS_SPHERE FS_MAPPED FS_LIGHT
    "void main()\n"
    "{\n"
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"
    "    vec3 k = look(_g, _o.xy).xyz * 2.0 - 1.0;\n"
    "    vec3 n = mapped(k, _q, _r, s);\n"
    FS_EYE(_p)
    "    vec3 e = look(_h, sphere(r, _f[6].xyz, _f[7].xyz, _f[8].xyz)).xyz;\n"
    FS_LIGHT_CALL(_p, 2, 3, 60.0)
    FS_LIGHT_CALL(_p, 1, 4, 60.0)
    FS_LIGHT_CALL(_p, 0, 5, 60.0)
    "    vec3 a = look(_i, _o.zw).xyz;\n"
    "    gl_FragColor = vec4(e * d * 0.8 + h * vec3(1.0, 0.361582, 0.0784314) + a, 1.0);\n"
    "}\n";

// Prefix for the texts fed by VS_LIT3_HEAD: N material vectors, one sampler used only for the
// sphere-mapped reflection, the plain normal and the eye terms. Each text then adds its lookup,
// its light calls and its colour.
#define FS_LIT3_HEAD(N)           \
    "uniform vec4 _f[" #N "];\n"  \
    "uniform sampler2D _g;\n"     \
    "varying vec4 _l;\n"          \
    "varying vec3 _m;\n"          \
    FS_LOOK FS_SPHERE FS_LIGHT    \
    "void main()\n"               \
    "{\n"                         \
    FS_PLAIN_NORMAL(_m)           \
    FS_EYE(_l)

// Light positions _f[8], _f[7] and _f[6] pair with colours _f[3] to _f[5]. The colour is the
// tinted specular scaled by 0.505303, the same value written as alpha, plus the reflection.
const char F3[] = FS_LIT3_HEAD(9)
    "    vec3 e = look(_g, sphere(r, _f[0].xyz, _f[1].xyz, _f[2].xyz)).xyz;\n"
    FS_LIGHT_CALL(_l, 8, 3, 7.19434)
    FS_LIGHT_CALL(_l, 7, 4, 7.19434)
    FS_LIGHT_CALL(_l, 6, 5, 7.19434)
    "    gl_FragColor = vec4(h * vec3(0.0, 0.799809, 1.0) * 0.505303 + e, 0.505303);\n"
    "}\n";

// Opaque: the reflection times the diffuse, plus a tinted specular. Positions _f[5], _f[4] and
// _f[3] pair with colours _f[6] to _f[8]; the sphere frame is _f[0] to _f[2], as in F3.
const char F4[] = FS_LIT3_HEAD(9)
    "    vec3 e = look(_g, sphere(r, _f[0].xyz, _f[1].xyz, _f[2].xyz)).xyz;\n"
    FS_LIGHT_CALL(_l, 5, 6, 72.2968)
    FS_LIGHT_CALL(_l, 4, 7, 72.2968)
    FS_LIGHT_CALL(_l, 3, 8, 72.2968)
    "    gl_FragColor = vec4(e * d * 0.8 + h * vec3(0.0, 0.438499, 1.0), 1.0);\n"
    "}\n";

// Alpha 0: the colour is added onto what lies behind.
const char F5[] =
    "uniform sampler2D _f;\n"
    "varying vec2 _l;\n"
    FS_LOOK
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(look(_f, _l.xy).xyz, 0.0);\n"
    "}\n";

// Positions _f[5], _f[4] and _f[3] pair with colours _f[0] to _f[2], and the frame is _f[6] to
// _f[8]. Reflection and specular are scaled together by 0.650172, which is also the alpha, before
// a constant colour is added.
const char F6[] = FS_LIT3_HEAD(9)
    "    vec3 e = look(_g, sphere(r, _f[6].xyz, _f[7].xyz, _f[8].xyz)).xyz;\n"
    FS_LIGHT_CALL(_l, 5, 0, 11.3498)
    FS_LIGHT_CALL(_l, 4, 1, 11.3498)
    FS_LIGHT_CALL(_l, 3, 2, 11.3498)
    "    gl_FragColor = vec4((e * (d * 0.8 + vec3(0.254901, 0.904791, 1.0)) + h * vec3(1.0, "
    "0.607181, 0.0)) * 0.650172 + vec3(0.125902, 0.28336, 0.356893), 0.650172);\n"
    "}\n";

// _g is the reflection in frame _f[6] to _f[8] and _h the normal map at _p.xy. _i, read at _p.zw,
// multiplies the reflection along with the diffuse, and _j, read at _q, is added. Light positions
// _f[4], _f[3] and _f[5] pair with colours _f[0] to _f[2].
const char F7[] =
    "uniform vec4 _f[9];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "uniform sampler2D _i;\n"
    "uniform sampler2D _j;\n"
    "varying vec4 _p;\n"
    "varying vec2 _q;\n"
    "varying vec4 _r;\n"
    "varying vec3 _s;\n"
    "varying vec3 _t;\n"
    FS_LOOK FS_SPHERE FS_MAPPED FS_LIGHT
    "void main()\n"
    "{\n"
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"
    "    vec3 k = look(_h, _p.xy).xyz * 2.0 - 1.0;\n"
    "    vec3 n = mapped(k, _s, _t, s);\n"
    FS_EYE(_r)
    "    vec3 e = look(_g, sphere(r, _f[6].xyz, _f[7].xyz, _f[8].xyz)).xyz;\n"
    FS_LIGHT_CALL(_r, 4, 0, 30.0)
    FS_LIGHT_CALL(_r, 3, 1, 30.0)
    FS_LIGHT_CALL(_r, 5, 2, 30.0)
    "    vec3 a = look(_i, _p.zw).xyz;\n"
    "    vec3 b = look(_j, _q).xyz;\n"
    "    gl_FragColor = vec4(e * (a + d * 0.8) + h * vec3(0.529412, 0.866506, 1.0) + b, 1.0);\n"
    "}\n";

// Unlit and without the look helper: a.x * (1, 0) + a.y * (0, 1) is a itself, followed by the same
// y flip. The texel is tinted by _f[0].xyz, and _f[0].w is the alpha.
const char F8[] =
    "uniform vec4 _f[1];\n"
    "uniform sampler2D _g;\n"
    "varying vec2 _k;\n"
    "void main()\n"
    "{\n"
    "    vec2 a = _k.xy;\n"
    "    gl_FragColor = vec4(texture2D(_g, (a.x * vec2(1.0, 0.0) + a.y * vec2(0.0, 1.0)) * "
    "vec2(1.0, -1.0) + vec2(0.0, 1.0)).xyz * _f[0].xyz, _f[0].w);\n"
    "}\n";

// The picture blended from white inside the unit square, over two scrolling
// layers; _f[2] is read but not used and _f[3] is not read.
const char F9[] =
    "uniform vec4 _f[4];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "uniform sampler2D _i;\n"
    "varying vec4 _m;\n"
    "varying vec2 _n;\n"
    FS_LOOK
    "void main()\n"
    "{\n"
    "    vec2 a = _n.xy;\n"
    "    float i = step(0.0, a.x) * step(-1.0, -a.x) * step(0.0, a.y) * step(-1.0, -a.y);\n"
    "    vec3 d = ((i * look(_g, a) + 1.0 - i).xyz - 1.0) * _f[1].x + 1.0;\n"
    "    vec4 u = _f[2];\n"
    "    vec2 m = _m.xy;\n"
    "    vec3 b = (look(_i, vec2(m.x, -0.3 * m.y) + _f[0].zw) * vec4(0.7, 0.7, 0.7, 1.0)).xyz;\n"
    "    vec2 k = _m.zw;\n"
    "    vec3 c = (look(_h, vec2(k.x, 0.3 * k.y) + _f[0].xy) * vec4(0.5, 0.5, 0.5, 1.0)).xyz * "
    "_f[1].y;\n"
    "    vec3 h = b + c;\n"
    "    gl_FragColor = vec4(h * (1.0 - d), 1.0 - d.x * _f[1].z);\n"
    "}\n";

// Two lights with no distance falloff: positions _f[3] and _f[2], colours _f[0] and _f[1]. The
// reflection lookup is sphere's formula with the identity frame written inline, so FS_SPHERE is
// not included.
const char F10[] =
    "uniform vec4 _f[4];\n"
    "uniform sampler2D _g;\n"
    "varying vec4 _l;\n"
    "varying vec3 _m;\n"
    FS_LOOK FS_LIGHT_UNATTENUATED
    "void main()\n"
    "{\n"
    FS_PLAIN_NORMAL(_m)
    FS_EYE(_l)
    "    vec3 e = look(_g, normalize(r + vec3(0.0, 0.0, 1.0)).xy * 0.5 + 0.5).xyz;\n"
    FS_LIGHT_CALL(_l, 3, 0, 20.0)
    FS_LIGHT_CALL(_l, 2, 1, 20.0)
    "    gl_FragColor = vec4(d * 0.8 * vec3(0.0, 0.0602855, 0.196078) + h * 0.5 + e, 1.0);\n"
    "}\n";

// Unlit: the texel scaled by _f[0].x, with alpha 1.
const char F11[] =
    "uniform vec4 _f[1];\n"
    "uniform sampler2D _g;\n"
    "varying vec2 _k;\n"
    FS_LOOK
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4((look(_g, _k.xy).xyz - 0.0) * _f[0].x, 1.0);\n"
    "}\n";

// The coordinate becomes about (_m.y, -0.125 _m.x), shifted by _f[0].xy. m, one minus the texel's
// red, scales the lit colour and is also the alpha, so a red of 1 gives colour and alpha 0.
// Unattenuated lights: positions _f[4] and _f[3], colours _f[1] and _f[2].
const char F12[] =
    "uniform vec4 _f[5];\n"
    "uniform sampler2D _g;\n"
    "varying vec2 _m;\n"
    "varying vec4 _n;\n"
    "varying vec3 _o;\n"
    FS_LOOK FS_LIGHT_UNATTENUATED
    "void main()\n"
    "{\n"
    "    vec2 a = _m.x * vec2(6.27438e-6, -0.125) + _m.y * vec2(1.0, 7.84298e-7) + _f[0].xy;\n"
    "    float m = 1.0 - look(_g, a).x;\n"
    FS_PLAIN_NORMAL(_o)
    FS_EYE(_n)
    FS_LIGHT_CALL(_n, 4, 1, 63.3495)
    FS_LIGHT_CALL(_n, 3, 2, 63.3495)
    "    gl_FragColor = vec4((d * 0.8 * 0.63415 + h) * m, m);\n"
    "}\n";

// No reflection, so FS_SPHERE is not included. All three lookups use twice the coordinate: _h the
// normal map at _o.zw, _g the diffuse colour at _o.xy and _i the specular colour at _p. Positions
// _f[3] and _f[2] pair with colours _f[0] and _f[1], exponent 5.
const char F13[] =
    "uniform vec4 _f[4];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "uniform sampler2D _i;\n"
    "varying vec4 _o;\n"
    "varying vec2 _p;\n"
    "varying vec3 _q;\n"
    "varying vec3 _r;\n"
    "varying vec4 _s;\n"
    FS_LOOK FS_MAPPED FS_LIGHT
    "void main()\n"
    "{\n"
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"
    "    vec3 k = look(_h, _o.zw * 2.0).xyz * 2.0 - 1.0;\n"
    "    vec3 n = mapped(k, _q, _r, s);\n"
    FS_EYE(_s)
    FS_LIGHT_CALL(_s, 3, 0, 5.0)
    FS_LIGHT_CALL(_s, 2, 1, 5.0)
    "    vec3 a = look(_g, _o.xy * 2.0).xyz;\n"
    "    vec3 b = look(_i, _p * 2.0).xyz;\n"
    "    gl_FragColor = vec4(a * d * 0.8 + b * h, 1.0);\n"
    "}\n";

// F4's form with two lights: frame _f[4] to _f[6], positions _f[3] and _f[2], colours _f[0] and
// _f[1], and an untinted specular at half strength.
const char F14[] = FS_LIT3_HEAD(7)
    "    vec3 e = look(_g, sphere(r, _f[4].xyz, _f[5].xyz, _f[6].xyz)).xyz;\n"
    FS_LIGHT_CALL(_l, 3, 0, 20.0)
    FS_LIGHT_CALL(_l, 2, 1, 20.0)
    "    gl_FragColor = vec4(e * d * 0.8 + h * 0.5, 1.0);\n"
    "}\n";

// F3's colour with two lights and seven vectors: frame _f[1] to _f[3], with positions _f[5] and
// _f[4] paired with colours _f[6] and _f[0].
const char F15[] = FS_LIT3_HEAD(7)
    "    vec3 e = look(_g, sphere(r, _f[1].xyz, _f[2].xyz, _f[3].xyz)).xyz;\n"
    FS_LIGHT_CALL(_l, 5, 6, 7.19434)
    FS_LIGHT_CALL(_l, 4, 0, 7.19434)
    "    gl_FragColor = vec4(h * vec3(0.0, 0.799809, 1.0) * 0.505303 + e, 0.505303);\n"
    "}\n";

// mapped gets _q, V15's normal, before _o, its tangent, which matches mapped's (n, b) order. _h is
// the normal map and _g the reflection in frame _f[4] to _f[6]; positions _f[3] and _f[2] pair
// with colours _f[0] and _f[1].
const char F16[] =
    "uniform vec4 _f[7];\n"
    "uniform sampler2D _g;\n"
    "uniform sampler2D _h;\n"
    "varying vec2 _n;\n"
    "varying vec3 _o;\n"
    "varying vec4 _p;\n"
    "varying vec3 _q;\n"
    FS_LOOK FS_SPHERE FS_MAPPED FS_LIGHT
    "void main()\n"
    "{\n"
    "    float s = gl_FrontFacing ? 1.0 : -1.0;\n"
    "    vec3 k = look(_h, _n).xyz * 2.0 - 1.0;\n"
    "    vec3 n = mapped(k, _q, _o, s);\n"
    FS_EYE(_p)
    "    vec3 e = look(_g, sphere(r, _f[4].xyz, _f[5].xyz, _f[6].xyz)).xyz;\n"
    FS_LIGHT_CALL(_p, 3, 0, 10.3109)
    FS_LIGHT_CALL(_p, 2, 1, 10.3109)
    "    gl_FragColor = vec4(e * d * 0.8 + h * vec3(0.529412, 0.866506, 1.0), 1.0);\n"
    "}\n";

} // namespace

// Vertex text k + 1 sits at index k. Each text appears once here, even where several programs
// share it, as V3 does.
const char* const vertexTexts[15] = {V1, V2, V3, V4, V5, V6, V7, V8,
                                     V9, V10, V11, V12, V13, V14, V15};
const char* const fragmentTexts[16] = {F1, F2, F3, F4, F5, F6, F7, F8,
                                       F9, F10, F11, F12, F13, F14, F15, F16};

// After its label, each entry gives the vertex and fragment texts, the attribute count and names,
// the count of material vectors (the size of "_f"), the sampler count and names, the object-row
// array and rowColumns. Each attribute list runs A', position, B', then coordinate. The lambert
// entries have zero vectors because their "_f" is the sampler.
const ProgramDesc mechaPrograms[8] = {
    {"mechtObjectA1:phong1", V1, F1, 4, {"_l", "_j", "_k", "_m"}, 9, 2, {"_g", "_h"}, "_i",
     "YZXYZXYZXT"},
    {"phong4", V2, F2, 4, {"_m", "_k", "_l", "_n"}, 9, 3, {"_g", "_h", "_i"}, "_j",
     "XYZTXYZXYZ"},
    {"phong5", V3, F3, 3, {"_k", "_i", "_j"}, 9, 1, {"_g"}, "_h", "XYZTXYZXYZ"},
    {"phong2", V4, F4, 3, {"_k", "_i", "_j"}, 9, 1, {"_g"}, "_h", "XYZXYZTXYZ"},
    {"lambert4", V5, F5, 4, {"_j", "_h", "_i", "_k"}, 0, 1, {"_f"}, "_g", "XYZXYZXYZT"},
    {"phong1", V6, F6, 3, {"_k", "_i", "_j"}, 9, 1, {"_g"}, "_h", "XXYZTYZXYZ"},
    {"lambert3", V7, F5, 4, {"_j", "_h", "_i", "_k"}, 0, 1, {"_f"}, "_g", "XYZTXYZXYZ"},
    {"phong3", V8, F7, 4, {"_n", "_l", "_m", "_o"}, 9, 4, {"_g", "_h", "_i", "_j"}, "_k",
     "XXYZXYZYZT"},
};

// The overlay programs read only four rows, so their rowColumns have four letters. One vector with
// one sampler and four vectors with three samplers match the declarations of F8 and F9.
const ProgramDesc overlayPrograms[2] = {
    {"surfaceShader1", V9, F8, 2, {"_i", "_j"}, 1, 1, {"_g"}, "_h", "TXZY"},
    {"surfaceShader2", V10, F9, 2, {"_k", "_l"}, 4, 3, {"_g", "_h", "_i"}, "_j", "ZYXT"},
};

// Row counts are mixed here: ten rows for both phong programs and four for surfaceShader1. The
// vector counts 4, 1 and 5 match the "_f" sizes of F10, F11 and F12.
const ProgramDesc roadPrograms[3] = {
    {"phong1", V11, F10, 3, {"_k", "_i", "_j"}, 4, 1, {"_g"}, "_h", "ZTYZXXYZXY"},
    {"surfaceShader1", V12, F11, 2, {"_i", "_j"}, 1, 1, {"_g"}, "_h", "XTYZ"},
    {"phong2", V13, F12, 4, {"_k", "_i", "_j", "_l"}, 5, 1, {"_g"}, "_h", "XYZTXYZXYZ"},
};

// The second and third entries share V3, their counts and the rows "XYZTXYZXYZ"; they differ only
// in using F14 or F15.
const ProgramDesc tunnelPrograms[4] = {
    {"phong1", V14, F13, 4, {"_m", "_k", "_l", "_n"}, 4, 3, {"_g", "_h", "_i"}, "_j",
     "XYZXYZXYZT"},
    {"phong2", V3, F14, 3, {"_k", "_i", "_j"}, 7, 1, {"_g"}, "_h", "XYZTXYZXYZ"},
    {"transparent:phong5", V3, F15, 3, {"_k", "_i", "_j"}, 7, 1, {"_g"}, "_h", "XYZTXYZXYZ"},
    {"mechtObjectA:phong1", V15, F16, 4, {"_l", "_j", "_k", "_m"}, 7, 2, {"_g", "_h"}, "_i",
     "XYZXYZYZXT"},
};
