/*
 * Provides two thin wrappers around std::vector that count and index with int. Indices are not
 * checked, so callers keep them between 0 and count() - 1. Adding or removing items invalidates
 * running iterators, which is why callers copy a list before a walk that may change it.
 */
#pragma once

#include <cstdint>
#include <vector>

// The program's two small growable lists. Neither owns what it holds.
template <typename T> class PointerList
{
public:
    int add(T *item)
    {
        m_items.push_back(item);
        return static_cast<int>(m_items.size()) - 1;
    }
    void clear() { m_items.clear(); }
    int count() const { return static_cast<int>(m_items.size()); }
    T *operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    int indexOf(const T *item) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    bool contains(const T *item) const { return indexOf(item) >= 0; }
    // Removes the first match only and keeps the order of the rest; an item that is not in the
    // list changes nothing.
    void remove(const T *item)
    {
        const int i = indexOf(item);
        if (i >= 0)
            m_items.erase(m_items.begin() + i);
    }
    // The index may equal count(), which appends.
    void insert(int index, T *item) { m_items.insert(m_items.begin() + index, item); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<T *> m_items;
};

// Keeps duplicates and the order of adding.
class IntList
{
public:
    int add(int32_t v)
    {
        m_items.push_back(v);
        return static_cast<int>(m_items.size()) - 1;
    }
    void clear() { m_items.clear(); }
    int count() const { return static_cast<int>(m_items.size()); }
    int32_t operator[](int i) const { return m_items[static_cast<std::size_t>(i)]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<int32_t> m_items;
};
