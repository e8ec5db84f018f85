// The layer's flat hash tables against std::map: whatever the order of insertions and
// erasures (erasing moves later keys of a probe run back), every key present is found with
// its value and no erased key is.
#include <gtest/gtest.h>
#include <algorithm>

#include <map>
#include <random>
#include <string>
#include <vector>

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

// The index of a sorted list into which names are inserted anywhere, as a listing takes the
// entries the layer makes: every name is found at its place after each insert.
TEST(NameIndex, FollowsInsertsIntoASortedList) {
    std::vector<std::string> list;
    auto nameOf = [&](std::uint32_t i) { return std::string_view(list[i]); };
    pc::dosl::NameIndex index;
    std::mt19937 rng(5);
    for (unsigned step = 0; step < 600; ++step) {
        std::string name = "N" + std::to_string(rng() % 100000) + "~" + std::to_string(step);
        auto at = std::lower_bound(list.begin(), list.end(), name);
        auto pos = static_cast<std::uint32_t>(at - list.begin());
        list.insert(at, name);
        index.MakeRoomAt(pos);
        index.Insert(pos, nameOf);
        if (step % 50 != 0 && step > 20) continue;
        for (std::uint32_t i = 0; i < list.size(); ++i) ASSERT_EQ(index.Find(list[i], nameOf), i) << "step " << step;
        ASSERT_EQ(index.Find("ABSENT", nameOf), pc::dosl::NameIndex::None);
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
