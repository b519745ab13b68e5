// NSRect: a frame in unflipped coordinates (y grows upwards, (0, 0) is the bottom-left corner of
// the parent), as the design's layouts are written. A plain value; any thread.
#pragma once

struct NSRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NSRect&) const = default;
};
