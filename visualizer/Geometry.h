#pragma once
// Plain points and rectangles of the disk map, in points, y growing downwards (origin top left).

#include <algorithm>
#include <cmath>

namespace visualizer {

struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }
    constexpr bool isEmpty() const { return !(width > 0) || !(height > 0); }
    /// Min edges included, max edges excluded; an empty rectangle holds no point.
    constexpr bool contains(Point p) const {
        return !isEmpty() && p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    /// Whether the two rectangles share an area.
    constexpr bool intersects(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
    }
    /// Moved in by dx on the left and right and dy at the top and bottom (negative values grow it).
    constexpr Rect insetBy(double dx, double dy) const { return Rect{x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect united(const Rect& o) const {
        const double nx = std::min(x, o.x), ny = std::min(y, o.y);
        return Rect{nx, ny, std::max(maxX(), o.maxX()) - nx, std::max(maxY(), o.maxY()) - ny};
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace visualizer
