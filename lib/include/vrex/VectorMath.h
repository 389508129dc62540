// Vector math: small value types and pure functions over them.
//
// Vectors are column vectors: a matrix M applied to v is M x v, and in a
// product A x B the matrix B acts first. Matrices are column-major, element
// (row r, column c) at index 4c + r (3c + r for Matrix3), so a Matrix4 goes to
// OpenGL unchanged as four vec4 columns. Angles are radians; Euler angles
// apply X first, then Y, then Z.
//
// Every function is a pure function of its arguments: no state, no
// allocation, callable from any thread. Nothing fails: degenerate input
// (a singular matrix, a zero vector) gives infinite or NaN components.
// All arithmetic is single precision, one rounding per operation, in the
// order the formulas below give.
#pragma once

struct Vec2 {
  float x, y;
};

struct Vec3 {
  float x, y, z;
};

struct Vec4 {
  float x, y, z, w;
};

// w is the scalar part; the identity is (0, 0, 0, 1).
struct Quaternion {
  float x, y, z, w;
};

// 3x3, column-major: element (r, c) at m[3c + r].
struct Matrix3 {
  float m[9];
  float& operator[](int i) { return m[i]; }
  const float& operator[](int i) const { return m[i]; }
};

// 4x4, column-major: element (r, c) at m[4c + r]; translation in m[12..14].
struct Matrix4 {
  float m[16];
  float& operator[](int i) { return m[i]; }
  const float& operator[](int i) const { return m[i]; }
};

static_assert(sizeof(Vec2) == 8, "Vec2 is 2 floats");
static_assert(sizeof(Vec3) == 12, "Vec3 is 3 floats");
static_assert(sizeof(Vec4) == 16, "Vec4 is 4 floats");
static_assert(sizeof(Quaternion) == 16, "Quaternion is 4 floats");
static_assert(sizeof(Matrix3) == 36, "Matrix3 is 9 floats");
static_assert(sizeof(Matrix4) == 64, "Matrix4 is 16 floats");

// Column j (elements 4j .. 4j+3) is cj.
Matrix4 matrixFromColumns(const Vec4& c0, const Vec4& c1, const Vec4& c2, const Vec4& c3);
Matrix4 identityMatrix();
Matrix4 translationMatrix(const Vec3& t);
// Rotation of q, then translation by t. The rotation block is the homogeneous
// form: a quaternion of length L scales uniformly by L squared.
Matrix4 matrixFromTranslationRotation(const Vec3& t, const Quaternion& q);
// T x H x S: scale first, then the upper-triangular shear (xy, xz, yz), then t.
Matrix4 matrixFromTranslationShearScale(const Vec3& t, const Vec3& shear, const Vec3& scale);
// a x b (b acts first).
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b);
// Inverse by cofactors with one reciprocal of the determinant. A singular
// matrix gives infinite or NaN elements.
Matrix4 inverseMatrix(const Matrix4& m);
// m x v.
Vec4 transformVec4(const Matrix4& m, const Vec4& v);
// Rows 0..2 of m x (p, 1); no division by w.
Vec3 transformPoint(const Matrix4& m, const Vec3& p);
// Rows 0..2 of m x (d, 0); the translation is ignored.
Vec3 transformDirection(const Matrix4& m, const Vec3& d);
// Four-dimensional cross product: cross4(u, v, w) . x = det[x; u; v; w].
Vec4 cross4(const Vec4& u, const Vec4& v, const Vec4& w);

Vec3 addVec3(const Vec3& a, const Vec3& b);
Vec3 subtractVec3(const Vec3& a, const Vec3& b);
Vec3 scaleVec3(const Vec3& v, float s);
Vec3 scalarTimesVec3(float s, const Vec3& v);
Vec3 absVec3(const Vec3& v);
// Per component b's value when a's is greater, else a's (ties keep a).
Vec3 minVec3(const Vec3& a, const Vec3& b);
// Per component b's value when b's is greater, else a's (ties keep a).
Vec3 maxVec3(const Vec3& a, const Vec3& b);
// v divided by its length; the zero vector gives NaN components.
Vec3 normalizeVec3(const Vec3& v);
// a + (b - a) t; t is not clamped.
Vec3 lerpVec3(const Vec3& a, const Vec3& b, float t);

Vec4 addVec4(const Vec4& a, const Vec4& b);
Vec4 negateVec4(const Vec4& v);
Vec4 scaleVec4(const Vec4& v, float s);
// Componentwise product.
Vec4 multiplyVec4(const Vec4& a, const Vec4& b);

// (sin(angle/2), 0, 0, cos(angle/2)).
Quaternion quaternionRotationX(float angle);
// Hamilton product a x b (b's rotation applies first).
Quaternion multiplyQuaternions(const Quaternion& a, const Quaternion& b);
// qz x qy x qx: the rotation about X applies first, then Y, then Z.
Quaternion quaternionFromEuler(const Vec3& angles);
// Inverse of quaternionFromEuler for |y| below pi/2.
Vec3 eulerFromQuaternion(const Quaternion& q);
// If b d + a c > 0 then 2 atan2(c + a, b + d), else 2 atan2(a - c, b - d).
float halfAngleAtan2(float a, float b, float c, float d);
// Rotation of a 3x3 rotation matrix; for a matrix made from a unit q the
// result is q or -q.
Quaternion quaternionFromMatrix(const Matrix3& m);
