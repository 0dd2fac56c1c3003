#pragma once
// CRingBuffer: a fixed-capacity history of the last values pushed.
//
// The storage has capacity + 1 slots, one of which always stays free, so a full ring holds
// `capacity` values. Pushing into a full ring drops the oldest value. Look-ups never fail: an age
// at or beyond the number of stored values gives the oldest one, and negative arguments count from
// the other end. The storage is allocated once, at construction.
#include <cstddef>
#include <vector>

template <typename T>
class CRingBuffer {
public:
    explicit CRingBuffer(int capacity)
        : capacity_(capacity > 0 ? capacity : 0), buffer_(static_cast<std::size_t>(capacity_) + 1, T{}) {}
    virtual ~CRingBuffer() = default;

    // Zero-fills the storage (same length) and empties the ring.
    void Clear() {
        for (T& slot : buffer_) slot = T{};
        head = 0;
        tail = 0;
    }

    // Stores v as the newest value; when the ring is full the oldest value is dropped first.
    void Push(const T& v) {
        if (IsFull()) PopOldest();
        buffer_[static_cast<std::size_t>(tail)] = v;
        tail = Advance(tail);
    }

    // The value pushed `age` pushes ago (0 = newest). An age at or beyond the count gives the
    // oldest value; a negative age -k gives GetFromOldest(k - 1).
    T& Get(int age) { return buffer_[static_cast<std::size_t>(SlotOfAge(age))]; }
    const T& Get(int age) const { return buffer_[static_cast<std::size_t>(SlotOfAge(age))]; }

    // The i-th value from the oldest. An index at or beyond the count gives the newest value; a
    // negative index -k gives Get(k - 1).
    T& GetFromOldest(int i) { return buffer_[static_cast<std::size_t>(SlotFromOldest(i))]; }
    const T& GetFromOldest(int i) const { return buffer_[static_cast<std::size_t>(SlotFromOldest(i))]; }

    int GetCount() const { return tail >= head ? tail - head : tail + Slots() - head; }
    int IsFull() const { return GetCount() >= capacity_ ? 1 : 0; }
    int IsEmpty() const { return GetCount() <= 0 ? 1 : 0; }

    // Forgets the oldest value; an empty ring is left as it is.
    void PopOldest() {
        if (!IsEmpty()) head = Advance(head);
    }

private:
    int Slots() const { return capacity_ + 1; }
    int Advance(int index) const { return index + 1 >= Slots() ? 0 : index + 1; }
    int Wrap(int index) const {
        const int r = index % Slots();
        return r < 0 ? r + Slots() : r;
    }

    int SlotOfAge(int age) const {
        // -(age + 1) is k - 1 for age = -k, written so that the most negative int cannot overflow.
        if (age < 0) return SlotFromOldest(-(age + 1));
        if (age > 0 && age >= GetCount()) return head;
        return Wrap(tail - age - 1);
    }

    int SlotFromOldest(int i) const {
        if (i < 0) return SlotOfAge(-(i + 1));
        if (i == 0 || i < GetCount()) return Wrap(head + i);
        return SlotOfAge(0);
    }

    int capacity_;
    std::vector<T> buffer_;
    int head = 0; // index of the oldest stored value
    int tail = 0; // index where the next value is written
};
