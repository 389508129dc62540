// The transparent list: the in-place sort against an independent stable sort,
// and the threading of unbind functions through the draws.
#include <vrex/Engine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Keeps every node that drawA or drawB receives, in call order. It is a function-local static, so
// it outlives each call and is shared across tests, which is why SetUp clears it.
std::vector<const DrawNode*>& drawn()
{
    static std::vector<const DrawNode*> nodes;
    return nodes;
}

void unbindA() {}
void unbindB() {}
void unbindStart() {}

// Keeps the unbind function that each draw receives as current, in call order, so a test can check
// that each draw is handed what the previous one returned.
std::vector<UnbindFunc>& currents()
{
    static std::vector<UnbindFunc> seen;
    return seen;
}

// Records the node and the incoming unbind function, then returns unbindA so that the next draw in
// the list receives unbindA as its current.
UnbindFunc drawA(DrawNode* node, UnbindFunc current)
{
    drawn().push_back(node);
    currents().push_back(current);
    return unbindA;
}

UnbindFunc drawB(DrawNode* node, UnbindFunc current)
{
    drawn().push_back(node);
    currents().push_back(current);
    return unbindB;
}

// Builds the list as render functions do: each node pushed at the head, so
// the list runs from the last queued to the first.
DrawNode* queue(std::vector<DrawNode>& nodes, const std::vector<float>& depths)
{
    // assign resets every node to default, so nothing is left from an earlier table. Pointers into
    // the vector stay valid only while it is not resized. For depths {0.2, 0.9, 0.5} the list runs
    // nodes[2] → nodes[1] → nodes[0].
    nodes.assign(depths.size(), DrawNode{});
    DrawNode* head = nullptr;
    for (size_t i = 0; i < depths.size(); ++i) {
        nodes[i].depth = depths[i];
        nodes[i].draw = drawA;
        nodes[i].next = head;
        head = &nodes[i];
    }
    return head;
}

// The expected order: queuing order, stably sorted by depth, farthest first.
std::vector<const DrawNode*> expectedOrder(const std::vector<DrawNode>& nodes)
{
    // Starts from vector order, which is queuing order, not list order. The stable sort with >
    // keeps tied depths in queuing order: {0.5, 0.1, 0.5} gives nodes[0], nodes[2], nodes[1].
    std::vector<const DrawNode*> order;
    for (const DrawNode& node : nodes)
        order.push_back(&node);
    std::stable_sort(order.begin(), order.end(),
                     [](const DrawNode* a, const DrawNode* b) { return a->depth > b->depth; });
    return order;
}

class TransparentList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both recorders are statics that outlive a test, so each test starts them empty here.
        drawn().clear();
        currents().clear();
    }
};

TEST_F(TransparentList, DrawsFarthestFirst)
{
    std::vector<DrawNode> nodes;
    DrawNode* list = queue(nodes, {0.2f, 0.9f, 0.5f});
    drawTransparent(list, unbindStart);
    ASSERT_EQ(drawn().size(), 3u);
    EXPECT_EQ(drawn()[0]->depth, 0.9f);
    EXPECT_EQ(drawn()[1]->depth, 0.5f);
    EXPECT_EQ(drawn()[2]->depth, 0.2f);
}

TEST_F(TransparentList, EqualDepthsKeepQueuingOrder)
{
    std::vector<DrawNode> nodes;
    // The list given to drawTransparent is nodes[1] → nodes[0], so passing needs ties to come out
    // in queuing order, the reverse of list order.
    drawTransparent(queue(nodes, {0.5f, 0.5f}), unbindStart);
    ASSERT_EQ(drawn().size(), 2u);
    EXPECT_EQ(drawn()[0], &nodes[0]);
    EXPECT_EQ(drawn()[1], &nodes[1]);
}

TEST_F(TransparentList, MatchesAStableSortOverTablesWithTies)
{
    const std::vector<std::vector<float>> tables = {
        {1.0f},
        {0.3f, 0.3f, 0.3f},
        {0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
        {0.5f, 0.4f, 0.3f, 0.2f, 0.1f},
        {0.5f, 0.1f, 0.5f, 0.1f, 0.5f, 0.1f, 0.5f},
        {-1.0f, 2.0f, -1.0f, 2.0f, 0.0f, -0.0f, 0.0f},
        {0.7f, 0.7f, 0.2f, 0.9f, 0.2f, 0.7f, 0.9f, 0.2f, 0.7f},
    };
    for (const std::vector<float>& depths : tables) {
        // SetUp runs once for the whole test, so the recorder is cleared for each table.
        drawn().clear();
        std::vector<DrawNode> nodes;
        drawTransparent(queue(nodes, depths), unbindStart);
        EXPECT_EQ(drawn(), expectedOrder(nodes)) << "table of " << depths.size();
    }

    // Random tables of every length up to 300 (and some long ones), with few
    // distinct depths so that ties are common.
    std::mt19937 random(12345);
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 300; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {511, 512, 513, 1023, 1024, 1025, 20000});
    for (size_t n : lengths) {
        // Levels run from 0 to n/3 + 1, so short tables are mostly ties. Each depth is level *
        // 0.125 - 1, which a float holds exactly: levels 0, 1 and 2 give -1, -0.875 and -0.75.
        std::uniform_int_distribution<int> level(0, static_cast<int>(n / 3) + 1);
        std::vector<float> depths(n);
        for (float& d : depths)
            d = static_cast<float>(level(random)) * 0.125f - 1.0f;
        drawn().clear();
        std::vector<DrawNode> nodes;
        // Calls sortTransparent alone and walks the next pointers, so no draw function runs and
        // the order is read from the links themselves.
        DrawNode* head = sortTransparent(queue(nodes, depths));
        std::vector<const DrawNode*> order;
        for (const DrawNode* node = head; node != nullptr; node = node->next)
            order.push_back(node);
        ASSERT_EQ(order, expectedOrder(nodes)) << "random table of " << n;
    }
}

TEST_F(TransparentList, ThreadsTheUnbindFunctionThroughTheDraws)
{
    std::vector<DrawNode> nodes;
    DrawNode* list = queue(nodes, {0.1f, 0.2f, 0.3f});
    // Sorted farthest first, the order is 0.3 (nodes[2]), 0.2 (nodes[1]), 0.1 (nodes[0]). The
    // draws therefore receive unbindStart, then unbindA from nodes[2], then unbindB from nodes[1],
    // and the last draw returns unbindA.
    nodes[1].draw = drawB; // drawn second
    const UnbindFunc last = drawTransparent(list, unbindStart);
    EXPECT_EQ(currents(), (std::vector<UnbindFunc>{unbindStart, unbindA, unbindB}));
    EXPECT_EQ(last, unbindA);
}

TEST_F(TransparentList, EmptyListReturnsCurrentUnchanged)
{
    EXPECT_EQ(drawTransparent(nullptr, unbindStart), unbindStart);
    EXPECT_TRUE(drawn().empty());
    // Sorting an empty list yields an empty list.
    EXPECT_EQ(sortTransparent(nullptr), nullptr);
}

TEST_F(TransparentList, LastNodeEndsTheList)
{
    std::vector<DrawNode> nodes;
    DrawNode* head = sortTransparent(queue(nodes, {0.4f, 0.6f, 0.5f, 0.1f, 0.3f}));
    int count = 0;
    for (const DrawNode* node = head; node != nullptr; node = node->next)
        ++count;
    EXPECT_EQ(count, 5);
    // queue left nodes[3].next pointing at nodes[2], so a null here shows that the sort rewrote
    // the link of the node that now comes last.
    EXPECT_EQ(nodes[3].next, nullptr); // 0.1, the nearest, comes last
}

} // namespace
