// Rectangle and vector arithmetic, segment crossings and the tagged value stream of the index file.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/marshalling/geometry/geometry_rect_vector.h"
#include "common/marshalling/geometry/geometry_value_tags.h"

namespace vexor::test {
namespace {

using namespace vms_common::math;
using namespace vms_common::value_tags;

constexpr float kHalfPi = 1.57079632679489661923f;

TEST(Geometry, RectFloatSizesEqualityAndRotation)
{
    EXPECT_EQ(RectFloat(), RectFloat(0, 0, 0, 0));
    RectFloat r(5, 5, 2, 1);
    EXPECT_EQ(r.width(), -3);
    EXPECT_EQ(r.height(), -4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RectFloat withNan(nan, 0, 0, 0);
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);
    EXPECT_EQ(RectFloat(-0.0f, 0, 0, 0), RectFloat(0, 0, 0, 0));
    RectFloat turned(0, 0, 2, 1);
    turned.rotate(kHalfPi);
    EXPECT_EQ(turned.x1, 0);
    EXPECT_EQ(turned.y1, 0);
    EXPECT_NEAR(turned.x2, -1.0f, 1e-6);
    EXPECT_NEAR(turned.y2, 2.0f, 1e-6);
}

TEST(Geometry, SegmentCrossings)
{
    const RectFloat box(0, 0, 10, 10);
    const struct {
        RectFloat segment;
        bool crosses;
    } cases[] = {
        {{5, 5, 20, 5}, true},  // from the centre out
        {{2, 2, 8, 8}, false},  // wholly inside
        {{5, 5, 10, 5}, true},  // ends on an edge
        {{-5, 20, 20, 20}, false}, {{2, 0, 8, 0}, false},  // along an edge: parallel, no crossing point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RectFloat::intersectsBorder(c.segment, box), c.crosses)
            << c.segment.x1 << "," << c.segment.y1 << " " << c.segment.x2 << "," << c.segment.y2;
    }
}

TEST(Geometry, SegmentsIntersect)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        RectFloat first;
        RectFloat second;
        bool meet;
    } cases[] = {
        {"crossing inside both", {0, 0, 2, 2}, {0, 2, 2, 0}, true},
        {"touching at an end (ua 1, ub 0)", {0, 0, 1, 1}, {1, 1, 2, 0}, true},
        {"T-junction", {0, 0, 2, 0}, {1, 0, 1, 5}, true},
        {"T-junction, arguments swapped", {1, 0, 1, 5}, {0, 0, 2, 0}, true},
        {"parallel", {0, 0, 2, 0}, {0, 1, 2, 1}, false},
        {"collinear overlapping", {0, 0, 2, 0}, {1, 0, 3, 0}, false},
        {"identical", {0, 0, 2, 2}, {0, 0, 2, 2}, false},
        {"zero length on the other", {1, 1, 1, 1}, {0, 0, 2, 2}, false},
        {"lines cross outside one", {0, 0, 1, 1}, {3, 0, 2, 1}, false},
        {"lines cross outside the second only", {0, 0, 4, 4}, {3, 0, 3.5f, 0.5f}, false},
        {"NaN in the first", {nan, 0, 1, 1}, {0, 1, 1, 0}, false},
        {"NaN in the second", {0, 0, 1, 1}, {0, 1, nan, 0}, false},
        {"just beyond an end", {0, 0, 1, 1}, {1.0000001f, 1.0000001f, 2, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentsIntersect(c.first, c.second), c.meet) << c.name;
    }
}

void expectNear(const Vector3Float& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6);
    EXPECT_NEAR(v.y, y, 1e-6);
    EXPECT_NEAR(v.z, z, 1e-6);
}

TEST(Geometry, VectorArithmeticAndRotations)
{
    Vector3Float a(1, 0, 0);
    a.rotateZ(kHalfPi);
    expectNear(a, 0, 1, 0);
    Vector3Float b(0, 1, 0);
    b.rotateX(kHalfPi);
    expectNear(b, 0, 0, 1);
    Vector3Float c(0, 0, 1);
    c.rotateY(kHalfPi);
    expectNear(c, 1, 0, 0);
    Vector3Float d(1, 0, 0);
    d.rotateY(kHalfPi);
    expectNear(d, 0, 0, -1);
    expectNear(2.0f * Vector3Float(1, 2, 3), 2, 4, 6);
    expectNear(Vector3Float(1, 2, 3) * 2.0f, 2, 4, 6);
    Vector3Float e(2, 4, 6);
    Vector3Float returned = (e /= 2.0f);
    expectNear(e, 1, 2, 3);
    expectNear(returned, 1, 2, 3);
    Vector3Float f = Vector3Float(0, -1, 2) / 0.0f;
    EXPECT_TRUE(std::isnan(f.x));
    EXPECT_EQ(f.y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f.z, std::numeric_limits<float>::infinity());
    Vector3Float g(1, 1, 1);
    g += Vector3Float(1, 2, 3);
    expectNear(g - Vector3Float(1, 1, 1), 1, 2, 3);
}

TEST(ValueTags_parser, IndexHeaderAndEntry)
{
    ValueTagWriter out;
    writeIndexHeader(out);
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0x0E, 0x01, 0, 0, 0, 0x0C, 0x03, 0, 0, 0, 0x31, 0x2E, 0x30}));
    std::array<uint8_t, kIndexNameSize> name{};
    name[0] = 'n';
    writeIndexEntry(out, 1, 2, name);
    EXPECT_EQ(out.bytes().size(), 13u + 56u);

    ValueTagReader in(out.bytes().data(), out.bytes().size());
    std::string version;
    ASSERT_TRUE(readIndexHeader(in, version));
    int32_t number = 0;
    int64_t time = 0;
    std::array<uint8_t, kIndexNameSize> readName{};
    ASSERT_TRUE(readIndexEntry(in, number, time, readName));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(time, 2);
    EXPECT_EQ(readName, name);

    // A compound of another count reads nothing and leaves the stream good; a wrong array length fails it.
    ValueTagWriter other;
    other.beginCompound(2);
    ValueTagReader wrongCount(other.bytes().data(), other.bytes().size());
    EXPECT_FALSE(readIndexEntry(wrongCount, number, time, readName));
    EXPECT_FALSE(wrongCount.failed());
    ValueTagWriter shortName;
    shortName.beginCompound(3);
    shortName.writeInt32(1);
    shortName.writeInt64(2);
    shortName.writeFixed(name.data(), 16);
    ValueTagReader wrongLength(shortName.bytes().data(), shortName.bytes().size());
    EXPECT_FALSE(readIndexEntry(wrongLength, number, time, readName));
    EXPECT_TRUE(wrongLength.failed());
    // A text count beyond the data is refused, never read past.
    const uint8_t hostile[] = {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    ValueTagReader truncated(hostile, sizeof hostile);
    std::string text;
    EXPECT_FALSE(truncated.readText(text));
    EXPECT_TRUE(truncated.failed());
}

}  // namespace
}  // namespace vexor::test
