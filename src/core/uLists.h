/*
 * Both lists keep items in insertion order in a std::vector and address them by int index. Add
 * returns the new item's index, which holds only until an earlier item is removed, one is inserted
 * at or before it, or the list is cleared. Copying a list copies the pointers, not the objects.
 */
#pragma once

#include <cstdint>
#include <vector>

// The program's two small growable lists. Neither owns what it holds.
template <typename T> class TPtrList
{
public:
    int Add(T *item)
    {
        items_.push_back(item);
        return static_cast<int>(items_.size()) - 1;
    }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // No range check: i must lie between 0 and Count() - 1.
    T *operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    int IndexOf(const T *item) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    bool Contains(const T *item) const { return IndexOf(item) >= 0; }
    // Drops only the first match and ignores a missing item; later items move down by one index.
    void Remove(const T *item)
    {
        const int i = IndexOf(item);
        if (i >= 0)
            items_.erase(items_.begin() + i);
    }
    // Valid for index 0 to Count(); Count() itself appends.
    void Insert(int index, T *item) { items_.insert(items_.begin() + index, item); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T *> items_;
};

class TIntList
{
public:
    int Add(int32_t v)
    {
        items_.push_back(v);
        return static_cast<int>(items_.size()) - 1;
    }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    int32_t operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<int32_t> items_;
};
