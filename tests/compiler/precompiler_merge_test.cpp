// Merging of nodes on hand-made node lists: the cases where merging in plain passes goes wrong.

#include "compiler/precompiler.h"
#include "model/diagram/block.h"
#include "tests/compiler/precompiler_test_access.h"

#include <gtest/gtest.h>

namespace {

// Builds node lists by hand in the pre-compiler through the test access and calls Merge on them
// directly, so no page is walked. The ten pins are all on one block, named by their index and
// typed logic, so a node's members can be chosen by number.
struct MergeFixture : ::testing::Test {
    TZkBlock block;
    TPreCompiler pc;
    std::vector<TZkConnection*> pins;

    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            pins.push_back(block.AddPin());
            pins.back()->Socket().Name = QString::number(i);
            pins.back()->Socket().DataType = dtLogic;
        }
    }
    // Appends a node whose members are the pins at the given indexes, in that order, and whose
    // number is the given one; the tests use -1 for a node with no number yet. The returned
    // reference stays valid after later calls, because the vector holds unique_ptr and a
    // reallocation moves only the pointers.
    TZkNode& Node(std::initializer_list<int> members, std::int32_t number = -1) {
        auto node = std::make_unique<TZkNode>();
        node->DataType = dtLogic;
        node->Number = number;
        for (int m : members) node->Members.push_back(pins[std::size_t(m)]);
        TPreCompilerTestAccess::Nodes(pc).push_back(std::move(node));
        return *TPreCompilerTestAccess::Nodes(pc).back();
    }
    std::vector<std::unique_ptr<TZkNode>>& Nodes() { return TPreCompilerTestAccess::Nodes(pc); }
    std::vector<TZkSocketControl*> Members(int i) { return Nodes()[std::size_t(i)]->Members; }
};

// Trace: node 0 {1} takes {1, 2} through pin 1, then {2, 3} through pin 2. The expected member
// order 1, 2, 3 shows that members are appended in the order met and that a pin already held is
// not added again.
TEST_F(MergeFixture, KeepsMergingUntilNothingChanges) {
    // The last comparison of the first pass merges nothing, yet node 1 shares pin 3 with what
    // node 0 gathered during that pass.
    Node({1});
    Node({3});
    Node({1, 2});
    Node({2, 3});
    Node({9});
    // Merge returns true when it reported no error; both nodes are left unnumbered here, so each
    // must receive a distinct free number.
    ASSERT_TRUE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(Nodes().size(), 2u);
    EXPECT_EQ(Members(0), (std::vector<TZkSocketControl*>{pins[1], pins[2], pins[3]}));
    EXPECT_EQ(Members(1), (std::vector<TZkSocketControl*>{pins[9]}));
    EXPECT_NE(Nodes()[0]->Number, Nodes()[1]->Number);
    EXPECT_EQ(pc.ErrorCount(), 0);
}

// Node 0 carries label 7 and absorbs the unnumbered {1, 2} through pin 1, so the merged node keeps
// 7.
TEST_F(MergeFixture, AnUnsetNumberNeverReplacesALabelNumber) {
    Node({1}, 7);
    Node({1, 2});
    Node({5});
    ASSERT_TRUE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(Nodes().size(), 2u);
    EXPECT_EQ(Nodes()[0]->Number, 7);
    EXPECT_EQ(Members(0), (std::vector<TZkSocketControl*>{pins[1], pins[2]}));
    // Free numbers start at 0 and skip the label's.
    EXPECT_EQ(Nodes()[1]->Number, 0);
}

// Trace: in the first pass, node 0 {1} absorbs {1, 2} and takes number 3, then joins the later {8}
// by that number. The earlier {6} was compared before node 0 had a number, so its pin comes last:
// 1, 2, 8, 6.
TEST_F(MergeFixture, NumberTakenDuringAPassJoinsNodesOfThatNumber) {
    Node({1});
    Node({6}, 3);    // earlier than the node that brings the number: joins in the next pass
    Node({1, 2}, 3); // gives node 0 the number 3
    Node({8}, 3);
    ASSERT_TRUE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(Nodes().size(), 1u);
    EXPECT_EQ(Nodes()[0]->Number, 3);
    EXPECT_EQ(Members(0), (std::vector<TZkSocketControl*>{pins[1], pins[2], pins[8], pins[6]}));
}

// The name and kind of the absorbed {1, 2} move to node 0. The node {5}, named with other letter
// case, is not merged, yet it gets the same number, so names are matched without regard to case.
TEST_F(MergeFixture, MergedNodeKeepsNameAndKindOfTheOther) {
    Node({1});
    TZkNode& named = Node({1, 2});
    named.Name = QStringLiteral("Nivel");
    named.Kind = nkValue;
    TZkNode& other = Node({5});
    other.Name = QStringLiteral("NIVEL");
    ASSERT_TRUE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(Nodes().size(), 2u);
    EXPECT_EQ(Nodes()[0]->Name, "Nivel");
    EXPECT_EQ(Nodes()[0]->Kind, nkValue);
    // The reference name, carried over, still joins the other node of that name.
    EXPECT_EQ(Nodes()[0]->Number, Nodes()[1]->Number);
}

// Node 0 (7) meets the node numbered 8 on pin 1: error 50001 quoting both numbers, and Merge
// returns false.
TEST_F(MergeFixture, ConflictingNumbersOnSharedMembers) {
    Node({1}, 7);
    Node({2});
    Node({1, 2}, 8);
    EXPECT_FALSE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(pc.ErrorCount(), 1);
    EXPECT_EQ(pc.GetError(0)->Code, 50001);
    EXPECT_EQ(pc.GetError(0)->Text,
              QStringLiteral("Conflito de rótulos (números diferentes para o mesmo nodo): \"7\" e \"8\""));
}

// Two references spelled differently share number 0 although they share no pin, while the constant
// "100" gets its own number 1. Their clashing data types give one warning 51003, tied to the block
// that owns the member pins.
TEST_F(MergeFixture, ReferencesShareANumberAndReportConflicts) {
    for (TZkConnection* pin : pins) pin->Socket().DataType = 0; // untyped: no type warnings here
    TZkNode& a = Node({1});
    a.Name = QStringLiteral("Temp");
    a.DataType = dtInteger;
    TZkNode& b = Node({2});
    b.Name = QStringLiteral("TEMP");
    b.DataType = dtReal;
    TZkNode& c = Node({3});
    c.Name = QStringLiteral("100"); // a constant, not a reference
    ASSERT_TRUE(TPreCompilerTestAccess::Merge(pc));
    ASSERT_EQ(Nodes().size(), 3u);
    EXPECT_EQ(Nodes()[0]->Number, 0);
    EXPECT_EQ(Nodes()[1]->Number, 0);
    EXPECT_EQ(Nodes()[2]->Number, 1);
    ASSERT_EQ(pc.WarningCount(), 1);
    EXPECT_EQ(pc.GetWarning(0)->Code, 51003);
    EXPECT_EQ(pc.GetWarning(0)->Text, QStringLiteral("Referências com tipo de dado conflitante: \"Temp\" (Inteiro e Real)"));
    EXPECT_EQ(pc.GetWarning(0)->Block, &block);

    // A fresh pre-compiler, so the warning above does not count here: two nodes named "Nivel" that
    // carry numbers 4 and 5 must give error 50002.
    TPreCompiler conflict;
    auto add = [&](int pin, std::int32_t number) {
        auto n = std::make_unique<TZkNode>();
        n->Name = QStringLiteral("Nivel");
        n->Number = number;
        n->Members.push_back(pins[std::size_t(pin)]);
        TPreCompilerTestAccess::Nodes(conflict).push_back(std::move(n));
    };
    add(1, 4);
    add(2, 5);
    EXPECT_FALSE(TPreCompilerTestAccess::Merge(conflict));
    ASSERT_EQ(conflict.ErrorCount(), 1);
    EXPECT_EQ(conflict.GetError(0)->Code, 50002);
    EXPECT_EQ(conflict.GetError(0)->Text,
              QStringLiteral("Conflito de rótulos (números diferentes para o mesmo nodo) via referência: \"4\" e \"5\" - "
                             "Referência \"Nivel\""));
}

} // namespace
