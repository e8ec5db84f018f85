// The entries of a directory listing at positions that never move: the read's entries in
// ascending host name, then the entries made since, in the order they were made. Making,
// removing (the entry stays in place, marked by its owner) and renaming cost the same in a
// directory of ten entries and of a million: nothing behind an entry moves, so no index of
// positions is shifted. The ascending order that a search walks is merged once from the two
// parts when it is first asked for after a change, at the cost of a walk through the listing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/FlatMap.h"

namespace pc::dosl {

// E has a `host` name (std::string), which does not change while the entry is stored.
template <class E>
class EntryStore {
public:
    // The entries of a read, in ascending host name.
    void Assign(std::vector<E> sorted) {
        items_ = std::move(sorted);
        read_ = static_cast<std::uint32_t>(items_.size());
        laterByHost_.Clear();
        order_.clear();
    }
    // The entry of a host name, of any kind (nullptr: none).
    const E* Host(std::string_view name) const {
        auto end = items_.begin() + read_;
        auto it = std::lower_bound(items_.begin(), end, name, [](const E& e, std::string_view n) { return e.host < n; });
        if (it != end && it->host == name) return &*it;
        if (read_ == items_.size()) return nullptr;
        std::uint32_t at = laterByHost_.Find(name, HostOf());
        return at == NameIndex::None ? nullptr : &items_[at];
    }
    E* Host(std::string_view name) { return const_cast<E*>(std::as_const(*this).Host(name)); }
    // Stores a new entry (its host name not stored yet); its position.
    std::uint32_t Add(E e) {
        auto at = static_cast<std::uint32_t>(items_.size());
        items_.push_back(std::move(e));
        laterByHost_.Insert(at, HostOf());
        order_.clear();
        return at;
    }
    // The position of the k-th entry in ascending host name.
    std::uint32_t InOrder(std::size_t k) const {
        if (read_ == items_.size()) return static_cast<std::uint32_t>(k);
        if (order_.size() != items_.size()) MergeOrder();
        return order_[k];
    }
    // Keeps only the entries `keep` accepts, in ascending host name: their positions change.
    template <class Keep>
    void Compact(Keep keep) {
        std::vector<E> kept;
        kept.reserve(items_.size());
        for (std::size_t k = 0; k < items_.size(); ++k)
            if (E& e = items_[InOrder(k)]; keep(e)) kept.push_back(std::move(e));
        Assign(std::move(kept));
    }
    std::uint32_t Position(const E& e) const { return static_cast<std::uint32_t>(&e - items_.data()); }
    E& operator[](std::size_t i) { return items_[i]; }
    const E& operator[](std::size_t i) const { return items_[i]; }
    std::size_t size() const { return items_.size(); }
    // In the order of their positions.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<E> items_;
    std::uint32_t read_ = 0;       // items_[0, read_) are the read's, in ascending host name
    NameIndex laterByHost_;        // the positions from read_ on, by host name
    mutable std::vector<std::uint32_t> order_;  // every position in ascending host name (empty: not merged)

    auto HostOf() const {
        return [this](std::uint32_t i) { return std::string_view(items_[i].host); };
    }
    void MergeOrder() const {
        std::vector<std::uint32_t> later(items_.size() - read_);
        for (std::size_t k = 0; k < later.size(); ++k) later[k] = static_cast<std::uint32_t>(read_ + k);
        auto byHost = [this](std::uint32_t a, std::uint32_t b) { return items_[a].host < items_[b].host; };
        std::sort(later.begin(), later.end(), byHost);
        order_.resize(items_.size());
        std::uint32_t r = 0;
        auto l = later.begin();
        for (std::uint32_t& o : order_)
            o = (l == later.end() || (r < read_ && byHost(r, *l))) ? r++ : *l++;
    }
};

}  // namespace pc::dosl
