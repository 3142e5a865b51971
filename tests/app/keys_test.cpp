// Keyboard controls: what each key leaves in the demo state, the focus and its wrap, the
// random drops and Esc.
#include <GL/glut.h>
#include <cstdlib>

#include "app/app.h"
#include "app/keys.h"
#include "built.h"
#include "sim_fixture.h"

namespace {

using KeysTest = SimTest;

struct State {
    double inc_x, inc_y;
    int texture, fog, help, circle;
    bool operator==(const State &) const = default;
};

State state() { return {inc_ang_x, inc_ang_y, use_texture, fog, help, anim_circle}; }

constexpr State kStart{0.0, 0.0, 1, 1, 1, 0};

struct KeyCase {
    unsigned char key;
    State after;
    KeyEffect effect;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << "key " << int(c.key); }

class EveryKey : public KeysTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EveryKey, LeavesItsState)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(key_action(c.key), c.effect);
    EXPECT_EQ(state(), c.after);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    // Only the random drop touches the water.
    const int touched = nonzero(0) + nonzero(1) + nonzero(2);
    EXPECT_EQ(touched > 0, c.key == 'a' || c.key == 'A');
}

const KeyCase kKeys[] = {
    {'i', {1, 0, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'I', {1, 0, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'k', {-1, 0, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'K', {-1, 0, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'l', {0, 1, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'L', {0, 1, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'j', {0, -1, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'J', {0, -1, 1, 1, 1, 0}, KeyEffect::Redisplay},
    {'t', {0, 0, 0, 1, 1, 0}, KeyEffect::Redisplay},
    {'T', {0, 0, 0, 1, 1, 0}, KeyEffect::Redisplay},
    {'f', {0, 0, 1, 0, 1, 0}, KeyEffect::Redisplay},
    {'F', {0, 0, 1, 0, 1, 0}, KeyEffect::Redisplay},
    {'h', {0, 0, 1, 1, 0, 0}, KeyEffect::Redisplay},
    {'H', {0, 0, 1, 1, 0, 0}, KeyEffect::Redisplay},
    {'m', {0, 0, 1, 1, 1, 1}, KeyEffect::Redisplay},
    {'M', {0, 0, 1, 1, 1, 1}, KeyEffect::Redisplay},
    {'a', kStart, KeyEffect::Redisplay},
    {'A', kStart, KeyEffect::Redisplay},
    {27, kStart, KeyEffect::Quit},
    {' ', kStart, KeyEffect::ToggleFullScreen},
    {'0', kStart, KeyEffect::Redisplay},
    {'9', kStart, KeyEffect::Redisplay},
    {'.', kStart, KeyEffect::Redisplay},
    {'?', kStart, KeyEffect::Redisplay},
    {'x', kStart, KeyEffect::Redisplay},
    {127, kStart, KeyEffect::Redisplay},  // Delete
    {'\r', kStart, KeyEffect::Redisplay},
};
INSTANTIATE_TEST_SUITE_P(Keys, EveryKey, ::testing::ValuesIn(kKeys));

// A row that an earlier one shadows, or an upper-case letter, which Key folds away before it
// looks, would never be reached.
TEST(KeyTable, EveryRowIsReachable)
{
    const std::span<const KeyRow> table = ::kKeys;
    for (size_t a = 0; a < table.size(); a++) {
        const KeyRow &row = table[a];
        EXPECT_FALSE(!row.special && row.code >= 'A' && row.code <= 'Z') << row.name;
        for (size_t b = 0; b < a; b++)
            EXPECT_FALSE(table[b].code == row.code && table[b].special == row.special)
                << row.name << " after " << table[b].name;
    }
}

TEST_F(KeysTest, TogglesFlipBackAndSpinRatesReturnExactlyToRest)
{
    for (unsigned char key : {'t', 'f', 'h', 'm', 'T', 'F', 'H', 'M'}) key_action(key);
    EXPECT_EQ(state(), kStart);
    for (unsigned char key : {'i', 'i', 'I', 'k', 'K', 'k'}) key_action(key);
    EXPECT_EQ(inc_ang_x, 0.0);
    for (unsigned char key : {'l', 'L', 'j', 'J'}) key_action(key);
    EXPECT_EQ(inc_ang_y, 0.0);
}

TEST_F(KeysTest, FirstArrowDropsAtOriginThenMoves)
{
    special_key_action(GLUT_KEY_UP);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 1);
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++) {
            const bool in_box = i <= 5 && j <= 5;
            EXPECT_EQ(water[i][j][0], in_box ? 0.02 : 0.0) << i << "," << j;
        }
    EXPECT_EQ(nonzero(1) + nonzero(2), 0);

    // The drop goes into layer current, whatever it is.
    current = 2;
    special_key_action(GLUT_KEY_RIGHT);
    EXPECT_EQ(water[0][1][2], 0.02);
    EXPECT_EQ(water[5][6][2], 0.02);
    EXPECT_EQ(nonzero(2), 36);
}

TEST_F(KeysTest, ArrowsWrapAtTheEdges)
{
    struct Case { int key, x, y, to_x, to_y; };
    const Case cases[] = {
        {GLUT_KEY_LEFT, 0, 7, 59, 7},   {GLUT_KEY_LEFT, 30, 7, 29, 7},
        {GLUT_KEY_RIGHT, 59, 7, 0, 7},  {GLUT_KEY_RIGHT, 30, 7, 31, 7},
        {GLUT_KEY_UP, 7, 59, 7, 0},     {GLUT_KEY_UP, 7, 30, 7, 31},
        {GLUT_KEY_DOWN, 7, 0, 7, 59},   {GLUT_KEY_DOWN, 7, 30, 7, 29},
    };
    for (const Case &c : cases) {
        px = c.x;
        py = c.y;
        special_key_action(c.key);
        EXPECT_EQ(px, c.to_x) << c.key << " from " << c.x << "," << c.y;
        EXPECT_EQ(py, c.to_y) << c.key << " from " << c.x << "," << c.y;
    }
}

TEST_F(KeysTest, OtherSpecialKeysChangeNothing)
{
    for (int key : {GLUT_KEY_F1, GLUT_KEY_F12, GLUT_KEY_PAGE_UP, GLUT_KEY_HOME, GLUT_KEY_END,
                    GLUT_KEY_INSERT, 112 /* Shift, as freeglut reports it */}) {
        special_key_action(key);
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 0);
    }
    EXPECT_EQ(nonzero(0), 0);
}

TEST_F(KeysTest, AleatorioStaysInItsRange)
{
    for (int n = 0; n < 10000; n++) {
        const double v = aleatorio(60);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 60.0);
    }
}

// The first two drops a fresh process makes, from the unseeded generator: rand()'s first
// values drawn as height, h, w, y, x. Checked in a fresh process (the death-test child),
// where nothing has drawn from rand before.
void first_random_drops_then_exit()
{
    reset_demo();
    key_action('a');
    double first[kGrid][kGrid];
    for (int i = 0; i < kGrid; i++)
        for (int j = 0; j < kGrid; j++) first[i][j] = water[i][j][0];
    clear_water();
    key_action('A');

    // Replay the same draws from a generator seeded as an unseeded one is.
    srand(1);
    bool same = true;
    for (int drop = 0; drop < 2; drop++) {
        const double height = rand() / 2147483648.0 * 0.1;
        const int h = static_cast<int>(rand() / 2147483648.0 * 10);
        const int w = static_cast<int>(rand() / 2147483648.0 * 10);
        const int y = static_cast<int>(rand() / 2147483648.0 * 60);
        const int x = static_cast<int>(rand() / 2147483648.0 * 60);
        int cells = 0;
        for (int i = 0; i < kGrid; i++)
            for (int j = 0; j < kGrid; j++) {
                const bool in = (i - x + kGrid) % kGrid <= w && (j - y + kGrid) % kGrid <= h;
                const double want = in ? height : 0.0;
                const double got = drop == 0 ? first[i][j] : water[i][j][0];
                same = same && got == want;
                cells += in;
            }
        same = same && cells == (w + 1) * (h + 1);
    }
    exit(same ? 0 : 1);
}

TEST(RandomDrop, FirstDropsAreTheSameOnEveryRun)
{
    threadsafe_death_tests();
    EXPECT_EXIT(first_random_drops_then_exit(), ::testing::ExitedWithCode(0), "");

    // With glibc's generator the first drop is a box of 8 x 4 cells at (54, 47), wrapping
    // past the far edge, of height 0.0840...
    srand(1);
    reset_demo();
    key_action('a');
    EXPECT_NEAR(water[54][47][0], 0.0840188, 1e-7);
    EXPECT_EQ(water[1][50][0], water[54][47][0]);
    EXPECT_EQ(water[2][47][0], 0.0);
    EXPECT_EQ(water[54][51][0], 0.0);
}

TEST(KeyCallback, EscEndsTheProcessWithStatusZero)
{
    threadsafe_death_tests();
    EXPECT_EXIT(Key(27, 0, 0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
