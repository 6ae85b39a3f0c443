// The row geometry of rounded shapes, shared by the primitives and their tests.
#pragma once

// Inset of row i of a rounded rectangle of height h and (already clamped) radius r.
int roundedRowInset(int i, int h, int r);

// One horizontal span [x0, x1] of a shape row; x1 < x0 means nothing.
struct RowSpan {
    int x0;
    int x1;
};

// The spans of row i of rounded(x, y, w, h, radius): one span (empty when w or h <= 0).
RowSpan roundedRow(int x, int w, int h, int radius, int i);
// The up to two spans of row i of roundedOutline; returns how many.
int roundedOutlineRow(int x, int w, int h, int radius, int thickness, int i, RowSpan spans[2]);
