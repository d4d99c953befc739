#pragma once
// How a result is made from the primary, the aligned secondary and the peephole: the blend
// mode and its parameters. A project keeps one; Show result and `--export` compose with it.

#include "compose/BlurSize.h"

#include <opencv2/core/types.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace compose {

enum class BlendMode : std::uint8_t {
    // The peephole blurred by a box of the blur slider's size (the classic result).
    Feather = 0,
    // A ramp of `edge` pixels inside the painted edge; beyond it the secondary alone.
    SoftEdge = 1,
    // Burt and Adelson's blend of frequency bands, its depth sized to the peephole.
    MultiBand = 2,
    // Gradient-domain fusion inside the peephole's bounding box.
    Gradient = 3,
};
inline constexpr int BlendModeCount = 4;

struct ResultRecipe {
    BlendMode mode = BlendMode::Feather;
    int blurPercent = DefaultBlurPercent; // Feather: 0 to 100 of the largest box
    int edge = 0;         // Soft edge, Multi-band and the seam's band, in pixels; 0: automatic
    bool matchTones = false;
    bool seam = false;           // Soft edge and Multi-band: the edge follows the least difference
    bool localAlignment = false; // the secondary follows the scene's depth, not only the homography

    friend bool operator==(const ResultRecipe&, const ResultRecipe&) = default;
};

// What a project without result options composes with: the classic feather, as files
// written before the options existed were shown.
inline constexpr ResultRecipe ClassicRecipe{};

// What a new project starts with: the blend that scored best on passers-by, with tones matched.
ResultRecipe NewProjectRecipe();

// The edge in pixels for a photo of `size`: `edge` when set, otherwise 1 % of the longer
// side (at least 1).
int EdgePixels(const ResultRecipe& recipe, cv::Size size);
// The largest edge the options take.
inline constexpr int LargestEdge = 1000;

// Command line and project names of the modes: "feather", "soft", "multiband", "gradient".
std::string_view BlendModeName(BlendMode mode);
std::optional<BlendMode> BlendModeFromName(std::string_view name);
// A stored mode byte, or nothing for one no mode has.
std::optional<BlendMode> BlendModeFromByte(std::uint8_t value);

} // namespace compose
