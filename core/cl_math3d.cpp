#include "core/cl_math3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

CL_Math3D::~CL_Math3D() = default;

QMatrix3x3 CL_Math3D::pb_fn_EulerToRotationMatrix(float Rx, float Ry, float Rz)
{
    const float ca = static_cast<float>(std::cos(static_cast<double>(Rx)));
    const float sa = static_cast<float>(std::sin(static_cast<double>(Rx)));
    const float cb = static_cast<float>(std::cos(static_cast<double>(Ry)));
    const float sb = static_cast<float>(std::sin(static_cast<double>(Ry)));
    const float cc = static_cast<float>(std::cos(static_cast<double>(Rz)));
    const float sc = static_cast<float>(std::sin(static_cast<double>(Rz)));

    QMatrix3x3 r;
    r(0, 0) = cb * cc;
    r(0, 1) = cc * sb * sa - ca * sc;
    r(0, 2) = sc * sa + cc * sb * ca;
    r(1, 0) = cb * sc;
    r(1, 1) = ca * cc + sb * sc * sa;
    r(1, 2) = sb * sc * ca - cc * sa;
    r(2, 0) = -sb;
    r(2, 1) = cb * sa;
    r(2, 2) = ca * cb;
    return r;
}

QVector3D CL_Math3D::pb_fn_RotationMatrixToEuler(const QMatrix3x3 &m)
{
    const double m00 = m(0, 0), m10 = m(1, 0), m20 = m(2, 0);
    double rx, ry, rz;
    if (m00 == 0.0 && m10 == 0.0) {
        // Gimbal lock: only Rx + Rz (or Rx - Rz) is defined; Rx takes it all.
        const double s = (m20 >= 0.0) ? -1.0 : 1.0;
        rx = s * std::atan2(static_cast<double>(m(0, 1)), static_cast<double>(m(1, 1)));
        ry = s * static_cast<double>(static_cast<float>(M_PI)) * static_cast<double>(0.5f);
        rz = 0.0;
    } else {
        rx = std::atan2(static_cast<double>(m(2, 1)), static_cast<double>(m(2, 2)));
        ry = std::atan2(-m20, std::sqrt(m00 * m00 + m10 * m10));
        rz = std::atan2(m10, m00);
    }
    return QVector3D(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rz));
}

QMatrix3x3 CL_Math3D::pb_fn_QuaternionToRotationMatrix(float q1, float q2, float q3, float q4)
{
    // Scalar part q2, vector part (q3, q4, q1).
    QMatrix3x3 r;
    r(0, 0) = 2 * (q2 * q2 + q3 * q3) - 1;
    r(1, 1) = 2 * (q2 * q2 + q4 * q4) - 1;
    r(2, 2) = 2 * (q2 * q2 + q1 * q1) - 1;
    r(1, 0) = 2 * (q3 * q4 + q2 * q1);
    r(0, 1) = 2 * (q3 * q4 - q2 * q1);
    r(2, 0) = 2 * (q3 * q1 - q2 * q4);
    r(0, 2) = 2 * (q3 * q1 + q2 * q4);
    r(2, 1) = 2 * (q4 * q1 + q2 * q3);
    r(1, 2) = 2 * (q4 * q1 - q2 * q3);
    return r;
}

QMatrix4x4 CL_Math3D::pb_fn_PoseToMatrix(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz)
{
    return pb_fn_RotationTranslationToMatrix(QVector3D(Tx, Ty, Tz),
                                             pb_fn_EulerToRotationMatrix(Rx, Ry, Rz));
}

QMatrix4x4 CL_Math3D::pb_fn_RotationTranslationToMatrix(const QVector3D &T, const QMatrix3x3 &R)
{
    return QMatrix4x4(R(0, 0), R(0, 1), R(0, 2), T.x(), R(1, 0), R(1, 1), R(1, 2), T.y(), R(2, 0),
                      R(2, 1), R(2, 2), T.z(), 0.0f, 0.0f, 0.0f, 1.0f);
}

QMatrix4x4 CL_Math3D::pb_fn_OffsetTranslation(const QMatrix4x4 &M, const QVector3D &V)
{
    // The transpose's storage (column-major) holds M's rows one after another.
    const QMatrix4x4 transposed = M.transposed();
    float rows[16];
    const float *data = transposed.constData();
    for (int k = 0; k < 16; ++k)
        rows[k] = data[k];
    rows[3] += V.x();
    rows[7] += V.y();
    rows[11] += V.z();
    return QMatrix4x4(rows);
}

QVector3D CL_Math3D::pb_fn_MmToMeter(float x, float y, float z)
{
    return QVector3D(x / 1000.0f, y / 1000.0f, z / 1000.0f);
}

QVector3D CL_Math3D::pb_fn_DegToRad(float x, float y, float z)
{
    return QVector3D(x * 0.017453292f, y * 0.017453292f, z * 0.017453292f);
}

QVector3D CL_Math3D::pb_fn_RadToDeg(float x, float y, float z)
{
    return QVector3D(x * 57.29578f, y * 57.29578f, z * 57.29578f);
}

void CL_Math3D::pv_fn_Minor(const double source[], double destination[], int skipRow,
                            int skipColumn, int n)
{
    int dr = 0;
    for (int r = 0; r < n; ++r) {
        if (r == skipRow)
            continue;
        int dc = 0;
        for (int c = 0; c < n; ++c) {
            if (c == skipColumn)
                continue;
            destination[6 * dr + dc] = source[6 * r + c];
            ++dc;
        }
        ++dr;
    }
}

double CL_Math3D::pv_fn_Determinant(const double m[], int n)
{
    if (n == 1)
        return m[0];
    return pv_fn_DeterminantExpand(m, n);
}

double CL_Math3D::pv_fn_DeterminantExpand(const double m[], int n)
{
    if (n < 1)
        return 0.0;
    double minor[36];
    double sum = 0.0;
    double sign = 1.0;
    for (int j = 0; j < n; ++j) {
        pv_fn_Minor(m, minor, 0, j, n);
        sum += sign * m[j] * pv_fn_Determinant(minor, n - 1);
        sign = -sign;
    }
    return sum;
}

void CL_Math3D::pv_fn_Adjugate6(const double m[36], double adjugate[36])
{
    double minor[36];
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            pv_fn_Minor(m, minor, i, j, 6);
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            adjugate[6 * j + i] = sign * pv_fn_Determinant(minor, 5);
        }
    }
}

namespace {

// The determinant and the 36 order-5 cofactors by cofactor expansion, with
// every sub-determinant they have in common evaluated once. Each minor is
// expanded along its lowest row, the columns in ascending order, the sign
// starting at +1, each term (sign * element) * minor added to a sum that
// starts at 0.0: exactly what the recursive expansion does, so every value
// is the same double.
//
// The row sets reached are, for order k, the last k rows (A_k) and the last
// k + 1 rows less one row above the lowest (the k sets B_k); 20 in all. Every
// B_k is expanded along the same row, 5 - k, and its rest minors are the k
// sets of order k - 1, one each. So the minors of one column set are kept
// as lanes, B_k first and A_k last, and the B_k of the next order are
// computed lane by lane, two lanes at a time: the lane arithmetic is the
// scalar arithmetic, only two sums run side by side.
#if defined(__GNUC__)
typedef double Lanes __attribute__((vector_size(16)));
#else
struct Lanes
{
    double v[2] = {0.0, 0.0};
    double &operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
    Lanes &operator+=(const Lanes &o)
    {
        v[0] += o.v[0];
        v[1] += o.v[1];
        return *this;
    }
    friend Lanes operator*(double s, const Lanes &a) { return Lanes{{s * a.v[0], s * a.v[1]}}; }
    friend Lanes operator*(const Lanes &a, const Lanes &b)
    {
        return Lanes{{a.v[0] * b.v[0], a.v[1] * b.v[1]}};
    }
    friend Lanes operator/(const Lanes &a, const Lanes &b)
    {
        return Lanes{{a.v[0] / b.v[0], a.v[1] / b.v[1]}};
    }
};
#endif

constexpr int bitCount(int mask)
{
    int n = 0;
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

constexpr int lowestBit(int mask)
{
    int b = 0;
    while ((mask & (1 << b)) == 0)
        ++b;
    return b;
}

// Column j (counted in ascending order) of a column mask.
constexpr int columnOf(int mask, int j)
{
    for (int c = 0; c < 6; ++c)
        if ((mask & (1 << c)) != 0 && j-- == 0)
            return c;
    return -1;
}

// Index of a column mask among the masks of as many columns, ascending.
constexpr int rankOf(int mask)
{
    int r = 0;
    for (int other = 1; other < mask; ++other)
        if (bitCount(other) == bitCount(mask))
            ++r;
    return r;
}

struct ColumnMasks
{
    int mask[7][20] = {}; // order k: every mask of k columns, ascending
    int count[7] = {};
    constexpr ColumnMasks()
    {
        for (int m = 1; m < 64; ++m) {
            const int k = bitCount(m);
            mask[k][count[k]++] = m;
        }
    }
};
constexpr ColumnMasks kMasks;

// Rows of lane l of order k, to check the layout described above.
constexpr int laneRows(int k, int l)
{
    if (k == 1)
        return l == 0 ? 1 << 4 : 1 << 5;
    if (l < k)
        return (1 << (5 - k)) | laneRows(k - 1, l);
    return (1 << (6 - k)) | laneRows(k - 1, k - 1);
}
constexpr bool layoutHolds()
{
    for (int k = 2; k <= 5; ++k)
        for (int l = 0; l <= k; ++l)
            if (bitCount(laneRows(k, l)) != k ||
                lowestBit(laneRows(k, l)) != (l < k ? 5 - k : 6 - k))
                return false;
    for (int l = 0; l < 6; ++l)
        if (laneRows(5, l) != (0x3F & ~(1 << (5 - l))))
            return false;
    return true;
}
static_assert(layoutHolds(), "order-5 lane l is the minor set without row 5 - l");

template <int Mask, int J>
constexpr int kColumn = columnOf(Mask, J);

#if defined(__GNUC__)
#define HEX_INLINE inline __attribute__((always_inline))
#else
#define HEX_INLINE inline
#endif

// minors[k][rank of the column mask][lane pair]
using MinorTable = Lanes[6][20][3];

HEX_INLINE double lane(const Lanes *pairs, int l)
{
    return pairs[l / 2][l % 2];
}

// One term of every minor of order K on the column set Mask: column number
// T of the expansion.
template <int K, int Mask, int T, std::size_t... P>
HEX_INLINE void addTerm(const double *m, const MinorTable &minors, Lanes *b, double &a,
                        std::index_sequence<P...>)
{
    constexpr int c = kColumn<Mask, T>;
    constexpr double sign = (T % 2 == 0) ? 1.0 : -1.0;
    const Lanes *rest = minors[K - 1][rankOf(Mask & ~(1 << c))];
    const double e = sign * m[6 * (5 - K) + c];
    ((b[P] += e * rest[P]), ...);
    a += sign * m[6 * (6 - K) + c] * lane(rest, K - 1);
}

template <int K, int Mask, std::size_t... T>
HEX_INLINE void expandColumnSet(const double *m, MinorTable &minors, std::index_sequence<T...>)
{
    constexpr int pairs = (K + 1) / 2; // the K lanes of B_K
    using PairIndex = std::make_index_sequence<pairs>;
    Lanes b[pairs] = {};
    double a = 0.0;
    (addTerm<K, Mask, static_cast<int>(T)>(m, minors, b, a, PairIndex{}), ...);
    Lanes *out = minors[K][rankOf(Mask)];
    for (int p = 0; p < pairs; ++p)
        out[p] = b[p];
    if (K % 2 == 0)
        out[K / 2] = Lanes{a, 0.0}; // zero in the spare lane the next order reads
    else
        out[K / 2][1] = a;
}

template <int K, std::size_t... I>
HEX_INLINE void fillOrder(const double *m, MinorTable &minors, std::index_sequence<I...>)
{
    (expandColumnSet<K, kMasks.mask[K][I]>(m, minors, std::make_index_sequence<K>{}), ...);
}

// inverse = adjugate / determinant, each element (sign * minor) / det; false,
// the output untouched, for a zero determinant.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx", "default")))
#endif
bool inverse6(const double m[36], double inverse[36])
{
    MinorTable minors;
    for (int c = 0; c < 6; ++c)
        minors[1][c][0] = Lanes{m[6 * 4 + c], m[6 * 5 + c]};
    fillOrder<2>(m, minors, std::make_index_sequence<15>{});
    fillOrder<3>(m, minors, std::make_index_sequence<20>{});
    fillOrder<4>(m, minors, std::make_index_sequence<15>{});
    fillOrder<5>(m, minors, std::make_index_sequence<6>{});

    // minors[5][5 - j]: the six order-5 minors without column j (the mask
    // 0x3F less column j has rank 5 - j), lane l the one without row 5 - l.
    double det = 0.0;
    double sign = 1.0;
    for (int j = 0; j < 6; ++j) {
        det += sign * m[j] * lane(minors[5][5 - j], 5);
        sign = -sign;
    }
    if (det == 0.0)
        return false;
    const Lanes d = {det, det};
    for (int j = 0; j < 6; ++j) {
        const Lanes *column = minors[5][5 - j];
        for (int p = 0; p < 3; ++p) {
            const int i = 5 - 2 * p; // lanes 2p and 2p + 1: rows i and i - 1
            const double s = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            const Lanes q = (Lanes{s, -s} * column[p]) / d;
            inverse[6 * j + i] = q[0];
            inverse[6 * j + i - 1] = q[1];
        }
    }
    return true;
}

} // namespace

bool CL_Math3D::pb_fn_Inverse6x6(const double m[36], double inverse[36])
{
    return inverse6(m, inverse);
}

double CL_Math3D::pb_fn_NearestEquivalentAngle(double reference, double angle)
{
    const double r = std::fmod(angle, 360.0);
    const double alternative = (r < 0.0) ? r + 360.0 : r - 360.0;
    if (std::fabs(reference - alternative) < std::fabs(reference - r))
        return alternative;
    return r;
}

QVector3D CL_Math3D::pb_fn_GravityDirection(double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        (x == 0.0 && y == 0.0 && z == 0.0))
        return QVector3D(0.0f, 0.0f, -1.0f);
    double squared = x * x + y * y + z * z;
    if (!(squared > 1e-280 && squared < 1e280)) {
        // The squares would leave double: scale by the largest element first.
        const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
        x /= largest;
        y /= largest;
        z /= largest;
        squared = x * x + y * y + z * z;
    }
    // As QVector3D::normalized, but without its cut-off for short vectors.
    if (std::fabs(squared - 1.0) <= 1e-12)
        return QVector3D(float(x), float(y), float(z));
    const double length = std::sqrt(squared);
    return QVector3D(float(x / length), float(y / length), float(z / length));
}

bool CL_Math3D::pb_fn_FuzzyCompare(float a, float b)
{
    const float tolerance = static_cast<float>(1e-9);
    const float d = std::fabs(a - b);
    if (d <= tolerance)
        return true;
    return d <= tolerance * std::max(std::fabs(a), std::fabs(b));
}

namespace {
// Truncation to int32 as the processor does it: out of range and NaN give
// the lowest value instead of undefined behaviour.
qint32 truncateToInt32(double v)
{
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(t);
}
} // namespace

bool CL_Math3D::pb_fn_EqualAt1e9(double a, double b)
{
    return truncateToInt32(a * 1e9) == truncateToInt32(b * 1e9);
}

void CL_Math3D::pb_fn_PoseToMatrixDouble(double matrix[16], const double pose[6])
{
    const double ca = std::cos(pose[3]), sa = std::sin(pose[3]);
    const double cb = std::cos(pose[4]), sb = std::sin(pose[4]);
    const double cc = std::cos(pose[5]), sc = std::sin(pose[5]);
    matrix[0] = cb * cc;
    matrix[1] = cc * sb * sa - ca * sc;
    matrix[2] = sc * sa + cc * sb * ca;
    matrix[3] = pose[0];
    matrix[4] = cb * sc;
    matrix[5] = ca * cc + sb * sc * sa;
    matrix[6] = sb * sc * ca - cc * sa;
    matrix[7] = pose[1];
    matrix[8] = -sb;
    matrix[9] = cb * sa;
    matrix[10] = ca * cb;
    matrix[11] = pose[2];
    matrix[12] = 0.0;
    matrix[13] = 0.0;
    matrix[14] = 0.0;
    matrix[15] = 1.0;
}

void CL_Math3D::pb_fn_MatrixToPoseDouble(double pose[6], const double matrix[16])
{
    if (matrix[0] == 0.0 && matrix[4] == 0.0) {
        const double s = (matrix[8] >= 0.0) ? -1.0 : 1.0;
        pose[3] = s * std::atan2(matrix[1], matrix[5]);
        pose[4] = s * M_PI * 0.5;
        pose[5] = 0.0;
    } else {
        pose[3] = std::atan2(matrix[9], matrix[10]);
        pose[4] = std::atan2(-matrix[8], std::sqrt(matrix[0] * matrix[0] + matrix[4] * matrix[4]));
        pose[5] = std::atan2(matrix[4], matrix[0]);
    }
    pose[0] = matrix[3];
    pose[1] = matrix[7];
    pose[2] = matrix[11];
}

bool CL_Math3D::pb_fn_MultiplyMatrices(double out[], const double a[], const double b[], int rows,
                                       int inner, int columns)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            out[i * columns + j] = 0.0;
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < inner; ++k)
                out[i * columns + j] += a[k * inner + i] * b[k * columns + j];
    return true;
}
