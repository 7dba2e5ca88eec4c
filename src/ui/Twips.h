#pragma once
// Window sizes and places are given in twips, as the windows were laid out:
// 15 twips a pixel.

namespace kestiva::ui {

inline constexpr int kTwipsPerPixel = 15;

constexpr int pixelsFromTwips(int twips) {
    return twips / kTwipsPerPixel;
}
constexpr int twipsFromPixels(int pixels) {
    return pixels * kTwipsPerPixel;
}

}  // namespace kestiva::ui
