/*
 * Exercises the kernel's base pieces: reference counts and class names of objects, the
 * chronometer, the trace log and the 3 x 3 rotation matrix. The object tests use small probe
 * classes, and one of them reports its destructions through a global counter that has to be reset
 * before it is read. The log is process-wide state driven by static calls, so the tests that open
 * it also redirect it or put it back. One of them changes the environment and the current folder
 * too, and restores both before it ends. The matrix tests compare exactly where the arithmetic is
 * fixed and within a tolerance where angles are recovered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "OmzKernel.h"
#include "support/TestFiles.h"

// Kernel classes live in the global namespace, and so do these probes.
static int g_deleted = 0;
// Each destruction raises g_deleted, which is how a test can tell whether Release deleted the
// object without touching freed memory.
class COmzCounted : public COmzObject {
public:
    ~COmzCounted() override { ++g_deleted; }
};
template <class T> class COmzHolder : public COmzObject {};

namespace {

TEST(Object, ReferenceCounting)
{
    g_deleted = 0;
    COmzCounted* a = new COmzCounted;
    // A new object starts at 0, not 1: its creator holds no reference until it calls AddRef.
    EXPECT_EQ(a->GetRefCount(), 0);
    a->AddRef();
    // The count goes 1 to 0 here, and reaching 0 deletes the object, so a is dangling from now on.
    a->Release();
    EXPECT_EQ(g_deleted, 1);

    COmzCounted* b = new COmzCounted;
    b->Release(); // unbalanced: count -1, object kept
    EXPECT_EQ(b->GetRefCount(), -1);
    EXPECT_EQ(g_deleted, 1);
    // A count of -1 did not trigger deletion, so the object has to be freed by hand.
    delete b;
}

TEST(Object, ClassNamesAsDeclared)
{
    COmzCounted c;
    COmzHolder<int> h;
    OMZ_Surface s;
    EXPECT_EQ(c.GetClass(), "COmzCounted");
    // The name of a template instance comes out without its angle brackets: COmzHolder<int> gives
    // COmzHolderint.
    EXPECT_EQ(h.GetClass(), "COmzHolderint");
    EXPECT_EQ(s.GetClass(), "OMZ_Surface");
    // Asked through a base reference, the name is still that of the object's real type.
    const COmzObject& base = s;
    EXPECT_EQ(base.GetClass(), "OMZ_Surface");
}

TEST(Chrono, MeasuresFromResetAndNeverGoesBack)
{
    OMZ_Chrono chrono;
    EXPECT_GE(chrono.GetTime(), 0.0);
    chrono.Reset();
    double previous = chrono.GetTime();
    EXPECT_GE(previous, 0.0);
    EXPECT_LT(previous, 1.0);
    for (int i = 0; i < 1000; ++i) {
        const double t = chrono.GetTime();
        // Equal readings are allowed, because two calls can fall within the same tick of the
        // clock.
        EXPECT_GE(t, previous);
        previous = t;
    }
}

TEST(Sniffer, WritesIndentedBlocksAndValues)
{
    const std::string path = omztest::ScratchPath("trace.txt");
    OMZ_Sniffer::Open(path);
    OMZ_Sniffer::Enter("Outer::Op");
    OMZ_Sniffer::Enter("Inner::Op");
    OMZ_Sniffer::Value("TailleX", 512);
    OMZ_Sniffer::Value("Half", 0.5);
    OMZ_Sniffer::Leave();
    OMZ_Sniffer::Message("fichier non trouvé!");
    OMZ_Sniffer::Leave();
    const std::string rule(32, '-');
    // The header is the path between two rules of 32 dashes. Each open block indents its content
    // by three spaces, so the values inside two blocks start at column six. The accented letter is
    // spelled as its two UTF-8 bytes.
    const std::string expected = rule + "\nOMZ_Sniffer / " + path + "\n" + rule +
                                 "\nOuter::Op()\n{\n   Inner::Op()\n   {\n      TailleX = 512\n      Half = 0.5\n"
                                 "   }\n   fichier non trouv\xC3\xA9!\n}\n";
    // Flushed after every write: readable before the log is closed.
    EXPECT_EQ(omztest::ReadText(path), expected);

    OMZ_Sniffer::Open(""); // off: nothing written, nothing fails
    OMZ_Sniffer::Message("dropped");
    EXPECT_EQ(OMZ_Sniffer::Path(), "");
    EXPECT_EQ(omztest::ReadText(path), expected);
}

// The trace goes to the user's state folder unless OMZ_SNIFFER names
// another path, never into the folder the program was started from.
TEST(Sniffer, DefaultLogLivesInTheUsersStateFolder)
{
    const std::string scratch = omztest::ScratchDir();
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::create_directories(scratch + "/start");
    // Runs from an empty folder, so a log written to the current folder by mistake would show up
    // there.
    std::filesystem::current_path(scratch + "/start");
    // A file standing where a folder is needed makes it impossible to create /plain-file/state.
    omztest::WriteText(scratch + "/plain-file", "x");
    const char* saved[] = {"OMZ_SNIFFER", "XDG_STATE_HOME", "HOME"};
    // Values are copied because later setenv calls may invalidate getenv's pointers. Variables
    // that were unset are not recorded and so stay unset at the end.
    std::vector<std::pair<std::string, std::string>> restore;
    for (const char* name : saved)
        if (const char* v = std::getenv(name))
            restore.emplace_back(name, v);

    struct Case {
        const char* sniffer; // null: unset
        const char* state;
        const char* home;
        std::string expected; // empty: tracing off
    } cases[] = {
        {nullptr, "/state", "/home", scratch + "/state/omzkernel/sniffer.txt"},
        {nullptr, nullptr, "/home", scratch + "/home/.local/state/omzkernel/sniffer.txt"},
        {nullptr, "relative/state", "/home2", scratch + "/home2/.local/state/omzkernel/sniffer.txt"},
        {nullptr, "/plain-file/state", "/home", ""}, // the folder cannot be made
        {"", "/state", "/home", ""},
        {"/chosen.txt", "/state", "/home", scratch + "/chosen.txt"},
    };
    for (const Case& c : cases) {
        // Null unsets the variable, while "" sets it to empty, which for OMZ_SNIFFER means off
        // rather than default. A value with a leading slash is moved under the scratch folder;
        // "relative/state" is passed unchanged, and the expected path then comes from HOME.
        auto set = [&](const char* name, const char* value, bool inScratch) {
            if (!value)
                unsetenv(name);
            else
                setenv(name, (inScratch && value[0] == '/' ? scratch + value : std::string(value)).c_str(), 1);
        };
        set("OMZ_SNIFFER", c.sniffer, true);
        set("XDG_STATE_HOME", c.state, true);
        set("HOME", c.home, true);
        OMZ_Sniffer::OpenDefault();
        OMZ_Sniffer::Message("hello");
        EXPECT_EQ(OMZ_Sniffer::Path(), c.expected) << c.expected;
        if (!c.expected.empty()) {
            EXPECT_NE(omztest::ReadText(c.expected).find("\nhello\n"), std::string::npos) << c.expected;
        }
        EXPECT_FALSE(std::filesystem::exists(scratch + "/start/sniffer.txt"));
    }
    unsetenv("OMZ_SNIFFER");
    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(OMZ_Sniffer::DefaultPath(), ""); // nowhere to put it: off
    for (const auto& r : restore)
        setenv(r.first.c_str(), r.second.c_str(), 1);
    std::filesystem::current_path(cwd);
    // Reopened only after the variables are restored, since the choice of log depends on them.
    OMZ_Sniffer::OpenDefault();
}

// ---- MAT3f ----

void ExpectIdentity(const MAT3f& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f) << i << "," << j;
}

TEST(Mat3f, IdentityAndZeroAngles)
{
    MAT3f a;
    ExpectIdentity(a);
    // Filler values, so an angle that GetEuler failed to write would be noticed.
    float rx = 9, ry = 9, rz = 9;
    a.GetEuler(rx, ry, rz);
    EXPECT_EQ(rx, 0.0f);
    EXPECT_EQ(ry, 0.0f);
    EXPECT_EQ(rz, 0.0f);
    MAT3f b;
    b.Build(0.0f, 0.0f, 0.0f);
    ExpectIdentity(b);
}

TEST(Mat3f, BuildUsesSinglePrecisionSinesAndNegatedY)
{
    MAT3f m;
    const float rx = 0.3f, ry = 0.4f, rz = 0.5f;
    m.Build(rx, ry, rz);
    // Sines and cosines are taken in double and rounded to float before they are multiplied. The
    // checks below are exact, so a different rounding order could fail them.
    const float cx = float(std::cos(double(rx))), sx = float(std::sin(double(rx)));
    const float cy = float(std::cos(double(ry))), sy = float(std::sin(double(ry)));
    const float cz = float(std::cos(double(rz))), sz = float(std::sin(double(rz)));
    EXPECT_EQ(m.m[0][0], cy * cz);
    EXPECT_EQ(m.m[0][2], -sy);
    EXPECT_EQ(m.m[1][0], cx * sz - sx * sy * cz);
    EXPECT_EQ(m.m[2][1], sx * cz - cx * sy * sz);
    EXPECT_EQ(m.m[2][2], cx * cy);
}

TEST(Mat3f, EulerRoundTrip)
{
    // The middle angle stays within a quarter turn either way, because an arcsine cannot return
    // more: 1.5 is just under 1.5708.
    const float cases[][3] = {{0.3f, 0.4f, 0.5f}, {-2.0f, -1.2f, 3.0f}, {1.0f, 1.5f, -0.7f}, {3.1f, -0.1f, 0.0f}};
    for (const auto& c : cases) {
        MAT3f m;
        m.Build(c[0], c[1], c[2]);
        float rx, ry, rz;
        m.GetEuler(rx, ry, rz);
        EXPECT_NEAR(rx, c[0], 1e-4f);
        EXPECT_NEAR(ry, c[1], 1e-4f);
        EXPECT_NEAR(rz, c[2], 1e-4f);
    }
}

TEST(Mat3f, GimbalLockFoldsXIntoZ)
{
    MAT3f m;
    const float halfPi = 1.5707963f;
    m.Build(0.3f, halfPi, 0.2f);
    float rx, ry, rz;
    m.GetEuler(rx, ry, rz);
    EXPECT_EQ(rx, 0.0f);
    EXPECT_NEAR(ry, halfPi, 1e-3f);
    // With the sine of y at 1, m[1][0] becomes cx * sz - sx * cz, the sine of rz - rx. Only that
    // difference survives, so x is reported as 0 and z as 0.2 - 0.3 = -0.1.
    EXPECT_EQ(rz, std::atan2(m.m[1][0], m.m[1][1]));
    EXPECT_NEAR(rz, 0.2f - 0.3f, 1e-3f);
}

TEST(Mat3f, DriftedMatrixClampsArcsine)
{
    MAT3f m;
    // Rounding drift can push this element just past 1 in size, where an unclamped arcsine gives
    // NaN.
    m.m[0][2] = -1.0000002f;
    float rx, ry, rz;
    m.GetEuler(rx, ry, rz);
    EXPECT_FALSE(std::isnan(ry));
    EXPECT_FALSE(std::isnan(rx));
    EXPECT_FALSE(std::isnan(rz));
}

TEST(Mat3f, ProductAppliesLeftOperandFirst)
{
    // Turns about the same axis commute, so this part shows only that angles add up: 0.3 + 0.4 =
    // 0.7. The x and z turns below are what reveal the operand order.
    MAT3f a, b, ab;
    a.Build(0, 0, 0.3f);
    b.Build(0, 0, 0.4f);
    ab.Build(0, 0, 0.7f);
    const MAT3f r = a * b;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r.m[i][j], ab.m[i][j], 1e-6f);

    MAT3f x, z;
    x.Build(0.5f, 0, 0);
    z.Build(0, 0, 0.5f);
    const MAT3f xz = x * z; // = z . x
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Row by column this is z times x, the reverse of how the product is written.
            const float expect = z.m[i][0] * x.m[0][j] + z.m[i][1] * x.m[1][j] + z.m[i][2] * x.m[2][j];
            EXPECT_EQ(xz.m[i][j], expect);
        }
}

TEST(Mat3f, NormalizeRestoresARotation)
{
    MAT3f m;
    m.Build(0.2f, 0.3f, 0.4f);
    const MAT3f original = m;
    m.m[0][0] *= 1.01f;
    m.Normalize();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], original.m[i][j], 1e-2f);
}

} // namespace
