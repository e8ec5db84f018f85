// A hash table in one array of slots (open addressing, linear probing) for the layer's lookups
// by name: a directory's names cost one allocation for the table, not one node per name.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pc::dosl {

// A quick hash of a short string (a DOS name, a host name): eight bytes at a time.
inline std::uint64_t HashName(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94D049BB133111EBULL;
    return h ^ (h >> 29);
}

// Keys are integers or strings (looked up by anything that converts to std::string_view).
// A pointer to a value stays valid until the next insertion or erasure.
template <class Key, class Value>
class FlatMap {
public:
    explicit FlatMap(std::size_t expected = 0) { Reserve(expected); }

    template <class K>
    Value* Find(const K& key) {
        if (size_ == 0) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            if (!slots_[i].used) return nullptr;
            if (slots_[i].key == key) return &slots_[i].value;
        }
    }
    template <class K>
    const Value* Find(const K& key) const {
        return const_cast<FlatMap*>(this)->Find(key);
    }
    // The value of key, made from `value` when the key is new; second: whether it was made.
    std::pair<Value*, bool> TryEmplace(Key key, Value value) {
        if (Value* v = Find(key)) return {v, false};
        Reserve(size_ + 1);
        std::size_t i = Home(key);
        while (slots_[i].used) i = (i + 1) & mask_;
        slots_[i].key = std::move(key);
        slots_[i].value = std::move(value);
        slots_[i].used = true;
        ++size_;
        return {&slots_[i].value, true};
    }
    // Sets key's value; true when the key is new.
    bool InsertOrAssign(Key key, Value value) {
        auto [v, made] = TryEmplace(std::move(key), Value{});
        *v = std::move(value);
        return made;
    }
    template <class K>
    bool Erase(const K& key) {
        if (size_ == 0) return false;
        std::size_t i = Home(key);
        while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask_;
        if (!slots_[i].used) return false;
        // Later slots of the same run move back into the hole where their home allows, so that
        // no lookup stops short of them.
        for (std::size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            std::size_t home = Home(slots_[j].key);
            bool staysBehindHole = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (staysBehindHole) continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i] = Slot{};
        --size_;
        return true;
    }
    void Clear() {
        for (Slot& s : slots_) s = Slot{};
        size_ = 0;
    }
    // Room for `count` keys without growing (at most three quarters of the slots used: the
    // memory of a run's names keeps its tables for the whole run).
    void Reserve(std::size_t count) {
        if (4 * count > 3 * slots_.size()) Rehash(std::bit_ceil(std::max<std::size_t>(16, 4 * count / 3 + 1)));
    }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0, size_ = 0;

    template <class K>
    std::size_t Home(const K& key) const {
        std::uint64_t h;
        if constexpr (std::is_integral_v<K>) h = static_cast<std::uint64_t>(key);
        else h = HashName(std::string_view(key));
        return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ULL) >> 17) & mask_;
    }
    void Rehash(std::size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (Slot& s : old) {
            if (!s.used) continue;
            std::size_t i = Home(s.key);
            while (slots_[i].used) i = (i + 1) & mask_;
            slots_[i] = std::move(s);
        }
    }
};

}  // namespace pc::dosl
