/*
 * Packs colour components into one word and does rectangle arithmetic: moves all end in the
 * edge-by-edge sum, and sizes are worked out from the edges on demand.
 */
#include "engine/core/types.h"

namespace {

// Edge arithmetic wraps like the machine's 32-bit registers instead of overflowing signed ints.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

} // namespace

CColor& CColor::Set(unsigned int r, unsigned int g, unsigned int b, unsigned int a) {
    // Masking wraps a component instead of saturating it: 256 becomes 0. Set(255, 128, 0, 255)
    // gives 0xFFFF8000.
    color = (a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
    return *this;
}

void CRect::Set(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
}

void CRect::Offset(int32_t dx, int32_t dy) { OffsetPoint(CSize(dx, dy)); }

void CRect::OffsetPoint(CSize d) { *this += CRect(d.x, d.y, d.x, d.y); }

CRect& CRect::operator+=(const CRect& other) {
    left = Add(left, other.left);
    top = Add(top, other.top);
    right = Add(right, other.right);
    bottom = Add(bottom, other.bottom);
    return *this;
}

int32_t CRect::Width() const { return Sub(right, left); }
int32_t CRect::Height() const { return Sub(bottom, top); }
CSize CRect::GetSize() const { return CSize(Width(), Height()); }
// The difference wraps, so edges too far apart count as empty: from -2000000000 to 2000000000 the
// width comes out as -294967296.
bool CRect::IsEmpty() const { return Width() <= 0 || Height() <= 0; }

bool CRect::operator==(const CRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}
