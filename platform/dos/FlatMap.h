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

// The fewest slots (a power of two, 16 at least) that hold `count` keys with at most three
// quarters of them used.
inline std::size_t SlotsFor(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(16, (4 * count + 2) / 3)); }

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
        if (4 * (size_ + 1) > 3 * slots_.size()) {
            if (Value* v = Find(key)) return {v, false};
            Reserve(size_ + 1);
        }
        // One walk along the run finds the key or the free slot for it.
        std::size_t i = Home(key);
        for (; slots_[i].used; i = (i + 1) & mask_)
            if (slots_[i].key == key) return {&slots_[i].value, false};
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
        if (4 * count > 3 * slots_.size()) Rehash(SlotsFor(count));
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

// The positions of a list's entries by their names, for a list that holds the names itself:
// four bytes a slot (open addressing, linear probing). nameOf(position) gives an entry's name;
// the names must not change while they are in the index.
class NameIndex {
public:
    static constexpr std::uint32_t None = UINT32_MAX;
    // The position of the entry named `name`, or None.
    template <class NameOf>
    std::uint32_t Find(std::string_view name, NameOf nameOf) const {
        if (size_ == 0) return None;
        for (std::size_t i = Home(name);; i = (i + 1) & mask_) {
            if (slots_[i] == 0) return None;
            if (nameOf(slots_[i] - 1) == name) return slots_[i] - 1;
        }
    }
    // Adds the entry at `position` (its name not in the index yet).
    template <class NameOf>
    void Insert(std::uint32_t position, NameOf nameOf) {
        Reserve(size_ + 1, nameOf);
        std::size_t i = Home(nameOf(position));
        while (slots_[i] != 0) i = (i + 1) & mask_;
        slots_[i] = position + 1;
        ++size_;
    }
    template <class NameOf>
    bool Erase(std::string_view name, NameOf nameOf) {
        if (size_ == 0) return false;
        std::size_t i = Home(name);
        while (slots_[i] != 0 && nameOf(slots_[i] - 1) != name) i = (i + 1) & mask_;
        if (slots_[i] == 0) return false;
        // As in FlatMap: later slots of the run move back into the hole where their home allows.
        for (std::size_t j = (i + 1) & mask_; slots_[j] != 0; j = (j + 1) & mask_) {
            std::size_t home = Home(nameOf(slots_[j] - 1));
            bool staysBehindHole = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (staysBehindHole) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = 0;
        --size_;
        return true;
    }
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), 0);
        size_ = 0;
    }
    template <class NameOf>
    void Reserve(std::size_t count, NameOf nameOf) {
        if (4 * count <= 3 * slots_.size()) return;
        std::vector<std::uint32_t> old = std::move(slots_);
        slots_.assign(SlotsFor(count), 0);
        mask_ = slots_.size() - 1;
        for (std::uint32_t s : old) {
            if (s == 0) continue;
            std::size_t i = Home(nameOf(s - 1));
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

private:
    std::vector<std::uint32_t> slots_;  // position + 1; 0: empty
    std::size_t mask_ = 0, size_ = 0;
    std::size_t Home(std::string_view name) const {
        return static_cast<std::size_t>((HashName(name) * 0x9E3779B97F4A7C15ULL) >> 17) & mask_;
    }
};

}  // namespace pc::dosl
