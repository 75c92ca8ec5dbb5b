// The page index on its own: what it answers for an area, and how it follows a page that
// changes under it (moves, resizes, conduits rerouted, elements added and removed), including
// coordinates left of and above the page and an element too large to file cell by cell.
#include "editor/page_index.h"
#include "model/files/page_source.h"
#include "tests/support/page_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class PageIndexTest : public ::testing::Test {
protected:
    PageIndexTest() {
        PageBuilder b(page);
        left = b.Block("L", {2, 2, 8, 6});
        TZkConnection* out = b.Pin(left, "S", 6, 2, TZkDirection(1));
        right = b.Block("R", {200, 2, 206, 6});
        TZkConnection* in = b.Pin(right, "E", 0, 2, TZkDirection(0));
        // Out along y = 4 to x = 100, down to y = 90, back up to the right block's pin.
        conduit = b.Wire(out, in, {{100, 4}, {100, 90}, {150, 90}, {150, 4}});
        box = b.TextBox(QStringLiteral("nota"), {-70, -40, -50, -30});
    }

    // The elements the index answers for Area, in the order of the child list.
    std::vector<const TZkSourceObject*> At(const TRect& area) {
        index.Sync(page);
        std::vector<int> positions;
        index.Query(area, positions);
        std::vector<const TZkSourceObject*> found;
        for (int p : positions) found.push_back(page.GetChild(p));
        return found;
    }
    using Found = std::vector<const TZkSourceObject*>;

    TZkPageSource page;
    TPageIndex index;
    TZkBlock* left = nullptr;
    TZkBlock* right = nullptr;
    TZkConduit* conduit = nullptr;
    TZkTextBox* box = nullptr;
};

TEST_F(PageIndexTest, AnswersWhatReachesTheAreaInListOrder) {
    struct Case {
        const char* what;
        TRect area;
        Found expected;
    } cases[] = {
        {"the left block", {0, 0, 3, 3}, {left}},
        {"an edge counts", {1, 6, 2, 7}, {left}},
        {"the conduit's far corner, nothing else there", {140, 80, 160, 95}, {}},
        {"the whole page", {-100, -100, 300, 300}, {}},
        {"left of and above the page", {-60, -35, -55, -32}, {box}},
        {"inside the conduit's box, below its route", {30, 40, 40, 50}, {}},
        {"nothing", {30, 100, 40, 110}, {}},
    };
    cases[2].expected = {conduit};
    cases[3].expected = {conduit, left, right, box};
    // The index answers by boxes: the callers' own tests decide on the route.
    cases[5].expected = {conduit};
    for (const Case& c : cases) EXPECT_EQ(At(c.area), c.expected) << c.what;
}

TEST_F(PageIndexTest, FollowsMovesResizesAndReroutesWithoutRebuilding) {
    ASSERT_EQ(At({0, 0, 3, 3}), Found{left});
    const auto rebuilds = index.Rebuilds();

    left->MoveTo({500, 500});
    EXPECT_EQ(At({0, 0, 3, 3}), Found{});
    EXPECT_EQ(At({501, 501, 502, 502}), Found{left});

    // A text box dragged wide by its grip.
    box->ResizeRect = {-70, -40, 600, -30};
    box->Resizing = true;
    box->CommitResize();
    EXPECT_EQ(At({590, -35, 591, -34}), Found{box});

    conduit->Segment(2)->SetPoints({100, 300}, {150, 300}); // a segment moved down
    EXPECT_EQ(At({120, 299, 121, 301}), Found{conduit});

    EXPECT_EQ(index.Rebuilds(), rebuilds);
    EXPECT_EQ(index.Refiled(), 3);
    // Nothing changed: nothing is filed again, and no child is even looked at.
    const auto rescans = index.Rescans();
    At({0, 0, 1, 1});
    At({501, 501, 502, 502});
    EXPECT_EQ(index.Refiled(), 3);
    EXPECT_EQ(index.Rescans(), rescans);
}

// Every way the model changes a child's place tells the index to look again (resizes and
// whole-route edits above; the editor's own paths in the random edit sequence).
TEST_F(PageIndexTest, EveryGeometryChangeIsSeen) {
    At({0, 0, 3, 3});
    struct Case {
        const char* what;
        std::function<void()> change;
        TRect area;
        Found expected;
    };
    const Case cases[] = {
        {"a move",
         [&] {
             right->MoveTo({300, 300});
         },
         {300, 300, 301, 301},
         {right}},
        {"a segment's start",
         [&] {
             conduit->Segment(0)->SetStart({-20, 4});
         },
         {-20, 4, -19, 5},
         {conduit}},
        {"a segment's end",
         [&] {
             conduit->Segment(4)->SetEnd({150, 400});
         },
         {150, 399, 151, 400},
         {conduit}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(At(c.area), c.expected) << c.what;
    }
}

TEST_F(PageIndexTest, AddedAndRemovedElementsAreFoundAndForgotten) {
    ASSERT_EQ(At({0, 0, 3, 3}), Found{left});
    PageBuilder b(page);
    TZkHook* hook = b.Hook(1, 1);
    // Hooks sort first: every position after it moved.
    EXPECT_EQ(At({0, 0, 3, 3}), (Found{hook, left}));
    std::unique_ptr<TZkSourceObject> gone = page.Remove(left, true);
    EXPECT_EQ(At({0, 0, 3, 3}), Found{hook});
    EXPECT_EQ(At({199, 0, 201, 3}), Found{right});
    page.Clear();
    EXPECT_EQ(At({-1000, -1000, 1000, 1000}), Found{});
    EXPECT_EQ(index.Count(), 0);
}

TEST_F(PageIndexTest, AnElementTooLargeToFileIsAlwaysAnswered) {
    // A damaged file's element a million units wide: filed with those every answer holds,
    // not in a million cells.
    right->Bounds = {-1000000, 0, 1000000, 200};
    ZkGeometryChanged(); // as the reader that read it does
    EXPECT_EQ(At({30, 100, 40, 110}), Found{right});
    // A conduit without segments has nothing to file either.
    PageBuilder b(page);
    TZkConduit* bare = b.Add<TZkConduit>();
    EXPECT_EQ(At({30, 100, 40, 110}), (Found{bare, right}));
    right->MoveTo({200, 2});
    right->Bounds.Right = 206;
    EXPECT_EQ(At({30, 100, 40, 110}), Found{bare});
}

} // namespace
