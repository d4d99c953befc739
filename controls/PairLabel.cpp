#include "controls/PairLabel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace imageview {

namespace {

// A digit cell is 5 x 9 client pixels; characters are 2 pixels apart.
constexpr float DigitWidth = 5.0f;
constexpr float DigitHeight = 9.0f;
constexpr float DigitMiddle = 4.0f; // from the top, on a whole pixel as every stroke
constexpr float Gap = 2.0f;
// A dot is a stroke this long, so that at the label's stroke width it reads as a square
// of about one and a half pixels, not as a speck under the halo.
constexpr float DotLength = 1.0f;
constexpr float DotAir = 1.0f; // on either side of a dot, beyond the gap
constexpr float PunctuationWidth = DotAir + DotLength + DotAir;
constexpr float SpaceWidth = 3.0f;
// Where a label goes beside its marker: up and to the right, clear of the marker's rings.
constexpr float BesideMarker = 7.0f;
constexpr float AboveMarker = 14.0f;
constexpr std::string_view EnDash = "\xE2\x80\x93";

// The seven segments, clockwise from the top, then the middle one: a, b, c, d, e, f, g.
enum Segment { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

constexpr std::array<int, 10> DigitSegments{
    A | B | C | D | E | F, B | C, A | B | G | E | D, A | B | G | C | D, F | G | B | C,
    A | F | G | C | D, A | F | G | E | D | C, A | B | C, A | B | C | D | E | F | G, A | B | C | D | F | G};

void AddDigit(std::vector<LabelStroke>& strokes, int digit, float x, float y)
{
    const float middle = y + DigitMiddle;
    const float bottom = y + DigitHeight;
    if (digit == 1) {
        // Down the middle of its cell: on the right side a one runs into what follows.
        const float centre = x + 3.0f;
        strokes.push_back({centre, y, centre, bottom});
        strokes.push_back({centre - 2.0f, y + 2.0f, centre, y});
        return;
    }
    const float right = x + DigitWidth;
    const int segments = DigitSegments[size_t(digit)];
    const std::array<std::pair<int, LabelStroke>, 7> all{{{A, {x, y, right, y}},
        {B, {right, y, right, middle}}, {C, {right, middle, right, bottom}}, {D, {x, bottom, right, bottom}},
        {E, {x, middle, x, bottom}}, {F, {x, y, x, middle}}, {G, {x, middle, right, middle}}}};
    for (const auto& [segment, stroke] : all) {
        if (segments & segment)
            strokes.push_back(stroke);
    }
}

void AddDot(std::vector<LabelStroke>& strokes, float x, float y)
{
    strokes.push_back({x + DotAir, y, x + DotAir + DotLength, y});
}

// Calls `character(c, width)` for each character of `text` the font draws, with the pixels
// it advances the pen by; the en dash is passed as '-'.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit character)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            character(c, DigitWidth + Gap);
        else if (c == '.' || c == ':')
            character(c, PunctuationWidth + Gap);
        else if (c == ' ')
            character(c, SpaceWidth);
        else if (text.substr(i, EnDash.size()) == EnDash) {
            character('-', DigitWidth + Gap);
            i += EnDash.size() - 1;
        }
    }
}

} // namespace

std::string PairLabelText(int index, float error)
{
    char text[32];
    if (error < 0.0f)
        std::snprintf(text, sizeof text, "%d: %s", index + 1, EnDash.data());
    else
        std::snprintf(text, sizeof text, "%d: %.1f", index + 1, double(error));
    return text;
}

std::vector<LabelStroke> LabelStrokes(const std::string& text, float left, float top)
{
    std::vector<LabelStroke> strokes;
    float x = left;
    ForEachCharacter(text, [&](char character, float width) {
        if (character >= '0' && character <= '9') {
            AddDigit(strokes, character - '0', x, top);
        } else if (character == '.') {
            AddDot(strokes, x, top + DigitHeight);
        } else if (character == ':') {
            AddDot(strokes, x, top + 2.0f);
            AddDot(strokes, x, top + DigitHeight - 2.0f);
        } else if (character == '-') {
            strokes.push_back({x, top + DigitMiddle, x + DigitWidth, top + DigitMiddle});
        }
        x += width;
    });
    return strokes;
}

float LabelWidth(const std::string& text)
{
    float width = 0.0f;
    ForEachCharacter(text, [&](char, float advance) { width += advance; });
    return std::max(0.0f, width - Gap); // no gap after the last character
}

float LabelHeight()
{
    return DigitHeight;
}

LabelPlace PlaceLabel(float x, float y, float width, int clientWidth, int clientHeight)
{
    const float margin = LabelHaloWidth / 2.0f;
    LabelPlace place{x + BesideMarker, y - AboveMarker};
    if (place.left + width + margin > float(clientWidth))
        place.left = x - BesideMarker - width;
    if (place.top - margin < 0.0f)
        place.top = y + AboveMarker - DigitHeight;
    // A client narrower than the label: its start stays in view.
    place.left = std::max(place.left, margin);
    place.top = std::min(place.top, float(clientHeight) - margin - DigitHeight);
    place.top = std::max(place.top, margin);
    // Strokes along pixel centres cover whole pixels: crisp light strokes, not grey pairs of rows.
    place.left = std::floor(place.left) + 0.5f;
    place.top = std::floor(place.top) + 0.5f;
    return place;
}

} // namespace imageview
