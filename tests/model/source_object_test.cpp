#include "model/stream/source_object.h"
#include "model/stream/source_tree.h"
#include "model/stream/zk_list.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <stdexcept>

namespace {

const bool g_sourceObjectClassesRegistered = (RegisterTestClasses(), true);

TEST(Guid, WindowsLayoutFromQUuid) {
    const QUuid uuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
    const TGUID guid = TGUID::FromUuid(uuid);
    EXPECT_EQ(bytes::raw(guid), bytes::hex("33221100"
                                           "5544"
                                           "7766"
                                           "8899aabbccddeeff"));
    EXPECT_EQ(guid.ToUuid(), uuid);
    EXPECT_FALSE(guid.IsNull());
    EXPECT_TRUE(IsNullGUID(TGUID{}));

    const TGUID a = TGUID::Create(), b = TGUID::Create();
    EXPECT_FALSE(a.IsNull());
    EXPECT_NE(a, b);
    EXPECT_EQ(TGUID::FromUuid(a.ToUuid()), a);
}

TEST(Identity, GivenOnFirstWriteAndKept) {
    TTestRoot root;
    TTestNode* a = root.Add();
    TTestNode* b = root.Add();
    TTestNode* c = b->AddChild();
    EXPECT_TRUE(a->GUID().IsNull());
    EXPECT_TRUE(b->GUID().IsNull());
    EXPECT_TRUE(c->GUID().IsNull());

    const QByteArray first = Save(root);
    const std::set<QByteArray> ids = {bytes::raw(a->GUID()), bytes::raw(b->GUID()), bytes::raw(c->GUID())};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(bytes::zeros(16)), 0u);
    // Lists and the root are not elements: they take no identity.
    EXPECT_TRUE(root.GUID().IsNull());
    EXPECT_TRUE(root.Children.GUID().IsNull());
    EXPECT_TRUE(b->Children.GUID().IsNull());

    const TGUID keptA = a->GUID(), keptC = c->GUID();
    EXPECT_EQ(Save(root), first);
    EXPECT_EQ(a->GUID(), keptA);
    EXPECT_EQ(c->GUID(), keptC);

    // ClearGUID reaches everything owned; the next write gives fresh identities.
    root.ClearGUID();
    EXPECT_TRUE(a->GUID().IsNull());
    EXPECT_TRUE(c->GUID().IsNull());
    Save(root);
    EXPECT_NE(a->GUID(), keptA);
    EXPECT_NE(c->GUID(), keptC);
}

TEST(Identity, ReferenceWrittenBeforeItsTargetGivesTheSameGuid) {
    TTestRoot root;
    TTestNode* a = root.Add();
    TTestNode* b = root.Add();
    a->Links.Add(b); // b is written after a, but a's reference gives it its identity first
    const QByteArray data = Save(root);
    ASSERT_FALSE(b->GUID().IsNull());
    EXPECT_EQ(data.count(bytes::raw(b->GUID())), 2); // a's reference and b's tag
}

// Counts live instances, and the order in which they are freed.
struct Tracked : TZkComponent {
    ZK_SOURCE_CLASS("TTracked")
    Tracked(int number, std::vector<int>& log) : id(number), freed(log) {}
    ~Tracked() override { freed.push_back(id); }
    int id;
    std::vector<int>& freed;
};

TEST(ZkList, OwnershipOfItems) {
    std::vector<int> freed;
    auto list = std::make_unique<TZkList>();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->Add(std::make_unique<Tracked>(i, freed)), i);
    TZkSourceObject* second = list->GetItem(1);
    EXPECT_EQ(list->GetItem(4), nullptr);
    EXPECT_EQ(list->GetItem(-1), nullptr);
    EXPECT_EQ(list->IndexOf(second), 1);

    // Taking out never frees: the caller holds the item.
    std::unique_ptr<TZkSourceObject> taken = list->Remove(second);
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(list->Remove(second), nullptr); // absent: nothing
    EXPECT_EQ(list->Delete(7), nullptr);      // out of range: ignored
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(freed.empty());

    list->Insert(0, std::move(taken));
    EXPECT_EQ(list->IndexOf(second), 0);
    EXPECT_THROW(list->Insert(5, std::make_unique<Tracked>(9, freed)), std::out_of_range);
    EXPECT_THROW(list->Add(nullptr), std::invalid_argument);
    freed.clear(); // the refused item was freed with its unique_ptr

    std::vector<std::unique_ptr<TZkSourceObject>> all = list->ClearNoFree();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(freed.empty());
    for (auto& item : all) list->Add(std::move(item));

    list.reset(); // destroying the list frees the items, first to last
    EXPECT_EQ(freed, (std::vector<int>{1, 0, 2, 3}));
}

TEST(ZkList, TypedListTakesOnlyItsClass) {
    TZkListOf<TTestNode> nodes;
    nodes.Add(std::make_unique<TTestNode>());
    EXPECT_NE(nodes.Get(0), nullptr);
    EXPECT_EQ(nodes.Get(1), nullptr);
    EXPECT_THROW(nodes.Add(std::make_unique<TTestHook>()), std::invalid_argument);
    EXPECT_EQ(nodes.Count(), 1);
}

TEST(ZkRefList, RefersWithoutOwning) {
    auto a = std::make_unique<TTestNode>();
    auto b = std::make_unique<TTestNode>();
    {
        TZkRefList refs;
        EXPECT_EQ(refs.Add(a.get()), 0);
        EXPECT_EQ(refs.Add(b.get()), 1);
        EXPECT_EQ(refs.Add(a.get()), 2); // no presence test
        refs.Remove(a.get());            // the first entry only
        EXPECT_EQ(refs.GetItem(0), b.get());
        EXPECT_EQ(refs.GetItem(1), a.get());
        EXPECT_EQ(refs.GetItem(2), nullptr);
        refs.Delete(5);
        refs.Clear();
        EXPECT_EQ(refs.Count(), 0);
        refs.Add(a.get());
    } // destroying the list leaves the objects alone (ASan would report a double free)
    a->Value = 1;
}

// Entries keep their order through inserts and deletes at every place, as the list grows
// from one entry (held inline) to many and back: compared with a plain vector after each step.
TEST(ZkRefList, InsertsAndDeletesKeepTheOrderAtEverySize) {
    std::vector<std::unique_ptr<TTestNode>> nodes;
    for (int i = 0; i < 9; ++i) nodes.push_back(std::make_unique<TTestNode>());
    for (int first = 0; first < 3; ++first) {
        TZkRefList refs;
        std::vector<TZkSourceObject*> model;
        const auto check = [&](const char* step) {
            std::vector<TZkSourceObject*> got;
            for (int i = 0; i < refs.Count(); ++i) got.push_back(refs.GetItem(i));
            ASSERT_EQ(got, model) << step;
            EXPECT_THROW((void)refs.Entry(refs.Count()), std::out_of_range) << step;
        };
        // Grows by appends and inserts at the front, the middle and the end.
        for (int i = 0; i < 9; ++i) {
            const int at = (i + first) % 3 == 0 ? 0 : (i + first) % 3 == 1 ? refs.Count() / 2 : refs.Count();
            refs.Insert(at, nodes[std::size_t(i)].get());
            model.insert(model.begin() + at, nodes[std::size_t(i)].get());
            check("insert");
        }
        EXPECT_THROW(refs.Insert(refs.Count() + 1, nodes[0].get()), std::out_of_range);
        // Shrinks from the middle, the front and the end, then grows again.
        while (refs.Count() > 0) {
            const int at = refs.Count() % 3 == 0 ? 0 : refs.Count() % 3 == 1 ? refs.Count() - 1 : refs.Count() / 2;
            refs.Delete(at);
            model.erase(model.begin() + at);
            check("delete");
        }
        refs.Add(nodes[4].get());
        refs.Add(nodes[5].get());
        model = {nodes[4].get(), nodes[5].get()};
        check("again");
    }
}

struct OrderCase {
    const char* name;
    std::vector<int> adds; // keys added in this order (ids are the positions)
    int removeId;          // -1: none
    std::vector<int> expectedIds;
    int lastAddIndex; // index Add returned for the last item
};

TEST(ZkControlList, SortedByKindStably) {
    const std::vector<OrderCase> cases = {
        {"hook goes first", {1, 1, 0, -1}, -1, {3, 2, 0, 1}, 0},
        {"text box goes last", {2, 1, 0, 1}, -1, {2, 1, 3, 0}, 2},
        {"equal keys keep their order", {1, 2, 1, 1, -1, 1}, -1, {4, 0, 2, 3, 5, 1}, 4},
        {"remove keeps the rest sorted", {0, 1, -1, 2, 1}, 2, {0, 1, 4, 3}, 3},
    };
    for (const OrderCase& c : cases) {
        TZkControlList list;
        std::vector<TZkSourceObject*> byId;
        int lastIndex = -1;
        for (int key : c.adds) {
            std::unique_ptr<TZkSourceObject> item;
            if (key == -1) item = std::make_unique<TTestHook>();
            if (key == 0) item = std::make_unique<TTestConduit>();
            if (key == 1) item = std::make_unique<TTestNode>();
            if (key == 2) item = std::make_unique<TTestText>();
            byId.push_back(item.get());
            lastIndex = list.Add(std::move(item));
        }
        EXPECT_EQ(lastIndex, c.lastAddIndex) << c.name;
        if (c.removeId >= 0) {
            std::unique_ptr<TZkSourceObject> removed = list.Remove(byId[std::size_t(c.removeId)]);
            EXPECT_NE(removed, nullptr) << c.name;
        }
        std::vector<int> ids;
        for (int i = 0; i < list.Count(); ++i)
            ids.push_back(int(std::find(byId.begin(), byId.end(), list.GetItem(i)) - byId.begin()));
        EXPECT_EQ(ids, c.expectedIds) << c.name;
    }
}

// The list must be in order after every step, whatever the order of adds and removes: hooks,
// conduits, other elements, text boxes, and children of equal key in the order they came in.
// Compared with a model of that rule: the items present, stably sorted by key.
TEST(ZkControlList, StaysSortedThroughAddsAndRemovesInEveryOrder) {
    const std::vector<int> keys = {2, 1, -1, 0, 1, -1}; // two pairs of equal keys
    std::vector<int> addOrder(keys.size());
    std::iota(addOrder.begin(), addOrder.end(), 0);
    int sequences = 0;
    do {
        // Removals in the order of the adds, in the reverse order, and every second one first.
        std::vector<int> reversed(addOrder.rbegin(), addOrder.rend());
        std::vector<int> interleaved;
        for (std::size_t i = 0; i < addOrder.size(); i += 2) interleaved.push_back(addOrder[i]);
        for (std::size_t i = 1; i < addOrder.size(); i += 2) interleaved.push_back(addOrder[i]);
        for (const std::vector<int>* removeOrder : {&addOrder, &reversed, &interleaved}) {
            ++sequences;
            TZkControlList list;
            std::vector<TZkSourceObject*> byId(keys.size(), nullptr);
            std::vector<int> present; // ids in the order they were added
            const auto check = [&](const char* step) {
                std::vector<int> expected = present;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
                std::vector<int> ids;
                for (int i = 0; i < list.Count(); ++i)
                    ids.push_back(int(std::find(byId.begin(), byId.end(), list.GetItem(i)) - byId.begin()));
                ASSERT_EQ(ids, expected) << step;
                ASSERT_TRUE(list.IsSorted()) << step;
            };
            // Half of the items go in, one comes out, the rest go in, then all come out.
            const auto add = [&](int id) {
                std::unique_ptr<TZkSourceObject> item;
                switch (keys[std::size_t(id)]) {
                case -1: item = std::make_unique<TTestHook>(); break;
                case 0: item = std::make_unique<TTestConduit>(); break;
                case 1: item = std::make_unique<TTestNode>(); break;
                default: item = std::make_unique<TTestText>(); break;
                }
                byId[std::size_t(id)] = item.get();
                present.push_back(id);
                const int index = list.Add(std::move(item));
                check("add");
                ASSERT_EQ(list.GetItem(index), byId[std::size_t(id)]) << "Add answers the index after sorting";
            };
            const auto remove = [&](int id) {
                std::unique_ptr<TZkSourceObject> removed = list.Remove(byId[std::size_t(id)]);
                ASSERT_EQ(removed.get(), byId[std::size_t(id)]);
                byId[std::size_t(id)] = nullptr;
                present.erase(std::find(present.begin(), present.end(), id));
                check("remove");
            };
            const std::size_t half = addOrder.size() / 2;
            for (std::size_t i = 0; i < half; ++i) add(addOrder[i]);
            remove(addOrder[0]);
            for (std::size_t i = half; i < addOrder.size(); ++i) add(addOrder[i]);
            add(addOrder[0]); // back in, after the others of its key
            for (int id : *removeOrder) remove(id);
            ASSERT_EQ(list.Count(), 0);
            if (HasFatalFailure()) return;
        }
    } while (std::next_permutation(addOrder.begin(), addOrder.end()));
    EXPECT_EQ(sequences, 720 * 3);
}

// Adding many children at once gives exactly the order that adding them one after another
// gives, whatever was in the list before: every permutation of six keys, added in two
// batches (the first batch with Add, the second with AddAll, at every split point).
TEST(ZkControlList, AddAllGivesTheOrderOfAddsOneByOne) {
    const std::vector<int> keys = {2, 1, -1, 0, 1, -1};
    const auto make = [&](int id) -> std::unique_ptr<TZkSourceObject> {
        switch (keys[std::size_t(id)]) {
        case -1: return std::make_unique<TTestHook>();
        case 0: return std::make_unique<TTestConduit>();
        case 1: return std::make_unique<TTestNode>();
        default: return std::make_unique<TTestText>();
        }
    };
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    int compared = 0;
    do {
        for (std::size_t split = 0; split <= order.size(); ++split) {
            TZkControlList one;
            TZkControlList batch;
            std::vector<TZkSourceObject*> oneIds(keys.size());
            std::vector<TZkSourceObject*> batchIds(keys.size());
            std::vector<std::unique_ptr<TZkSourceObject>> rest;
            for (std::size_t i = 0; i < order.size(); ++i) {
                const int id = order[i];
                auto a = make(id);
                oneIds[std::size_t(id)] = a.get();
                one.Add(std::move(a));
                auto b = make(id);
                batchIds[std::size_t(id)] = b.get();
                if (i < split)
                    batch.Add(std::move(b));
                else
                    rest.push_back(std::move(b));
            }
            batch.AddAll(std::move(rest));
            const auto idsOf = [](const TZkControlList& list, const std::vector<TZkSourceObject*>& byId) {
                std::vector<int> ids;
                for (int i = 0; i < list.Count(); ++i)
                    ids.push_back(int(std::find(byId.begin(), byId.end(), list.GetItem(i)) - byId.begin()));
                return ids;
            };
            ASSERT_EQ(idsOf(batch, batchIds), idsOf(one, oneIds)) << "split at " << split;
            ++compared;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(compared, 720 * 7);

    // A null item refuses the whole batch: nothing is added.
    TZkControlList list;
    list.Add(std::make_unique<TTestNode>());
    std::vector<std::unique_ptr<TZkSourceObject>> withNull;
    withNull.push_back(std::make_unique<TTestHook>());
    withNull.push_back(nullptr);
    EXPECT_THROW(list.AddAll(std::move(withNull)), std::invalid_argument);
    EXPECT_EQ(list.Count(), 1);
}

// A stream whose children are out of order (not one this program wrote) is put in order as it
// is read, children of equal key keeping the stream's order; a sorted stream is read as it is.
TEST(ZkControlList, AnUnsortedStreamIsReadInOrder) {
    using namespace bytes;
    const QByteArray unsorted = root(5, tag("TTestText", guid(1)) + node(guid(2), 0, "", {}) + tag("TTestHook", guid(3)) +
                                            node(guid(4), 0, "", {}) + tag("TTestConduit", guid(5)));
    const QByteArray sorted = root(3, tag("TTestHook", guid(3)) + node(guid(4), 0, "", {}) + node(guid(2), 0, "", {}));
    const std::vector<std::pair<QByteArray, std::vector<std::uint8_t>>> cases = {
        {unsorted, {3, 5, 2, 4, 1}},
        {sorted, {3, 4, 2}},
    };
    for (const auto& [data, expected] : cases) {
        QByteArray copy = data;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        TTestRoot tree;
        ASSERT_TRUE(LoadSourceTree(tree, in, 0));
        std::vector<std::uint8_t> fills;
        for (int i = 0; i < tree.Children.Count(); ++i) fills.push_back(tree.Child(i)->GUID().Bytes[0]);
        EXPECT_EQ(fills, expected);
        EXPECT_TRUE(tree.Children.IsSorted());
    }
}

} // namespace
