// The layer's flat hash tables against std::map: whatever the order of insertions and
// erasures (erasing moves later keys of a probe run back), every key present is found with
// its value and no erased key is.
#include <gtest/gtest.h>
#include <algorithm>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos/EntryStore.h"
#include "dos/FlatMap.h"

namespace {

template <class Key>
void CheckAgainstMap(Key (*make)(unsigned), unsigned range, unsigned steps) {
    pc::dosl::FlatMap<Key, unsigned> flat;
    std::map<Key, unsigned> model;
    std::mt19937 rng(7);
    for (unsigned step = 0; step < steps; ++step) {
        Key k = make(rng() % range);
        switch (rng() % 3) {
        case 0: EXPECT_EQ(flat.TryEmplace(k, step).second, model.emplace(k, step).second); break;
        case 1: EXPECT_EQ(flat.InsertOrAssign(k, step), model.insert_or_assign(k, step).second); break;
        case 2: EXPECT_EQ(flat.Erase(k), model.erase(k) == 1); break;
        }
        ASSERT_EQ(flat.Size(), model.size());
        if (step % 64 == 0 || steps - step < 8) {
            for (unsigned i = 0; i < range; ++i) {
                Key key = make(i);
                auto it = model.find(key);
                const unsigned* v = flat.Find(key);
                ASSERT_EQ(v != nullptr, it != model.end()) << "step " << step;
                if (v) {
                    ASSERT_EQ(*v, it->second);
                }
            }
        }
    }
}

TEST(FlatMap, AgreesWithAnOrderedMap) {
    // Few keys for many steps: long probe runs, erased and filled again; many keys: growth.
    for (auto [range, steps] : {std::pair{24u, 20000u}, std::pair{3000u, 20000u}}) {
        SCOPED_TRACE(range);
        CheckAgainstMap<std::string>([](unsigned i) { return "NAME~" + std::to_string(i) + ".DWG"; }, range, steps);
        CheckAgainstMap<std::uint64_t>([](unsigned i) { return std::uint64_t{i} << 20 | (i % 7); }, range, steps);
    }
}

// A listing's entries as the layer changes them: made (new names land anywhere in the order),
// removed (marked, kept in place), made again, compacted. Every position handed out keeps its
// entry until the compaction, each name is found, and the order is ascending.
TEST(EntryStore, AgreesWithAnOrderedSet) {
    struct Item {
        std::string host;
        bool gone = false;
    };
    std::mt19937 rng(5);
    auto name = [&] { return "N" + std::to_string(rng() % 3000); };
    for (unsigned readSize : {0u, 1u, 400u}) {
        SCOPED_TRACE(readSize);
        std::set<std::string> model;
        while (model.size() < readSize) model.insert(name());
        std::vector<Item> read;
        for (const std::string& n : model) read.push_back(Item{n});
        pc::dosl::EntryStore<Item> store;
        store.Assign(std::move(read));
        std::map<std::string, std::uint32_t> positions;
        for (std::uint32_t i = 0; i < store.size(); ++i) positions[store[i].host] = i;
        for (unsigned step = 0; step < 3000; ++step) {
            std::string n = name();
            Item* at = store.Host(n);
            ASSERT_EQ(at != nullptr, positions.count(n) > 0) << n;
            if (model.count(n)) {
                at->gone = true;
                model.erase(n);
            } else if (at) {
                at->gone = false;  // made again in place
                model.insert(n);
            } else {
                positions[n] = store.Add(Item{n});
                model.insert(n);
            }
            if (step % 1000 == 999) {
                store.Compact([](const Item& e) { return !e.gone; });
                positions.clear();
                for (std::uint32_t i = 0; i < store.size(); ++i) positions[store[i].host] = i;
            }
            if (step % 100 != 0) continue;
            for (const auto& [host, pos] : positions) ASSERT_EQ(store.Host(host), &store[pos]) << host;
            std::vector<std::string> shown;
            for (std::size_t k = 0; k < store.size(); ++k)
                if (const Item& e = store[store.InOrder(k)]; !e.gone) shown.push_back(e.host);
            ASSERT_EQ(shown, std::vector<std::string>(model.begin(), model.end())) << "step " << step;
        }
    }
}

// The index of a list by the names its entries hold: positions made and erased in any order.
TEST(NameIndex, AgreesWithAnOrderedMap) {
    for (unsigned range : {24u, 3000u}) {
        SCOPED_TRACE(range);
        std::vector<std::string> names(range);
        for (unsigned i = 0; i < range; ++i) names[i] = "FILE~" + std::to_string(i) + ".DWG";
        auto nameOf = [&](std::uint32_t i) { return std::string_view(names[i]); };
        pc::dosl::NameIndex index;
        std::map<std::string, std::uint32_t> model;
        std::mt19937 rng(11);
        for (unsigned step = 0; step < 20000; ++step) {
            std::uint32_t pos = rng() % range;
            if (model.count(names[pos])) {
                EXPECT_TRUE(index.Erase(names[pos], nameOf));
                model.erase(names[pos]);
            } else {
                index.Insert(pos, nameOf);
                model.emplace(names[pos], pos);
            }
            if (step % 64 != 0) continue;
            for (std::uint32_t i = 0; i < range; ++i) {
                auto it = model.find(names[i]);
                ASSERT_EQ(index.Find(names[i], nameOf), it == model.end() ? pc::dosl::NameIndex::None : it->second)
                    << "step " << step;
            }
        }
    }
}

}  // namespace
