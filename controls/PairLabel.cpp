#include "controls/PairLabel.h"

#include <array>
#include <cstdio>

namespace imageview {

namespace {

// A digit cell is 5 x 9 client pixels; characters are 2 pixels apart.
constexpr float DigitWidth = 5.0f;
constexpr float DigitHeight = 9.0f;
constexpr float Gap = 2.0f;
constexpr float PunctuationWidth = 2.0f;

// The seven segments, clockwise from the top, then the middle one: a, b, c, d, e, f, g.
enum Segment { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

constexpr std::array<int, 10> DigitSegments{
    A | B | C | D | E | F, B | C, A | B | G | E | D, A | B | G | C | D, F | G | B | C,
    A | F | G | C | D, A | F | G | E | D | C, A | B | C, A | B | C | D | E | F | G, A | B | C | D | F | G};

void AddDigit(std::vector<LabelStroke>& strokes, int digit, float x, float y)
{
    const float right = x + DigitWidth;
    const float middle = y + DigitHeight / 2.0f;
    const float bottom = y + DigitHeight;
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
    strokes.push_back({x, y, x, y});
}

} // namespace

std::string PairLabelText(int index, float error)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d: %.1f", index + 1, double(error));
    return text;
}

std::vector<LabelStroke> LabelStrokes(const std::string& text, float left, float top)
{
    std::vector<LabelStroke> strokes;
    float x = left;
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            AddDigit(strokes, character - '0', x, top);
            x += DigitWidth + Gap;
        } else if (character == '.') {
            AddDot(strokes, x, top + DigitHeight);
            x += PunctuationWidth + Gap;
        } else if (character == ':') {
            AddDot(strokes, x, top + 2.5f);
            AddDot(strokes, x, top + DigitHeight - 2.5f);
            x += PunctuationWidth + Gap;
        } else if (character == ' ') {
            x += PunctuationWidth;
        }
    }
    return strokes;
}

} // namespace imageview
